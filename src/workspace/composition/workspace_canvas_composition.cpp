/*
 * Turns the page's present state into a model for the photo area. Each build starts with `derive`,
 * which gathers the shared values once; `buildCanvas` then returns either an empty state or the
 * photo view's inputs, with navigation, floor plan overlay, drop and back button where they apply.
 * The callbacks put in the model hold `this` and go back to the controllers when called, so this
 * object must outlive their use. The photo-link preview is built apart from that, from hover state
 * and screen geometry. Drawing a request line spans several callbacks, with the frozen review
 * ticket carried between them.
 */
#include "workspace/composition/workspace_canvas_composition.h"

#include "editing/edit_controller.h"
#include "shell/error_message.h"
#include "shell/page/page_hooks.h"
#include "shell/page/page_status.h"
#include "shell/page/page_tab.h"
#include "workspace/capture_navigation_controller.h"
#include "workspace/capture_selection_controller.h"
#include "workspace/composition/workspace_empty_state_rules.h"
#include "workspace/composition/workspace_photo_actions.h"
#include "workspace/workspace_page.h"
#include "workspace/workspace_state.h"

namespace korvane {

using namespace Qt::StringLiterals;

// The values worked out once per build.
struct WorkspaceCanvasComposition::Derived
{
    // When this is empty, `derive` stops early: the navigation list, captures, contexts and label
    // below keep their defaults, while the flags, editor and selection are already filled.
    std::optional<ViewerCapture> visible;
    // Null unless edit mode is on, editing is allowed and the page is not busy. Other steps read a
    // non-null editor as "editing now".
    ViewerEditController *editor = nullptr;
    std::optional<SketchSelection> selection;
    QList<ViewerCapture> navigationList;
    // Position of `visible` in `navigationList`, from 0; -1 when it is not in the list, which
    // switches navigation off.
    int navigationIndex = -1;
    QList<KorvaneCapture> available;
    QList<WorkspaceFloorPlanContext> contexts;
    std::optional<QString> selectedMeasurementLabel;
    bool busy = false;
    // Busy for a reason other than a grid operation. Photo navigation tests this one, so its
    // arrows keep working while a grid operation runs.
    bool busyWithoutGridOperation = false;
    bool canEdit = false;
    bool canMutateCloudProject = false;
};

WorkspaceCanvasComposition::WorkspaceCanvasComposition(WorkspacePage &page, WorkspaceState &state,
    CaptureSelectionController &selection, CaptureNavigationController &navigation,
    WorkspaceReviewController &review, WorkspaceFloorPlans &floorPlans,
    WorkspacePhotoActions &actions)
    : m_page(page)
    , m_state(state)
    , m_selection(selection)
    , m_navigation(navigation)
    , m_review(review)
    , m_floorPlans(floorPlans)
    , m_actions(actions)
{
}

WorkspaceCanvasComposition::~WorkspaceCanvasComposition() = default;

void WorkspaceCanvasComposition::setCanvas(KorvaneViewerCanvas *canvas)
{
    // Held through a QPointer, so it turns null by itself when the canvas is destroyed, and the
    // preview code can test it before use.
    m_canvas = canvas;
}

// Collects what several parts of one build need, so that they agree with each other. The order
// matters: the busy and edit flags decide the editor, the editor decides the selection, and the
// selection together with the visible capture decides the measurement label.
WorkspaceCanvasComposition::Derived WorkspaceCanvasComposition::derive()
{
    const PageViewState &view = m_page.view();
    Derived derived;
    derived.busy = m_page.status().isBusy();
    derived.busyWithoutGridOperation = derived.busy && !m_page.runsGridOperation();
    derived.canEdit = m_selection.canEdit();
    derived.canMutateCloudProject = m_selection.canMutateCloudProject();
    derived.visible = m_selection.visibleCapture();
    if (view.editMode && derived.canEdit && !derived.busy) {
        derived.editor = m_selection.activeEditor();
    }
    // An active editor has its own selection, which wins over the one kept in the page view.
    derived.selection = derived.editor ? derived.editor->selection() : view.selection;
    // Everything below reads the visible capture. The empty state needs just the flags set above.
    if (!derived.visible) {
        return derived;
    }
    derived.navigationList = m_navigation.photoNavigationCaptures();
    // Matched by id, since the list holds its own capture objects.
    for (int i = 0; i < derived.navigationList.size(); ++i) {
        if (derived.navigationList.at(i).capture.id == derived.visible->capture.id) {
            derived.navigationIndex = i;
            break;
        }
    }
    derived.available = m_navigation.availableTarnelMarkerCaptures();
    derived.contexts =
        m_floorPlans.contexts(derived.visible->capture, derived.available, view.visibleLayerIds);
    // The canvas overlay needs the plan's file path, which comes from the package's capture. A
    // plan that the package does not hold keeps the context as it was given.
    for (WorkspaceFloorPlanContext &context : derived.contexts) {
        if (const auto plan = packageCapture(context.floorPlan.id)) {
            context.sourcePath = plan->sourcePath;
        }
    }
    const auto &lines = derived.visible->capture.document.lines;
    // The selection is an index and may no longer fit the visible capture's lines. With 3 lines,
    // indexes 0 to 2 give a label, while 3 and -1 leave it empty. The sign is tested before the
    // cast to an unsigned type.
    if (derived.selection && derived.selection->kind == SketchElementKind::line
        && derived.selection->index >= 0 && std::size_t(derived.selection->index) < lines.size()) {
        derived.selectedMeasurementLabel =
            lines.at(derived.selection->index)
                .formattedValueWithUnits(m_page.settings().showMeasurementUnits);
    }
    return derived;
}

// Builds the whole model for the centre area. Without a visible capture, a selected capture or
// loaded photo bytes, it fills in the empty state alone and returns; the steps after that check
// dereference the visible capture and the bytes without testing them again.
WorkspacePhotoAreaModel WorkspaceCanvasComposition::buildCanvas()
{
    const PageViewState &view = m_page.view();
    const Derived derived = derive();
    WorkspacePhotoAreaModel model;
    if (!view.photoBytes || !view.selectedCapture || !derived.visible) {
        model.empty = emptyState(derived);
        return model;
    }
    fillCanvasInputs(model, derived);
    model.navigation = navigation(derived);
    // No contexts means no overlay at all; `fillCanvasInputs` shows the mini map in that case.
    if (!derived.contexts.isEmpty()) {
        model.floorPlanOverlay = floorPlanOverlay(derived);
    }
    model.preparing = m_page.status().isPreparingPhoto();
    model.editorActive = derived.editor != nullptr;
    const bool floorPlan = derived.visible->capture.kind == KorvaneCaptureKind::floorPlan;
    // Captures can be dropped on a floor plan, not on a photo, and only when the cloud project may
    // be changed. The hint goes away while an editor is active, but the drop itself stays
    // available.
    if (floorPlan && derived.canMutateCloudProject) {
        model.showDropHint = !derived.editor;
        model.treeDrag = m_state.treeDragCapture;
        model.drop = floorPlanDrop(derived);
    }
    // Present whenever there is somewhere to go back to. While the page is busy it stays visible
    // but disabled.
    if (!m_state.backStack.isEmpty()) {
        model.back = WorkspaceBackButton{ .enabled = !derived.busy,
            .onBack = [this] { m_navigation.navigateToPreviousCapture(); } };
    }
    return model;
}

// Translates the page state into plain facts, lets `workspaceEmptyStateFor` choose the texts, then
// adds what the rules do not know: whether the buttons are enabled and what they do.
std::optional<WorkspaceEmptyState> WorkspaceCanvasComposition::emptyState(const Derived &derived)
{
    const PageViewState &view = m_page.view();
    WorkspaceEmptyFacts facts;
    facts.hasPackage = view.package != nullptr;
    // With no package open this counts as having captures, so the text asks the user to choose a
    // photo instead of saying that the project has none.
    facts.hasCaptures = !view.package || !view.package->captures.isEmpty();
    if (view.package && view.selectedSpaceId) {
        // A selected id that is not among the package's spaces leaves the name unset, and the
        // rules go on to their other cases.
        for (const KorvaneSpace &space : view.package->spaces) {
            if (space.id == *view.selectedSpaceId) {
                facts.selectedSpaceName = space.name;
                break;
            }
        }
    }
    facts.editMode = view.editMode;
    facts.canEdit = derived.canEdit;
    facts.canMutateCloudProject = derived.canMutateCloudProject;
    WorkspaceEmptyState state = workspaceEmptyStateFor(facts);
    state.buttonsEnabled = !derived.busy;
    if (state.showButtons) {
        // Copied at build time, so the photo goes to the space that this empty state was built
        // for, even if the selection has changed by the time of the click.
        const std::optional<QString> spaceId = view.selectedSpaceId;
        // Edit access is asked for again at the click, because the flags used for this state date
        // from the build.
        state.onAddPhoto = [this, spaceId] {
            if (m_selection.requireEditAccess()) {
                m_actions.addPhotoToCloudProject(spaceId);
            }
        };
        state.onImportFloorPlan = [this] {
            if (m_selection.requireEditAccess()) {
                m_actions.importFloorPlanToCloudProject();
            }
        };
    }
    return state;
}

// Fills the photo view's data and callbacks. `buildCanvas` calls it after checking that the photo
// bytes and the visible capture exist. A callback left unset here means that the action is not
// offered in the present state.
void WorkspaceCanvasComposition::fillCanvasInputs(
    WorkspacePhotoAreaModel &model, const Derived &derived)
{
    const PageViewState &view = m_page.view();
    const ViewerCapture &visible = *derived.visible;
    const QString captureId = visible.capture.id;
    KorvaneViewerCanvasInputs &inputs = model.canvas;
    inputs.imageBytes = *view.photoBytes;
    inputs.captureId = captureId;
    inputs.imageWidth = int(visible.capture.imageWidth);
    inputs.imageHeight = int(visible.capture.imageHeight);
    inputs.document = visible.capture.document;
    inputs.quarterTurns = view.quarterTurns;
    // The turn is written both to the page's current view and to the active tab's stored view, so
    // that the two stay equal. There may be no active tab.
    inputs.onQuarterTurnsChanged = [this](int turns) {
        m_page.view().quarterTurns = turns;
        if (PageTab *tab = m_page.activeTab()) {
            tab->view.quarterTurns = turns;
        }
    };
    inputs.selection = derived.selection;
    // With an editor the selection is read from the editor, so the page's own line selection is
    // not connected.
    if (!derived.editor) {
        inputs.onSelectLine = [this](std::optional<int> index, bool extend) {
            m_actions.selectMeasurementLine(index, extend);
        };
    }
    inputs.hiddenLineIds = m_review.hiddenLineIds(visible, view.hiddenLineIds.value(captureId));
    inputs.highlightedLineIndices = view.selectedLineIndexes;
    // Dims the other lines for exactly one selected line; with none, or with two or more, nothing
    // is dimmed.
    inputs.dimUnhighlighted = view.selectedLineIndexes.size() == 1;
    inputs.showMeasurementUnits = m_page.settings().showMeasurementUnits;
    inputs.editController = derived.editor;
    inputs.onPlaceText = [this](const NormalizedPoint &point) { m_actions.placeText(point); };
    inputs.onPlaceMarker = [this](const NormalizedPoint &point) { m_actions.placeMarker(point); };
    inputs.onOpenPhotoLink = [this](const QString &target) { m_navigation.openPhotoLink(target); };
    // `visible` is a reference into `derived`, which ends with the build. Capturing it by value
    // copies the capture itself, so the callback may run later.
    inputs.onOpenFloorPlanMarker = [this, visible](const QString &markerId) {
        m_actions.openPhoneFloorPlanMarker(visible, markerId);
    };
    inputs.onPhotoLinkHover = [this](const std::optional<PhotoLinkHoverData> &hover) {
        m_navigation.handlePhotoLinkHover(hover);
    };
    QSet<QString> availableIds;
    for (const KorvaneCapture &capture : derived.available) {
        availableIds.insert(capture.id);
    }
    inputs.availableCaptureIds = availableIds;
    // The measured anchors check the plan's measure markers in its overlays.
    WorkspaceCanvasMarkers markers = m_floorPlans.canvasMarkers(
        visible.capture, derived.available, m_navigation.measuredTarnelAnchorsFor(visible.capture));
    inputs.floorPlanMarkers = markers.markers;
    inputs.anchorPhotoCaptureIds = markers.anchorPhotoCaptureIds;
    inputs.floorPlanOverlays = markers.overlays;
    // The mini map stands in for the floor plan overlay, so it shows when there is no context for
    // one or when the user has collapsed it.
    inputs.showMiniMap = derived.contexts.isEmpty() || m_page.settings().floorPlan.collapsed;
    if (m_review.missingVisible()) {
        inputs.reviewRequests = m_review.visibleRequests(visible);
    }
    inputs.reviewComments = m_review.visibleComments(visible);
    inputs.placingComment = m_review.placingComment();
    inputs.commentFontSize = m_review.commentFontSize();
    inputs.commentColor = m_review.commentColor();
    inputs.canEdit = derived.canEdit;
    inputs.reviewActorId = m_review.actorId();
    // Offered for photos, not for floor plans. The callback reads the selected capture when it
    // runs instead of keeping the one from the build.
    if (visible.capture.kind == KorvaneCaptureKind::photo && m_actions.canReassignPhoto()) {
        inputs.onChoosePhotoMeasurement = [this] {
            if (const auto &selected = m_page.view().selectedCapture) {
                m_actions.choosePhotoMeasurement(*selected);
            }
        };
    }
    fillReviewCallbacks(inputs);
    inputs.onError = [this](std::exception_ptr failure) {
        m_page.status().setStatus(viewerErrorMessage(failure), true);
    };
}

// Connects the review actions by permission: withdrawing and drawing requests need write access,
// while placing, editing, moving and withdrawing comments and moving requests need the right to
// edit presentation. Cancelling is connected in every case. The actions that change an existing
// item freeze a ticket at the moment they run and do nothing if none is given.
void WorkspaceCanvasComposition::fillReviewCallbacks(KorvaneViewerCanvasInputs &inputs)
{
    WorkspaceReviewController &review = m_review;
    if (review.canWrite()) {
        // Begins a request line. Comment placement is switched off so that the two modes do not
        // overlap, existing requests are made visible, and the ticket is frozen now, so the
        // finished line belongs to the review that was current at the start.
        inputs.onStartMissingMeasurement = [this] {
            m_review.setPlacingComment(false);
            m_review.setMissingVisible(true);
            m_frozenReview = m_review.freeze();
        };
        inputs.onMissingMeasurementDrawn = [this](const ReviewLineGeometry &line) {
            // Taking the ticket also clears it, so one start leads to at most one dialog. Drawing
            // mode ends below even when the line is dropped.
            const std::optional<WorkspaceReviewTicket> ticket = std::exchange(m_frozenReview, {});
            m_review.setDrawing(false);
            // A line drawn after the binding changed (another photo shown) is dropped.
            if (ticket && m_review.isCurrent(*ticket)) {
                m_review.showLineDialog(*ticket, line);
            }
        };
        inputs.onWithdrawRequest = [this](const MissingMeasurementRequest &request) {
            if (const auto ticket = m_review.freeze()) {
                m_review.withdrawLine(*ticket, request);
            }
        };
    }
    if (review.canEditPresentation()) {
        // No existing comment is passed, unlike in the edit callback below, so the dialog opens
        // for a new one.
        inputs.onPlaceComment = [this](const ReviewCommentPresentation &presentation) {
            m_review.showImageCommentDialog(presentation, std::nullopt);
        };
        inputs.onEditComment = [this](const ReviewComment &comment) {
            // Only a comment with its own presentation is edited in the image dialog.
            if (const auto &presentation = comment.presentation()) {
                // The comment's own font size and colour become the current style before the
                // dialog opens on it.
                m_review.setCommentStyle(presentation->fontSize(), presentation->color());
                m_review.showImageCommentDialog(*presentation, comment);
            }
        };
        inputs.onMoveComment = [this](const ReviewComment &comment,
                                   const ReviewCommentPresentation &presentation) {
            if (const auto ticket = m_review.freeze()) {
                m_review.updateComment(*ticket, comment, presentation);
            }
        };
        inputs.onWithdrawComment = [this](const ReviewComment &comment) {
            if (const auto ticket = m_review.freeze()) {
                m_review.withdrawComment(*ticket, comment);
            }
        };
        inputs.onMoveRequest = [this](const MissingMeasurementRequest &request,
                                   const ReviewLineGeometry &geometry) {
            if (const auto ticket = m_review.freeze()) {
                m_review.updateMissingGeometry(*ticket, request, geometry);
            }
        };
    }
    // Dropping the ticket means that a line reported after the cancel finds none and opens no
    // dialog.
    inputs.onReviewPlacementCancelled = [this] {
        m_frozenReview.reset();
        m_review.setDrawing(false);
        m_review.setPlacingComment(false);
    };
}

// Works out the position and the neighbours for moving between photos. There is none when the
// visible capture is not in the list or is the only one there. At index 0 of 5 the position is 1,
// `onNext` is set and `onPrevious` stays unset.
std::optional<ViewerPhotoNavigationState> WorkspaceCanvasComposition::navigation(
    const Derived &derived)
{
    const int count = int(derived.navigationList.size());
    if (derived.navigationIndex < 0 || count < 2) {
        return std::nullopt;
    }
    ViewerPhotoNavigationState state;
    state.position = derived.navigationIndex + 1;
    state.count = count;
    state.name = derived.visible->capture.displayPhotoName();
    // While busy, the position and name are still shown but neither direction has a callback.
    if (derived.busyWithoutGridOperation) {
        return state;
    }
    if (derived.navigationIndex > 0) {
        // Copied into the callback, because the list goes away with `derived`.
        const ViewerCapture previous = derived.navigationList.at(derived.navigationIndex - 1);
        state.onPrevious = [this, previous] { m_navigation.selectCaptureFromTree(previous); };
    }
    if (derived.navigationIndex < count - 1) {
        const ViewerCapture next = derived.navigationList.at(derived.navigationIndex + 1);
        state.onNext = [this, next] { m_navigation.selectCaptureFromTree(next); };
    }
    return state;
}

// Gathers the inputs for the floor plans laid over the photo. `buildCanvas` calls it when at least
// one context exists.
WorkspaceFloorPlanOverlayInputs WorkspaceCanvasComposition::floorPlanOverlay(const Derived &derived)
{
    const PageViewState &view = m_page.view();
    WorkspaceFloorPlanOverlayInputs inputs;
    inputs.contexts = derived.contexts;
    inputs.shownCaptureId = derived.visible->capture.id;
    inputs.preferences = m_page.settings().floorPlan;
    inputs.onPreferencesChanged = [this](const ViewerFloorPlanPreferences &preferences) {
        m_navigation.saveFloorPlanPreferences(preferences);
    };
    inputs.onOpenPlan = [this](const WorkspaceFloorPlanContext &context) {
        // The plan is looked up again by id at the click, so a plan that has left the package by
        // then is ignored.
        if (const auto plan = packageCapture(context.floorPlan.id)) {
            m_navigation.selectCaptureFromTree(*plan);
        }
    };
    inputs.selectedMeasurementLabel = derived.selectedMeasurementLabel;
    inputs.topInset = derived.editor ? 74 : 12;
    // True also while the page is busy, when the navigation state exists without callbacks.
    inputs.photoArrowsShown = navigation(derived).has_value();
    // Anchors and linked photos are worked out per plan and keyed by the plan's id, since one
    // photo can have several contexts.
    for (const WorkspaceFloorPlanContext &context : derived.contexts) {
        const QString planId = context.floorPlan.id;
        inputs.measuredAnchorsByPlan.insert(
            planId, m_navigation.measuredTarnelAnchorsFor(context.floorPlan));
        inputs.photoIdsByPlan.insert(
            planId, m_floorPlans.photoCaptureIds(derived.available, context.floorPlan));
    }
    inputs.visibleLayerIds = view.visibleLayerIds;
    inputs.onOpenTarget = [this](const WorkspaceFloorPlanContext &context,
                              const WorkspaceFloorPlanTarget &target) {
        m_actions.openFloorPlanTarget(context.floorPlan, target);
    };
    const bool canReassign = m_actions.canReassignPhoto();
    if (canReassign) {
        inputs.onMovePhoto = [this](const KorvaneCapture &capture,
                                 const WorkspaceFloorPlanContext &context,
                                 const WorkspaceFloorPlanTarget &target) {
            m_actions.movePhotoToMeasurement(capture, context.floorPlan, target);
        };
    }
    const QString shownProjectId = derived.visible->capture.projectId;
    // Holds copies of the permission and project id, so its answer stays that of this build. A
    // photo from another project is refused even when the target accepts photos.
    inputs.acceptsPhoto = [canReassign, shownProjectId](const KorvaneCapture &capture,
                              const WorkspaceFloorPlanContext &,
                              const WorkspaceFloorPlanTarget &target) {
        return canReassign && target.acceptsPhotos && capture.projectId == shownProjectId;
    };
    inputs.packageCapture = [this](const QString &id) { return packageCapture(id); };
    return inputs;
}

// The caller decides whether dropping is allowed; this always returns a value.
std::optional<WorkspaceFloorPlanDrop> WorkspaceCanvasComposition::floorPlanDrop(
    const Derived &derived)
{
    WorkspaceFloorPlanDrop drop;
    drop.shownCaptureId = derived.visible->capture.id;
    drop.packageCapture = [this](const QString &captureId) { return packageCapture(captureId); };
    drop.onDrop = [this](const NormalizedPoint &point, const ViewerCapture &capture) {
        m_actions.linkExistingCaptureToFloorPlan(point, capture);
    };
    return drop;
}

// Searches the package from the start and returns a copy, which stays valid if the package is
// replaced. Gives nothing when no package is open or the id is not found.
std::optional<ViewerCapture> WorkspaceCanvasComposition::packageCapture(const QString &id) const
{
    const PagePackage &package = m_page.view().package;
    if (!package) {
        return std::nullopt;
    }
    for (const ViewerCapture &capture : package->captures) {
        if (capture.capture.id == id) {
            return capture;
        }
    }
    return std::nullopt;
}

// Asks for the available captures afresh, because it runs outside a build and has no `Derived` to
// read.
QHash<QString, QStringList> WorkspaceCanvasComposition::planPhotoIds(
    const KorvaneCapture &floorPlan)
{
    return m_floorPlans.photoCaptureIds(m_navigation.availableTarnelMarkerCaptures(), floorPlan);
}

// Builds the preview for a capture hovered in the project tree or through a photo link on the
// canvas. The tree's capture comes first; a marker, when found, supplies the position and the key.
// Gives nothing when no capture or position is known, when the capture is not visible to the user,
// or before the layout is known.
std::optional<WorkspacePhotoLinkPreview> WorkspaceCanvasComposition::buildPhotoLinkHoverOverlay(
    const WorkspacePhotoLinkGeometry &geometry)
{
    std::optional<ViewerCapture> hovered = m_state.treeHoverCapture;
    std::optional<PhotoLinkHoverData> hover;
    if (hovered && m_canvas) {
        hover = m_canvas->photoLinkForTarget(hovered->capture.id);
    }
    if (!hover) {
        hover = m_navigation.activePhotoLinkHover();
    }
    if (!hovered && hover) {
        hovered = packageCapture(hover->targetCaptureId);
    }
    if ((!hover && !m_state.treeHoverPosition) || !hovered
        || !m_page.cloudSync().isSharedCaptureVisible(*hovered) || !geometry.workspace
        || !geometry.canvas) {
        return std::nullopt;
    }
    // The geometry is global, but the preview is placed inside the workspace, so each point has
    // this origin subtracted. With the workspace at (100, 50), a marker at (340, 250) becomes
    // (240, 200).
    const QPointF origin = geometry.workspace->topLeft();
    const std::optional<QRectF> thumbnailBounds =
        geometry.thumbnailBounds ? geometry.thumbnailBounds(hovered->capture.id) : std::nullopt;
    // Read once: GCC's -O2 takes the rectangle's later reads through the optional for reads of
    // uninitialised memory.
    const bool hasThumbnail = thumbnailBounds.has_value();
    const QRectF thumbnail = thumbnailBounds.value_or(QRectF());
    // The middle of the thumbnail's right edge: a thumbnail at (10, 200), 80 wide and 60 high,
    // gives (90, 230). Without a thumbnail the value is not used.
    const QPointF thumbnailRightMiddle(thumbnail.right(), thumbnail.center().y());
    QPointF anchor;
    // A marker is the first choice, then the thumbnail, then the hover position in the tree. That
    // position is present in the last case, because the check above returns when both it and the
    // marker are missing.
    if (hover) {
        anchor = hover->globalCenter;
    } else if (hasThumbnail) {
        anchor = thumbnailRightMiddle;
    } else {
        anchor = *m_state.treeHoverPosition;
    }
    WorkspacePhotoLinkPreview preview;
    // Built from the marker's id where there is one, so going from one marker to another restarts
    // the preview even if both lead to the same photo.
    preview.key = u"photo-link-overlay-"_s + (hover ? hover->markerId : hovered->capture.id);
    preview.inputs.capture = m_selection.effectiveCapture(*hovered);
    preview.inputs.anchor = anchor - origin;
    preview.inputs.clearance = hover ? hover->radius : 0;
    // With both a marker and a thumbnail, the anchor is the marker and the thumbnail is passed as
    // a second point. With a thumbnail alone, it already is the anchor.
    if (hasThumbnail && hover) {
        preview.inputs.source = thumbnailRightMiddle - origin;
    }
    preview.inputs.bounds = geometry.canvas->translated(-origin);
    return preview;
}

} // namespace korvane
