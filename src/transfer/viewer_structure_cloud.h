#pragma once

#include "cloud/library/viewer_cloud_library.h"
#include "workspace/structure/workspace_structure_cloud.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

template <typename T>
class QPromise;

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
    // What the cloud answers about the open project changed: the page shows it again.
    virtual void cloudStateChanged() = 0;
    // Moves the tab on to the newer head of `project` (its cloud project) when that loses
    // nothing unsent; ends when done and never fails.
    virtual QFuture<void> followHead(const ViewerCloudProject &project) = 0;
};

// The cloud service as the structure edits use it: the account, the library and publishing a
// revision against the head it expects.
class ViewerStructureCloudService
{
public:
    virtual ~ViewerStructureCloudService();

    // The account signed in now and the sign-in changes.
    virtual ViewerCloudGateway &gateway() = 0;
    virtual QFuture<ViewerCloudLibrary> loadLibrary() = 0;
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

// The structure edits' cloud over the cloud service: the signed-in account's library as last
// loaded answers whether the open project may change now (its record, its head, a fresh load),
// and a structure edit is published against the revision the open package came from, so that
// a head moved meanwhile ends in ViewerCloudHeadConflictException.
//
// The library is loaded whenever the open tab asks about a project, account or package the last
// load did not cover; `refreshCloudProjects` loads it again and then moves the tab on to a newer
// head of its project (after an edit was published, or refused for a moved head). A load's result
// is installed only while it is the newest load of the same account. The account generation
// moves with every sign-in change, the sync generation whenever a load changes the open
// project's head.
class ViewerStructureCloud : public QObject, public WorkspaceStructureCloud
{
    Q_OBJECT

public:
    ViewerStructureCloud(std::unique_ptr<ViewerStructureCloudService> service,
        std::unique_ptr<ViewerStructureCloudTab> tab, ViewerStructureCloudActivity activity = {},
        QObject *parent = nullptr);
    ~ViewerStructureCloud() override;

    bool canMutateCloudProject() const override;
    bool hasOpenCloudProjectRecord() const override;
    bool hasCloudService() const override;
    std::optional<QString> cloudProjectId() const override;
    std::optional<QString> cloudOwnerId() const override;
    quint64 accountGeneration() const override { return m_accountGeneration; }
    quint64 syncGeneration() const override { return m_syncGeneration; }
    bool canMoveGridCaptures() const override;
    bool hasCaptureMoveEditsForProject() const override;
    bool hasCurrentCloudHead() const override;
    bool folderArchiveBusy() const override;

    QFuture<void> publishPackage(
        const ViewerCloudRevisionArtifact &artifact, const QString &cloudProjectId) override;
    QFuture<void> refreshCloudProjects() override;

    // The open project as the library last loaded lists it (active or archived); none when the
    // library of the signed-in account does not hold it.
    std::optional<ViewerCloudProject> openCloudProjectRecord() const;

private:
    // What a load covered: the account, the open project and the open package.
    struct Coverage
    {
        std::optional<QString> accountId;
        std::optional<QString> projectId;
        std::optional<QString> packageSha256;

        bool operator==(const Coverage &) const = default;
    };

    std::optional<QString> signedInAccountId() const;
    QFuture<void> load(bool followHead);
    Coverage coverageNow() const;
    // Loads the library once the event loop runs again when the open tab moved to something
    // the last load did not cover; the queries answer from what is loaded meanwhile.
    void loadWhenUncovered() const;
    void accountChanged();
    // True when the library was taken.
    bool install(quint64 load, const QString &accountId, const ViewerCloudLibrary &library);
    void loadFailed(quint64 load, const QString &accountId);
    void finishWaiting(const std::shared_ptr<QPromise<void>> &waiting);

    std::unique_ptr<ViewerStructureCloudService> m_service;
    std::unique_ptr<ViewerStructureCloudTab> m_tab;
    ViewerStructureCloudActivity m_activity;

    std::optional<QString> m_libraryAccountId; // whose library is held
    std::optional<ViewerCloudLibrary> m_library;
    bool m_libraryFresh = false; // loaded from the backend without an issue
    quint64 m_accountGeneration = 0;
    quint64 m_syncGeneration = 0;
    quint64 m_loadGeneration = 0;
    bool m_loading = false;
    mutable std::optional<Coverage> m_covered; // asked for by the last load started
    mutable bool m_loadQueued = false;
    // Refreshes not yet ended; ended when this object goes, so that no caller waits forever.
    std::vector<std::shared_ptr<QPromise<void>>> m_waiting;
};

} // namespace korvane
