/*
 * Lets a page's imports turn a captured photo into a new cloud revision. createPackage builds the
 * revision from the displayed package, and its result goes into publish, which takes no other kind
 * of package. In both, a throw while starting comes back as a failed outcome in the future, so
 * callers have one place to look for errors. The page is held weakly, and its synchronisation and
 * the transfers are looked up anew on each call, so either may go between two steps.
 */
#include "sync/page/viewer_cloud_import_gateway.h"

#include "base/service_failures.h"
#include "base/shared_future.h"
#include "cloud/library/viewer_cloud_backup.h"
#include "cloud/viewer_cloud_service.h"
#include "shell/page/korvane_viewer_page.h"
#include "sync/cloud_library_state.h"
#include "sync/page/cloud_refresh_controller.h"
#include "sync/page/page_cloud_sync.h"
#include "transfer/viewer_cloud_photo_package.h"
#include "transfer/viewer_cloud_revision_publish.h"
#include "transfer/viewer_cloud_transfers.h"

#include <QPointer>

namespace korvane {

namespace {

// A built photo revision; its folder goes when it is disposed.
class PhotoRevisionPackage : public CloudRevisionPackage
{
public:
    explicit PhotoRevisionPackage(ViewerCloudRevisionArtifact artifact)
        : m_artifact(std::move(artifact))
    {
    }

    const ViewerCloudRevisionArtifact &artifact() const { return m_artifact; }
    QString newCaptureId() const override { return m_artifact.selectedCaptureId; }
    // Nothing in this class calls dispose() by itself, so the holder of the package decides when
    // the artifact is released.
    void dispose() override { m_artifact.dispose(); }

private:
    ViewerCloudRevisionArtifact m_artifact;
};

// Copies the capture field by field without checking anything. A few names change on the way: the
// folder and space become the targets, name becomes photoName and project becomes projectOverride.
ViewerCloudPhotoRequest photoRequestOf(const CloudRevisionCapture &capture)
{
    ViewerCloudPhotoRequest request;
    request.targetFolderId = capture.folderId;
    request.targetSpaceId = capture.spaceId;
    request.photoFile = capture.photoPath;
    request.width = capture.width;
    request.height = capture.height;
    request.floorLevelId = capture.floorLevelId;
    request.kind = capture.kind;
    request.linkPosition = capture.linkPosition;
    request.linkedFromCaptureId = capture.linkedFromCaptureId;
    request.originalFileName = capture.originalFileName;
    request.photoName = capture.name;
    request.projectOverride = capture.project;
    return request;
}

class PageCloudImportGateway : public CloudImportGateway
{
public:
    PageCloudImportGateway(KorvaneViewerPage &page, ViewerCloudServiceHandle cloud)
        : m_page(&page)
        , m_cloud(std::move(cloud))
    {
    }

    // Publishing needs the transfers, while listing and refreshing need the page's
    // synchronisation, so one without the other counts as no service. The answer can change from
    // call to call.
    bool hasService() const override { return transfers() && sync(); }

    std::optional<QString> latestRevisionSha256(const QString &projectId) const override
    {
        const std::optional<ViewerCloudProject> project = listed(projectId);
        // The optional is spelled out because a plain string and nullopt have no common type here.
        // Nullopt means that the project is not listed or the page's synchronisation is not there.
        return project ? std::optional(project->latestBackup.sha256) : std::nullopt;
    }

