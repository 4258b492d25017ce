#pragma once

#include "admin/viewer_admin_console_page.h"
#include "admin/viewer_admin_console_user.h"
#include "admin/viewer_app_invitation_gateway.h"
#include "admin/viewer_cloud_account_admin_gateway.h"
#include "admin/viewer_installation_observation.h"
#include "cloud/viewer_cloud_account.h"

#include <QFuture>
#include <QObject>

#include <optional>

namespace korvane {

// What the administration's screens ask of the cloud: the signed-in account and its changes,
// the administrator check, the console's lists, account reviews and changes, and app
// invitations. The program gives ViewerCloudAdministration over the cloud service; tests give
// fakes.
class ViewerAdministrationService : public QObject,
                                    public ViewerCloudAccountAdminGateway,
                                    public ViewerAppInvitationGateway
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual std::optional<ViewerCloudAccount> account() const = 0;
    // True when the backend confirms the signed-in account as an administrator; fails with
    // ViewerAdminConsoleException.
    virtual QFuture<bool> isViewerAdmin() = 0;
    virtual QFuture<ViewerAdminConsolePage<ViewerAdminConsoleUser>> listViewerUsers(
        int limit, qint64 offset, const QString &query) = 0;
    virtual QFuture<QList<ViewerInstallationObservation>> listViewerInstallations(
        const QStringList &userIds) = 0;

Q_SIGNALS:
    // Every change of the signed-in account or its details (none after signing out).
    void accountChanged(const std::optional<korvane::ViewerCloudAccount> &account);
};

} // namespace korvane
