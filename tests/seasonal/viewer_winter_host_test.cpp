/*
 * Tests of how the winter host derives its state from the clock, the foreground, its window's
 * visibility, the accessibility flags and an administrator's preview. Time comes from
 * FakeSeasonalTime, so a test moves it with advance() and reads host.state() straight after.
 * Previews go through AdminCloud: startPreview() returns a future that stays open until the test
 * calls answer(), which leaves room to change the account or stop the preview in between. The
 * state's generation counts the starts and ends of previews, which lets a test tell a refused
 * preview from one that ran.
 */
#include "seasonal/host/viewer_winter_host.h"

#include "cloud/viewer_cloud_gateway.h"
#include "look/accessibility_settings.h"
#include "seasonal_fakes.h"
#include "support/event_waits.h"

#include <QApplication>
#include <QPromise>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace korvane;
using korvane::seasonal_testing::FakeSeasonalTime;
using korvane::seasonal_testing::localMoment;

namespace {

// A cloud whose administrator check waits until the test answers it.
class AdminCloud : public ViewerCloudGateway
{
public:
    std::optional<ViewerCloudAccount> account() const override { return m_account; }
    QFuture<bool> isViewerAdmin() override
    {
        // Each call replaces the promise, so answer() settles only the latest check.
        m_check = std::make_shared<QPromise<bool>>();
        m_check->start();
        return m_check->future();
    }
    // The answer reaches the host from the event loop.
    void answer(bool admin)
    {
        m_check->addResult(admin);
        m_check->finish();
        korvane::testing::settle();
    }
    // Stores the account before the signal goes out, so that a slot asking account() already gets
    // the new one.
    void signIn(std::optional<ViewerCloudAccount> account)
    {
        m_account = std::move(account);
        Q_EMIT signInChanged(m_account);
    }

private:
    void releaseResources() override { }

    // Signed in by default; a test that needs nobody signed in calls signIn(std::nullopt) before
    // it makes the host.
    std::optional<ViewerCloudAccount> m_account =
        ViewerCloudAccount{ QStringLiteral("admin-1"), QStringLiteral("a@example.com") };
    // Null until isViewerAdmin() is first called, so answer() may only follow a check.
    std::shared_ptr<QPromise<bool>> m_check;
};

struct HostFixture
{
    explicit HostFixture(QDateTime start, ViewerCloudGateway *cloud = nullptr)
        : time(std::move(start))
        , host(time.clock(), cloud, new QWidget, nullptr, time.timers(), &time)
    {
    }

    // Declared before host, because host's initializer takes its clock and timers from it and
    // members are built in order of declaration.
    FakeSeasonalTime time;
    ViewerWinterHost host;
};

bool started(const QFuture<bool> &future)
{
    // The order matters: result() on an unfinished future blocks, and the answer could then never
    // come from this same thread.
    return future.isFinished() && future.result();
}

} // namespace

// Both edges of the season, each begun 30 seconds before midnight: 29,999 ms lead to 23:59:59.999,
// still the old day, and one more to 00:00. December 6 is the first day inside and December 31 the
// last.
TEST(ViewerWinterHost, SeasonSwitchesAtLocalMidnight)
{
    const struct
    {
        QDateTime start;
        bool before;
        bool after;
    } cases[] = { { localMoment(2026, 12, 5, 23, 59, 30), false, true },
        { localMoment(2026, 12, 31, 23, 59, 30), true, false } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.start.toString().toStdString());
        HostFixture f(c.start);
        EXPECT_EQ(f.host.state().active, c.before);
        f.time.advance(29'999);
        EXPECT_EQ(f.host.state().active, c.before);
        f.time.advance(1);
        EXPECT_EQ(f.host.state().active, c.after);
        EXPECT_TRUE(f.host.isCheckPending());
    }
}

