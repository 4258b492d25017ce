/*
 * Starts the structure edits that anchor a photo on a floor plan or move it to a measurement, and
 * reports their failures. A move can come straight to movePhotoToMeasurement or through
 * choosePhotoMeasurement, which collects the floor plans that can take the photo, shows the picker
 * and passes the answer on to the same method. The conditions are tested before the picker opens
 * and again after it closes, because the page and the project can change in between. Publishing
 * runs asynchronously, and reportFailure watches the returned future.
 */
#include "workspace/placement/photo_structure_moves.h"

#include "base/when_finished.h"
#include "shell/error_message.h"
#include "shell/page/page_hooks.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_status.h"
#include "shell/page/page_view_state.h"
#include "workspace/capture_navigation_controller.h"
#include "workspace/capture_selection_controller.h"
#include "workspace/composition/workspace_floor_plans.h"
#include "workspace/composition/workspace_review_controller.h"
#include "workspace/korvane_workspace_controller.h"
#include "workspace/placement/placement_context.h"
#include "workspace/workspace_floor_plan_destination_picker.h"
#include "workspace/workspace_floor_plan_targets.h"
#include "workspace/workspace_page.h"
#include "workspace/workspace_structure_edits.h"

#include <QSet>

#include <algorithm>

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

// Both steps of a move, the choice of target and the move itself, ask for the structure edit under
// this one name.
const QString kReassignLabel = u"Premikanje fotografij"_s;

QSet<QString> captureIds(const QList<ViewerCapture> &captures)
{
    QSet<QString> ids;
    for (const ViewerCapture &capture : captures) {
        ids.insert(capture.capture.id);
    }
    return ids;
}

// Shows a failed publish as `prefix` + its message while the page is shown.
void reportFailure(PlacementContext &context, QFuture<void> published, const QString &prefix)
{
    const PageGuard guard = context.page.liveness().guard();
    // The callback keeps this reference but uses it only after the guard says the page is still
    // current.
    WorkspacePage &page = context.page;
    whenFinished(guard.context(), published, [guard, &page, prefix](QFuture<void> finished) {
        try {
            // The future has already finished, so this does not block; it is called because it
            // rethrows the exception stored in the future. Success passes through without touching
            // the status.
            finished.waitForFinished();
        } catch (...) {
            if (guard.isCurrent()) {
                page.status().setStatus(
                    prefix + viewerErrorMessage(std::current_exception()), true);
            }
        }
    });
}

} // namespace

PhotoStructureMoves::PhotoStructureMoves(PlacementContext &context)
    : m_context(context)
{
}

// Callers ask this both before the picker and after it, so a publish or a review interaction that
// began meanwhile stops the move.
bool PhotoStructureMoves::canReassignPhoto() const
{
    const KorvaneWorkspaceSeams &seams = m_context.workspace.seams();
    return seams.structureEdits->allowsPhotoReassignment() && !m_context.page.status().isBusy()
        && !m_context.page.cloudSync().isPublishingLinkedStructure()
        && !seams.reviewController->hasPendingInteraction();
}

void PhotoStructureMoves::linkExistingCaptureToFloorPlan(
    const NormalizedPoint &point, const ViewerCapture &capture)
{
    const PageViewState &view = m_context.page.view();
    if (m_context.page.status().isBusy() || !view.selectedCapture) {
        return;
    }
    // The id comes from the effective version of the selected capture, not from the selection as
    // stored in the view.
    const ViewerCapture floorPlan =
        m_context.workspace.selection().effectiveCapture(*view.selectedCapture);
    WorkspaceStructureEdits &structure = *m_context.workspace.seams().structureEdits;
    if (!structure.canStartStructureEdit(u"Sidranje fotografij"_s, false)) {
        return;
    }
    // The first text describes the edit in progress, the second its success; a failure is shown
    // with the prefix below.
    reportFailure(m_context,
        structure.linkCaptureToFloorPlan(floorPlan.capture.id, point, capture.capture.id,
            { u"Sidram fotografijo na tloris in preverjam revizijo…"_s,
                u"Fotografija je zasidrana na tloris in sinhronizirana."_s }),
        u"Fotografije ni bilo mogoče zasidrati: "_s);
}

