/*
 * Keeps the perspective dialog's fields and applies the user's choices, clicks and drags to them.
 * The inputs stay as given: setters change m_fields and then call notify(), and the aligned or
 * corrected documents are computed from the inputs on demand. A moved corner or guide is first
 * built as a candidate and validated, so a refused one leaves the stored geometry as it was.
 * Confirmed guides are kept apart from the guide being edited, and only the confirmed ones align
 * the document.
 */
#include "editing/perspective_editor/perspective_editor_state.h"

#include "base/failure.h"
#include "editing/perspective/perspective_line_rules.h"
#include "editing/perspective/viewer_perspective_geometry.h"

namespace korvane {

namespace {

// Where a guide stands when no line of its axis gives one.
PhotoEdgeGuide defaultGuide(PhotoEdgeAxis axis)
{
    // Normalized coordinates: on a 1000 × 500 photo this runs from (200, 400) to (800, 400).
    if (axis == PhotoEdgeAxis::horizontal) {
        return PhotoEdgeGuide{ axis, NormalizedPoint{ 0.2, 0.8 }, NormalizedPoint{ 0.8, 0.8 } };
    }
    return PhotoEdgeGuide{ axis, NormalizedPoint{ 0.8, 0.2 }, NormalizedPoint{ 0.8, 0.8 } };
}

// Clockwise from the top left, with y growing downwards. The order counts, because correction()
// passes the corners on by position.
const std::array<NormalizedPoint, 4> kWholePhoto{ NormalizedPoint{ 0, 0 }, NormalizedPoint{ 1, 0 },
    NormalizedPoint{ 1, 1 }, NormalizedPoint{ 0, 1 } };

} // namespace

// Null while the axis has no confirmed guide. The pointer leads into `guides` and must not be kept
// across a change of that vector.
const PhotoEdgeGuide *PerspectiveEditorFields::confirmedGuide(PhotoEdgeAxis of) const
{
    for (const PhotoEdgeGuide &confirmed : guides) {
        if (confirmed.axis == of) {
            return &confirmed;
        }
    }
    return nullptr;
}

PerspectiveEditorState::PerspectiveEditorState(ViewerPerspectiveEditorInputs inputs,
    ViewerPerspectiveEditorServices services, ViewerPerspectiveEditorShellParts shell,
    QObject *parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
    , m_services(std::move(services))
    , m_shell(std::move(shell))
{
    // With at least one editable line the dialog opens on aligning; otherwise the action keeps its
    // initial value.
    if (hasEligibleLine()) {
        m_fields.action = ViewerPerspectiveAction::alignKorvanes;
        for (const MeasurementLine &line : m_inputs.document.lines) {
            // The selected line sets the first axis only if it can be edited itself; a hidden or
            // missing selection leaves the initial axis.
            if (m_inputs.selectedLineId && line.id == *m_inputs.selectedLineId
                && isPerspectiveEditableLine(m_inputs.document, line, m_inputs.hiddenLineIds)) {
                m_fields.axis = photoEdgeAxisOf(line, m_inputs.imageWidth, m_inputs.imageHeight);
            }
        }
    }
    // Must follow the choice of axis. The seed is only a proposal: `guides` stays empty until the
    // user confirms one.
    m_fields.guide = seedGuide(m_fields.axis);
    decodeLoupe();
}

// Looks at the whole document; unlike hasOffsetKorvanes() and seedGuide(), it does not ask for the
// selected line.
bool PerspectiveEditorState::hasEligibleLine() const
{
    for (const MeasurementLine &line : m_inputs.document.lines) {
        if (isPerspectiveEditableLine(m_inputs.document, line, m_inputs.hiddenLineIds)) {
            return true;
        }
    }
    return false;
}

bool PerspectiveEditorState::hasOffsetKorvanes() const
{
    for (const MeasurementLine &line : m_inputs.document.lines) {
        // One anchor, at either end, is enough.
        if (line.isOrthogonalKorvane && (line.korvaneStartAnchor || line.korvaneEndAnchor)
            && isPerspectiveLineInScope(
                m_inputs.document, line, m_inputs.hiddenLineIds, m_inputs.selectedLineId)) {
            return true;
        }
    }
    return false;
}

PhotoEdgeGuide PerspectiveEditorState::seedGuide(PhotoEdgeAxis axis) const
{
    for (const MeasurementLine &line : m_inputs.document.lines) {
        if (isPerspectiveLineInScope(
                m_inputs.document, line, m_inputs.hiddenLineIds, m_inputs.selectedLineId)
            && photoEdgeAxisOf(line, m_inputs.imageWidth, m_inputs.imageHeight) == axis) {
            return PhotoEdgeGuide{ axis, line.start, line.end };
        }
    }
    return defaultGuide(axis);
}

// Uses the given corners, or the current ones without them, which lets moveCorner() check a
// candidate before storing it. The time is taken anew on each call, so two corrections of the same
// corners can differ in it.
PhotoPerspectiveCorrection PerspectiveEditorState::correction(
    const std::optional<std::array<NormalizedPoint, 4>> &corners) const
{
    const std::array<NormalizedPoint, 4> &points = corners ? *corners : m_fields.corners;
    return PhotoPerspectiveCorrection{ points[0], points[1], points[2], points[3],
        Instant::now().toLocal() };
}

MeasurementDocument PerspectiveEditorState::alignedSourceDocument() const
{
    const bool correcting = m_fields.action == ViewerPerspectiveAction::correctPhoto;
    if (correcting && !m_fields.alignBeforeCorrection) {
        return m_inputs.document;
    }
    // Confirmed guides come first in both actions. The guide being edited is not used, since it
    // may be a mere seed.
    if (!m_fields.guides.empty()) {
        return ViewerPerspectiveGeometry::alignToEdgeGuides(m_inputs.document, m_fields.guides,
            m_inputs.hiddenLineIds, m_inputs.imageWidth, m_inputs.imageHeight,
            m_inputs.selectedLineId);
    }
    // Aligning without a confirmed guide has no direction to go by, so the document stays
    // unchanged.
    if (!correcting) {
        return m_inputs.document;
    }
    // While correcting, the current corners serve as the reference when no guide is confirmed.
    return ViewerPerspectiveGeometry(correction())
        .alignKorvanes(m_inputs.document, m_inputs.hiddenLineIds, m_inputs.imageWidth,
            m_inputs.imageHeight, m_inputs.selectedLineId);
}

MeasurementDocument PerspectiveEditorState::correctedPreviewDocument(
    const PhotoPerspectiveCorrection &correction) const
{
    // Alignment comes first because the guides are in the coordinates of the uncorrected photo.
    return ViewerPerspectiveGeometry(correction).correctDocument(alignedSourceDocument());
}

// The positions in this list are the indices that moveCorner() takes: 0 to 3 for the corners, 0
// and 1 for the guide's start and end.
std::vector<NormalizedPoint> PerspectiveEditorState::editPoints() const
{
    if (m_fields.action == ViewerPerspectiveAction::correctPhoto) {
        return { m_fields.corners.begin(), m_fields.corners.end() };
    }
    return { m_fields.guide.start, m_fields.guide.end };
}

void PerspectiveEditorState::setAction(ViewerPerspectiveAction action)
{
    // Corners, guides and a kept preview result survive the switch; only the view, the running
    // flags and the active point start afresh.
    nextTicket();
    m_fields.action = action;
    m_fields.showingPreview = false;
    m_fields.preparingPreview = false;
    m_fields.analyzing = false;
    m_fields.showBefore = false;
    m_fields.activeIndex.reset();
    notify();
}

void PerspectiveEditorState::chooseAxis(PhotoEdgeAxis axis)
{
    m_fields.axis = axis;
    // A confirmed guide comes back as it was left. Otherwise a seed is shown and placingGuide
    // waits for two clicks. A first click made for the former axis is dropped, so it cannot become
    // an end of this one.
    const PhotoEdgeGuide *confirmed = m_fields.confirmedGuide(axis);
    m_fields.guide = confirmed ? *confirmed : seedGuide(axis);
    m_fields.activeIndex.reset();
    m_fields.pendingGuidePoint.reset();
    m_fields.placingGuide = confirmed == nullptr;
    notify();
}

void PerspectiveEditorState::startNewGuide()
{
    // The former guide stays in force until the second click gives a valid new one.
    m_fields.placingGuide = true;
    m_fields.pendingGuidePoint.reset();
    m_fields.activeIndex.reset();
    notify();
}

void PerspectiveEditorState::chooseManual()
{
    m_fields.manual = true;
    m_fields.showingPreview = false;
    notify();
}

void PerspectiveEditorState::chooseAutoMode(PhotoPerspectiveAutoMode mode)
{
    // Stored first, because runAuto() is handed no mode.
    m_fields.autoMode = mode;
    runAuto();
}

void PerspectiveEditorState::setAlignBeforeCorrection(bool on)
{
    m_fields.alignBeforeCorrection = on;
    // The kept preview was made under the former setting; without it, showPreview() generates a
    // new one.
    m_fields.previewResult.reset();
    m_fields.showingPreview = false;
    notify();
}

void PerspectiveEditorState::setShowGrid(bool on)
{
    m_fields.showGrid = on;
    notify();
}

void PerspectiveEditorState::reset()
{
    // Action, axis, automatic mode, grid and the alignment setting stay as chosen; the geometry,
    // messages and running flags go back.
    nextTicket();
    m_fields.corners = kWholePhoto;
    m_fields.previewResult.reset();
    m_fields.suggestion.reset();
    m_fields.statusMessage.reset();
    m_fields.activeIndex.reset();
    m_fields.pendingGuidePoint.reset();
    m_fields.manual = true;
    m_fields.showingPreview = false;
    m_fields.analyzing = false;
    m_fields.preparingPreview = false;
    m_fields.guides.clear();
    m_fields.guide = seedGuide(m_fields.axis);
    m_fields.placingGuide = true;
    notify();
}

void PerspectiveEditorState::setShowBefore(bool on)
{
    m_fields.showBefore = on;
    notify();
}

void PerspectiveEditorState::showCorners()
{
    m_fields.showingPreview = false;
    notify();
}

void PerspectiveEditorState::showPreview()
{
    // showingPreview is not set on this path, as there is no picture to show yet.
    if (!m_fields.previewResult) {
        generatePreview();
        return;
    }
    m_fields.showingPreview = true;
    notify();
}

void PerspectiveEditorState::setActiveIndex(std::optional<int> index)
{
    m_fields.activeIndex = index;
    notify();
}

void PerspectiveEditorState::setDragging(bool dragging)
{
    m_fields.dragging = dragging;
    notify();
}

// Keeps at most one guide per axis: a second horizontal one replaces the first, while a vertical
// one is added beside it. It neither validates nor notifies; both are left to the caller.
void PerspectiveEditorState::confirmGuide(const PhotoEdgeGuide &guide)
{
    m_fields.guide = guide;
    for (PhotoEdgeGuide &confirmed : m_fields.guides) {
        if (confirmed.axis == guide.axis) {
            confirmed = guide; // the axis keeps its place
            return;
        }
    }
    m_fields.guides.push_back(guide);
}

void PerspectiveEditorState::placeGuidePoint(const NormalizedPoint &point)
{
    // The first click is only remembered. The second makes the candidate from both, with the first
    // click as its start.
    if (!m_fields.pendingGuidePoint) {
        m_fields.pendingGuidePoint = point;
        m_fields.activeIndex.reset();
        notify();
        return;
    }
    const PhotoEdgeGuide candidate{ m_fields.axis, *m_fields.pendingGuidePoint, point };
    try {
        candidate.validate();
    } catch (...) {
        // The first click stays, so the next click tries again with it.
        m_fields.statusMessage = wordFailure(std::current_exception());
        notify();
        return;
    }
    nextTicket();
    confirmGuide(candidate);
    m_fields.pendingGuidePoint.reset();
    m_fields.placingGuide = false;
    m_fields.manual = true;
    m_fields.statusMessage.reset();
    // A kept preview was made with the former guides and no longer fits.
    m_fields.previewResult.reset();
    m_fields.showBefore = false;
    notify();
}

// Moves a guide end while aligning and a photo corner while correcting. A move refused with a
// FormatException is dropped without a message, so a drag can pass through invalid positions and
// go on; other exceptions reach the caller.
void PerspectiveEditorState::moveCorner(int index, const NormalizedPoint &point)
{
    if (m_fields.action == ViewerPerspectiveAction::alignKorvanes) {
        const PhotoEdgeGuide &old = m_fields.guide;
        const PhotoEdgeGuide candidate{ m_fields.axis, index == 0 ? point : old.start,
            index == 1 ? point : old.end };
        try {
            candidate.validate();
        } catch (const FormatException &) {
            return; // the point stays where it was
        }
        nextTicket();
        confirmGuide(candidate); // a dragged guide counts as confirmed
        m_fields.placingGuide = false;
        m_fields.manual = true;
        m_fields.statusMessage.reset();
        m_fields.previewResult.reset();
        notify();
        return;
    }
    if (index < 0 || index >= int(m_fields.corners.size())) {
        return;
    }
    // Validity depends on all four corners together, so the move is tried on a copy of the whole
    // set.
    std::array<NormalizedPoint, 4> candidate = m_fields.corners;
    candidate[size_t(index)] = point;
    try {
        correction(candidate).validate();
    } catch (const FormatException &) {
        return;
    }
    nextTicket();
    m_fields.corners = candidate;
    m_fields.manual = true;
    // The corners are now the user's own, so neither the suggestion nor the kept preview describes
    // them any more.
    m_fields.suggestion.reset();
    m_fields.previewResult.reset();
    m_fields.statusMessage.reset();
    m_fields.preparingPreview = false;
    notify();
}

void PerspectiveEditorState::close()
{
    // A repeated call does nothing. The loupe image is let go without a notify(), so closing does
    // not announce the change.
    if (m_closed) {
        return;
    }
    m_closed = true;
    nextTicket();
    m_fields.loupeImage = QImage();
}

QString PerspectiveEditorState::wordFailure(const std::exception_ptr &failure) const
{
    return m_shell.wordFailure(failure);
}

} // namespace korvane
