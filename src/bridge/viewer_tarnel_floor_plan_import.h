#pragma once

#include "bridge/viewer_tarnel_floor_plan_preparation.h"
#include "model/korvane_structure_snapshot.h"
#include "model/viewer_project_package.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace korvane {

// Turns the floor plans of a linked project's structure snapshot into floor-plan captures of
// the open package. The page's linked-structure refresh runs it for a snapshot with floor
// plans; its manual sync lifts a held import first.
//
// The caller's order: prepare; when nothing changed or it does not publish: commitReceipts
// (only when it publishes), adopt, and show the prepared package; otherwise write a revision
// from the prepared package, revalidate, publish, reopen the new head, commitReceipts. A
// failure after prepare goes to recordFailure before it is passed on; dispose comes last in
// every case. ViewerTarnelFloorPlanDeferred from any step ends the refresh silently, and
// ViewerTarnelFloorPlanHeld (src/bridge) says that the import is held.
class ViewerTarnelFloorPlanImport
{
public:
    virtual ~ViewerTarnelFloorPlanImport() = default;

    // `package`: the open package after the snapshot's floors and rooms were merged into it;
    // `isCurrent`: true while the caller still wants the result; `ownerId`: the cloud user
    // who owns the project; `teamId`: the team of a team-shared project; `publishes`: the
    // caller publishes the result as a revision of the signed-in user's own project, and
    // only then are receipts consulted.
    virtual QFuture<std::shared_ptr<ViewerTarnelFloorPlanPreparation>> prepare(
        const ViewerProjectPackage &package, std::function<bool()> isCurrent,
        const QString &ownerId, const KorvaneStructureSnapshot &snapshot,
        const std::optional<QString> &teamId, bool publishes) = 0;

    // Lifts the hold of the owner's project, so that its next import runs.
    virtual QFuture<void> retryFailedDownloads(
        const QString &ownerId, const QString &projectId) = 0;
};

} // namespace korvane
