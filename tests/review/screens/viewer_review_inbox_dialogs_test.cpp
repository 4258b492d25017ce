/*
 * Drives the inbox dialog and the notification settings dialog over one controller, in light and
 * in dark. The controller's requests pile up in the fake gateway's lists, reads and writes, in the
 * order they were made; a test answers them by index with resolve() or fail(), calls settle(), and
 * then looks at the widgets. Between steps the dialogs are also rendered over the window and saved
 * as gallery images. Widgets are found by object name, so those names are part of what is tested.
 */
#include "look/viewer_theme_scope.h"
#include "review/screens/viewer_notification_settings_dialog.h"
#include "review/screens/viewer_notification_switch.h"
#include "review/screens/viewer_review_inbox_controller.h"
#include "review/screens/viewer_review_inbox_dialog.h"
#include "review_inbox_fakes.h"
#include "support/event_waits.h"
#include "support/gallery.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;
using namespace korvane::testing;
using Kind = ReviewNotificationKind;

class InboxDialogsTest : public ::testing::TestWithParam<Brightness>
{
protected:
    InboxDialogsTest()
        : inbox(gateway, timers.start())
    {
        // The dialogs take the theme of the window they cover.
        setThemeBrightness(&window, GetParam());
        window.resize(900, 720);
        window.show();
    }

    // The theme goes into the image name so that the two runs of a test do not write the same
    // file: "inbox-loading" becomes "inbox-loading-dark" or "inbox-loading-light".
    QString named(const char *state) const
    {
        return QString::fromLatin1(state)
            + (GetParam() == Brightness::dark ? u"-dark"_s : u"-light"_s);
    }
    template <typename Dialog>
    void draw(Dialog &dialog, const char *state)
    {
        // The theme is set before show(), so the first paint already has it. The zero wait and
        // settle() then let queued layout and paint work run before the picture is taken.
        setThemeBrightness(&dialog, GetParam()); // as the application's palette would be
        dialog.show();
        QTest::qWait(0);
        settle();
        saveGalleryImage(renderWithPopup(window, &dialog), named(state), u"review"_s);
    }
    void settle() { korvane::testing::settle(); }
    template <typename T>
    T *find(QWidget &dialog, const QString &key)
    {
        // A missing widget is recorded as a failure, but EXPECT does not stop the test and null is
        // still returned. A caller that wants to go on without a crash has to assert on the
        // result, as the row lookup below does.
        T *found = dialog.findChild<T *>(key);
        EXPECT_NE(found, nullptr) << key.toStdString();
        return found;
    }
    QStringList actionTexts(QWidget &dialog)
    {
        QStringList texts;
        for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
            if (button->isVisibleTo(&dialog)) {
                texts.append(button->text());
            }
        }
        return texts;
    }

    QWidget window;
    // The gateway and the timers have to stand before the controller: members are built in this
    // order, and the controller's initialiser uses both. They are destroyed in reverse, so the
    // controller goes first.
    FakeNotificationGateway gateway;
    ManualInboxTimers timers;
    ViewerReviewInboxController inbox;
};

TEST_P(InboxDialogsTest, TheInboxShowsLoadingFailureAndRows)
{
    // The callbacks capture these locals by reference. They are declared before the dialog and so
    // outlive it.
    std::optional<ReviewNotification> opened;
    int teamNews = 0;
    ViewerReviewInboxDialog dialog(inbox,
        { .onOpen = [&](const ReviewNotification &n) { opened = n; },
            .teamNewsCount = 2,
            .onShowTeamNews = [&] { ++teamNews; },
            .onOpenSettings = [] {} },
        &window);
    EXPECT_EQ(dialog.options().title, u"Obvestila o merah in komentarjih"_s);
    EXPECT_EQ(dialog.options().actions.size(), 5);
    const QStringList order = { u"Nastavitve obvestil"_s, u"Novosti skupnih projektov: 2"_s,
        u"Osveži"_s, u"Označi kot prebrano"_s, u"Zapri"_s };
    // The order is checked by text; the cast relies on these actions being push buttons. The count
    // of 2 given above has to come back in the second label.
    for (int i = 0; i < order.size(); ++i) {
        EXPECT_EQ(static_cast<QPushButton *>(dialog.options().actions[i])->text(), order[i]);
    }

    // Starting leaves one list request and one preferences read unanswered, which is the loading
    // state. They are lists[0] and reads[0] below.
    inbox.start();
    settle();
    EXPECT_TRUE(dialog.findChild<QProgressBar *>()->isVisibleTo(&dialog));
    draw(dialog, "inbox-loading");

    // Only the list fails, while the preferences arrive. The error must show even though the other
    // half of the load went well.
    gateway.lists[0].fail(ReviewException(ReviewFailure::unavailable));
    gateway.reads[0].resolve(ReviewNotificationPreferences());
    settle();
    EXPECT_EQ(find<QLabel>(dialog, u"viewer-inbox-error"_s)->text(),
        u"Obvestil ni mogoče osvežiti. Preveri povezavo in poskusi znova."_s);
    // The empty text is looked for by its words among all labels, and it must be visible next to
    // the error, not replaced by it.
    bool emptyShown = false;
    for (QLabel *label : dialog.findChildren<QLabel *>()) {
        emptyShown |= label->text() == u"Ni novih obvestil." && label->isVisibleTo(&dialog);
    }
    EXPECT_TRUE(emptyShown);
    draw(dialog, "inbox-failed");

    // A refresh asks for both again, so the second pair of requests has index 1.
    inbox.refresh();
    gateway.lists[1].resolve(
        QList<ReviewNotification>{ inboxNotification(1, Kind::missingMeasurement),
            inboxNotification(2, Kind::comment), inboxNotification(3, Kind::comment, false) });
    gateway.reads[1].resolve(ReviewNotificationPreferences());
    settle();
    // The row's name ends in the notification's id. Building notification 2 a second time works
    // because the same arguments give the same id.
    auto *row = find<QAbstractButton>(
        dialog, u"review-notification-"_s + inboxNotification(2, Kind::comment).id);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(find<QPushButton>(dialog, u"viewer-inbox-mark-read"_s)->isEnabled());
    draw(dialog, "inbox-rows");
    row->setFocus();
    QTest::keyClick(row, Qt::Key_Return);
    // An assert, because the next line dereferences the optional.
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->kind, Kind::comment);
    find<QPushButton>(dialog, u"viewer-inbox-team-news"_s)->click();
    EXPECT_EQ(teamNews, 1);
    // The instant is 2 January 2026, 09:20 UTC, far enough from midnight to be the same date in
    // time zones from UTC-9 to UTC+14. The expected text comes from QLocale, so the test does not
    // fix the locale's short format itself.
    EXPECT_EQ(ViewerReviewInboxDialog::shortDate(Instant::fromMilliseconds(1767345600000, true)),
        QLocale(QLocale::Slovenian, QLocale::Slovenia)
            .toString(QDate(2026, 1, 2), QLocale::ShortFormat));
}

