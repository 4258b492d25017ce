/*
 * Serves a page's team projects from the program's cloud service. The lists come straight from the
 * team service, while opening, revalidating and previews go through one ViewerCloudSharedProjects
 * made on first need. Each call looks up the live service again, and when it is missing the caller
 * gets a future failed with signInRequired, or null from the preview gateway.
 */
#include "teams/window/viewer_team_project_sources.h"

#include "base/shared_future.h"
#include "cloud/viewer_cloud_service.h"
#include "cloud/viewer_team_exception.h"
#include "sync/page/team_project_sources.h"
#include "teams/shared_open/viewer_cloud_shared_projects.h"
#include "teams/viewer_team_service.h"
#include "transfer/viewer_cloud_transfers.h"

namespace korvane {

namespace {

class ServiceTeamProjectSources : public TeamProjectSources
{
public:
    explicit ServiceTeamProjectSources(ViewerCloudServiceHandle cloud)
        : m_cloud(std::move(cloud))
    {
    }

    ~ServiceTeamProjectSources() override
    {
        // The member is still null if no project was ever opened, revalidated or previewed.
        if (m_shared) {
            m_shared->dispose();
        }
    }

    bool isAvailable() const override { return teams() != nullptr; }

    QFuture<ViewerTeamOverview> listTeams() override
    {
        ViewerTeamService *service = teams();
        return service ? service->listTeams() : unavailable<ViewerTeamOverview>();
    }

    QFuture<QList<ViewerTeamSharedProject>> listSharedProjects() override
    {
        ViewerTeamService *service = teams();
        return service ? service->listSharedProjects()
                       : unavailable<QList<ViewerTeamSharedProject>>();
    }

    QFuture<std::shared_ptr<ViewerTeamOpenedProject>> openSharedProject(
        const ViewerTeamSharedProject &project) override
    {
        ViewerCloudSharedProjects *shared = sharedProjects();
        return shared ? shared->openSharedProject(project)
                      : unavailable<std::shared_ptr<ViewerTeamOpenedProject>>();
    }

    QFuture<ViewerTeamSharedProject> revalidateSharedProject(
        const std::shared_ptr<ViewerTeamOpenedProject> &opened) override
    {
        ViewerCloudSharedProjects *shared = sharedProjects();
        return shared ? shared->revalidateSharedProject(opened)
                      : unavailable<ViewerTeamSharedProject>();
    }

    // Asking for the gateway may itself create the shared projects object. The pointer stays owned
    // by this class and is null while the service cannot be used.
    ViewerSharedProjectPreviewGateway *previewGateway() override { return sharedProjects(); }

private:
    // Reports a missing service through the future, so callers handle it in the same place as a
    // failure of the request itself.
    template <typename T>
    static QFuture<T> unavailable()
    {
        return failedFuture<T>(ViewerTeamException(ViewerTeamFailure::signInRequired));
    }

    // A disposed service is treated like an absent one, and the other lookups build on this.
    ViewerCloudService *liveService() const
    {
        ViewerCloudService *service = m_cloud.service();
        return service && !service->isDisposed() ? service : nullptr;
    }

    ViewerTeamService *teams() const
    {
        ViewerCloudService *service = liveService();
        return service ? dynamic_cast<ViewerTeamService *>(service->teamGateway()) : nullptr;
    }

    // Needs the live service, its team service and its transfers together; if one is missing the
    // result is null. These checks run before the cached object is returned, so an object made
    // earlier is not handed out once the service is disposed.
    ViewerCloudSharedProjects *sharedProjects()
    {
        ViewerCloudService *service = liveService();
        ViewerTeamService *teamService = teams();
        ViewerCloudTransfers *transfers = service ? viewerCloudTransfersOf(*service) : nullptr;
        if (!teamService || !transfers) {
            return nullptr;
        }
        // Made once and then reused, so that opening, revalidating and previewing share the same
        // object.
        if (!m_shared) {
            m_shared = std::make_unique<ViewerCloudSharedProjects>(
                *service, *teamService, transfers->download());
        }
        return m_shared.get();
    }

    ViewerCloudServiceHandle m_cloud;
    std::unique_ptr<ViewerCloudSharedProjects> m_shared;
};

} // namespace

std::shared_ptr<TeamProjectSources> viewerTeamProjectSources(ViewerCloudServiceHandle cloud)
{
    return std::make_shared<ServiceTeamProjectSources>(std::move(cloud));
}

} // namespace korvane
