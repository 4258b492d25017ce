/*
 * Puts a tab's publish run in touch with the program's cloud service and its package transfers.
 * The service is looked up through the handle at the start of a call, so one that is gone or
 * disposed is met with a failed future instead of a stale pointer. The library and the project
 * confirmation say what the cloud holds, the transfers send and fetch package files, and the
 * structure gateway reads linked structures. Building a revision is the exception: it works on the
 * local package alone and needs no service.
 */
#include "sync/page/tab_publish_cloud.h"

#include "base/service_failures.h"
#include "base/shared_future.h"
#include "cloud/library/viewer_cloud_library_loader.h"
#include "cloud/viewer_cloud_service.h"
#include "cloud/viewer_structure_gateway.h"
#include "model/korvane_viewer_package_reader.h"
#include "model/viewer_edited_package_service.h"
#include "transfer/viewer_cloud_revision_publish.h"
#include "transfer/viewer_cloud_transfers.h"

#include <QCoreApplication>

namespace korvane {

namespace {

// Callers hand this to `failedFuture` and do not throw it, so a missing service looks to them like
// any other failed call.
StateFailure unavailable()
{
    return StateFailure(QStringLiteral("Korvane Cloud ni na voljo."));
}

class ServiceTabPublishCloud : public TabPublishCloud
{
public:
    explicit ServiceTabPublishCloud(ViewerCloudServiceHandle cloud)
        : m_cloud(std::move(cloud))
    {
    }

    bool isAvailable() const override { return service() != nullptr; }

    QFuture<ViewerCloudLibrary> loadLibrary() override
    {
        ViewerCloudService *cloud = service();
        // An ordinary load could hand back a listing begun before the last publish; this variant
        // is used because the caller compares the listed head with what it has just sent.
        return cloud ? cloud->library().loadLibraryAfterWrite()
                     : failedFuture<ViewerCloudLibrary>(unavailable());
    }

    QFuture<QList<ViewerCloudBackup>> loadRevisions(const QString &projectId) override
    {
        ViewerCloudService *cloud = service();
        if (!cloud) {
            return failedFuture<QList<ViewerCloudBackup>>(unavailable());
        }
        return continueOn(cloud, cloud->confirmProject(projectId),
            [](QFuture<std::optional<ViewerCloudProject>> confirmed) {
                const std::optional<ViewerCloudProject> project = finishedResult(confirmed);
                // A project the backend no longer confirms gives an empty list, not a failure; a
                // caller searching for its upload then simply finds no match.
                return project ? project->backups : QList<ViewerCloudBackup>();
            });
    }

    QFuture<ViewerCloudRevisionArtifact> buildRevision(const PagePackage &base,
        const Documents &documents, const QString &selectedCaptureId,
        const QList<ViewerCapture> &captures) override
    {
        // `create` may throw before it has a future to return; the catch keeps the rule that every
        // call fails in its future.
        try {
            ViewerRevisionOverrides overrides;
            overrides.captures = captures;
            return ViewerEditedPackageService().create(
                *base, documents, selectedCaptureId, overrides);
        } catch (...) {
            return failedFuture<ViewerCloudRevisionArtifact>(std::current_exception());
        }
    }

    QFuture<ViewerCloudBackup> publishUpload(
        const ViewerDraftUpload &upload, const ViewerCloudProject &project) override
    {
        ViewerCloudTransfers *transfers = this->transfers();
        if (!transfers) {
            return failedFuture<ViewerCloudBackup>(unavailable());
        }
        // Length and hash come from the upload record, so a package kept from an earlier run is
        // sent under the same identity and can later be recognised by its hash.
        return transfers->publish().publishPackage(upload.file, upload.byteLength, upload.sha256,
            upload.projectUpdatedAt, project, ViewerCloudRevisionPublish::photoImportKind());
    }

    QFuture<QString> downloadRevision(const ViewerCloudBackup &revision) override
    {
        ViewerCloudTransfers *transfers = this->transfers();
        return transfers ? transfers->downloadBackup(revision)
                         : failedFuture<QString>(unavailable());
    }

    QFuture<PagePackage> openRevision(const ViewerCloudBackup &revision) override
    {
        ViewerCloudTransfers *transfers = this->transfers();
        if (!transfers) {
            return failedFuture<PagePackage>(unavailable());
        }
        // One promise spans two waits, the download and then the opening. `result()` rethrows a
        // failure of either, so both callbacks catch and pass it on; without that the promise
        // would stay unsettled and the caller would wait for ever.
        SharedPromise<PagePackage> opened;
        QObject *context = QCoreApplication::instance();
        whenFinished(
            context, transfers->downloadBackup(revision), [opened, context](QFuture<QString> file) {
                try {
                    whenFinished(context,
                        KorvaneViewerPackageReader().openProgressive(file.result()),
                        [opened](QFuture<ViewerProjectPackage> package) {
                            try {
                                opened.resolve(
                                    std::make_shared<ViewerProjectPackage>(package.result()));
                            } catch (...) {
                                opened.fail(std::current_exception());
                            }
                        });
                } catch (...) {
                    opened.fail(std::current_exception());
                }
            });
        return opened.future();
    }

    QFuture<std::optional<KorvaneStructureSnapshot>> loadStructure(
        const QString &ownerId, const QString &projectId, qint64 knownVersion) override
    {
        ViewerCloudService *cloud = service();
        if (!cloud) {
            return failedFuture<std::optional<KorvaneStructureSnapshot>>(unavailable());
        }
        return ViewerStructureGateway(*cloud).load(ownerId, projectId, knownVersion);
    }

private:
    ViewerCloudService *service() const
    {
        ViewerCloudService *cloud = m_cloud.service();
        // A disposed service counts as none, which spares every caller a second check.
        return cloud && !cloud->isDisposed() ? cloud : nullptr;
    }
    ViewerCloudTransfers *transfers() const
    {
        ViewerCloudService *cloud = service();
        // May be null, so callers test the pointer before using it.
        return cloud ? viewerCloudTransfersOf(*cloud) : nullptr;
    }

    ViewerCloudServiceHandle m_cloud;
};

} // namespace

TabPublishCloud::~TabPublishCloud() = default;

std::shared_ptr<TabPublishCloud> viewerTabPublishCloudOf(ViewerCloudServiceHandle cloud)
{
    return std::make_shared<ServiceTabPublishCloud>(std::move(cloud));
}

} // namespace korvane
