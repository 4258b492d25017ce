/*
 * Passes connect and sync requests on to the cloud service's library and its package transfers.
 * The calls that need the service look it up anew through service(), and attempt() turns what they
 * throw while starting into a failed future, so callers meet one kind of failure. Preparing a new
 * project differs: it builds the package file in the background without the service. That package
 * is then the input of createProject, so the preparation must have finished first.
 */
#include "bridge/cloud/viewer_tarnel_service_link_cloud.h"

#include "base/async.h"
#include "base/service_failures.h"
#include "cloud/library/viewer_cloud_library_loader.h"
#include "cloud/viewer_cloud_service.h"
#include "transfer/viewer_cloud_project_create.h"
#include "transfer/viewer_cloud_project_package.h"
#include "transfer/viewer_cloud_revision_publish.h"
#include "transfer/viewer_cloud_transfers.h"

namespace korvane {

namespace {

// Runs the work at once on the caller's thread. Only a throw before the work returns its future is
// caught here; a later failure is already inside that future.
template <typename T, typename Work>
QFuture<T> attempt(Work work)
{
    try {
        return work();
    } catch (...) {
        return QtFuture::makeExceptionalFuture<T>(std::current_exception());
    }
}

ViewerCloudTransfers &transfersOf(ViewerCloudService &service)
{
    ViewerCloudTransfers *transfers = viewerCloudTransfersOf(service);
    if (!transfers) {
        throw StateFailure(QStringLiteral("The cloud's package transfer is not available."));
    }
    return *transfers;
}

} // namespace

ViewerTarnelServiceLinkCloud::ViewerTarnelServiceLinkCloud(ServiceOf service)
    : m_service(std::move(service))
{
}

ViewerCloudService &ViewerTarnelServiceLinkCloud::service() const
{
    // The pointer is used for the current call and not stored, because the service may be disposed
    // of between two calls. An empty m_service counts as a service that is gone.
    ViewerCloudService *service = m_service ? m_service() : nullptr;
    if (!service || service->isDisposed()) {
        throw StateFailure(QStringLiteral("The cloud service is gone."));
    }
    return *service;
}

QFuture<QList<ViewerCloudProject>> ViewerTarnelServiceLinkCloud::listProjects()
{
    return attempt<QList<ViewerCloudProject>>(
        [this] { return service().library().listProjects(); });
}

QFuture<std::optional<ViewerCloudProject>> ViewerTarnelServiceLinkCloud::confirmProject(
    const QString &projectId)
{
    return attempt<std::optional<ViewerCloudProject>>(
        [this, projectId] { return service().confirmProject(projectId); });
}

QFuture<ViewerTarnelInitialPackage> ViewerTarnelServiceLinkCloud::prepareNewProject(
    const QString &projectId, const QString &name, const QStringList &roomNames,
    const QStringList &spaceIds, const QList<qint64> &sortOrders)
{
    // The arguments are captured by value because the caller's references may end before the
    // background work runs. Neither this object nor the service is captured, so the work does not
    // depend on their lifetime.
    return runInBackground([projectId, name, roomNames, spaceIds, sortOrders] {
        ViewerCloudProjectPackageOptions options;
        options.tarnelProjectId = projectId;
        options.tarnelSpaceIds = spaceIds;
        options.tarnelSpaceSortOrders = sortOrders;
        const ViewerCloudInitialProjectArtifact artifact =
            ViewerCloudProjectPackageService().create(name, roomNames, options);
        // The last member keeps a copy of the artifact and disposes of it when called. Nothing in
        // this class calls it, not even createProject after a publish, so the package's receiver
        // has to see to it.
        return ViewerTarnelInitialPackage{ artifact.file, artifact.byteLength, artifact.sha256,
            artifact.createdAt, [artifact] { artifact.dispose(); } };
    });
}

QFuture<void> ViewerTarnelServiceLinkCloud::createProject(
    const ViewerTarnelInitialPackage &package, const QString &projectId, const QString &name)
{
    // Capturing by reference is enough here because attempt runs the lambda before it returns, and
    // the continuation below captures nothing.
    return attempt<void>([&] {
        ViewerCloudTransfers &transfers = transfersOf(service());
        // The publish finishes on this thread (its steps run here): then is safe.
        return createViewerCloudProjectPackage(transfers.download(), transfers.publish(),
            package.byteLength, package.file, projectId, name, package.createdAt, package.sha256)
            .then([](const ViewerCloudBackup &) {});
    });
}

QFuture<QString> ViewerTarnelServiceLinkCloud::downloadLatest(const ViewerCloudProject &project)
{
    return attempt<QString>([&] { return transfersOf(service()).downloadLatest(project); });
}

QFuture<void> ViewerTarnelServiceLinkCloud::publishRevision(
    const ViewerCloudProject &project, const ViewerCloudRevisionArtifact &artifact)
{
    // The publish yields a backup record that the caller has no use for; the empty continuation
    // drops it and still passes a failure on.
    return attempt<void>([&] {
        // The package was written with the project's update time set to its export time. The
        // publish finishes on this thread (its steps run here): then is safe.
        return transfersOf(service())
            .publish()
            .publishPackage(artifact.file, artifact.byteLength, artifact.sha256,
                artifact.exportedAt, project, ViewerCloudRevisionPublish::photoImportKind())
            .then([](const ViewerCloudBackup &) {});
    });
}

} // namespace korvane
