/*
 * Leads from a click on a floor-plan target to a photo and, for markers from the plan's edits, on
 * to a measurement line in it. openFloorPlanTarget hands an edited door marker to
 * openPhoneFloorPlanMarker and otherwise gathers the linked photos, opening a single one at once
 * and asking a dialog when there are several. The dialogs answer later, so their callbacks carry
 * the address of the package seen before and check it through stillFollows. Captures are then
 * looked up again by id, since the lists built beforehand may be out of date.
 */
#include "workspace/placement/floor_plan_target_follower.h"

#include "base/when_finished.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_status.h"
#include "shell/page/page_view_state.h"
#include "workspace/capture_navigation_controller.h"
#include "workspace/capture_selection_controller.h"
#include "workspace/composition/workspace_floor_plans.h"
#include "workspace/korvane_workspace_controller.h"
#include "workspace/placement/placement_context.h"
#include "workspace/placement/placement_dialogs.h"
#include "workspace/workspace_floor_plan_marker_dialog.h"
#include "workspace/workspace_floor_plan_targets.h"
#include "workspace/workspace_page.h"

#include <QSet>

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

// Returns a copy, so the result outlives the temporary lists that the callers pass in.
std::optional<ViewerCapture> findCapture(const QList<ViewerCapture> &captures, const QString &id)
{
    for (const ViewerCapture &capture : captures) {
        if (capture.capture.id == id) {
            return capture;
        }
    }
    return std::nullopt;
}

std::optional<ViewerTarnelDoor> findMarker(
    const QList<ViewerTarnelDoor> &markers, const QString &id)
{
    for (const ViewerTarnelDoor &marker : markers) {
        if (marker.id() == id) {
            return marker;
        }
    }
    return std::nullopt;
}

} // namespace

FloorPlanTargetFollower::FloorPlanTargetFollower(PlacementContext &context)
    : m_context(context)
{
}

// The pointer serves as an identity and is not dereferenced here: another package shown while a
// dialog was open has another address, which ends the follow-up.
bool FloorPlanTargetFollower::stillFollows(const void *package) const
{
    return m_context.page.liveness().isActive() && m_context.page.view().package.get() == package
        && m_context.planActionGateHolds();
}

void FloorPlanTargetFollower::openFloorPlanTarget(
    const KorvaneCapture &floorPlan, const WorkspaceFloorPlanTarget &target)
{
    if (!m_context.planActionGateHolds()) {
        return;
    }
    const KorvaneWorkspaceSeams &seams = m_context.workspace.seams();
    if (target.door
        && seams.floorPlanTargets->markers(floorPlan).editedMarkerIds.contains(target.id)) {
        // Just the capture field is filled, which is enough because openPhoneFloorPlanMarker reads
        // nothing else of the floor plan.
        openPhoneFloorPlanMarker(ViewerCapture{ .capture = floorPlan }, target.id);
        return;
    }
    // The set answers membership only; the photos keep the order of the navigation list. With
    // linked ids b, a and navigation order a, b, the chooser lists a before b.
    const QSet<QString> linked(target.photoCaptureIds.cbegin(), target.photoCaptureIds.cend());
    QList<ViewerCapture> photos;
    for (const ViewerCapture &capture :
        m_context.workspace.navigation().photoNavigationCaptures()) {
        if (linked.contains(capture.capture.id)) {
            photos.append(capture);
        }
    }
    // This is also reached when the target has linked ids but none of them is among the navigation
    // captures.
    if (photos.isEmpty()) {
        m_context.page.status().setStatus(
            u"Meritev "_s + target.label + u" še nima povezane fotografije."_s, false);
        return;
    }
    if (photos.size() == 1) {
        openChosenPhoto(photos.first().capture.id);
        return;
    }
    const void *package = m_context.page.view().package.get();
    deliverWhileCurrent(m_context.page.liveness().guard(),
        m_context.dialogs.choosePhoto(m_context.dialogParent, target.label, photos),
        [this, package](const std::optional<ViewerCapture> &chosen) {
            if (chosen && stillFollows(package)) {
                openChosenPhoto(chosen->capture.id);
            }
        });
}

void FloorPlanTargetFollower::openChosenPhoto(const QString &captureId)
{
    // The photo came from the navigation list, while this searches the accessible captures afresh.
    // An id that is archived or in a hidden folder by now is not found and nothing opens.
    if (const auto capture = findCapture(m_context.accessiblePlanActionCaptures(), captureId)) {
        m_context.workspace.navigation().selectCaptureFromTree(*capture);
    }
}