    QFuture<BackgroundOutcome<std::shared_ptr<CloudRevisionPackage>>> createPackage(
        const PagePackage &displayed, const CloudRevisionCapture &capture) override
    {
        using Built = BackgroundOutcome<std::shared_ptr<CloudRevisionPackage>>;
        QFuture<ViewerCloudRevisionArtifact> written;
        // A null package is thrown here and caught below, so it takes the same way out as a throw
        // from create().
        try {
            if (!displayed) {
                throw StateFailure(QStringLiteral("Projekt ni odprt."));
            }
            written = ViewerCloudPhotoPackageService().create(*displayed, photoRequestOf(capture));
        } catch (...) {
            return QtFuture::makeReadyFuture(Built::failure(std::current_exception()));
        }
        return continueOn(m_page, written, [](QFuture<ViewerCloudRevisionArtifact> done) {
            // The result is taken inside capture so that a throw from finishedResult ends up in
            // the outcome. The lambda names its return type because make_shared yields a pointer
            // to the derived class, not to the interface.
            return Built::capture([&]() -> std::shared_ptr<CloudRevisionPackage> {
                return std::make_shared<PhotoRevisionPackage>(finishedResult(done));
            });
        });
    }

    // Against the head the library lists; the backend refuses it when the head moved.
    QFuture<BackgroundOutcome<bool>> publish(
        const std::shared_ptr<CloudRevisionPackage> &package, const QString &projectId) override
    {
        try {
            // The cast gives null for an empty pointer as well as for another kind of package, and
            // both are refused below together with an unlisted project or missing transfers.
            const auto *built = dynamic_cast<const PhotoRevisionPackage *>(package.get());
            const std::optional<ViewerCloudProject> project = listed(projectId);
            ViewerCloudTransfers *transfers = this->transfers();
            if (!built || !project || !transfers) {
                throw StateFailure(QStringLiteral("Korvane Cloud ni na voljo."));
            }
            // A copy, because the continuation below still needs the artifact after this call has
            // returned and the caller may have let go of the package.
            const ViewerCloudRevisionArtifact artifact = built->artifact();
            QFuture<ViewerCloudBackup> published = transfers->publish().publishPackage(
                artifact.file, artifact.byteLength, artifact.sha256, artifact.exportedAt, *project,
                ViewerCloudRevisionPublish::photoImportKind());
            return continueOn(
                m_page, published, [artifact, projectId](QFuture<ViewerCloudBackup> done) {
                    return BackgroundOutcome<bool>::capture([&] {
                        // The finished backup is checked against the artifact and the project
                        // before success is reported. The value is therefore never false: a
                        // failure shows in the outcome itself.
                        requirePublishedRevision(finishedResult(done), artifact, projectId);
                        return true;
                    });
                });
        } catch (...) {
            return QtFuture::makeReadyFuture(
                BackgroundOutcome<bool>::failure(std::current_exception()));
        }
    }

    // Without a synchronisation the future is already finished, so its end alone does not prove
    // that a refresh ran.
    QFuture<void> refreshProjects(bool background) override
    {
        PageCloudSync *sync = this->sync();
        return sync ? sync->refresh().refreshCloudProjects(background)
                    : QtFuture::makeReadyFuture();
    }

private:
    PageCloudSync *sync() const { return m_page ? PageCloudSync::of(*m_page) : nullptr; }

    ViewerCloudTransfers *transfers() const
    {
        ViewerCloudService *service = m_cloud.service();
        // The disposed check comes before the transfers are asked for, so a disposed service is
        // treated like a missing one.
        return service && !service->isDisposed() ? viewerCloudTransfersOf(*service) : nullptr;
    }

    std::optional<ViewerCloudProject> listed(const QString &projectId) const
    {
        PageCloudSync *sync = this->sync();
        return sync ? sync->library().project(projectId) : std::nullopt;
    }

    // Becomes null when the page is destroyed, which sync() tests before it dereferences.
    QPointer<KorvaneViewerPage> m_page;
    ViewerCloudServiceHandle m_cloud;
};

} // namespace

std::function<std::shared_ptr<CloudImportGateway>(KorvaneViewerPage &page)>
viewerCloudImportGateways(ViewerCloudServiceHandle cloud)
{
    // The handle is captured by value and copied into each gateway, so the factory can serve
    // several pages and outlive this call.
    return [cloud](KorvaneViewerPage &page) -> std::shared_ptr<CloudImportGateway> {
        return std::make_shared<PageCloudImportGateway>(page, cloud);
    };
}

} // namespace korvane
