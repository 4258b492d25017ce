/*
 * Fills a set of callbacks that look the cloud service up through the handle at each call, not
 * once when the set is made, so a service that goes later is noticed. Most of the cloud callbacks
 * answer a missing service with a future that has already failed. The shared-project callbacks go
 * through one common sources object instead of looking the service up here.
 */
#include "app/wiring/viewer_sibling_link_services.h"

#include "base/service_failures.h"
#include "cloud/library/viewer_cloud_library_loader.h"
#include "cloud/viewer_cloud_revision_downloads.h"
#include "cloud/viewer_cloud_service.h"
#include "cloud/viewer_cloud_team_gateway.h"
#include "cloud/viewer_structure_gateway.h"
#include "model/korvane_viewer_package_reader.h"
#include "sync/page/team_project_sources.h"
#include "teams/window/viewer_team_project_sources.h"

namespace korvane {

namespace {

// Nothing is thrown at the call itself: the failure sits in a finished future and surfaces where
// the caller reads the result. T must be named at each use, as there is no argument to deduce it
// from.
template <typename T>
QFuture<T> cloudGone()
{
    return QtFuture::makeExceptionalFuture<T>(
        std::make_exception_ptr(StateFailure(QStringLiteral("The cloud service is gone."))));
}

// A service that still exists but has been disposed counts as gone. The pointer is meant for the
// call at hand; callbacks ask again each time and don't keep it.
ViewerCloudService *liveService(const ViewerCloudServiceHandle &cloud)
{
    ViewerCloudService *service = cloud.service();
    return service && !service->isDisposed() ? service : nullptr;
}

} // namespace

ViewerTarnelLinkServices viewerTarnelLinkServices(ViewerCloudServiceHandle cloud)
{
    ViewerTarnelLinkServices ports;
    // Each callback captures its own copy of the handle, because the parameter ends with this
    // function while the callbacks live on.
    ports.listProjects = [cloud] {
        ViewerCloudService *service = liveService(cloud);
        return service ? service->library().listProjects() : cloudGone<QList<ViewerCloudProject>>();
    };
    ports.confirmProject = [cloud](const QString &projectId) {
        ViewerCloudService *service = liveService(cloud);
        return service ? service->confirmProject(projectId)
                       : cloudGone<std::optional<ViewerCloudProject>>();
    };
    ports.downloadLatest = [cloud](const ViewerCloudProject &project) {
        ViewerCloudService *service = liveService(cloud);
        // A live service without revision downloads ends in the same failure as a missing service.
        ViewerCloudRevisionDownloads *downloads = service ? service->revisionDownloads() : nullptr;
        return downloads ? downloads->downloadLatest(project) : cloudGone<QString>();
    };
    // Captures no handle: opening a package takes only its path.
    ports.openPackage = [](const QString &path) { return KorvaneViewerPackageReader().open(path); };
    ports.connection = [cloud](const QString &action, const QString &companyId,
                           const QString &ownerId, const QString &projectId,
                           const QString &sourceProjectId,
                           const ViewerStructureConnectionOptions &options) {
        ViewerCloudService *service = liveService(cloud);
        // The gateway is a temporary that ends with this statement, while the future it returned
        // may still be running.
        return service ? ViewerStructureGateway(*service).connection(
                   action, companyId, ownerId, projectId, sourceProjectId, options)
                       : cloudGone<std::optional<KorvaneStructureHealth>>();
    };
    ports.retarget = [cloud](const ViewerStructureRetargetRequest &request) {
        ViewerCloudService *service = liveService(cloud);
        return service ? ViewerStructureGateway(*service).retarget(request)
                       : cloudGone<std::optional<ViewerStructureRetargetResult>>();
    };
    ports.loadStructure = [cloud](const QString &ownerId, const QString &projectId,
                              const std::optional<QString> &teamId) {
        ViewerCloudService *service = liveService(cloud);
        return service ? ViewerStructureGateway(*service).load(ownerId, projectId, 0, teamId)
                       : cloudGone<std::optional<KorvaneStructureSnapshot>>();
    };
    // Answers empty where the others fail, so a caller can't tell a missing service or team
    // gateway from a gateway that names no account.
    ports.teamAccountId = [cloud]() -> std::optional<QString> {
        ViewerCloudService *service = liveService(cloud);
        ViewerCloudTeamGateway *teams = service ? service->teamGateway() : nullptr;
        return teams ? teams->currentAccountId() : std::nullopt;
    };
    // The shared projects an open downloads, kept (and released) with these operations.
    const std::shared_ptr<TeamProjectSources> shared = viewerTeamProjectSources(cloud);
    // Both callbacks share ownership of the one object, so it lives at least as long as a copy of
    // either.
    ports.listSharedProjects = [shared] { return shared->listSharedProjects(); };
    ports.openSharedProject = [shared](const ViewerTeamSharedProject &project) {
        return shared->openSharedProject(project);
    };
    return ports;
}

} // namespace korvane
