#pragma once

#include "model/viewer_project_package.h"

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace korvane {

class WorkspaceGridExports;
class WorkspaceGridStructureActions;
class WorkspaceTreeStructureActions;

// One open tab as the strip shows it.
struct WorkspaceTabFacts
{
    QString id;
    QString title;
    bool dirty = false;
    bool project = false; // holds a package; else a standalone photo
    QString note; // under the title: what tells the tab apart from others of its title
};

// The page as the main window's layout reads it, recomputed on every rebuild: nothing here is
// stored, every decision of the layout follows from these values.
struct WorkspaceLayoutFacts
{
    bool showingHome = false;
    bool inboxOpen = false;
    QList<WorkspaceTabFacts> tabs;
    int activeIndex = -1;
    std::shared_ptr<const ViewerProjectPackage> package;
    std::optional<ViewerCapture> selectedCapture;
    std::optional<QByteArray> photoBytes;
    std::optional<QString> imagePath; // a standalone photo
    bool busy = false;
    bool gridOperationRunning = false; // a photo move or a structure edit in the background
    bool presentationMode = false;
    bool editMode = false;
    bool canEdit = false;
    bool canMutateCloudProject = false;
    bool projectGridShown = false;
    bool unorganizedPackage = false;
    bool inboxProject = false;
    bool hasCloudService = false;
    std::optional<QString> accountId;
    QString accountEmail;
    bool hasCloudProject = false;
    std::optional<QString> sharedProjectName; // a team-shared tab, read-only
    bool teamGateway = false;
    int pendingInvitations = 0;
    int sharedProjectNews = 0;
    bool reviewInbox = false;
    int notificationBadge = 0;
    bool reviewPanelOpen = false; // the review panel shows beside the layer rail
    bool dirtyEdits = false;
    bool activeEditor = false;
    bool isEditing = false;
    quint64 gridGeneration = 0;
    quint64 canvasKey = 0;
    QSet<QString> archivedCaptureIds;
    // The package the project tree and grid show: without the folders the archive hides (the
    // package itself when none is hidden).
    std::shared_ptr<const ViewerProjectPackage> visiblePackage;
    // The package the project grid shows: the visible package without the photos archived by
    // themselves (GridVisiblePackage).
    std::shared_ptr<const ViewerProjectPackage> gridPackage;
    bool folderArchiveAvailable = false; // folders may be archived now
    std::optional<int> archivedFolderCount; // the "Arhiv map" button's number, when it shows
    bool folderArchiveBusy = false;
    bool cloudProjectRecord = false; // the open cloud project's record is known
    std::optional<QString> selectedSpaceId;
    std::optional<QString> cloudProjectId;
    std::optional<QString> linkedCaptureId; // target of the photo link under the pointer

    bool hasPackage() const { return package != nullptr; }
    QString projectName() const { return package ? package->project.name : QString(); }
    bool signedIn() const { return accountId.has_value(); }
    // Busy with something other than a background photo move or structure edit.
    bool blockingBusy() const { return busy && !gridOperationRunning; }
    bool editToolsAllowed() const { return editMode && canEdit; }
    bool structureEditable() const { return editToolsAllowed() && canMutateCloudProject; }
    bool captureShown() const
    {
        return !showingHome && !projectGridShown && photoBytes.has_value()
            && selectedCapture.has_value();
    }
};

// The page operations the layout's controls call. Each does nothing until the subsystem that
// owns it is given (the workspace's own controller gives the real ones).
class WorkspaceLayoutActions
{
public:
    virtual ~WorkspaceLayoutActions();

    // Shows the page again after the coming frame (unless it is going away).
    virtual void scheduleRebuild() { }

    virtual void togglePresentationMode() { }
    virtual void setPresentationMode(bool enabled) { Q_UNUSED(enabled); }

    virtual void showAccountDetails() { }
    virtual void showCloudProjects() { }
    // Shows the cloud inbox on the home screen in place of the projects, or leaves it.
    virtual void setCloudInboxOpen(bool open) { Q_UNUSED(open); }
    virtual void showTeams() { }
    virtual void showSharedProjects() { }
    virtual void showReviewInbox() { }
    virtual void toggleEditorMode() { }
    virtual void showDataSync() { }
    virtual void showViewerSettings() { }
    virtual void showAboutDiagnostics() { }
    virtual void chooseFile() { }

    // The shown photo's view; nothing without a photo view.
    virtual void zoomBy(double factor) { Q_UNUSED(factor); }
    virtual void fit() { }
    virtual void rotateClockwise() { }
    // True when a pending review placement was dropped.
    virtual bool cancelReviewPlacement() { return false; }

    // The active editor's operations.
    virtual void undo() { }
    virtual void redo() { }
    virtual void removeSelected() { }
    virtual void cancelDraftAndDeselect() { }
    virtual void saveEditedPackageLocally() { }
    virtual void publishEditedPackageToCloud() { }

    virtual void activateSession(int index) { Q_UNUSED(index); }
    virtual void closeSession(int index) { Q_UNUSED(index); }
    virtual void toggleProjectGrid() { }
    virtual void showProjectLibrary() { }
    virtual void openGridCapture(const ViewerCapture &capture) { Q_UNUSED(capture); }
    virtual void selectCaptureFromTree(const ViewerCapture &capture) { Q_UNUSED(capture); }
    virtual void selectProjectOverview() { }
    virtual void selectFloorOverview(const QString &floorLevelId) { Q_UNUSED(floorLevelId); }
    virtual void showFolderArchive() { }
    // Archives (or restores) a folder of the open cloud project, from the tree or the grid.
    virtual void setFolderArchived(const KorvaneFolder &folder, bool archived)
    {
        Q_UNUSED(folder);
        Q_UNUSED(archived);
    }
    virtual void showPhotoArchive(const QList<ViewerCapture> &captures) { Q_UNUSED(captures); }

    // The project tree's operations.
    virtual void selectSpaceFromTree(const KorvaneSpace &space) { Q_UNUSED(space); }
    virtual void handleRailHover(
        const std::optional<ViewerCapture> &capture, const std::optional<QPointF> &position)
    {
        Q_UNUSED(capture);
        Q_UNUSED(position);
    }
    virtual void saveCloudPhotoLocally(const ViewerCapture &capture) { Q_UNUSED(capture); }
    virtual void setCloudPhotoArchived(const ViewerCapture &capture, bool archived)
    {
        Q_UNUSED(capture);
        Q_UNUSED(archived);
    }
    // Archives the grid's selected photos of the open cloud project; none by default.
    virtual bool canArchiveGridCaptures() const { return false; }
    virtual void archiveGridCaptures(const QSet<QString> &captureIds) { Q_UNUSED(captureIds); }
    // The tree's structure edits; none by default.
    virtual WorkspaceTreeStructureActions *treeStructureActions() { return nullptr; }
    // The project grid's structure edits and photo exports; none by default.
    virtual WorkspaceGridStructureActions *gridStructureActions() { return nullptr; }
    virtual WorkspaceGridExports *gridExports() { return nullptr; }
    // A capture dragged from the tree, or none when the drag ends.
    virtual void setDraggedTreeCapture(const std::optional<ViewerCapture> &capture)
    {
        Q_UNUSED(capture);
    }
};

} // namespace korvane
