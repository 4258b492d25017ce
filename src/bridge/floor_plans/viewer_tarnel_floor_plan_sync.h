#pragma once

#include "bridge/floor_plans/viewer_tarnel_floor_plan_gateway.h"
#include "bridge/floor_plans/viewer_tarnel_floor_plan_receipt_store.h"
#include "bridge/floor_plans/viewer_tarnel_floor_plan_retry.h"
#include "bridge/viewer_tarnel_floor_plan_import.h"

#include <memory>

namespace korvane {

class AppPaths;
class ViewerCloudService;

// The floor-plan import over the cloud. Each plan of a snapshot becomes one floor-plan
// capture in a folder and space of its own; the floor's door plan travels on that capture,
// and photos a door's survey names are linked to the plan at the door. Nothing in the cloud
// changes: on disk the run writes only its download cache and holds (the receipt folder's
// "transfers") and the new image files inside the open package's extraction folder.
//
// An unchanged plan costs no download (its image is hashed locally, or, with a receipt and
// the same door plan and notes, not even that); a changed one is taken from the download
// cache before the network. Runs on the UI thread; hashing runs on a worker.
class ViewerTarnelFloorPlanSync : public ViewerTarnelFloorPlanImport
{
public:
    static constexpr int kMaxFloorPlans = 40;
    static constexpr int kMaxCaptures = 500;
    static constexpr int kMaxFolders = 200;
    static constexpr int kMaxSpaces = 1000;
    static constexpr int kMaxDisplayNameLength = 80;

    ViewerTarnelFloorPlanSync(std::shared_ptr<ViewerTarnelFloorPlanGateway> gateway,
        ViewerTarnelFloorPlanReceiptStore receipts, ViewerTarnelFloorPlanRetry::Clock now = {});

    // Over the backend client of the service's transport, receipts in the user's folder.
    static std::unique_ptr<ViewerTarnelFloorPlanSync> forCloud(
        ViewerCloudService &service, const AppPaths &paths);

    QFuture<std::shared_ptr<ViewerTarnelFloorPlanPreparation>> prepare(
        const ViewerProjectPackage &package, std::function<bool()> isCurrent,
        const QString &ownerId, const KorvaneStructureSnapshot &snapshot,
        const std::optional<QString> &teamId, bool publishes) override;
    QFuture<void> retryFailedDownloads(const QString &ownerId, const QString &projectId) override;

    // The hold and cache keeper over the receipt folder's "transfers".
    ViewerTarnelFloorPlanRetry retry() const;

private:
    std::shared_ptr<ViewerTarnelFloorPlanGateway> m_gateway;
    ViewerTarnelFloorPlanReceiptStore m_receipts;
    ViewerTarnelFloorPlanRetry::Clock m_now;
};

} // namespace korvane