TEST(ViewerWinterHost, OutsideTheSeasonAChecksPublishesNothing)
{
    HostFixture f(localMoment(2026, 3, 20, 10, 0));
    int changes = 0;
    QObject::connect(f.host.scope(), &TarnelChristmasScope::changed, [&] { ++changes; });
    f.time.advance(10 * 60'000);
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(f.host.state().active);
    // The one timer left is the next check, without which the season's start would go unnoticed.
    EXPECT_EQ(f.time.pendingTimers(), 1);
}

TEST(ViewerWinterHost, InTheSeasonTheMomentFollowsTheClock)
{
    HostFixture f(localMoment(2026, 12, 16, 10, 0));
    EXPECT_TRUE(f.host.state().active);
    EXPECT_TRUE(f.host.state().animated);
    f.time.advance(60'000);
    EXPECT_EQ(f.host.state().moment, localMoment(2026, 12, 16, 10, 1));
}

// In the background no timer runs, so the three hours pass unseen; the return to the foreground
// has to read the clock anew, 10:00 becoming 13:00, and set up the next check.
TEST(ViewerWinterHost, BackgroundStopsChecksAndMotion)
{
    HostFixture f(localMoment(2026, 12, 16, 10, 0));
    f.host.setForeground(false);
    EXPECT_FALSE(f.host.state().animated);
    EXPECT_TRUE(f.host.state().active);
    EXPECT_EQ(f.time.pendingTimers(), 0);
    f.time.advance(3 * 3600'000);
    f.host.setForeground(true);
    EXPECT_TRUE(f.host.state().animated);
    EXPECT_EQ(f.host.state().moment, localMoment(2026, 12, 16, 13, 0));
    EXPECT_TRUE(f.host.isCheckPending());
}

TEST(ViewerWinterHost, ReducedMotionKeepsTheDecorationsStill)
{
    // Set before the host exists, so its first state has to heed the flags; clearing them below
    // has to reach the living host.
    AccessibilitySettings::instance()->setFlags(AccessibilityFlags{ true, false });
    HostFixture f(localMoment(2026, 12, 16, 10, 0));
    EXPECT_TRUE(f.host.state().active);
    EXPECT_FALSE(f.host.state().animated);
    AccessibilitySettings::instance()->setFlags(std::nullopt);
    EXPECT_TRUE(f.host.state().animated);
}

// The decorations move only while their window can be seen: not minimized, not hidden. A
// window that has yet to come up keeps them moving.
TEST(ViewerWinterHost, AMinimizedOrHiddenWindowStopsTheMotion)
{
    FakeSeasonalTime time(localMoment(2026, 12, 16, 10, 0));
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // The layout makes the host a child of window, which is declared after time and so destroyed
    // before it.
    auto *host =
        new ViewerWinterHost(time.clock(), nullptr, new QWidget, nullptr, time.timers(), &time);
    layout->addWidget(host);
    EXPECT_TRUE(host->state().animated);
    window.show();
    QApplication::processEvents();
    EXPECT_TRUE(host->state().animated);
    window.showMinimized();
    QApplication::processEvents();
    EXPECT_FALSE(host->state().animated);
    EXPECT_TRUE(host->state().active);
    window.showNormal();
    QApplication::processEvents();
    EXPECT_TRUE(host->state().animated);
    window.hide();
    // No events are processed here: hiding has to stop the motion at once.
    EXPECT_FALSE(host->state().animated);
    window.show();
    QApplication::processEvents();
    EXPECT_TRUE(host->state().animated);
}

TEST(ViewerWinterHost, PreviewShowsTheSeasonsStartForFiveMinutes)
{
    AdminCloud cloud;
    HostFixture f(localMoment(2026, 3, 20, 14, 37, 50), &cloud);
    EXPECT_FALSE(f.host.state().active);
    const QFuture<bool> start = f.host.startPreview();
    EXPECT_FALSE(start.isFinished());
    cloud.answer(true);
    EXPECT_TRUE(started(start));
    TarnelChristmasState state = f.host.state();
    EXPECT_TRUE(state.active);
    EXPECT_TRUE(state.preview);
    // The season's first day with the present time of day cut to the minute: 14:37:50 on March 20
    // shows as 14:37 on December 6.
    EXPECT_EQ(state.moment, localMoment(2026, 12, 6, 14, 37));
    EXPECT_EQ(state.generation, 1);

    f.time.advance(ViewerWinterHost::previewMs);
    state = f.host.state();
    EXPECT_FALSE(state.active);
    EXPECT_FALSE(state.preview);
    EXPECT_EQ(state.moment.date(), QDate(2026, 3, 20));
    EXPECT_EQ(state.generation, 2);
}

// Set in March, outside the season, so an active state could only come from a preview.
TEST(ViewerWinterHost, PreviewIsRefusedOrDropped)
{
    const struct
    {
        const char *name;
        bool signedIn;
        bool admin;
        std::function<void(ViewerWinterHost &, AdminCloud &)> meanwhile;
    } cases[] = {
        { "signed out", false, true, {} },
        { "not an administrator", true, false, {} },
        { "stopped while waiting", true, true, [](auto &host, auto &) { host.stopPreview(); } },
        { "account switched while waiting", true, true,
            [](auto &, auto &cloud) {
                cloud.signIn(
                    ViewerCloudAccount{ QStringLiteral("other"), QStringLiteral("o@x.si") });
            } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AdminCloud cloud;
        if (!c.signedIn) {
            cloud.signIn(std::nullopt);
        }
        HostFixture f(localMoment(2026, 3, 20, 14, 0), &cloud);
        const QFuture<bool> start = f.host.startPreview();
        // Signed out, the refusal has to be there without an answer.
        if (c.signedIn) {
            if (c.meanwhile) {
                c.meanwhile(f.host, cloud);
            }
            // The answer comes after the change, so even a true one must not start a preview that
            // was stopped or asked for by another account.
            cloud.answer(c.admin);
        }
        ASSERT_TRUE(start.isFinished());
        EXPECT_FALSE(start.result());
        EXPECT_FALSE(f.host.state().active);
        // A refused preview leaves the generation untouched.
        EXPECT_EQ(f.host.state().generation, 0);
    }
    // Without a cloud there is nobody to ask, and the refusal is immediate.
    HostFixture without(localMoment(2026, 3, 20, 14, 0));
    EXPECT_FALSE(started(without.host.startPreview()));
}

// Set within the season, where active stays true throughout; the date tells the two apart,
// December 6 in the preview and December 16 after it.
TEST(ViewerWinterHost, AnAccountOrServiceChangeEndsThePreview)
{
    const struct
    {
        const char *name;
        std::function<void(ViewerWinterHost &, AdminCloud &)> change;
    } cases[] = {
        { "signed out", [](auto &, auto &cloud) { cloud.signIn(std::nullopt); } },
        { "another account",
            [](auto &, auto &cloud) {
                cloud.signIn(
                    ViewerCloudAccount{ QStringLiteral("other"), QStringLiteral("o@x.si") });
            } },
        { "another cloud service", [](auto &host, auto &) { host.setCloudService(nullptr); } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AdminCloud cloud;
        HostFixture f(localMoment(2026, 12, 16, 14, 0), &cloud);
        const QFuture<bool> start = f.host.startPreview();
        cloud.answer(true);
        ASSERT_TRUE(started(start));
        EXPECT_EQ(f.host.state().moment, localMoment(2026, 12, 6, 14, 0)); // the first picture
        c.change(f.host, cloud);
        EXPECT_FALSE(f.host.isPreviewActive());
        EXPECT_TRUE(f.host.state().active); // still the season
        EXPECT_EQ(f.host.state().moment.date(), QDate(2026, 12, 16));
        // One step for the preview's start and one for its end.
        EXPECT_EQ(f.host.state().generation, 2);
    }
}
