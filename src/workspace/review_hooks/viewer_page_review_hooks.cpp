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

namespace korvane {

using namespace Qt::StringLiterals;

// What opening a notification reads of the page and its inbox. The cloud library and the
// opening of a cloud project are not reachable from here: a library that is not known fresh
// ends the opening with its message, and the notification stays unread.
class ViewerPageReviewHooks::NotificationPage : public ReviewNotificationPage
{
public:
    NotificationPage(KorvaneViewerPage &page, ViewerPageReviewHooks &hooks)
        : m_page(page)
        , m_hooks(hooks)
    {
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
        return m_page.tabs().view().cloudProjectId ? accountId() : std::nullopt;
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
};

ViewerPageReviewHooks::ViewerPageReviewHooks(KorvaneViewerPage &page)
    : m_page(page)
    , m_notificationPage(std::make_unique<NotificationPage>(page, *this))
    , m_opening(std::make_unique<ReviewNotificationOpening>(*m_notificationPage))
{
}

ViewerPageReviewHooks::~ViewerPageReviewHooks()
{
    dispose();
}

ReviewNotificationGateway *ViewerPageReviewHooks::gateway() const
{
    ViewerCloudGateway *cloud = m_page.inputs().cloudService;
    if (!cloud || cloud->isDisposed()) {
        return nullptr;
    }
    ViewerCloudTeamGateway *team = cloud->teamGateway();
    return team ? team->notificationGateway() : nullptr;
}

bool ViewerPageReviewHooks::createInbox(bool foreground)
{
    if (m_disposed || m_inbox) {
        return m_inbox != nullptr;
    }
    ReviewNotificationGateway *notifications = gateway();
    if (!notifications) {
        return false;
    }
    m_inbox = std::make_unique<ViewerReviewInboxController>(*notifications);
    m_inbox->setForeground(foreground);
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
}

int ViewerPageReviewHooks::notificationBadge(int teamNews) const
{
    if (!m_inbox) {
        return teamNews;
    }
    return m_inbox->showIndicators() ? m_inbox->indicatorCount() + teamNews : 0;
}

void ViewerPageReviewHooks::showInbox()
{
    if (!m_inbox || m_disposed || m_inboxDialog || !m_page.liveness().isActive()) {
        return;
    }
    m_inbox->refresh();
    ViewerReviewInboxActions actions;
    actions.onOpenSettings = [this] { showNotificationSettings(); };
    actions.onOpen = [this](const ReviewNotification &notification) {
        if (m_inboxDialog) {
            m_inboxDialog->accept();
        }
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
    QWidget *over = m_inboxDialog ? static_cast<QWidget *>(m_inboxDialog.data()) : &m_page;
    m_settingsDialog = new ViewerNotificationSettingsDialog(*m_inbox, over);
    m_settingsDialog->setAttribute(Qt::WA_DeleteOnClose);
    m_settingsDialog->open();
}

void ViewerPageReviewHooks::dispose()
{
    if (m_disposed) {
        return;
    }
    m_disposed = true;
    m_opening.reset(); // an opening under way stops with it
    delete m_settingsDialog;
    delete m_inboxDialog;
    if (m_inbox) {
        m_inbox->dispose();
    }
}

} // namespace korvane
