#pragma once

#include "workspace/composition/workspace_photo_area_model.h"

#include <QPointer>
#include <QWidget>

class QPushButton;
class QVariantAnimation;

namespace korvane {

class KorvaneViewerCanvas;
class KorvaneWorkspaceController;
class TarnelIconCatalogFollower;
class ViewerLoadingBar;
class ViewerPhotoNavigation;
class WorkspaceCanvasComposition;
class WorkspaceEmptyStatePanel;
class WorkspaceFloorPlanDropHint;
class WorkspaceFloorPlanOverlay;

// The centre of the open-project workspace: the photo view of the shown capture with its
// layers (the photo arrows, the floating floor plan, the preparing bar, the editor toolbar,
// the floor-plan drop hint and "Nazaj na tloris"), or the empty-state panel when no photo is
// shown. One photo view lives as long as the area; every rebuild hands it new inputs, so its
// zoom survives edits. Over a floor plan that may be changed the whole area takes photos
// dragged from this window's project tree.
class WorkspacePhotoArea : public QWidget
{
public:
    static constexpr int dropBorderWidth = 3;
    static constexpr int dropBorderMilliseconds = 150;
    static constexpr int preparingInset = 64;
    static constexpr int preparingHeight = 2;
    // The editing toolbar keeps this far from the photo's top, left and right edges.
    static constexpr int editorToolbarInset = 12;

    explicit WorkspacePhotoArea(KorvaneWorkspaceController &workspace, QWidget *parent = nullptr);
    ~WorkspacePhotoArea() override;

    // Builds the area afresh from the page state; the page calls it on every rebuild.
    void rebuild();
    // Shows one build (tests and the gallery hand in their own).
    void apply(WorkspacePhotoAreaModel model);
    const WorkspacePhotoAreaModel &model() const { return m_model; }

    // The editor toolbar, shown at the top centre while an editor is active; the area takes
    // ownership (null removes it).
    void setEditorToolbar(QWidget *toolbar);
    QWidget *editorToolbar() const { return m_editorToolbar; }

    // The layers, for the page and tests; those not shown now are hidden or null.
    KorvaneViewerCanvas *canvas() const { return m_canvas; }
    ViewerPhotoNavigation *navigation() const { return m_navigation; }
    WorkspaceFloorPlanOverlay *floorPlanOverlay() const { return m_floorPlanOverlay; }
    ViewerLoadingBar *preparingBar() const { return m_preparingBar; }
    QWidget *dropHint() const;
    QPushButton *backButton() const { return m_backButton; }
    WorkspaceEmptyStatePanel *emptyState() const { return m_emptyState; }

    // The drop target: whether an acceptable capture hovers now, and the border's width drawn.
    bool isDropHovered() const { return m_dropCapture.has_value(); }
    qreal dropBorderStrength() const { return m_borderStrength; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // The open package's capture dragged from this window's project tree, none for any other drag.
    std::optional<ViewerCapture> treeDrag(const QDropEvent *event) const;
    bool isAcceptable(const ViewerCapture &capture) const;
    void setDropCapture(const std::optional<ViewerCapture> &capture);
    void updateDropHint();
    void placeLayers();
    void ensureFloorPlanOverlay();

    WorkspaceCanvasComposition *m_composition = nullptr;
    WorkspacePhotoAreaModel m_model;
    KorvaneViewerCanvas *m_canvas = nullptr;
    ViewerPhotoNavigation *m_navigation = nullptr;
    QPointer<WorkspaceFloorPlanOverlay> m_floorPlanOverlay;
    bool m_floorPlanOverlayAsked = false;
    ViewerLoadingBar *m_preparingBar = nullptr;
    QPointer<QWidget> m_editorToolbar;
    WorkspaceFloorPlanDropHint *m_dropHint = nullptr;
    QPushButton *m_backButton = nullptr;
    WorkspaceEmptyStatePanel *m_emptyState = nullptr;
    QWidget *m_border = nullptr;
    TarnelIconCatalogFollower *m_iconFollower = nullptr;
    std::optional<QString> m_dragName; // the tree capture over the area now
    std::optional<ViewerCapture> m_dropCapture;
    qreal m_borderStrength = 0;
    QVariantAnimation *m_borderAnimation = nullptr;
};

} // namespace korvane
