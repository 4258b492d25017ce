/*
 * Gives the linked-structure refresh its cloud calls on top of the program's cloud service. Apart
 * from the publishing part, which is made once at construction, each call asks the handle for the
 * service again, so a service that is missing or disposed becomes a failed future or a null
 * pointer. Loads and acknowledgements go through a gateway built for that one call, while the
 * floor-plan import is kept and made anew when the service changes.
 */
#include "sync/page/linked_structure_cloud.h"

#include "base/shared_future.h"
#include "bridge/viewer_tarnel_floor_plan_import.h"
#include "cloud/library/viewer_cloud_load_issue.h"
#include "cloud/viewer_cloud_service.h"
#include "cloud/viewer_structure_gateway.h"
#include "sync/page/tab_publish_cloud.h"

namespace korvane {

LinkedStructureCloud::~LinkedStructureCloud() = default;

namespace {

class ServiceLinkedStructureCloud : public LinkedStructureCloud
{
public:
    // Members are set in the order they are declared, so m_cloud already holds the handle when the
    // publishing part is made from it; the parameter has been moved from by then.
    ServiceLinkedStructureCloud(ViewerCloudServiceHandle cloud, ViewerFloorPlanImportFactory make)
        : m_cloud(std::move(cloud))
        , m_makeFloorPlans(std::move(make))
        , m_publishing(viewerTabPublishCloudOf(m_cloud))
    {
    }

    bool isAvailable() const override { return service() != nullptr; }

    QFuture<std::optional<KorvaneStructureSnapshot>> load(const QString &ownerId,
        const QString &projectId, qint64 knownVersion,
        const std::optional<QString> &teamId) override
    {
        ViewerCloudService *cloud = service();
        if (!cloud) {
            return failedFuture<std::optional<KorvaneStructureSnapshot>>(unavailable());
        }
        return ViewerStructureGateway(*cloud).load(ownerId, projectId, knownVersion, teamId);
    }

    QFuture<QString> installationClientId() override
    {
        ViewerCloudService *cloud = service();
        return cloud ? cloud->installationClientId() : failedFuture<QString>(unavailable());
    }

    QFuture<void> acknowledgeApplied(const QString &clientId, qint64 generation,
        const QString &ownerId, const QString &projectId) override
    {
        ViewerCloudService *cloud = service();
        if (!cloud) {
            return failedFuture<void>(unavailable());
        }
        return ViewerStructureGateway(*cloud).acknowledgeApplied(
            clientId, generation, ownerId, projectId);
    }

    ViewerTarnelFloorPlanImport *floorPlans() override
    {
        ViewerCloudService *cloud = service();
        if (!cloud || !m_makeFloorPlans) {
            return nullptr;
        }
        // Replacing the import destroys the one made for the former service, so callers ask for
        // the pointer at each use and don't keep it.
        if (!m_floorPlans || m_floorPlansOf != cloud) {
            m_floorPlans = m_makeFloorPlans(*cloud);
            m_floorPlansOf = cloud;
        }
        return m_floorPlans.get();
    }

    std::shared_ptr<TabPublishCloud> publishing() override { return m_publishing; }

private:
    static ViewerCloudLoadException unavailable()
    {
        return ViewerCloudLoadException(ViewerCloudLoadIssue::unavailable);
    }

    // A disposed service counts as none, which gives the calls above a single null test for both
    // cases.
    ViewerCloudService *service() const
    {
        ViewerCloudService *cloud = m_cloud.service();
        return cloud && !cloud->isDisposed() ? cloud : nullptr;
    }

    ViewerCloudServiceHandle m_cloud;
    ViewerFloorPlanImportFactory m_makeFloorPlans;
    std::shared_ptr<TabPublishCloud> m_publishing;
    std::unique_ptr<ViewerTarnelFloorPlanImport> m_floorPlans;
    // Only compared with the current service's address, never read through.
    const ViewerCloudService *m_floorPlansOf = nullptr;
};

} // namespace

std::shared_ptr<LinkedStructureCloud> viewerLinkedStructureCloudOf(
    ViewerCloudServiceHandle cloud, ViewerFloorPlanImportFactory floorPlans)
{
    return std::make_shared<ServiceLinkedStructureCloud>(std::move(cloud), std::move(floorPlans));
}

} // namespace korvane
