#pragma once

#include "transfer/moves/capture_move_ports.h"
#include "transfer/viewer_capture_move_preflight.h"
#include "transfer/viewer_supabase_capture_move_transport.h"

#include <QObject>
#include <QPointer>

#include <chrono>

#include <memory>

namespace korvane {

class ViewerCloudCachingCaptureMovePublisher;
class ViewerCloudMoveTeamAccess;
class ViewerCloudLibraryView;
class ViewerCloudService;

// A photo move's cloud steps over the program's cloud service and its package transfer:
// the page's listing as its refresh cycle keeps it (`library`), verified downloads into the package
// cache, the preflight through the cloud's review service, the preparation and the caching atomic
// publish.
class ServiceCaptureMoveCloud : public QObject, public CaptureMoveCloud
{
public:
    ServiceCaptureMoveCloud(ViewerCloudService &service,
        std::shared_ptr<const ViewerCloudLibraryView> library, QObject *parent = nullptr);
    ~ServiceCaptureMoveCloud() override;

    // How long the review registration of both projects and the commit's reply are waited for.
    struct Timeouts
    {
        std::chrono::milliseconds preflight = ViewerCaptureMovePreflight::kDefaultTimeout;
        std::chrono::milliseconds commit = ViewerSupabaseCaptureMoveTransport::kCommitTimeout;
    };
    void setTimeouts(Timeouts timeouts) { m_timeouts = timeouts; }

    CaptureMoveListing listing() const override;
    bool canPublishMoves() const override;
    QFuture<QString> downloadLatest(const ViewerCloudProject &project) override;
    bool fileExists(const QString &file) const override;
    QFuture<ViewerProjectPackage> openPackage(const QString &file, bool progressive) override;
    ViewerCloudInitialProjectArtifact createProjectPackage(const QString &name) override;
    QFuture<void> preflight(const QString &ownerId,
        const std::optional<ViewerProjectPackage> &targetPackage, std::function<bool()> isCurrent,
        const ViewerProjectPackage &sourcePackage, const ViewerCloudProject &sourceProject,
        const std::optional<ViewerCloudProject> &targetProject) override;
    QStringList connectedCaptureIds(
        const QStringList &selection, const ViewerProjectPackage &source) const override;
    QFuture<ViewerPreparedCaptureMove> prepare(const QStringList &selection,
        const ViewerProjectPackage &source, const ViewerProjectPackage &target,
        const std::optional<QString> &targetFolderId) override;
    QString createRequestId() override;
    QFuture<ViewerCloudCaptureMoveResult> publish(
        const ViewerCloudCaptureMoveRequest &request) override;

private:
    QPointer<ViewerCloudService> m_service;
    std::shared_ptr<const ViewerCloudLibraryView> m_library;
    Timeouts m_timeouts;
    std::unique_ptr<ViewerCloudMoveTeamAccess> m_team;
    std::unique_ptr<ViewerCloudCachingCaptureMovePublisher> m_publisher; // made on first use
};

} // namespace korvane
