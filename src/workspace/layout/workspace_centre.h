#pragma once

#include "workspace/layout/centre_rules.h"
#include "workspace/layout/workspace_parts.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QStackedLayout;

namespace korvane {

class CaptureGridStandIn;
class PartSlot;
class ViewerAnimatedSidePanel;
class SurfacePlate;

// The centre of the workspace for the page's state: the cloud inbox, the open project (its
// header, notices and archive buttons above the grids or the capture view with the tree, the
// photo and the right panel), a standalone photo with the photo and the right panel, or the
// home screen. Every rebuild updates the widgets in place: the photo view, the tree and the
// grids keep their state across hover and status changes.
class WorkspaceCentre : public QWidget
{
public:
    static constexpr int treeWidth = 112;
    static constexpr int gap = 12;
    static constexpr qreal rightPanelWidth = 272;

    WorkspaceCentre(WorkspaceLayoutActions &actions, const WorkspaceLayoutParts &parts,
        QWidget *parent = nullptr);
    ~WorkspaceCentre() override;

    // `photo` is the photo view, shared with the presentation view: the centre places it.
    void apply(const WorkspaceLayoutFacts &facts, QWidget *photo);

    // The editor panels' surface in the right panel, shown while edit tools are allowed; the
    // editor panels are placed into it.
    void setEditorPanel(QWidget *panel);
    SurfacePlate *editorSurface() const { return m_editorSurface; }

    CentreRow shownRow() const { return m_row; }
    ProjectArea shownArea() const { return m_area; }
    CaptureGridStandIn *unorganizedGrid() const { return m_unorganizedGrid; }
    CaptureGridStandIn *projectGrid() const { return m_projectGrid; }
    ViewerAnimatedSidePanel *rightPanel() const { return m_rightPanel; }
    QWidget *sharedLine() const { return m_sharedLine; }
    QLabel *sharedLineText() const { return m_sharedText; }
    QWidget *backgroundLine() const { return m_backgroundLine; }
    QPushButton *folderArchiveButton() const { return m_folderArchive; }
    QPushButton *photoArchiveButton() const { return m_photoArchive; }

private:
    QWidget *buildProjectView();
    QWidget *buildCaptureView();
    QWidget *buildStandaloneView();
    void applyProject(const WorkspaceLayoutFacts &facts, QWidget *photo);
    void applyRightPanel(const WorkspaceLayoutFacts &facts, PartSlot *slot);

    WorkspaceLayoutActions &m_actions;
    std::unique_ptr<WorkspacePart> m_inbox;
    std::unique_ptr<WorkspacePart> m_home;
    std::unique_ptr<WorkspacePart> m_projectHeader;
    std::unique_ptr<WorkspacePart> m_standaloneHeader;
    std::unique_ptr<WorkspacePart> m_tree;
    std::unique_ptr<WorkspacePart> m_rail;
    std::unique_ptr<WorkspacePart> m_projectGridPart; // none: the stand-in shows the grid
    std::unique_ptr<WorkspacePart> m_unorganizedGridPart; // likewise

    QStackedLayout *m_rows = nullptr;
    PartSlot *m_inboxSlot = nullptr;
    PartSlot *m_homeSlot = nullptr;
    QWidget *m_projectView = nullptr;
    QWidget *m_standaloneView = nullptr;

    PartSlot *m_projectHeaderSlot = nullptr;
    QWidget *m_sharedLine = nullptr;
    QLabel *m_sharedText = nullptr;
    QWidget *m_backgroundLine = nullptr;
    QWidget *m_archiveRow = nullptr;
    QPushButton *m_folderArchive = nullptr;
    QPushButton *m_photoArchive = nullptr;
    QStackedLayout *m_areas = nullptr;
    CaptureGridStandIn *m_unorganizedGrid = nullptr;
    CaptureGridStandIn *m_projectGrid = nullptr;
    PartSlot *m_projectGridSlot = nullptr;
    PartSlot *m_unorganizedGridSlot = nullptr;
    QWidget *m_captureView = nullptr;
    PartSlot *m_treeSlot = nullptr;
    PartSlot *m_capturePhotoSlot = nullptr;
    PartSlot *m_captureRightSlot = nullptr;

    PartSlot *m_standaloneHeaderSlot = nullptr;
    PartSlot *m_standalonePhotoSlot = nullptr;
    PartSlot *m_standaloneRightSlot = nullptr;

    ViewerAnimatedSidePanel *m_rightPanel = nullptr;
    SurfacePlate *m_editorSurface = nullptr;
    QList<ViewerCapture> m_archived;

    CentreRow m_row = CentreRow::home;
    ProjectArea m_area = ProjectArea::captureView;
};

} // namespace korvane
