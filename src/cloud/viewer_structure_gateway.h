#pragma once

#include "cloud/korvane_structure_health.h"
#include "cloud/viewer_structure_retarget.h"
#include "model/korvane_structure_snapshot.h"

#include <QFuture>
#include <QMap>
#include <QString>

#include <optional>

namespace korvane {

class ViewerCloudService;

// Named arguments of a live-link call.
struct ViewerStructureConnectionOptions
{
    std::optional<QString> attestation;
    QMap<QString, QString> roomMappings; // sent only with "bind"
};

// The app's access to a cloud project's published structure and to its live link with a
// sibling project: the structure snapshot, the acknowledgement of an applied generation, and
// binding, health, disconnecting and retargeting the link. Every request runs on the
// transport's guarded path as the signed-in user; the link operations act only for the
// signed-in owner. A light object made on demand; it holds only the facade, which must
// outlive it (calls in flight need only the facade).
class ViewerStructureGateway
{
public:
    explicit ViewerStructureGateway(ViewerCloudService &service);

    // The snapshot when the backend has one newer than `knownVersion`; none for an empty
    // reply or a backend without the structure procedure.
    QFuture<std::optional<KorvaneStructureSnapshot>> load(const QString &ownerId,
        const QString &projectId, qint64 knownVersion = 0,
        const std::optional<QString> &teamId = {});
    // Sends the acknowledgement only when the signed-in account is the owner; otherwise
    // finishes at once without a request.
    QFuture<void> acknowledgeApplied(const QString &clientId, qint64 generation,
        const QString &ownerId, const QString &projectId);
    // "bind", "connection_health" or "disconnect"; none without a request for another action or
    // another signed-in account.
    QFuture<std::optional<KorvaneStructureHealth>> connection(const QString &action,
        const QString &expectedCompanyId, const QString &ownerId, const QString &projectId,
        const QString &sourceProjectId, const ViewerStructureConnectionOptions &options = {});
    // None without a request when another account is signed in. The backend's two refusals
    // the sibling program acts on fail with ViewerStructureRetargetException.
    QFuture<std::optional<ViewerStructureRetargetResult>> retarget(
        const ViewerStructureRetargetRequest &request);

private:
    bool isSignedInAs(const QString &ownerId) const;

    ViewerCloudService &m_service;
};

} // namespace korvane