TEST_P(InboxDialogsTest, TheSettingsFollowTheConfirmedSwitches)
{
    ViewerNotificationSettingsDialog dialog(inbox, &window);
    EXPECT_EQ(dialog.objectName(), u"viewer-notification-settings-dialog"_s);
    EXPECT_EQ(dialog.options().subtitle, u"Veljajo za tvoj račun na vseh napravah."_s);
    auto *comments = find<ViewerNotificationSwitch>(dialog, u"viewer-notifications-comments"_s);
    const QStringList keys = { u"viewer-notifications-in-app"_s, u"viewer-notifications-push"_s,
        u"viewer-notifications-missing"_s, u"viewer-notifications-comments"_s };
    // True if all four switches are in the given state. allEnabled(false) is therefore not the
    // opposite of allEnabled(true): with three on and one off, both return false.
    const auto allEnabled = [&](bool enabled) {
        for (const QString &key : keys) {
            if (find<ViewerNotificationSwitch>(dialog, key)->isEnabled() != enabled) {
                return false;
            }
        }
        return true;
    };

    gateway.signOut();
    settle();
    EXPECT_TRUE(allEnabled(false));
    draw(dialog, "settings-signed-out");

    // The account is set before the signal goes out, so a slot that looks at the gateway finds the
    // account the signal names.
    gateway.account = kInboxAccount;
    Q_EMIT gateway.events.accountIdChanged(kInboxAccount);
    inbox.refreshPreferences();
    settle();
    EXPECT_TRUE(allEnabled(false));
    EXPECT_TRUE(dialog.findChild<QProgressBar *>()->isVisibleTo(&dialog));
    draw(dialog, "settings-loading");

    // The newest read is answered, so the test does not depend on how many reads the steps above
    // made. The fourth value belongs to the comments switch.
    gateway.reads.last().resolve(ReviewNotificationPreferences{ true, false, true, true });
    settle();
    EXPECT_TRUE(allEnabled(true));
    EXPECT_TRUE(comments->isChecked());
    draw(dialog, "settings-loaded");

    // A click sends the whole set of preferences with just the fourth value turned from true to
    // false. Until the answer comes, the switches are disabled, so no second change can start from
    // a state that is not confirmed.
    comments->click();
    settle();
    ASSERT_EQ(gateway.writes.size(), 1);
    EXPECT_EQ(gateway.writes[0].first, (ReviewNotificationPreferences{ true, false, true, false }));
    EXPECT_TRUE(comments->isChecked()); // only the echo moves it
    EXPECT_TRUE(allEnabled(false));
    draw(dialog, "settings-saving");
    gateway.writes[0].second.resolve(ReviewNotificationPreferences{ true, false, true, false });
    settle();
    EXPECT_FALSE(comments->isChecked());

    // The switch is off, so this click asks for on. The write is read without settle() and so has
    // to be made during the click. When it fails, the switch stays at the last confirmed value,
    // off.
    comments->click();
    gateway.writes[1].second.fail(ReviewException(ReviewFailure::uncertain));
    settle();
    EXPECT_FALSE(comments->isChecked());
    EXPECT_EQ(find<QLabel>(dialog, u"viewer-notifications-error"_s)->text(),
        u"Nastavitve niso bile potrjene. Osveži jih in poskusi znova."_s);
    draw(dialog, "settings-failed");

    // The id is the same as before, yet the confirmed values are dropped: comments goes from off
    // back to on, and the switches wait for a new read.
    Q_EMIT gateway.events.accountIdChanged(kInboxAccount); // another sign-in
    settle();
    EXPECT_TRUE(comments->isChecked()); // the defaults until the next read
    EXPECT_TRUE(allEnabled(false));
}

// The lambda gives the runs readable names, ending in /light and /dark instead of /0 and /1.
INSTANTIATE_TEST_SUITE_P(Brightness, InboxDialogsTest,
    ::testing::Values(Brightness::light, Brightness::dark),
    [](const ::testing::TestParamInfo<Brightness> &info) {
        return info.param == Brightness::dark ? std::string("dark") : std::string("light");
    });

} // namespace
} // namespace korvane
