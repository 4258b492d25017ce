#include "review/screens/review_inbox_fakes.h"
#include "support/review_gateway_stub.h"
#include "workspace/layout/main_window_fixture.h"
#include "workspace/review_hooks/viewer_page_review_hooks.h"

#include "review/screens/viewer_review_inbox_controller.h"

#include <QAbstractButton>
#include <QPushButton>

#include "shell/page/viewer_message_bar.h"

namespace korvane {
namespace {

using namespace Qt::StringLiterals;
using namespace korvane::testing;

// The team service as the page sees it: an account and the review notifications.
class NotifyingTeams : public ViewerCloudTeamGateway
{
public:
    std::optional<QString> currentAccountId() const override { return notifications.account; }
    ReviewGateway &reviewGateway() override { return reviews; }
    ReviewNotificationGateway *notificationGateway() override { return &notifications; }
    void dispose() override { }

    FakeNotificationGateway notifications;
    ReviewGatewayStub reviews;
};

// The program's page with the review hooks over a signed-in cloud whose team service serves
// notifications: the bell counts them, opens the inbox, and the inbox opens the switches.
TEST(ViewerPageReviewHooks, TheBellCountsOpensTheInboxAndItsSettings)
{
    NotifyingTeams teams; // outlives the page
    MainWindowFixture window;
    window.cloud.teams = &teams;
    PageServices services = pageServicesIn(window.dir);
    services.review = [](KorvaneViewerPage &page) -> std::unique_ptr<PageReviewHooks> {
        return std::make_unique<ViewerPageReviewHooks>(page);
    };
    ViewerPageInputs inputs;
    inputs.cloudService = &window.cloud;
    window.page = std::make_unique<KorvaneViewerPage>(inputs, services);
    window.page->resize(1280, 800);
    window.page->show();
    QApplication::processEvents();
    window.page->liveness().runFrameActions();

    auto &hooks = dynamic_cast<ViewerPageReviewHooks &>(window.page->review());
    ASSERT_TRUE(hooks.hasInbox());
    ASSERT_EQ(teams.notifications.lists.size(), 1); // started after the first frame
    teams.notifications.lists[0].resolve(
        QList<ReviewNotification>{ inboxNotification(1, ReviewNotificationKind::comment),
            inboxNotification(2, ReviewNotificationKind::missingMeasurement) });
    teams.notifications.reads[0].resolve(ReviewNotificationPreferences());
    QApplication::processEvents();
    EXPECT_EQ(window.layout().facts().notificationBadge, 2);
    EXPECT_TRUE(window.layout().facts().reviewInbox);

    window.layout().showReviewInbox();
    ASSERT_NE(hooks.inboxDialog(), nullptr);
    auto *settings =
        hooks.inboxDialog()->findChild<QPushButton *>(u"viewer-inbox-notification-settings"_s);
    ASSERT_NE(settings, nullptr);
    settings->click();
    ASSERT_NE(hooks.settingsDialog(), nullptr);
    EXPECT_EQ(hooks.settingsDialog()->parentWidget(), hooks.inboxDialog());
    hooks.settingsDialog()->reject();

    // A chosen row closes the inbox and is opened from a fresh list; without a fresh cloud
    // library the photo cannot be proven, so the page says so and the row stays unread.
    const QString rowKey =
        u"review-notification-"_s + inboxNotification(1, ReviewNotificationKind::comment).id;
    auto *row = hooks.inboxDialog()->findChild<QAbstractButton *>(rowKey);
    ASSERT_NE(row, nullptr);
    row->click();
    QApplication::processEvents();
    EXPECT_TRUE(runUntil([&] { return hooks.inboxDialog() == nullptr; }));
    ASSERT_EQ(teams.notifications.lists.size(), 2); // the opening shares the inbox's refresh
    teams.notifications.lists.last().resolve(
        QList<ReviewNotification>{ inboxNotification(1, ReviewNotificationKind::comment) });
    for (const auto &read : teams.notifications.reads) {
        read.resolve(ReviewNotificationPreferences());
    }
    QApplication::processEvents();
    EXPECT_TRUE(runUntil([&] {
        const std::optional<ViewerMessage> &shown = window.page->messageBar()->message();
        return shown && shown->text == ReviewNotificationOpening::failureText;
    }));
    EXPECT_TRUE(teams.notifications.acknowledgements.isEmpty());

    window.page->dispose();
    EXPECT_EQ(hooks.inboxDialog(), nullptr);
}

} // namespace
} // namespace korvane
