#pragma once

#include "workspace/folder_visible_package.h"
#include "workspace/layout/workspace_layout_page.h"
#include "workspace/layout/workspace_parts.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace korvane {

class KorvaneViewerCanvas;
class KorvaneViewerPage;
class KorvaneWorkspaceController;
class WorkspaceScreen;

// The main window's layout over the real page: reads the page's facts, carries out the
// controls' operations on the page and the workspace, keeps the presentation switch, and
// rebuilds the screen whenever the tabs, the view or the status change.
class WorkspaceLayoutController : public QObject, public WorkspaceLayoutActions
{
public:
    WorkspaceLayoutController(KorvaneViewerPage &page, KorvaneWorkspaceController &workspace,
        WorkspaceLayoutParts parts = {});
    ~WorkspaceLayoutController() override;

    // The program's parts (WorkspaceLayoutParts members left empty) unless `parts` gives them.
    // Makes the screen, once; the caller owns it.
    WorkspaceScreen *createScreen(QWidget *parent);
    WorkspaceScreen *screen() const;

    WorkspaceLayoutFacts facts() const;
    void rebuild();
    bool isPresenting() const { return m_presentationMode; }

    void scheduleRebuild() override;
    void togglePresentationMode() override;
    void setPresentationMode(bool enabled) override;
    void toggleEditorMode() override;
    void showDataSync() override;
    void showReviewInbox() override;
    void showCloudProjects() override;
    void showAccountDetails() override;
    void showTeams() override;
    void saveCloudPhotoLocally(const ViewerCapture &capture) override;
    void setCloudPhotoArchived(const ViewerCapture &capture, bool archived) override;
    bool canArchiveGridCaptures() const override;
    void archiveGridCaptures(const QSet<QString> &captureIds) override;
    // The folder archive's actions, carried out by the workspace's archive seam.
    void setFolderArchived(const KorvaneFolder &folder, bool archived) override;
    void showFolderArchive() override;
    void showPhotoArchive(const QList<ViewerCapture> &captures) override;
    void setCloudInboxOpen(bool open) override;
    // Back to the home screen from a tab or the cloud inbox view: the tab's view is saved, the
    // floor plan's way back is forgotten and the status says the library is open. Nothing while
    // the page is busy or the plain home screen shows already.
    void showProjectLibrary() override;
    void showSharedProjects() override;
    void showViewerSettings() override;
    void showAboutDiagnostics() override;
    void chooseFile() override;
    void zoomBy(double factor) override;
    void fit() override;
    void rotateClockwise() override;
    bool cancelReviewPlacement() override;
    void undo() override;
    void redo() override;
    void removeSelected() override;
    void cancelDraftAndDeselect() override;
    void publishEditedPackageToCloud() override;
    void saveEditedPackageLocally() override;
    // Saving the tab's edits as a new package belongs to the saving code above the workspace;
    // Ctrl+S (outside cloud tabs) and Ctrl+Shift+S call what it sets here.
    void setLocalSave(std::function<void()> save) { m_localSave = std::move(save); }
    // The tree's structure edits belong to the structure code above the workspace.
    void setTreeStructureActions(std::shared_ptr<WorkspaceTreeStructureActions> actions)
    {
        m_treeStructure = std::move(actions);
    }
    WorkspaceTreeStructureActions *treeStructureActions() override { return m_treeStructure.get(); }
    // The grid's structure edits and photo exports, likewise from the code above.
    void setGridStructureActions(std::shared_ptr<WorkspaceGridStructureActions> actions)
    {
        m_gridStructure = std::move(actions);
    }
    WorkspaceGridStructureActions *gridStructureActions() override { return m_gridStructure.get(); }
    void setGridExports(std::shared_ptr<WorkspaceGridExports> exports)
    {
        m_gridExports = std::move(exports);
    }
    WorkspaceGridExports *gridExports() override { return m_gridExports.get(); }
    void activateSession(int index) override;
    void closeSession(int index) override;
    void toggleProjectGrid() override;
    void openGridCapture(const ViewerCapture &capture) override;
    void selectCaptureFromTree(const ViewerCapture &capture) override;
    void selectProjectOverview() override;
    void selectFloorOverview(const QString &floorLevelId) override;
    void selectSpaceFromTree(const KorvaneSpace &space) override;
    void handleRailHover(const std::optional<ViewerCapture> &capture,
        const std::optional<QPointF> &position) override;
    void setDraggedTreeCapture(const std::optional<ViewerCapture> &capture) override;

private:
    KorvaneViewerCanvas *canvas() const;

    KorvaneViewerPage &m_page;
    KorvaneWorkspaceController &m_workspace;
    WorkspaceLayoutParts m_parts;
    QPointer<WorkspaceScreen> m_screen;
    bool m_presentationMode = false;
    bool m_cloudInboxOpen = false; // shown while the home screen is
    bool m_restoreMaximized = false;
    bool m_rebuildQueued = false;
    std::function<void()> m_localSave;
    std::shared_ptr<WorkspaceTreeStructureActions> m_treeStructure;
    std::shared_ptr<WorkspaceGridStructureActions> m_gridStructure;
    std::shared_ptr<WorkspaceGridExports> m_gridExports;
    mutable GridVisiblePackage m_gridPackage; // kept across facts() so the grid keeps its place
};

} // namespace korvane
