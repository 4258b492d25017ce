#pragma once

#include "cloud/library/viewer_cloud_library.h"
#include "review/screens/viewer_notification_settings_dialog.h"
#include "review/screens/viewer_review_inbox_dialog.h"
#include "shell/page/page_hooks.h"
#include "workspace/review_hooks/review_notification_opening.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace korvane {

class KorvaneViewerPage;
class ViewerReviewInboxController;
class ReviewNotificationGateway;
class KorvaneWorkspaceController;
class WorkspaceReviewController;

// What opening a notification needs of the cloud above the workspace: a fresh load of the
// owner's library and the opening of one of its projects in a tab. Empty members stand for "not
// available": no library is known fresh, so nothing is opened.
struct PageReviewCloud
{
    std::function<QFuture<ViewerCloudLibrary>()> loadLibrary;
    std::function<QFuture<void>(const ViewerCloudProject &project)> openCloudProject;
};

// The page's review inbox: made over the team service when the cloud offers one, started after
// the first frame, told the foreground, shown from the top bar's bell and counted on its badge,
// with the notification settings opened from the inbox or the settings dialog. A notification
// chosen in the inbox closes it and is opened through ReviewNotificationOpening, which marks it
// read only once its photo is shown. Disposed with the page.
class ViewerPageReviewHooks : public PageReviewHooks
{
public:
    explicit ViewerPageReviewHooks(KorvaneViewerPage &page, PageReviewCloud cloud = {});
    ~ViewerPageReviewHooks() override;

    void start(bool foreground) override;
    bool createInbox(bool foreground) override;
    void startInbox() override;
    bool hasInbox() const override { return m_inbox != nullptr; }
    void setForeground(bool foreground) override;
    void showNotificationSettings() override;
    void showInbox() override;
    int notificationBadge(int teamNews) const override;
    void dispose() override;

    ViewerReviewInboxController *inbox() const { return m_inbox.get(); }
    ViewerReviewInboxDialog *inboxDialog() const { return m_inboxDialog; }
    ViewerNotificationSettingsDialog *settingsDialog() const { return m_settingsDialog; }

private:
    class NotificationPage;

    ReviewNotificationGateway *gateway() const;
    WorkspaceReviewController *reviewController() const;
    bool disposeInbox(); // false when disposed before
    KorvaneWorkspaceController *workspace() const;
    void showSharedProjects();

    KorvaneViewerPage &m_page;
    PageReviewCloud m_cloud;
    std::unique_ptr<NotificationPage> m_notificationPage;
    std::unique_ptr<ReviewNotificationOpening> m_opening;
    std::unique_ptr<ViewerReviewInboxController> m_inbox;
    QPointer<ViewerReviewInboxDialog> m_inboxDialog;
    QPointer<ViewerNotificationSettingsDialog> m_settingsDialog;
    bool m_disposed = false;
};

} // namespace korvane
