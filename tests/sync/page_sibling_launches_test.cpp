// The page's sibling launches over a host's channels and a real bridge folder: launches the
// host queued before "ready" are carried out once after it, the window is shown only for a
// launch in the foreground, and a background process exits after its last launch unless the
// link was cancelled.
#include "../bridge/bridge_folder_fixture.h"
#include "../cloud/fake_realtime.h"
#include "bridge/windows_tarnel_bridge.h"
#include "sibling_launch_fakes.h"
#include "support/event_waits.h"
#include "sync/page/page_sibling_launches.h"
#include "sync/page/sibling_launch_controller.h"

#include <gtest/gtest.h>

namespace korvane::page_sibling_launches_test {
namespace {

using namespace korvane::testing;
using namespace std::chrono_literals;

class PageSiblingLaunchesTest : public BridgeFolderFixture
{
protected:
    // The link as the page makes it: every launch from the host goes to `handleLaunch`.
    void makeLink(std::optional<WindowsTarnelBridgeLaunch> start)
    {
        auto fake = std::make_unique<FakePage>();
        page = fake.get();
        link = std::make_unique<PageSiblingLaunches>(
            messenger, start, [this] { return makeStore(); }, std::move(fake), timers);
        link->createBridge();
        link->subscribe([this](const WindowsTarnelBridgeLaunch &launch) {
            ++delivered;
            link->handleLaunch(launch);
        });
    }

    // Runs until `count` launches were delivered and every one has ended (the request service
    // reads and answers each off the UI thread).
    void settleLaunches(int count)
    {
        ASSERT_TRUE(runUntil([&] {
            settle();
            return delivered == count && link->controller()->pendingLaunches() == 0;
        })) << delivered
            << " delivered, " << link->controller()->pendingLaunches() << " pending";
    }

    std::shared_ptr<FakeRealtimeTimers> timers = std::make_shared<FakeRealtimeTimers>();
    FakePage *page = nullptr;
    std::unique_ptr<PageSiblingLaunches> link;
    int delivered = 0;
};

TEST_F(PageSiblingLaunchesTest, ALaunchHandedOffBeforeReadyIsCarriedOutOnceAfterIt)
{
    handOff(request(1), false);
    makeLink(std::nullopt);
    settle();
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(window.shown, 0);
    EXPECT_EQ(page->refreshes, 0);

    link->ready();
    settleLaunches(1);
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(window.shown, 1); // "show", sent by the launch in the foreground
    EXPECT_EQ(page->refreshes, 1); // carried out, then the cloud projects refreshed
    // Without a cloud the request service answered it, and the page explained the answer.
    ASSERT_EQ(page->questions.size(), 1u);
    EXPECT_EQ(page->questions[0].first,
        QStringLiteral("Za povezavo Tarnel se prijavi v Korvane Cloud in ponovi zahtevo."));
    EXPECT_EQ(link->controller()->pendingLaunches(), 0);

    // Later launches go at once; one in the background leaves the window as it is.
    handOff(request(2), true);
    settleLaunches(2);
    EXPECT_EQ(delivered, 2);
    EXPECT_EQ(window.shown, 1);
    EXPECT_EQ(page->refreshes, 2);
}

TEST_F(PageSiblingLaunchesTest, ABackgroundProcessExitsAfterItsLastLaunchUnlessCancelled)
{
    for (const bool cancelled : { false, true }) {
        SCOPED_TRACE(cancelled ? "cancelled" : "running");
        const QString path = request(cancelled ? 4 : 3);
        makeLink(WindowsTarnelBridgeLaunch{ path, true });
        link->ready();
        link->handleLaunch({ path, true });
        ASSERT_TRUE(runUntil([&] {
            settle();
            return link->controller()->pendingLaunches() == 0;
        }));
        EXPECT_EQ(window.shown, 0);
        EXPECT_TRUE(link->controller()->isExitArmed());
        if (cancelled) {
            link->cancel();
        }
        timers->advance(SiblingLaunchController::kExitDelay);
        EXPECT_EQ(page->exits, cancelled ? 0 : 1);
    }
}

} // namespace
} // namespace korvane::page_sibling_launches_test
