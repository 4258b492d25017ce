/*
 * Puts the floating floor plan card over the photo view and translates between the workspace's
 * types and the card's in both directions. setInputs keeps the workspace inputs, builds the card's
 * inputs from them and hands those to the child overlay. When the card calls back, the wrappers
 * read the kept inputs and turn the card's context and target into workspace ones before passing
 * them on.
 */
#include "floorplans/workspace/viewer_workspace_floor_plan_overlay.h"

#include "floorplans/views/viewer_floor_plan_overlay.h"
#include "shell/controls/photo_arrow.h"
#include "shell/controls/viewer_photo_navigation.h"

#include <QResizeEvent>

namespace korvane {

WorkspaceFloorPlanTarget workspaceFloorPlanTarget(const ViewerFloorPlanTarget &target)
{
    return WorkspaceFloorPlanTarget{ .id = target.id,
        .position = target.position,
        .label = target.label,
        .door = target.isDoor,
        .photoCaptureIds = target.photoCaptureIds,
        .acceptsPhotos = target.acceptsPhotos };
}

// The mask clips painting as well as input, so whatever the card draws has to lie within the
// region it reports.
ViewerWorkspaceFloorPlanOverlay::ViewerWorkspaceFloorPlanOverlay(QWidget *parent)
    : WorkspaceFloorPlanOverlay(parent)
    , m_overlay(new ViewerFloorPlanOverlay(this))
{
    // Only the card takes pointer input; the rest of the photo view stays reachable.
    m_overlay->setCoveredRegionListener([this](const QRegion &covered) { setMask(covered); });
}

// Finds the workspace's own context again by plan id, so the callbacks get it as it was handed in.
// A plan that is no longer among the current inputs yields a context with just the capture and
// defaults for the rest.
WorkspaceFloorPlanContext ViewerWorkspaceFloorPlanOverlay::workspaceContext(
    const ViewerFloorPlanContext &context) const
{
    for (const WorkspaceFloorPlanContext &candidate : m_inputs.contexts) {
        if (candidate.floorPlan.id == context.floorPlan.capture.id) {
            return candidate;
        }
    }
    return WorkspaceFloorPlanContext{ .floorPlan = context.floorPlan.capture };
}

void ViewerWorkspaceFloorPlanOverlay::setInputs(WorkspaceFloorPlanOverlayInputs inputs)
{
    // Stored first, because everything below reads m_inputs; the parameter is moved from after
    // this line.
    m_inputs = std::move(inputs);
    ViewerFloorPlanOverlayInputs card;
    for (const WorkspaceFloorPlanContext &context : m_inputs.contexts) {
        ViewerFloorPlanContext shown;
        shown.floorPlan =
            ViewerCapture{ .capture = context.floorPlan, .sourcePath = context.sourcePath };
        for (const WorkspaceFloorPlanAnchor &anchor : context.anchors) {
            shown.anchors << ViewerFloorPlanAnchor{ anchor.id, anchor.label, anchor.position };
        }
        shown.linksMeasurement = context.linksMeasurement;
        card.contexts << shown;
    }
    card.photoId = m_inputs.shownCaptureId;
    card.preferences = m_inputs.preferences;
    card.onPreferencesChanged = m_inputs.onPreferencesChanged;
    card.selectedMeasurement = m_inputs.selectedMeasurementLabel;
    card.topInset = m_inputs.topInset;
    // The card's arrows stay unset while the photo view shows none. Inset and size come from the
    // arrow controls' own constants, so a change there reaches the card too.
    if (m_inputs.photoArrowsShown) {
        card.arrows = ViewerFloorPlanCardArrows{ ViewerPhotoNavigation::edgeInset,
            QSizeF(PhotoArrow::arrowWidth, PhotoArrow::arrowHeight) };
    }
    card.measuredMarkerIdsByPlanId = m_inputs.measuredAnchorsByPlan;
    card.photoCaptureIdsByPlanId = m_inputs.photoIdsByPlan;
    card.visibleLayerIdsByCaptureId = m_inputs.visibleLayerIds;
    card.draggedCapture = m_inputs.packageCapture;
    // Here and below, a callback the workspace left empty stays empty on the card too, since a
    // wrapper around it would look set and throw when called. The wrappers capture this, so they
    // see the inputs current at the time of the call.
    if (m_inputs.onOpenPlan) {
        card.onOpen = [this](const ViewerFloorPlanContext &context) {
            m_inputs.onOpenPlan(workspaceContext(context));
        };
    }
    if (m_inputs.onOpenTarget) {
        card.onTargetTap = [this](const ViewerFloorPlanContext &context,
                               const ViewerFloorPlanTarget &target) {
            m_inputs.onOpenTarget(workspaceContext(context), workspaceFloorPlanTarget(target));
        };
    }
    // Only the photo's capture is passed on; its source path stays behind.
    if (m_inputs.onMovePhoto) {
        card.onDrop = [this](const ViewerCapture &photo, const ViewerFloorPlanContext &context,
                          const ViewerFloorPlanTarget &target) {
            m_inputs.onMovePhoto(
                photo.capture, workspaceContext(context), workspaceFloorPlanTarget(target));
        };
    }
    if (m_inputs.acceptsPhoto) {
        card.canDrop = [this](const ViewerCapture &photo, const ViewerFloorPlanContext &context,
                           const ViewerFloorPlanTarget &target) {
            return m_inputs.acceptsPhoto(
                photo.capture, workspaceContext(context), workspaceFloorPlanTarget(target));
        };
    }
    m_overlay->setGeometry(rect()); // also before the first resize event of a hidden holder
    m_overlay->setInputs(std::move(card));
}

void ViewerWorkspaceFloorPlanOverlay::resizeEvent(QResizeEvent *event)
{
    // No layout manages the overlay, so each new size has to be passed on by hand.
    WorkspaceFloorPlanOverlay::resizeEvent(event);
    m_overlay->setGeometry(rect());
}

} // namespace korvane
