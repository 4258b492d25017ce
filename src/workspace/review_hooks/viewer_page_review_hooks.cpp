/*
 * Joins a viewer page to its review inbox, the opening of notifications and the two dialogs. The
 * nested class adapts the page, the cloud callbacks and the inbox to what
 * ReviewNotificationOpening asks for. createInbox has to succeed before startInbox, the dialogs or
 * the inbox's part of the badge have an effect. The destructor ends only the inbox side, while
 * dispose() also ends the workspace's review controller; a flag lets the teardown run once.
 */
#include "workspace/review_hooks/viewer_page_review_hooks.h"

#include "base/when_finished.h"
#include "cloud/viewer_cloud_gateway.h"
#include "cloud/viewer_cloud_team_gateway.h"
#include "review/screens/viewer_notification_settings_dialog.h"
#include "review/screens/viewer_review_inbox_controller.h"
#include "review/screens/viewer_review_inbox_dialog.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_status.h"
#include "shell/page/page_tabs.h"
#include "shell/page/viewer_message_bar.h"
#include "workspace/korvane_workspace_controller.h"
#include "workspace/layout/workspace_layout_controller.h"
#include "workspace/workspace_seams.h"

namespace korvane {

using namespace Qt::StringLiterals;

// What opening a notification reads of the page and its inbox, with the cloud library and the
// opening of a cloud project that the program gives. The library loaded last answers which
// project to open and which of its photos are archived.
class ViewerPageReviewHooks::NotificationPage : public ReviewNotificationPage
{
public:
    // Runs while the constructor of the hooks is still at work, so it only stores the references
    // and reads through them later.
    NotificationPage(KorvaneViewerPage &page, ViewerPageReviewHooks &hooks)
        : m_page(page)
        , m_hooks(hooks)
    {
    }

    QFuture<ReviewLibraryLoad> loadLibrary() override
    {
        // Dropped before the new load, so that openCloudProject and isArchived cannot answer from
        // an older library if this load fails.
        m_library.reset();
        if (!m_hooks.m_cloud.loadLibrary) {
            return ReviewNotificationPage::loadLibrary();
        }
        return continueOn(
            &m_page, m_hooks.m_cloud.loadLibrary(), [this](QFuture<ViewerCloudLibrary> loaded) {
                // The whole library is kept and only the id and hash of each project are handed
                // on; openCloudProject finds the full entry again by its id.
                m_library = loaded.result();
                ReviewLibraryLoad load;
                // A cached copy or a load issue is enough to make the opening fail, even when the
                // project is listed.
                load.fresh = !m_library->fromCache && !m_library->loadIssue;
                for (const ViewerCloudProject &project : m_library->projects) {
                    load.projects.append({ project.projectId, project.latestBackup.sha256 });
                }
                return load;
            });
    }
    QFuture<void> openCloudProject(const ReviewLibraryProject &project) override
    {
        // The callback takes the full library entry, not the short record. An unlisted id or a
        // missing callback falls through to the base class, whose future is already finished;
        // projectOpened then compares the tab with the notification and notices that the project
        // is not open.
        if (m_library && m_hooks.m_cloud.openCloudProject) {
            for (const ViewerCloudProject &listed : m_library->projects) {
                if (listed.projectId == project.projectId) {
                    return m_hooks.m_cloud.openCloudProject(listed);
                }
            }
        }
        return ReviewNotificationPage::openCloudProject(project);
    }
    bool isArchived(const ViewerCapture &capture) const override
    {
        const std::optional<QString> project = cloudProjectId();
        // value() gives an empty default for a project without an entry, so none of its photos
        // count as archived; the same holds before a library is loaded.
        return m_library && project
            && m_library->archivedPhotoIdsByProject.value(*project).contains(capture.capture.id);
    }
    void showReviewPanel() override
    {
        // Without this kind of workspace or its review seam nothing is shown, and the opening
        // still goes on to acknowledge the notification.
        if (KorvaneWorkspaceController *workspace = m_hooks.workspace()) {
            if (workspace->seams().review) {
                workspace->seams().review->showReviewPanel();
            }
        }
    }

    bool hasInbox() const override { return m_hooks.hasInbox(); }
    bool hasCloudService() const override { return m_page.inputs().cloudService != nullptr; }
    std::optional<QString> accountId() const override
    {
        const std::optional<ViewerCloudAccount> &account = m_page.account();
        return account ? std::optional<QString>(account->id) : std::nullopt;
    }
    bool isActive() const override { return m_page.liveness().isActive(); }
    bool isBusy() const override { return m_page.status().isBusy(); }

