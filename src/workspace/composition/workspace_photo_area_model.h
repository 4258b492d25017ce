#pragma once

#include "canvas/viewer_canvas.h"
#include "model/normalized_point.h"
#include "model/viewer_project_package.h"
#include "shell/controls/photo_arrow.h" // the navigation header holds pointers to arrows
#include "shell/controls/viewer_photo_navigation.h"
#include "workspace/composition/workspace_floor_plans.h"

#include <QString>

#include <functional>
#include <optional>

namespace korvane {

// The panel shown instead of the photo view when no photo is shown.
struct WorkspaceEmptyState
{
    QString title;
    QString hint;
    bool showButtons = false; // "Dodaj fotografijo" and "Uvozi tloris"
    bool buttonsEnabled = true; // off while busy
    std::function<void()> onAddPhoto;
    std::function<void()> onImportFloorPlan;
};

// The whole area as a drop target for photos dragged from the project tree onto the shown
// floor plan.
struct WorkspaceFloorPlanDrop
{
    QString shownCaptureId;
    // The open package's capture with that id (only a photo other than the shown capture is
    // taken).
    std::function<std::optional<ViewerCapture>(const QString &captureId)> packageCapture;
    // Runs with the photo point under the drop; a drop off the photo links nothing.
    std::function<void(const NormalizedPoint &point, const ViewerCapture &capture)> onDrop;
};

struct WorkspaceBackButton
{
    bool enabled = true;
    std::function<void()> onBack;
};

// One build of the photo area: either the empty state, or the photo view with the layers over
// it, bottom to top: the photo navigation, the floating floor plan, the preparing bar, the
// editor toolbar, the floor-plan drop hint and the way back to the floor plan.
struct WorkspacePhotoAreaModel
{
    std::optional<WorkspaceEmptyState> empty;
    KorvaneViewerCanvasInputs canvas;
    std::optional<ViewerPhotoNavigationState> navigation;
    std::optional<WorkspaceFloorPlanOverlayInputs> floorPlanOverlay;
    bool preparing = false;
    bool editorActive = false;
    bool showDropHint = false;
    // The capture this window's project tree is dragging now, named in the hint.
    std::optional<ViewerCapture> treeDrag;
    std::optional<WorkspaceFloorPlanDrop> drop;
    std::optional<WorkspaceBackButton> back;
};

// The drop hint's text: anchoring the dragged capture, else the invitation to drop a photo.
QString floorPlanDropHintText(const std::optional<QString> &draggedCaptureName);

} // namespace korvane
