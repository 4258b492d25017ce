#pragma once

#include "cloud/viewer_cloud_service_handle.h"
#include "model/korvane_structure_snapshot.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace korvane {

class TabPublishCloud;
class ViewerCloudService;
class ViewerTarnelFloorPlanImport;

// What the open project's linked structure needs of the cloud: the snapshot and its
// acknowledgement, the installation id, the sibling's floor-plan import and the revision
// publish. The program gives the one over its cloud service; tests give fakes. Every call fails
// in its future; backend failures keep the backend's code readable.
class LinkedStructureCloud
{
public:
    virtual ~LinkedStructureCloud();

    virtual bool isAvailable() const = 0;
    // The snapshot when newer than `knownVersion`; none when unchanged or not offered.
    virtual QFuture<std::optional<KorvaneStructureSnapshot>> load(const QString &ownerId,
        const QString &projectId, qint64 knownVersion, const std::optional<QString> &teamId) = 0;
    virtual QFuture<QString> installationClientId() = 0;
    virtual QFuture<void> acknowledgeApplied(const QString &clientId, qint64 generation,
        const QString &ownerId, const QString &projectId) = 0;
    // The floor-plan import over the cloud; none without a cloud.
    virtual ViewerTarnelFloorPlanImport *floorPlans() = 0;
    // The revision writer and publish.
    virtual std::shared_ptr<TabPublishCloud> publishing() = 0;
};

// Over the program's cloud service, asked of `cloud` at every call; `floorPlans` makes the
// floor-plan import of a service (kept while the service is the same).
using ViewerFloorPlanImportFactory =
    std::function<std::unique_ptr<ViewerTarnelFloorPlanImport>(ViewerCloudService &service)>;
std::shared_ptr<LinkedStructureCloud> viewerLinkedStructureCloudOf(
    ViewerCloudServiceHandle cloud, ViewerFloorPlanImportFactory floorPlans);

} // namespace korvane
