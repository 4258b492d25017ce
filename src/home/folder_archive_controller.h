#pragma once

#include "cloud/library/viewer_folder_archive.h"
#include "home/folder_archive_services.h"
#include "workspace/workspace_seams.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace korvane {

class ArchiveDialogBody;
class KorvaneViewerPage;
struct ViewerCloudProject;

// The folder archive of the open cloud project, owned by the page's home library: the snapshot
// of each project's archived folders remembered under its archive key (account, owner, project
// and sharing team), the keys being loaded, the per-key change counters that make a load
// overlapping a change drop its result, the keys whose archive is unavailable, and whether a
// folder archive change runs. From the snapshot (or the library's newer list) and the archived
// photos it projects what the open package hides, remembered against its four inputs, which
// are compared as the same objects, so every reader may ask again at no cost. It gives the
// workspace its archive (the hidden folders and photos, the package without the hidden folders,
// the "Arhiv map" button and the dialogs "Arhiv map" and "Arhiv fotografij") and the page its
// hooks that move the selection away from a hidden photo and reload the snapshot.
//
// Everything runs on the UI thread; after every wait a step goes on only while the page is
// active, the same account is signed in (by id and generation) and, where stated, the key is
// still the current one. Nothing here throws.
class FolderArchiveController : public QObject, public WorkspaceArchiveProjection
{
public:
    FolderArchiveController(
        KorvaneViewerPage &page, FolderArchiveServices services, QObject *parent = nullptr);
    ~FolderArchiveController() override;

    // The open tab's archive key: account id, owner id, project id and team id (or nothing),
    // each followed by "/"; none without an account, an owner or an open package.
    std::optional<QString> folderArchiveKey() const;
    // The snapshot remembered under the current key, or under `key`.
    std::optional<ViewerFolderArchiveSnapshot> folderArchiveSnapshot() const;
    std::optional<ViewerFolderArchiveSnapshot> rememberedSnapshot(const QString &key) const;
    // The archived photos of the open tab: its team's for a team-shared tab, else the library's.
    QSet<QString> photoArchiveIds() const;
    bool isLoading(const QString &key) const { return m_loading.contains(key); }
    bool isUnavailable(const QString &key) const { return m_unavailable.contains(key); }
    int changeCounter(const QString &key) const { return m_changeCounters.value(key); }

    // The workspace's archive.
    void refresh() override;
    QSet<QString> archivedCaptureIds() const override;
    QSet<QString> hiddenFolderIds() const override;
    FolderVisiblePackage visiblePackage(
        const std::shared_ptr<const ViewerProjectPackage> &package) const override;
    bool folderArchiveAvailable() const override;
    std::optional<int> archivedFolderCount() const override;
    bool folderArchiveBusy() const override { return m_changing; }
    void setFolderArchived(const KorvaneFolder &folder, bool archived) override;
    void showFolderArchive() override;
    void showPhotoArchive(const QList<ViewerCapture> &captures) override;

    // Moves the selection away from a photo in a hidden folder, to the project's photo grid.
    void leaveArchivedFolderSelection();
    // Loads the current key's snapshot unless a change runs or the key is loading already;
    // ends when the load's outcome is handled (at once when none starts). Never fails.
    QFuture<void> refreshFolderArchives();
    // Stores a snapshot under `key`: an unavailable one marks the key unavailable (keeping an
    // available snapshot remembered before); an available one of the account's own listed
    // project for its latest revision also becomes the library's archived folders at once.
    void rememberFolderArchive(const QString &key, const ViewerFolderArchiveSnapshot &snapshot);
    // Archives or restores a folder of the open cloud project; ends when done (the snapshot
    // reloaded). Never fails.
    QFuture<void> changeFolderArchive(const KorvaneFolder &folder, bool archived);
    // The dialog "Arhiv map" after a reload, when the snapshot is available; ends when shown
    // (or not).
    QFuture<void> openFolderArchive();
    // The read-only view of a photo of `project` that lies in an archived folder: the photo is
    // extracted and checked, then shown with its measurements in a dialog; a failure shows in
    // the message bar. Ends when shown (or not).
    QFuture<void> openArchivedFolderCapture(
        const ViewerCloudProject &project, const ViewerCapture &capture);

    // The signed-in account changed: snapshots, counters, unavailable keys and the change flag
    // are forgotten; a load under way drops its result; an open photo archive says so.
    void clearAccountState();

private:
    struct Inputs;
    struct Projection;
    struct Load;

    bool isActive() const;
    std::optional<QString> accountId() const;
    quint64 accountGeneration() const;
    std::optional<QString> ownerId() const;
    std::optional<QString> teamId() const;
    std::optional<ViewerCloudProject> listedProject(const QString &projectId) const;
    std::optional<ViewerCloudProject> currentCloudProject() const;
    Inputs projectionInputs() const;
    void applyLoaded(const Load &load, const ViewerFolderArchiveSnapshot &snapshot);
    void applyLoadFailure(const Load &load, const std::exception_ptr &failure);
    bool loadStillCounts(const Load &load) const;
    void openChosenPhoto(const ViewerCloudProject &project, const ViewerCapture &capture,
        const std::shared_ptr<const ViewerProjectPackage> &package, const QString &account);
    void stateChanged();

    KorvaneViewerPage &m_page;
    FolderArchiveServices m_services;
    QHash<QString, std::shared_ptr<const ViewerFolderArchiveSnapshot>> m_snapshots;
    QSet<QString> m_loading;
    QHash<QString, int> m_changeCounters;
    QSet<QString> m_unavailable;
    bool m_changing = false;
    mutable std::unique_ptr<Projection> m_projection;
    QList<QPointer<ArchiveDialogBody>> m_accountBoundDialogs;
};

} // namespace korvane
