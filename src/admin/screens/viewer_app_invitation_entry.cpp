/*
 * Opens the invitation dialog from a button and keeps one dialog per entry at a time. open() sets
 * a flag and disables the button; the dialog's finished signal undoes both and then runs verify().
 */
#include "admin/screens/viewer_app_invitation_entry.h"

#include "admin/screens/admin_screen_parts.h"
#include "admin/screens/viewer_app_invitation_dialog.h"
#include "cloud/screens/cloud_screen_parts.h"

#include <QPushButton>

namespace korvane {

ViewerAppInvitationEntry::ViewerAppInvitationEntry(
    ViewerAdministrationService *service, QWidget *parent)
    : AdminEntry(service,
        cloudButton(QStringLiteral("Povabila za Viewer"),
            QStringLiteral("viewer-app-invitation-open"), ViewerButtonKind::outlined,
            adminGlyphs::unreadMail),
        10, parent)
{
    setObjectName(QStringLiteral("viewer-app-invitation-entry"));
}

void ViewerAppInvitationEntry::open()
{
    // The flag also stops a call that does not come through the disabled button.
    if (!service() || m_open) {
        return;
    }
    m_open = true;
    button()->setEnabled(false);
    ViewerAppInvitationDialog *dialog = showViewerAppInvitationDialog(window(), *service());
    connect(dialog, &QDialog::finished, this, [this] {
        m_open = false;
        button()->setEnabled(true);
        verify();
    });
}

} // namespace korvane
