/*
 * Runs the whole viewer page with its review hooks over a faked team service and follows a
 * notification from the bell to the inbox and on to its photo. The fake holds each list and
 * preference request open until the test resolves it, so the tests decide when an answer arrives
 * and must resolve requests in the order the page makes them. The first test has no cloud library
 * to open from and ends in a failure message; the second supplies its own library and opening and
 * ends with the notification marked read. In both, the services must be set up before the page is
 * built, and frame actions are run by hand.
 */
#include "review/screens/review_inbox_fakes.h"
#include "support/review_gateway_stub.h"
#include "workspace/layout/main_window_fixture.h"
#include "workspace/review_hooks/viewer_page_review_hooks.h"

#include "review/screens/viewer_review_inbox_controller.h"

#include <QAbstractButton>
#include <QCryptographicHash>
#include <QFile>
#include <QPushButton>

#include "shell/page/page_tabs.h"
#include "shell/page/viewer_message_bar.h"
#include "shell/tabs/page_file_opener.h"
#include "shell/tabs/page_open_tabs.h"
#include "workspace/review_hooks/workspace_review_hooks.h"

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

    // Holds the account and the recorded lists, preference reads and acknowledgements, which the
    // tests answer or inspect directly.
    FakeNotificationGateway notifications;
    ReviewGatewayStub reviews;
};

// The program's page with the review hooks over a signed-in cloud whose team service serves
// notifications: the bell counts them, opens the inbox, and the inbox opens the switches.
TEST(ViewerPageReviewHooks, TheBellCountsOpensTheInboxAndItsSettings)
{
    NotifyingTeams teams; // outlives the page
    MainWindowFixture window;
    // Set before the page is made, because the page gets this cloud through its inputs.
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
    // The hooks ask for their first list in an action put off to a frame, so without this call
    // `lists` would still be empty below.
    window.page->liveness().runFrameActions();

    auto &hooks = dynamic_cast<ViewerPageReviewHooks &>(window.page->review());
    ASSERT_TRUE(hooks.hasInbox());
    ASSERT_EQ(teams.notifications.lists.size(), 1); // started after the first frame
    teams.notifications.lists[0].resolve(
        QList<ReviewNotification>{ inboxNotification(1, ReviewNotificationKind::comment),
            inboxNotification(2, ReviewNotificationKind::missingMeasurement) });
    teams.notifications.reads[0].resolve(ReviewNotificationPreferences());
    settle();
    // One for each of the two notifications just delivered; no team news is set up in this test.
    EXPECT_EQ(window.layout().facts().notificationBadge, 2);
    EXPECT_TRUE(window.layout().facts().reviewInbox);

    window.layout().showReviewInbox();
    ASSERT_NE(hooks.inboxDialog(), nullptr);
    auto *settings =
        hooks.inboxDialog()->findChild<QPushButton *>(u"viewer-inbox-notification-settings"_s);
    ASSERT_NE(settings, nullptr);
    settings->click();
    ASSERT_NE(hooks.settingsDialog(), nullptr);
    // The settings belong to the inbox dialog, not to the page, so they open on top of it.
    EXPECT_EQ(hooks.settingsDialog()->parentWidget(), hooks.inboxDialog());
    // Closed first, so that the click on a row below reaches an inbox with nothing over it.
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
    // Only this second answer lets the opening go on: the row came from the first list, and the
    // notification has to be found again in the fresh one.
    teams.notifications.lists.last().resolve(
        QList<ReviewNotification>{ inboxNotification(1, ReviewNotificationKind::comment) });
    for (const auto &read : teams.notifications.reads) {
        read.resolve(ReviewNotificationPreferences());
    }
    QApplication::processEvents();
    // The failure arrives through the event loop, so the message bar is polled until it shows
    // exactly this text.
    EXPECT_TRUE(runUntil([&] {
        const std::optional<ViewerMessage> &shown = window.page->messageBar()->message();
        return shown && shown->text == ReviewNotificationOpening::failureText;
    }));
    // An opening that failed must not mark anything read, or the user would lose the notification
    // without having seen its photo.
    EXPECT_TRUE(teams.notifications.acknowledgements.isEmpty());

    window.page->dispose();
    // Disposing the page also takes down its inbox. `hooks` can still be asked because the fixture
    // keeps the page object itself alive.
    EXPECT_EQ(hooks.inboxDialog(), nullptr);
}

// The team news of the page's cloud synchronisation.
class NewsOfShares : public PageCloudSyncHooks
{
public:
    int sharedProjectNews() const override { return news; }
    // Any number but zero would do; three shows up again in the badge and in the inbox button's
    // text.
    int news = 3;
};

