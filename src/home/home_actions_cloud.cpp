/*
 * Carries out backup downloads, archiving and project creation against the cloud service that the
 * handle yields at the moment of each call. Creating a project takes two steps: writeNewProject
 * builds the package in the background without using the service, and publishNewProject then sends
 * the resulting artifact. Actions that need the service return a failed future when it, or the
 * part they use, is missing.
 */
#include "home/home_actions_cloud.h"

#include "base/async.h"
#include "base/failure.h"
#include "base/shared_future.h"
#include "cloud/library/viewer_cloud_library_actions.h"
#include "cloud/viewer_cloud_revision_downloads.h"
#include "cloud/viewer_cloud_service.h"
#include "transfer/viewer_cloud_project_create.h"
#include "transfer/viewer_cloud_transfers.h"

#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

namespace korvane {

HomeActionsCloud::~HomeActionsCloud() = default;

namespace {

Failure noCloud()
{
    return Failure(QStringLiteral("The cloud service is not available."));
}

class LiveHomeActionsCloud : public HomeActionsCloud
{
public:
    explicit LiveHomeActionsCloud(ViewerCloudServiceHandle cloud)
        : m_cloud(std::move(cloud))
    {
    }

    // The answer holds only for this moment, so each action that needs the service looks it up
    // again.
    bool isAvailable() const override { return service() != nullptr; }

    QFuture<QString> downloadBackup(const ViewerCloudBackup &revision) override
    {
        ViewerCloudService *cloud = service();
        // A null service leads to null downloads, so the one check below covers both cases.
        ViewerCloudRevisionDownloads *downloads = cloud ? cloud->revisionDownloads() : nullptr;
        if (!downloads) {
            return failedFuture<QString>(noCloud());
        }
        return downloads->downloadBackup(revision);
    }

    QFuture<void> setProjectArchived(const ViewerCloudProject &project, bool archived) override
    {
        ViewerCloudService *cloud = service();
        if (!cloud) {
            return failedFuture<void>(noCloud());
        }
        return cloud->libraryActions().setProjectArchived(project, archived);
    }

    QFuture<ViewerCloudInitialProjectArtifact> writeNewProject(
        const CloudProjectDraft &draft) override
    {
        // The draft is captured by value because the caller's reference may be gone when the
        // background work runs. Nothing of this object is captured, so the work does not depend on
        // its lifetime.
        return runInBackground([draft] {
            ViewerCloudProjectPackageOptions options;
            options.clientName = draft.clientName;
            options.address = draft.address;
            return ViewerCloudProjectPackageService().create(draft.name, draft.spaceNames, options);
        });
    }

    QFuture<ViewerCloudBackup> publishNewProject(
        const ViewerCloudInitialProjectArtifact &artifact) override
    {
        ViewerCloudService *cloud = service();
        ViewerCloudTransfers *transfers = cloud ? viewerCloudTransfersOf(*cloud) : nullptr;
        if (!transfers) {
            return failedFuture<ViewerCloudBackup>(noCloud());
        }
        // File, length and hash are taken from the same artifact and must stay together, as must
        // the project's id and name.
        return createViewerCloudProjectPackage(transfers->download(), transfers->publish(),
            artifact.byteLength, artifact.file, artifact.project.id, artifact.project.name,
            artifact.createdAt, artifact.sha256);
    }

private:
    ViewerCloudService *service() const
    {
        // A disposed service counts as absent even while the handle still returns it.
        ViewerCloudService *cloud = m_cloud.service();
        return cloud && !cloud->isDisposed() ? cloud : nullptr;
    }

    ViewerCloudServiceHandle m_cloud;
};

} // namespace

std::shared_ptr<HomeActionsCloud> liveHomeActionsCloud(ViewerCloudServiceHandle cloud)
{
    return std::make_shared<LiveHomeActionsCloud>(std::move(cloud));
}

} // namespace korvane
