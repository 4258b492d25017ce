/*
 * Assembles the open project's workspace and passes the page's calls on to the parts that do the
 * work. The constructor fills the empty object seams, then builds the selection, the navigation
 * and the canvas composition in that order, since each is handed the ones before it. These parts
 * work on the one state the controller owns. The layout comes later, with the first createView, so
 * calls that need it do nothing or answer false until then. factory() gives a page its controller
 * together with the adapter through which the workspace sees that page.
 */
#include "workspace/korvane_workspace_controller.h"

#include "shell/page/korvane_viewer_page.h"
#include "workspace/capture_navigation_controller.h"
#include "workspace/capture_selection_controller.h"
#include "workspace/capture_source_reader.h"
#include "workspace/composition/workspace_canvas_composition.h"
#include "workspace/composition/workspace_floor_plans.h"
#include "workspace/composition/workspace_photo_actions.h"
#include "workspace/composition/workspace_review_controller.h"
#include "workspace/korvane_workspace_page.h"
#include "workspace/layout/workspace_layout_controller.h"
#include "workspace/layout/workspace_screen.h"
#include "workspace/workspace_floor_plan_destination_picker.h"
#include "workspace/workspace_floor_plan_marker_dialog.h"
#include "workspace/workspace_floor_plan_targets.h"
#include "workspace/workspace_seams.h"
#include "workspace/workspace_structure_edits.h"

