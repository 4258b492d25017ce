/*
 * Carries out the cloud side of a photo move by handing each step to the planner, preflight, move
 * service, package reader or transfer object that does the work. The flow calls the steps in
 * order: download, open, preflight, prepare, publish. The cloud service is held weakly, so steps
 * that need it test it again on each call and give a failed future once it is gone. The publisher
 * is the one helper built late and then kept between moves.
 */
#include "transfer/moves/service_capture_move_cloud.h"

#include "base/service_failures.h"
#include "cloud/cloud_future.h"
#include "cloud/viewer_cloud_service.h"
#include "cloud/viewer_cloud_team_gateway.h"
#include "model/korvane_viewer_package_reader.h"
#include "transfer/moves/viewer_cloud_move_team_access.h"
#include "transfer/structure/viewer_cloud_library_view.h"
#include "transfer/viewer_capture_move_planner.h"
#include "transfer/viewer_capture_move_preflight.h"
#include "transfer/viewer_capture_move_service.h"
#include "transfer/viewer_cloud_caching_capture_move_publisher.h"
#include "transfer/viewer_cloud_transfers.h"

#include <QFileInfo>

namespace korvane {

namespace {

StateFailure serviceCaptureMoveGone()
{
    return StateFailure(QStringLiteral("Revision downloads are not available."));
}

} // namespace

ServiceCaptureMoveCloud::ServiceCaptureMoveCloud(ViewerCloudService &service,
    std::shared_ptr<const ViewerCloudLibraryView> library, QObject *parent)
    : QObject(parent)
    , m_service(&service)
    , m_library(library ? std::move(library) : std::make_shared<ViewerCloudLibraryView>())
{
    // Without a team gateway the access object stays unset, and the preflight is then given a null
    // pointer in its place.
    if (ViewerCloudTeamGateway *teams = service.teamGateway()) {
        m_team = std::make_unique<ViewerCloudMoveTeamAccess>(*teams);
    }
}

ServiceCaptureMoveCloud::~ServiceCaptureMoveCloud() = default;

CaptureMoveListing ServiceCaptureMoveCloud::listing() const
{
    return { .library = m_library->listing(), .fresh = m_library->isLive() };
}

bool ServiceCaptureMoveCloud::canPublishMoves() const
{
    return m_service && viewerCloudTransfersOf(*m_service) != nullptr;
}

QFuture<QString> ServiceCaptureMoveCloud::downloadLatest(const ViewerCloudProject &project)
{
    ViewerCloudTransfers *transfers = m_service ? viewerCloudTransfersOf(*m_service) : nullptr;
    // Both a vanished service and one without transfers end here. The error travels in the future,
    // so the caller handles it in the same place as a failed download.
    if (!transfers) {
        return failedFuture<QString>(serviceCaptureMoveGone());
    }
    return transfers->downloadLatest(project);
}

bool ServiceCaptureMoveCloud::fileExists(const QString &file) const
{
    // A directory at this path gives false, as does a missing file, and the flow then downloads
    // the package again.
    return QFileInfo(file).isFile();
}

QFuture<ViewerProjectPackage> ServiceCaptureMoveCloud::openPackage(
    const QString &file, bool progressive)
{
    const KorvaneViewerPackageReader reader;
    return progressive ? reader.openProgressive(file) : reader.open(file);
}

ViewerCloudInitialProjectArtifact ServiceCaptureMoveCloud::createProjectPackage(const QString &name)
{
    return ViewerCloudProjectPackageService().create(name, { QStringLiteral("Fotografije") });
}

QFuture<void> ServiceCaptureMoveCloud::preflight(const QString &ownerId,
    const std::optional<ViewerProjectPackage> &targetPackage, std::function<bool()> isCurrent,
    const ViewerProjectPackage &sourcePackage, const ViewerCloudProject &sourceProject,
    const std::optional<ViewerCloudProject> &targetProject)
{
    // The team access was built on a gateway taken from the service, so it is passed on only while
    // the service still exists.
    return ViewerCaptureMovePreflight(m_timeouts.preflight)
        .registerMove(ownerId, targetPackage, m_service && m_team ? m_team.get() : nullptr,
            std::move(isCurrent), sourcePackage, sourceProject, targetProject);
}

QStringList ServiceCaptureMoveCloud::connectedCaptureIds(
    const QStringList &selection, const ViewerProjectPackage &source) const
{
    return ViewerCaptureMovePlanner().connectedCaptureIds(selection, source);
}

QFuture<ViewerPreparedCaptureMove> ServiceCaptureMoveCloud::prepare(const QStringList &selection,
    const ViewerProjectPackage &source, const ViewerProjectPackage &target,
    const std::optional<QString> &targetFolderId)
{
    return ViewerCaptureMoveService().prepare(selection, source, target, targetFolderId);
}

QString ServiceCaptureMoveCloud::createRequestId()
{
    return ViewerCaptureMoveService::createRequestId();
}

QFuture<ViewerCloudCaptureMoveResult> ServiceCaptureMoveCloud::publish(
    const ViewerCloudCaptureMoveRequest &request)
{
    ViewerCloudTransfers *transfers = m_service ? viewerCloudTransfersOf(*m_service) : nullptr;
    if (!transfers) {
        return failedFuture<ViewerCloudCaptureMoveResult>(serviceCaptureMoveGone());
    }
    // Built on the first publish, when the transfers are known to exist, and reused by later
    // moves.
    if (!m_publisher) {
        m_publisher = std::make_unique<ViewerCloudCachingCaptureMovePublisher>(
            transfers->download(), transfers->publish());
    }
    // Set before each publish and not just when the publisher is made, so a timeout changed
    // between two moves applies to the next one.
    m_publisher->moveTransport().setCommitTimeout(m_timeouts.commit);
    return m_publisher->publishCaptureMove(request);
}

} // namespace korvane
