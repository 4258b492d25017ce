#pragma once

#include "base/instant.h"
#include "cloud/library/viewer_cloud_project.h"
#include "model/viewer_cloud_revision_artifact.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace korvane {

// The first package of a cloud project made for a sibling project, in a temporary folder of
// its own that `dispose` removes (file-system failures ignored).
struct ViewerTarnelInitialPackage
{
    QString file;
    qint64 byteLength = 0;
    QString sha256;
    Instant createdAt; // UTC; the project's time
    std::function<void()> dispose;
};

// What connect and sync need of the signed-in owner's cloud: the library, one project read
// afresh, its latest package, and the revisions they publish. The program's form goes through
// the cloud service and its package transfer; tests give their own. Used on the UI thread.
class ViewerTarnelLinkCloud
{
public:
    virtual ~ViewerTarnelLinkCloud() = default;

    // The owner's projects in library order.
    virtual QFuture<QList<ViewerCloudProject>> listProjects() = 0;
    // The project as the backend holds it now; none when it is missing, archived or trashed.
    virtual QFuture<std::optional<ViewerCloudProject>> confirmProject(const QString &projectId) = 0;
    // The first package of a new project `projectId` ("tarnel-" and a sibling project id):
    // a root folder named `name` and, per room in order, a folder "tarnel-folder-<room id>" and
    // the space of `spaceIds` with its name and sort order; no captures.
    virtual QFuture<ViewerTarnelInitialPackage> prepareNewProject(const QString &projectId,
        const QString &name, const QStringList &roomNames, const QStringList &spaceIds,
        const QList<qint64> &sortOrders) = 0;
    // Publishes `package` as the first revision of `projectId`; a project that has one already
    // fails with ViewerCloudHeadConflictException.
    virtual QFuture<void> createProject(const ViewerTarnelInitialPackage &package,
        const QString &projectId, const QString &name) = 0;
    // The verified package file of the project's latest revision.
    virtual QFuture<QString> downloadLatest(const ViewerCloudProject &project) = 0;
    // Publishes `artifact` as the project's next revision over its latest one; a head that
    // moved meanwhile fails with ViewerCloudHeadConflictException.
    virtual QFuture<void> publishRevision(
        const ViewerCloudProject &project, const ViewerCloudRevisionArtifact &artifact) = 0;
};

} // namespace korvane
