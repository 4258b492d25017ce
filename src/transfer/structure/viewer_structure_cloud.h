#pragma once

#include "cloud/library/viewer_cloud_library.h"
#include "transfer/structure/viewer_cloud_library_view.h"
#include "workspace/structure/workspace_structure_cloud.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace korvane {

class ViewerCloudGateway;
struct ViewerCloudBackup;

// The open tab as the structure edits' cloud reads it.
class ViewerStructureCloudTab
{
public:
    virtual ~ViewerStructureCloudTab();

    // The signed-in account owns the open cloud project and may edit it now.
    virtual bool canMutateCloudProject() const = 0;
    virtual std::optional<QString> cloudProjectId() const = 0;
    virtual std::optional<QString> cloudOwnerId() const = 0;
    // The SHA-256 of the open package file; none without a package.
    virtual std::optional<QString> packageSha256() const = 0;
};

// The cloud service as the structure edits use it: the account and publishing a revision
// against the head it expects.
class ViewerStructureCloudService
{
public:
    virtual ~ViewerStructureCloudService();

    // The account signed in now.
    virtual ViewerCloudGateway &gateway() = 0;
    // Publishes the package file as the next revision of `project`, whose latest revision is the
    // head the backend must still hold.
    virtual QFuture<ViewerCloudBackup> publishPackage(
        const ViewerCloudRevisionArtifact &artifact, const ViewerCloudProject &project) = 0;
};

// What runs elsewhere and holds structure edits back; each empty member stands for nothing
// running.
struct ViewerStructureCloudActivity
{
    // The tabs hold photo-move edits of the project with this id.
    std::function<bool(const QString &projectId)> captureMoveEdits;
    // A photo move of this account was sent and its outcome is not known yet.
    std::function<bool(const QString &accountId)> pendingCaptureMoves;
    // A folder archive change runs.
    std::function<bool()> folderArchiveBusy;
};

// The structure edits' cloud over the cloud service: the page's cloud library, as its refresh
// cycle keeps it, answers whether the open project may change now (its record, its head, a
// fresh load), and a structure edit is published against the revision the open package came
// from, so that a head moved meanwhile ends in ViewerCloudHeadConflictException. A refresh is a
// pass of that cycle, which also moves the tab on to a newer head of its project.
class ViewerStructureCloud : public WorkspaceStructureCloud
{
public:
    ViewerStructureCloud(std::unique_ptr<ViewerStructureCloudService> service,
        std::unique_ptr<ViewerStructureCloudTab> tab,
        std::unique_ptr<ViewerCloudLibraryView> library,
        ViewerStructureCloudActivity activity = {});
    ~ViewerStructureCloud() override;

    bool canMutateCloudProject() const override;
    bool hasOpenCloudProjectRecord() const override;
    bool hasCloudService() const override;
    std::optional<QString> cloudProjectId() const override;
    std::optional<QString> cloudOwnerId() const override;
    quint64 accountGeneration() const override { return m_library->accountGeneration(); }
    quint64 syncGeneration() const override { return m_library->syncGeneration(); }
    bool canMoveGridCaptures() const override;
    bool hasCaptureMoveEditsForProject() const override;
    bool hasCurrentCloudHead() const override;
    bool folderArchiveBusy() const override;

    QFuture<void> publishPackage(
        const ViewerCloudRevisionArtifact &artifact, const QString &cloudProjectId) override;
    QFuture<void> refreshCloudProjects() override;

    // The open project as the library lists it (active or archived); none when it does not.
    std::optional<ViewerCloudProject> openCloudProjectRecord() const;

private:
    std::optional<QString> signedInAccountId() const;
    // The open project is among the listed active projects.
    bool isListedActive() const;

    std::unique_ptr<ViewerStructureCloudService> m_service;
    std::unique_ptr<ViewerStructureCloudTab> m_tab;
    std::unique_ptr<ViewerCloudLibraryView> m_library;
    ViewerStructureCloudActivity m_activity;
};

} // namespace korvane