namespace korvane {

namespace {

// Puts a default object into a seam that was left empty and leaves a given one alone. `Default` is
// named only where the object to make is of another class than the seam itself, as for the source
// reader; it must then convert to the seam's type.
template <typename Seam, typename Default = Seam>
void fillIn(std::unique_ptr<Seam> &seam)
{
    if (!seam) {
        seam = std::make_unique<Default>();
    }
}

} // namespace

KorvaneWorkspaceController::KorvaneWorkspaceController(
    std::unique_ptr<WorkspacePage> page, KorvaneWorkspaceSeams seams)
    : m_page(std::move(page))
    , m_seams(std::move(seams))
{
    // The seams must be filled before the parts below are built, because their constructor
    // arguments dereference them. The forwarding methods further down also dereference them
    // without a check. The std::function seams are not filled in here: they may stay empty, so
    // each use has to test them first, as createView does with `layoutParts`.
    fillIn<CaptureSourceReader, StoreCaptureSourceReader>(m_seams.sourceReader);
    fillIn(m_seams.archive);
    fillIn(m_seams.review);
    fillIn(m_seams.homeSections);
    fillIn(m_seams.measuredAnchors);
    fillIn(m_seams.reviewController);
    fillIn(m_seams.exportReview);
    fillIn(m_seams.floorPlans);
    fillIn(m_seams.photoActions);
    fillIn(m_seams.structureEdits);
    fillIn(m_seams.floorPlanTargets);
    fillIn(m_seams.floorPlanMarkerDialog);
    fillIn(m_seams.floorPlanDestinationPicker);
    // m_state and m_projectTree are plain members declared before these pointers, so they are
    // already built when they are passed here and outlive the parts that use them.
    m_selection = std::make_unique<CaptureSelectionController>(
        *m_page, m_state, *m_seams.sourceReader, *m_seams.archive, *m_seams.review);
    m_navigation = std::make_unique<CaptureNavigationController>(*m_page, m_state, *m_selection,
        m_projectTree, *m_seams.archive, *m_seams.homeSections, *m_seams.measuredAnchors);
    m_composition = std::make_unique<WorkspaceCanvasComposition>(*m_page, m_state, *m_selection,
        *m_navigation, *m_seams.reviewController, *m_seams.floorPlans, *m_seams.photoActions);
}

// The layout goes first: its screen reads the selection and navigation while it lives.
KorvaneWorkspaceController::~KorvaneWorkspaceController()
{
    // Members are destroyed in the reverse of their declaration, which would take m_composition
    // away before m_layout. The explicit reset ends the layout while the composition is still
    // there too.
    m_layout.reset();
}

QSet<QString> KorvaneWorkspaceController::archivedCaptureIds() const
{
    return m_seams.archive->archivedCaptureIds();
}

WorkspaceArchiveProjection &KorvaneWorkspaceController::archive() const
{
    return *m_seams.archive;
}

QWidget *KorvaneWorkspaceController::createView(KorvaneViewerPage &page)
{
    // The layout is made once and kept, so `layoutParts` runs only on the first call. A later call
    // just asks the same layout for another screen.
    if (!m_layout) {
        WorkspaceLayoutParts parts;
        // The callback receives this controller before m_layout is set, so layout() still returns
        // null while it runs.
        if (m_seams.layoutParts) {
            m_seams.layoutParts(parts, page, *this);
        }
        m_layout = std::make_unique<WorkspaceLayoutController>(page, *this, std::move(parts));
    }
    return m_layout->createScreen(&page);
}

QFuture<std::optional<QByteArray>> KorvaneWorkspaceController::annotatedThumbnailPng(
    const ViewerCapture &capture, const QByteArray &photoBytes, bool showMeasurementUnits)
{
    // Without the seam the base class answers. With it, the capture's measured anchors are looked
    // up through the navigation and handed over along with the photo's bytes.
    if (!m_seams.annotatedThumbnails) {
        return PageWorkspaceHooks::annotatedThumbnailPng(capture, photoBytes, showMeasurementUnits);
    }
    return m_seams.annotatedThumbnails(capture,
        m_navigation->measuredTarnelAnchorsFor(capture.capture), photoBytes, showMeasurementUnits);
}

bool KorvaneWorkspaceController::isPresenting() const
{
    // Before the first createView there is no layout, and the workspace counts as not presenting.
    return m_layout && m_layout->isPresenting();
}

void KorvaneWorkspaceController::setPresentationMode(bool enabled)
{
    // A request made before the first createView is dropped, not remembered for the layout made
    // later.
    if (m_layout) {
        m_layout->setPresentationMode(enabled);
    }
}

void KorvaneWorkspaceController::togglePresentationMode()
{
    if (m_layout) {
        m_layout->togglePresentationMode();
    }
}

void KorvaneWorkspaceController::refreshView()
{
    if (m_layout) {
        m_layout->rebuild();
    }
}

PageHookFactory<PageWorkspaceHooks> KorvaneWorkspaceController::factory(
    KorvaneWorkspaceSeamsMaker fill)
{
    // The returned maker keeps its own copy of `fill` and starts from empty seams on each call, so
    // what one controller owns is not handed to the next. An empty `fill` leaves the constructor's
    // defaults in place.
    return [fill](KorvaneViewerPage &page) -> std::unique_ptr<PageWorkspaceHooks> {
        KorvaneWorkspaceSeams seams;
        if (fill) {
            fill(seams);
        }
        // The adapter keeps a reference to the page, so the page must outlive the controller made
        // here. The seams hold unique pointers and can only be moved in.
        return std::make_unique<KorvaneWorkspaceController>(
            std::make_unique<KorvaneWorkspacePage>(page), std::move(seams));
    };
}

ViewerCapture KorvaneWorkspaceController::effectiveCapture(const ViewerCapture &capture)
{
    return m_selection->effectiveCapture(capture);
}

bool KorvaneWorkspaceController::canEdit() const
{
    return m_selection->canEdit();
}

bool KorvaneWorkspaceController::requireEditAccess()
{
    return m_selection->requireEditAccess();
}

QFuture<void> KorvaneWorkspaceController::selectCapture(const ViewerCapture &capture)
{
    return m_selection->selectCapture(capture);
}

void KorvaneWorkspaceController::listenToEditor(ViewerEditController &editor)
{
    m_selection->listenToEditor(editor);
}

void KorvaneWorkspaceController::invalidateCaptureSelection()
{
    // This goes straight to the state and not through m_selection, unlike the selection calls
    // above.
    m_state.selection.invalidate();
}

bool KorvaneWorkspaceController::isUnorganizedPackage() const
{
    return m_navigation->isUnorganizedPackage();
}

void KorvaneWorkspaceController::showUnorganizedGrid()
{
    m_navigation->showUnorganizedGrid();
}

void KorvaneWorkspaceController::clearPhotoLinkHover()
{
    m_state.clearPhotoLinkHover();
}

void KorvaneWorkspaceController::clearRailHover()
{
    m_state.clearTreeHover();
}

bool KorvaneWorkspaceController::canMutateCloudProject() const
{
    return m_selection->canMutateCloudProject();
}

bool KorvaneWorkspaceController::hasPendingReviewInteraction() const
{
    return m_seams.reviewController->hasPendingInteraction();
}

void KorvaneWorkspaceController::addPhotoToCloudProject()
{
    m_seams.photoActions->addPhotoToCloudProject(std::nullopt);
}

void KorvaneWorkspaceController::addLinkedPhotoToFloorPlan(
    const QString &path, const NormalizedPoint &point)
{
    m_seams.photoActions->addLinkedPhotoToFloorPlan(path, point);
}

void KorvaneWorkspaceController::importDroppedPhoto(
    const QString &path, const PagePhotoDropTarget &target)
{
    m_seams.photoActions->importDroppedPhoto(path, target);
}

} // namespace korvane
