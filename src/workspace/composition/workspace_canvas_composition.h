#pragma once

#include "shell/controls/photo_link_hover_overlay.h"
#include "workspace/composition/workspace_photo_area_model.h"
#include "workspace/composition/workspace_review_controller.h"

#include <QPointer>
#include <QRectF>

#include <functional>
#include <optional>

namespace korvane {

class CaptureNavigationController;
class CaptureSelectionController;
class KorvaneViewerCanvas;
class WorkspaceFloorPlans;
class WorkspacePage;
class WorkspacePhotoActions;
struct WorkspaceState;

// The preview of a hovered photo link over the workspace, and its key: a new key starts a
// fresh preview.
struct WorkspacePhotoLinkPreview
{
    QString key;
    PhotoLinkHoverOverlayInputs inputs;
};

// Where the workspace and the photo view lie, for the photo-link preview: all in global
// coordinates; none before they are laid out.
struct WorkspacePhotoLinkGeometry
{
    std::optional<QRectF> workspace;
    std::optional<QRectF> canvas;
    // The hovered capture's thumbnail in the project tree; none when the tree does not show it.
    std::function<std::optional<QRectF>(const QString &captureId)> thumbnailBounds;
};

// What the centre of the workspace shows for the page state now, worked out afresh for every
// build from the page, the workspace's own state and the controllers: the photo view's inputs
// with their callbacks, the layers over it or the empty state, and the photo-link preview.
// The one thing it keeps is the review ticket frozen while a request line is drawn.
class WorkspaceCanvasComposition
{
public:
    WorkspaceCanvasComposition(WorkspacePage &page, WorkspaceState &state,
        CaptureSelectionController &selection, CaptureNavigationController &navigation,
        WorkspaceReviewController &review, WorkspaceFloorPlans &floorPlans,
        WorkspacePhotoActions &actions);
    ~WorkspaceCanvasComposition();

    WorkspacePhotoAreaModel buildCanvas();

    // The photo view on screen (for the drop point and the photo-link markers); may be null.
    void setCanvas(KorvaneViewerCanvas *canvas);
    KorvaneViewerCanvas *canvas() const { return m_canvas; }

    std::optional<WorkspacePhotoLinkPreview> buildPhotoLinkHoverOverlay(
        const WorkspacePhotoLinkGeometry &geometry);

    // Per marker of `floorPlan`, the available photos linked to it.
    QHash<QString, QStringList> planPhotoIds(const KorvaneCapture &floorPlan);

    const std::optional<WorkspaceReviewTicket> &frozenReview() const { return m_frozenReview; }
    WorkspaceReviewController &review() const { return m_review; }
    WorkspaceFloorPlans &floorPlans() const { return m_floorPlans; }

private:
    struct Derived;

    Derived derive();
    std::optional<WorkspaceEmptyState> emptyState(const Derived &derived);
    void fillCanvasInputs(WorkspacePhotoAreaModel &model, const Derived &derived);
    void fillReviewCallbacks(KorvaneViewerCanvasInputs &inputs);
    std::optional<ViewerPhotoNavigationState> navigation(const Derived &derived);
    WorkspaceFloorPlanOverlayInputs floorPlanOverlay(const Derived &derived);
    std::optional<WorkspaceFloorPlanDrop> floorPlanDrop(const Derived &derived);
    // The open package's own capture with that id.
    std::optional<ViewerCapture> packageCapture(const QString &id) const;

    WorkspacePage &m_page;
    WorkspaceState &m_state;
    CaptureSelectionController &m_selection;
    CaptureNavigationController &m_navigation;
    WorkspaceReviewController &m_review;
    WorkspaceFloorPlans &m_floorPlans;
    WorkspacePhotoActions &m_actions;
    QPointer<KorvaneViewerCanvas> m_canvas;
    std::optional<WorkspaceReviewTicket> m_frozenReview;
};

} // namespace korvane
