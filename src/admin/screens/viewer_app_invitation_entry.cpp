#include "admin/screens/viewer_app_invitation_entry.h"

#include "admin/screens/admin_screen_parts.h"
#include "admin/screens/viewer_app_invitation_dialog.h"
#include "admin/viewer_administration_service.h"
#include "cloud/screens/cloud_screen_async.h"
#include "cloud/screens/cloud_screen_parts.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

ViewerAppInvitationEntry::ViewerAppInvitationEntry(
    ViewerAdministrationService *service, QWidget *parent)
    : QWidget(parent)
    , m_service(service)
{
    setObjectName(QStringLiteral("viewer-app-invitation-entry"));
    if (service && !service->parent()) {
        service->setParent(this);
    }
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 10, 0, 0);
    m_button = cloudButton(QStringLiteral("Povabila za Viewer"),
        QStringLiteral("viewer-app-invitation-open"), ViewerButtonKind::outlined,
        adminGlyphs::unreadMail);
    connect(m_button, &QPushButton::clicked, this, [this] { open(); });
    column->addWidget(m_button, 0, Qt::AlignLeft);
    setVisible(false);
    if (service) {
        connect(service, &ViewerAdministrationService::accountChanged, this, [this] { verify(); });
    }
    verify();
}

ViewerAppInvitationEntry::~ViewerAppInvitationEntry()
{
    ++m_ticket;
}

void ViewerAppInvitationEntry::verify()
{
    const quint64 ticket = ++m_ticket;
    const std::optional<ViewerCloudAccount> account =
        m_service ? m_service->account() : std::nullopt;
    m_visible = false;
    setVisible(false);
    if (!account || !m_service) {
        return;
    }
    const auto answer = [this, ticket, id = account->id](bool isAdmin) {
        const std::optional<ViewerCloudAccount> now =
            m_service ? m_service->account() : std::nullopt;
        if (ticket == m_ticket && now && now->id == id) {
            m_visible = isAdmin;
            setVisible(isAdmin);
        }
    };
    // Any failure of the check counts as no.
    whenCloudStepDone(this, m_service->isViewerAdmin(), answer,
        [answer](const std::exception_ptr &) { answer(false); });
}

void ViewerAppInvitationEntry::open()
{
    if (!m_service || m_open) {
        return;
    }
    m_open = true;
    m_button->setEnabled(false);
    ViewerAppInvitationDialog *dialog = showViewerAppInvitationDialog(window(), *m_service);
    connect(dialog, &QDialog::finished, this, [this] {
        m_open = false;
        m_button->setEnabled(true);
        verify();
    });
}

} // namespace korvane
