#include "workspace/review_hooks/viewer_page_review_hooks.h"

#include "cloud/viewer_cloud_gateway.h"
#include "cloud/viewer_cloud_team_gateway.h"
#include "review/screens/viewer_notification_settings_dialog.h"
#include "review/screens/viewer_review_inbox_controller.h"
#include "review/screens/viewer_review_inbox_dialog.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_liveness.h"

namespace korvane {

ViewerPageReviewHooks::ViewerPageReviewHooks(KorvaneViewerPage &page)
    : m_page(page)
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
        if (m_inbox) {
            m_inbox->acknowledge({ notification });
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
    delete m_settingsDialog;
    delete m_inboxDialog;
    if (m_inbox) {
        m_inbox->dispose();
    }
}

} // namespace korvane