// The digest as lower-case hex, taken from the file on disk, so the backup entry describes exactly
// the package that is opened later.
QString sha256Of(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QString::fromLatin1(
        QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
}

// A notification about the second photo of an own cloud project: the opening loads the
// library fresh, opens the project's latest revision through the program's opening, shows the
// photo with the review panel open and only then marks the notification read. The badge adds
// the shared projects' news, and the inbox offers them.
TEST(ViewerPageReviewHooks, ANotificationOpensItsPhotoAndTheBadgeCountsTheTeamNews)
{
    NotifyingTeams teams; // outlives the page
    MainWindowFixture window;
    window.cloud.teams = &teams;
    const QString path = writeProject(window.dir, u"hisa.korvane"_s, u"Hiša"_s, 2, 3);
    // The ids come from a sample with as many photos as the written package. They must match the
    // ids in that file, or the notification would name a project and capture that the opened
    // package does not have.
    const PackageFixture sample = PackageFixture::sample(2);
    const QString projectId = sample.project.id;
    // The second photo, not the first, so that a page which merely shows the first photo after
    // opening fails the check below.
    const QString captureId = sample.captures[1].capture.id;

    ViewerCloudProject project;
    project.projectId = projectId;
    project.projectName = u"Hiša"_s;
    project.latestBackup.userId = u"user-1"_s;
    project.latestBackup.projectId = projectId;
    project.latestBackup.sha256 = sha256Of(path);
    int libraryLoads = 0;
    QList<QString> opened;
    PageServices services = pageServicesIn(window.dir, [](KorvaneWorkspaceSeams &seams) {
        // Gives the workspace its review seam, which the check on `seams().review` near the end
        // relies on.
        useWorkspaceReview(seams, AppPaths(PathPolicy::portable(), std::nullopt));
    });
    services.cloudSync = [](KorvaneViewerPage &) -> std::unique_ptr<PageCloudSyncHooks> {
        return std::make_unique<NewsOfShares>();
    };
    services.review = [&](KorvaneViewerPage &page) -> std::unique_ptr<PageReviewHooks> {
        PageReviewCloud cloud;
        cloud.loadLibrary = [&] {
            ++libraryLoads;
            return QtFuture::makeReadyFuture(ViewerCloudLibrary{ .projects = { project } });
        };
        // This runs after the factory has returned, so the page is kept as a pointer. The other
        // captures are locals of the test body.
        cloud.openCloudProject = [&, pagePointer = &page](const ViewerCloudProject &chosen) {
            opened.append(chosen.projectId);
            // The owner and project id go along with the local path, so the tab is opened as that
            // cloud project and not as a plain file.
            return pagePointer->openTabs().opener().openPath(
                path, { .cloudOwnerId = u"user-1"_s, .cloudProjectId = chosen.projectId });
        };
        return std::make_unique<ViewerPageReviewHooks>(page, std::move(cloud));
    };
    ViewerPageInputs inputs;
    inputs.cloudService = &window.cloud;
    window.page = std::make_unique<KorvaneViewerPage>(inputs, services);
    window.page->resize(1280, 800);
    window.page->show();
    QApplication::processEvents();
    window.page->liveness().runFrameActions();

    auto &hooks = dynamic_cast<ViewerPageReviewHooks &>(window.page->review());
    ReviewNotification notification = inboxNotification(1, ReviewNotificationKind::comment);
    notification.projectId = projectId;
    notification.captureId = captureId;
    ASSERT_EQ(teams.notifications.lists.size(), 1);
    teams.notifications.lists[0].resolve(QList<ReviewNotification>{ notification });
    teams.notifications.reads[0].resolve(ReviewNotificationPreferences());
    settle();
    // The layout is rebuilt so that its facts take in the team news before they are read.
    window.layout().rebuild();
    EXPECT_EQ(window.layout().facts().sharedProjectNews, 3);
    // One unread notification plus three pieces of team news make a badge of 4.
    EXPECT_EQ(window.layout().facts().notificationBadge, 1 + 3);

    window.layout().showReviewInbox();
    ASSERT_NE(hooks.inboxDialog(), nullptr);
    const auto buttons = hooks.inboxDialog()->findChildren<QPushButton *>();
    EXPECT_TRUE(std::any_of(buttons.cbegin(), buttons.cend(), [](const QPushButton *button) {
        return button->text() == u"Novosti skupnih projektov: 3"_s;
    }));
    auto *row = hooks.inboxDialog()->findChild<QAbstractButton *>(
        u"review-notification-"_s + notification.id);
    ASSERT_NE(row, nullptr);
    row->click();
    EXPECT_TRUE(runUntil([&] { return hooks.inboxDialog() == nullptr; }));
    ASSERT_TRUE(runUntil([&] { return teams.notifications.lists.size() >= 2; }));
    teams.notifications.lists.last().resolve(QList<ReviewNotification>{ notification });
    for (const auto &read : teams.notifications.reads) {
        read.resolve(ReviewNotificationPreferences());
    }
    // The acknowledgement is the last step of the opening, so once it is there the checks below
    // need no waits of their own.
    ASSERT_TRUE(runUntil([&] { return !teams.notifications.acknowledgements.isEmpty(); }));
    // One click loads the library once and, as the next check shows, opens the project once.
    EXPECT_EQ(libraryLoads, 1);
    EXPECT_EQ(opened, QList<QString>{ projectId });
    const PageViewState &view = window.page->tabs().view();
    ASSERT_TRUE(view.selectedCapture.has_value());
    EXPECT_EQ(view.selectedCapture->capture.id, captureId);
    // The selection alone is not enough: the bytes of the photo must have been loaded as well.
    EXPECT_TRUE(view.photoBytes.has_value());
    auto &workspace = dynamic_cast<KorvaneWorkspaceController &>(window.page->workspace());
    ASSERT_NE(workspace.seams().review, nullptr);
    EXPECT_EQ(teams.notifications.acknowledgements[0].first, QList<QString>{ notification.id });

    window.page->dispose();
}

} // namespace
} // namespace korvane