void FloorPlanTargetFollower::openPhoneFloorPlanMarker(
    const ViewerCapture &floorPlan, const QString &markerId)
{
    const PagePackage package = m_context.page.view().package;
    if (!package || !m_context.planActionGateHolds()) {
        return;
    }
    const KorvaneWorkspaceSeams &seams = m_context.workspace.seams();
    const WorkspaceFloorPlanMarkerProjection projection =
        seams.floorPlanTargets->markers(floorPlan.capture);
    const std::optional<ViewerTarnelDoor> marker = findMarker(projection.markers, markerId);
    // The dialog needs the marker itself and its applied JSON, so an id that lacks either, or that
    // is not an edited marker, stops here without a status message.
    if (!projection.editedMarkerIds.contains(markerId) || !marker
        || !projection.appliedJsonById.contains(markerId)) {
        return;
    }
    const QStringList linkedIds =
        seams.floorPlans
            ->photoCaptureIds(
                m_context.workspace.navigation().availableTarnelMarkerCaptures(), floorPlan.capture)
            .value(markerId);
    const QSet<QString> linked(linkedIds.cbegin(), linkedIds.cend());
    const QString projectId = floorPlan.capture.projectId;
    // Captures its set and project id by value because the dialog callback runs it again after
    // this method has returned.
    const auto isLinkedPhoto = [linked, projectId](const ViewerCapture &capture) {
        return capture.capture.kind == KorvaneCaptureKind::photo
            && capture.capture.projectId == projectId && linked.contains(capture.capture.id);
    };
    QList<ViewerCapture> photos;
    for (const ViewerCapture &capture : m_context.accessiblePlanActionCaptures()) {
        if (isLinkedPhoto(capture)) {
            photos.append(capture);
        }
    }
    const void *shown = package.get();
    deliverWhileCurrent(m_context.page.liveness().guard(),
        seams.floorPlanMarkerDialog->show(
            m_context.dialogParent, projection.appliedJsonById.value(markerId), *marker, photos),
        [this, shown, isLinkedPhoto](const std::optional<WorkspaceFloorPlanMarkerChoice> &choice) {
            if (!choice || !stillFollows(shown)) {
                return;
            }
            // The dialog hands back an id, which is checked against the captures accessible now
            // and against the same link rule that filled the list. A photo archived while the
            // dialog was open is dropped here.
            const auto photo =
                findCapture(m_context.accessiblePlanActionCaptures(), choice->captureId);
            if (!photo || !isLinkedPhoto(*photo)) {
                return;
            }
            const std::optional<ViewerCapture> &selected = m_context.page.view().selectedCapture;
            const QString photoId = photo->capture.id;
            const std::optional<QString> lineId = choice->lineId;
            // The photo is already on screen, so there is no opening to wait for and the line can
            // be selected straight away.
            if (selected && selected->capture.id == photoId) {
                if (lineId) {
                    selectMarkerLine(photoId, *lineId);
                }
                return;
            }
            QFuture<void> opened = m_context.workspace.navigation().openPhotoLink(photoId);
            if (!lineId) {
                return;
            }
            // The line belongs to a photo that is still opening, so its selection waits for the
            // future. A fresh guard covers this second wait, and the ids are captured as copies
            // because the choice lasts only for the callback.
            const PageGuard guard = m_context.page.liveness().guard();
            whenFinished(
                guard.context(), opened, [this, guard, shown, photoId, lineId](QFuture<void> done) {
                    // A cancelled opening, a page that is gone or another package each leave the
                    // line unselected. The gate is not asked again here, as the photo has already
                    // been opened.
                    if (!done.isCanceled() && guard.isCurrent()
                        && m_context.page.view().package.get() == shown) {
                        selectMarkerLine(photoId, *lineId);
                    }
                });
        });
}

void FloorPlanTargetFollower::selectMarkerLine(const QString &photoId, const QString &lineId)
{
    // Opening may have ended on another photo, or the user may have moved on. Without this check
    // the line id would be searched in the document of the wrong photo.
    const std::optional<ViewerCapture> &selected = m_context.page.view().selectedCapture;
    if (!selected || selected->capture.id != photoId) {
        return;
    }
    const std::optional<MeasurementDocument> document =
        m_context.workspace.selection().visibleDocument();
    if (!document) {
        return;
    }
    // The choice names a line by id, but the selection takes its position in the document. If the
    // measured line is third, index 2 is passed; a line with the id but no measurement is passed
    // over, and with no match the selection stays as it was.
    for (std::size_t i = 0; i < document->lines.size(); ++i) {
        const MeasurementLine &line = document->lines.at(i);
        if (line.id == lineId && line.isMeasured()) {
            m_context.workspace.seams().photoActions->selectMeasurementLine(int(i), false);
            return;
        }
    }
}

} // namespace korvane
