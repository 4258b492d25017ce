#pragma once

#include "model/viewer_cloud_revision_artifact.h"

#include <QFuture>
#include <QString>

#include <optional>

namespace korvane {

// What the structure edits need of the open cloud project: its records, whether its structure
// may change now, publishing a revision against the head the open package came from and
// refreshing the library. The default knows no cloud project, so every edit is refused at its
// start; the cloud subsystems give the real one.
class WorkspaceStructureCloud
{
public:
    virtual ~WorkspaceStructureCloud();

    // The signed-in account may change the open cloud project.
    virtual bool canMutateCloudProject() const { return false; }
    // The open cloud project is among the account's cloud projects.
    virtual bool hasOpenCloudProjectRecord() const { return false; }
    virtual bool hasCloudService() const { return false; }
    virtual std::optional<QString> cloudProjectId() const { return std::nullopt; }
    virtual std::optional<QString> cloudOwnerId() const { return std::nullopt; }
    // Move on with every sign-in change and every synchronisation of the open project.
    virtual quint64 accountGeneration() const { return 0; }
    virtual quint64 syncGeneration() const { return 0; }

    // Structure edits are possible now: the project may be changed, the library was loaded
    // fresh, no photo moves are pending and the open package is the current head.
    virtual bool canMoveGridCaptures() const { return false; }
    // The tabs hold photo-move edits of the open project.
    virtual bool hasCaptureMoveEditsForProject() const { return false; }
    // The open package is the project's current head revision.
    virtual bool hasCurrentCloudHead() const { return false; }
    // A folder archive change runs.
    virtual bool folderArchiveBusy() const { return false; }

    // Publishes the revision of `cloudProjectId`; the backend takes it only while the head is
    // the revision the open package came from, else the future fails with
    // ViewerCloudHeadConflictException.
    virtual QFuture<void> publishPackage(
        const ViewerCloudRevisionArtifact &artifact, const QString &cloudProjectId);
    // Reloads the cloud library; never fails.
    virtual QFuture<void> refreshCloudProjects();
};

} // namespace korvane