void PhotoStructureMoves::movePhotoToMeasurement(const KorvaneCapture &photo,
    const KorvaneCapture &floorPlan, const WorkspaceFloorPlanTarget &target)
{
    // Tested here as well as in choosePhotoMeasurement, since this method is public and can be
    // called without the picker.
    if (!canReassignPhoto() || !target.acceptsPhotos) {
        return;
    }
    WorkspaceStructureEdits &structure = *m_context.workspace.seams().structureEdits;
    if (!structure.canStartStructureEdit(kReassignLabel, true)) {
        return;
    }
    // Both ends of the move must be accessible: if either the photo or the floor plan is archived
    // or in a hidden folder, nothing is published.
    const QSet<QString> ids = captureIds(m_context.accessiblePlanActionCaptures());
    if (!ids.contains(photo.id) || !ids.contains(floorPlan.id)) {
        return;
    }
    reportFailure(m_context,
        structure.moveCaptureToMeasurement(target.id, floorPlan.id, photo.id,
            { u"Premikam fotografijo na izbrano meritev in sinhroniziram povezave…"_s,
                u"Fotografija je premaknjena na meritev "_s + target.label
                    + u" in sinhronizirana."_s }),
        u"Fotografije ni bilo mogoče premakniti: "_s);
}

void PhotoStructureMoves::choosePhotoMeasurement(const ViewerCapture &photo)
{
    const QList<ViewerCapture> accessible = m_context.accessiblePlanActionCaptures();
    if (!canReassignPhoto() || photo.capture.kind != KorvaneCaptureKind::photo
        || !captureIds(accessible).contains(photo.capture.id)) {
        return;
    }
    const KorvaneWorkspaceSeams &seams = m_context.workspace.seams();
    if (!seams.structureEdits->canStartStructureEdit(kReassignLabel, true)) {
        return;
    }
    // Taken before the picker opens and called after it closes, so the answer is used only if the
    // scope captured now still holds.
    const std::function<bool()> scopeHolds = seams.structureEdits->captureScope();
    CaptureNavigationController &navigation = m_context.workspace.navigation();
    const QList<KorvaneCapture> available = navigation.availableTarnelMarkerCaptures();
    const PageViewState &view = m_context.page.view();
    WorkspaceFloorPlanDestinationRequest request;
    request.photo = photo;
    request.visibleLayerIds = view.visibleLayerIds;
    for (const ViewerCapture &plan : accessible) {
        if (plan.capture.kind != KorvaneCaptureKind::floorPlan) {
            continue;
        }
        const QString planId = plan.capture.id;
        const QHash<QString, QStringList> photoIds =
            seams.floorPlans->photoCaptureIds(available, plan.capture);
        // A plan without an entry passes no layer set at all, which differs from passing an empty
        // one. The lookup is needed because value() alone would return an empty set in both cases.
        const std::optional<QSet<QString>> shownLayers = view.visibleLayerIds.contains(planId)
            ? std::optional(view.visibleLayerIds.value(planId))
            : std::nullopt;
        const QList<WorkspaceFloorPlanTarget> targets =
            seams.floorPlanTargets->targets(plan.capture, photoIds, shownLayers);
        // A plan with no targets gives false as well, so the picker lists just the plans where the
        // photo can be dropped on something.
        const bool acceptsPhotos = std::any_of(targets.cbegin(), targets.cend(),
            [](const WorkspaceFloorPlanTarget &target) { return target.acceptsPhotos; });
        if (!acceptsPhotos) {
            continue;
        }
        // The two maps are filled only together with the candidate list, so each candidate has its
        // entry in both under its plan id.
        request.candidates.append(plan);
        request.photoIdsByPlan.insert(planId, photoIds);
        request.measuredIdsByPlan.insert(planId, navigation.measuredTarnelAnchorsFor(plan.capture));
    }
    if (request.candidates.isEmpty()) {
        m_context.page.status().setStatus(
            u"Projekt nima tlorisa z ikonami meritev za premik fotografije."_s, true);
        return;
    }
    // The callback holds the photo by value, because the caller's reference may be gone when the
    // picker answers. The conditions are asked again before the move, and closing the picker
    // without a destination changes nothing.
    deliverWhileCurrent(m_context.page.liveness().guard(),
        seams.floorPlanDestinationPicker->show(m_context.dialogParent, request),
        [this, scopeHolds, photo](const std::optional<WorkspaceFloorPlanDestination> &destination) {
            if (destination && scopeHolds() && canReassignPhoto()) {
                movePhotoToMeasurement(
                    photo.capture, destination->floorPlan.capture, destination->target);
            }
        });
}

} // namespace korvane