    QFuture<QList<ReviewNotificationRef>> refreshInbox() override
    {
        ViewerReviewInboxController *inbox = m_hooks.inbox();
        if (!inbox) {
            return ReviewNotificationPage::refreshInbox();
        }
        // refresh() yields no value, so the list is read from the inbox once the refresh has
        // ended, and reduced to the three ids the opening needs.
        return continueOn(inbox, inbox->refresh(), [inbox](QFuture<void>) {
            QList<ReviewNotificationRef> refs;
            for (const ReviewNotification &notification : inbox->notifications()) {
                refs.append({ notification.id, notification.projectId, notification.captureId });
            }
            return refs;
        });
    }
    std::optional<QString> cloudOwnerId() const override
    {
        return m_page.tabs().view().cloudOwnerId;
    }
    std::optional<QString> cloudProjectId() const override
    {
        return m_page.tabs().view().cloudProjectId;
    }
    std::shared_ptr<const ViewerProjectPackage> package() const override
    {
        return m_page.tabs().view().package;
    }
    QFuture<void> selectCapture(const ViewerCapture &capture) override
    {
        return m_page.workspace().selectCapture(capture);
    }
    void acknowledge(const ReviewNotificationRef &notification) override
    {
        if (ViewerReviewInboxController *inbox = m_hooks.inbox()) {
            for (const ReviewNotification &held : inbox->notifications()) {
                if (held.id == notification.id) {
                    inbox->acknowledge({ held });
                }
            }
        }
    }
    void showMessage(const QString &text, int milliseconds) override
    {
        if (ViewerMessageBar *bar = m_page.messageBar()) {
            bar->showMessage({ .key = u"viewer-review-notification-error"_s,
                .text = text,
                .duration = std::chrono::milliseconds(milliseconds) });
        }
    }

private:
    KorvaneViewerPage &m_page;
    ViewerPageReviewHooks &m_hooks;
    std::optional<ViewerCloudLibrary> m_library;
};

// The opening keeps a reference to the notification page. Members are initialised in the order of
// their declaration, so m_notificationPage has to be declared before m_opening.
ViewerPageReviewHooks::ViewerPageReviewHooks(KorvaneViewerPage &page, PageReviewCloud cloud)
    : m_page(page)
    , m_cloud(std::move(cloud))
    , m_notificationPage(std::make_unique<NotificationPage>(page, *this))
    , m_opening(std::make_unique<ReviewNotificationOpening>(*m_notificationPage))
{
}

ViewerPageReviewHooks::~ViewerPageReviewHooks()
{
    disposeInbox(); // the workspace may be gone by now; it ends its own controller
}

// Goes from the page to the cloud service to its team gateway, and gives null at the first missing
// link. A disposed service counts as missing and is not asked for its team gateway.
ReviewNotificationGateway *ViewerPageReviewHooks::gateway() const
{
    ViewerCloudGateway *cloud = m_page.inputs().cloudService;
    if (!cloud || cloud->isDisposed()) {
        return nullptr;
    }
    ViewerCloudTeamGateway *team = cloud->teamGateway();
    return team ? team->notificationGateway() : nullptr;
}

// Null when the page's workspace is of another kind; callers have to test for it.
KorvaneWorkspaceController *ViewerPageReviewHooks::workspace() const
{
    return dynamic_cast<KorvaneWorkspaceController *>(&m_page.workspace());
}

// The home screen's shared projects, as the top bar's news button shows them.
void ViewerPageReviewHooks::showSharedProjects()
{
    KorvaneWorkspaceController *shown = workspace();
    if (shown && shown->layout() && m_page.liveness().isActive()) {
        shown->layout()->showSharedProjects();
    }
}

// The review controller of the photo on screen, which the workspace holds for the page.
WorkspaceReviewController *ViewerPageReviewHooks::reviewController() const
{
    KorvaneWorkspaceController *shown = workspace();
    return shown ? shown->seams().reviewController.get() : nullptr;
}

void ViewerPageReviewHooks::start(bool foreground)
{
    // Hands the first foreground state to the review controller; the inbox gets its own in
    // createInbox.
    if (WorkspaceReviewController *controller = reviewController(); controller && !m_disposed) {
        controller->setForeground(foreground);
    }
}

bool ViewerPageReviewHooks::createInbox(bool foreground)
{
    // A repeated call keeps the existing inbox and leaves its foreground state alone; the result
    // then only tells whether there is one.
    if (m_disposed || m_inbox) {
        return m_inbox != nullptr;
    }
    ReviewNotificationGateway *notifications = gateway();
    if (!notifications) {
        return false;
    }
    m_inbox = std::make_unique<ViewerReviewInboxController>(*notifications);
    // Set before the connection below, so a change signalled by this call does not refresh the
    // view.
    m_inbox->setForeground(foreground);
    // Qt drops the connection when either the inbox or the page is destroyed. The liveness test
    // keeps a late change from refreshing a page that is no longer active.
    QObject::connect(m_inbox.get(), &ViewerReviewInboxController::changed, &m_page, [this] {
        if (m_page.liveness().isActive()) {
            m_page.workspace().refreshView();
        }
    });
    return true;
}

void ViewerPageReviewHooks::startInbox()
{
    if (m_inbox && !m_disposed) {
        m_inbox->start();
    }
}

void ViewerPageReviewHooks::setForeground(bool foreground)
{
    if (m_inbox) {
        m_inbox->setForeground(foreground);
    }
    if (WorkspaceReviewController *controller = reviewController(); controller && !m_disposed) {
        controller->setForeground(foreground);
    }
}

int ViewerPageReviewHooks::notificationBadge(int teamNews) const
{
    if (!m_inbox) {
        return teamNews;
    }
    // With 4 indicators and 1 news the badge is 5; hidden indicators make it 0, even with news
    // waiting.
    return m_inbox->showIndicators() ? m_inbox->indicatorCount() + teamNews : 0;
}

void ViewerPageReviewHooks::showInbox()
{
    // One inbox dialog at a time: the pointer is a guarded one that turns null when the closed
    // dialog deletes itself, which lets the next call through. Without a signed-in account nothing
    // opens.
    if (!m_inbox || m_disposed || m_inboxDialog || !m_page.liveness().isActive()
        || !m_inbox->gateway().currentAccountId()) {
        return;
    }
    // The refresh is not waited for; the dialog opens at once and works on the inbox itself.
    m_inbox->refresh();
    ViewerReviewInboxActions actions;
    actions.onOpenSettings = [this] { showNotificationSettings(); };
    // Read once while the dialog is being built, whereas the callbacks look at the state at the
    // moment they are called.
    actions.teamNewsCount = m_page.cloudSync().sharedProjectNews();
    actions.onShowTeamNews = [this] {
        if (m_inboxDialog) {
            m_inboxDialog->reject();
        }
        showSharedProjects();
    };
    actions.onOpen = [this](const ReviewNotification &notification) {
        // The dialog is closed first, so that the page is no longer blocked by it when the opening
        // changes the project and photo.
        if (m_inboxDialog) {
            m_inboxDialog->accept();
        }
        // Null after disposeInbox. The returned future is dropped, because the opening reports a
        // failure by its own message.
        if (m_opening) {
            m_opening->open({ notification.id, notification.projectId, notification.captureId });
        }
    };
    m_inboxDialog = new ViewerReviewInboxDialog(*m_inbox, std::move(actions), &m_page);
    m_inboxDialog->setAttribute(Qt::WA_DeleteOnClose);
    m_inboxDialog->open();
}

void ViewerPageReviewHooks::showNotificationSettings()
{
    if (!m_inbox || m_disposed || m_settingsDialog || !m_page.liveness().isActive()
        || !m_inbox->gateway().currentAccountId()) {
        return;
    }
    m_inbox->refreshPreferences();
    // Placed over the inbox dialog if that is open, since a window-modal dialog blocks the page
    // under it.
    QWidget *over = m_inboxDialog ? static_cast<QWidget *>(m_inboxDialog.data()) : &m_page;
    m_settingsDialog = new ViewerNotificationSettingsDialog(*m_inbox, over);
    m_settingsDialog->setAttribute(Qt::WA_DeleteOnClose);
    m_settingsDialog->open();
}

bool ViewerPageReviewHooks::disposeInbox()
{
    // Only the first call returns true, which tells dispose() to end the review controller as
    // well.
    if (m_disposed) {
        return false;
    }
    // Set before the teardown, so that a call to createInbox, startInbox or one of the dialogs
    // during it does nothing new.
    m_disposed = true;
    m_opening.reset(); // an opening under way stops with it
    // Both dialogs were given a reference to the inbox, so they go before it is disposed. The
    // settings dialog may be a child of the inbox dialog and therefore goes first.
    delete m_settingsDialog;
    delete m_inboxDialog;
    if (m_inbox) {
        // Disposed here but destroyed only with this object, so m_inbox stays non-null in between.
        m_inbox->dispose();
    }
    return true;
}

void ViewerPageReviewHooks::dispose()
{
    // The inbox, then the review controller and the local review store.
    if (disposeInbox()) {
        // m_disposed is set by now, so start() and setForeground() no longer reach the controller.
        if (WorkspaceReviewController *controller = reviewController()) {
            controller->dispose();
        }
    }
}

} // namespace korvane
