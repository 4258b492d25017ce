#pragma once

#include "base/json.h"
#include "bridge/requests/viewer_tarnel_request.h"
#include "bridge/service/viewer_tarnel_bridge_actions.h"
#include "bridge/service/viewer_tarnel_link_services.h"
#include "model/korvane_space.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <memory>
#include <utility>

namespace korvane {

// "retarget": moves a confirmed live link from one of the owner's cloud projects to another
// one the user picks in the connection dialog. The first run of an operation (the request id)
// checks the link's health with the backend, lets the user choose, downloads the target,
// ties each sibling room to a space of it and tries the sibling's structure on it; only then
// does it write anything: the operation's attempt record. Every run (a repeat included, which
// shows no dialog and downloads nothing) checks that record against the request, confirms the
// target again and asks the backend to switch the link; once the backend confirmed exactly
// what was sent, the link's connection record is replaced and the receipt written. The
// request's attestation goes to the backend only. A change of the signed-in account seen
// after any wait stops the retarget as "account_mismatch".
class ViewerTarnelRetarget : public ViewerTarnelBridgeActions
{
public:
    // Room id to space id, in the request's room order.
    using RoomMapping = QList<std::pair<QString, QString>>;

    // The binding marker of the sibling program may take this many UTF-8 bytes.
    static constexpr qsizetype kMaxMarkerBytes = 4000;

    explicit ViewerTarnelRetarget(ViewerTarnelLinkServices cloud);

    QFuture<void> retarget(
        ViewerTarnelBridgeService &service, std::shared_ptr<ViewerTarnelBridgeRun> run) override;

    // The SHA-256 of what a retarget request asks for, without its ids of the run and its
    // attestation: a repeat of an operation must ask for the same.
    static QString fingerprint(const ViewerTarnelRequest &request);
    // Ties each request room to a space of the target: a space of the room's exact name when
    // that name is the only one among the rooms and among the spaces not yet taken, else
    // "tarnel-<room>" (or "tarnel-<operation>-<room>" when the target has that space already).
    // Fails "mapping_conflict" when an id is taken.
    static RoomMapping mapRooms(
        const ViewerTarnelRequest &request, const QList<KorvaneSpace> &targetSpaces);
    // The sibling's binding marker for the target and the mapping, as it lays it out.
    static std::string bindingMarker(
        const ViewerTarnelRequest &request, const QString &targetId, const RoomMapping &mapping);
    // Fails "shared_binding_limit" when the request names a binding marker and the marker
    // would exceed kMaxMarkerBytes.
    static void checkMarkerSize(
        const ViewerTarnelRequest &request, const QString &targetId, const RoomMapping &mapping);

private:
    ViewerTarnelLinkServices m_cloud;
};

} // namespace korvane
