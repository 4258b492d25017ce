/*
 * Holds a sketch document and carries out edits on it. An edit builds a changed copy of the
 * document and passes it to one commit step, which checks it, stores the former document for undo
 * and logs the change; the operation then sets selection and tool and notifies. Unfinished lines
 * and areas are kept outside the document until they are committed, while a drag changes the
 * document live and keeps the one from before it aside. A selection is a kind and an index, so it
 * has to be checked against the current document before use.
 */
#include "editing/edit_controller.h"

#include "base/failure.h"
#include "base/text.h"
#include "editing/edit_controller_p.h"
#include "editing/sketch_element_id.h"

#include <cmath>
#include <utility>

namespace korvane {

qsizetype sketchElementCount(const MeasurementDocument &document, SketchElementKind kind)
{
    switch (kind) {
    case SketchElementKind::line:
        return static_cast<qsizetype>(document.lines.size());
    case SketchElementKind::area:
        return static_cast<qsizetype>(document.areas.size());
    case SketchElementKind::text:
        return static_cast<qsizetype>(document.textNotes.size());
    case SketchElementKind::marker:
        return static_cast<qsizetype>(document.markers.size());
    }
    // Reached only by a value outside the enum; a count of 0 makes isValid() refuse such a
    // selection.
    return 0;
}

const QString &sketchElementLayerId(
    const MeasurementDocument &document, const SketchSelection &selection)
{
    // The index is not checked here: callers must have checked it against sketchElementCount().
    // The returned reference lives as long as the document's element.
    const auto index = static_cast<size_t>(selection.index);
    switch (selection.kind) {
    case SketchElementKind::line:
        return document.lines[index].layerId;
    case SketchElementKind::area:
        return document.areas[index].layerId;
    case SketchElementKind::text:
        return document.textNotes[index].layerId;
    case SketchElementKind::marker:
        // Markers are handled after the switch, so the function returns a reference on every path.
        break;
    }
    return document.markers[index].layerId;
}

ViewerEditController::ViewerEditController(MeasurementDocument document, QString photoSha256,
    double imageWidth, double imageHeight, bool requiresCloudCreate, QObject *parent)
    : QObject(parent)
    , m_document(std::move(document))
    , m_imageWidth(imageWidth)
    , m_imageHeight(imageHeight)
    , m_requiresCloudCreate(requiresCloudCreate)
    , m_basePhotoSha256(std::move(photoSha256))
    , m_savedDocument(m_document)
    , m_savedPhotoSha256(m_basePhotoSha256)
    , m_cloudDocument(m_document)
    , m_cloudPhotoSha256(m_basePhotoSha256)
{
    // An invalid document throws, so no controller is built around it. Current, saved and cloud
    // document start out equal, which is why one signature serves both comparisons.
    m_document.validate();
    m_savedSignature = contentSignature(m_document);
    m_cloudSignature = m_savedSignature;
}

ViewerEditController::~ViewerEditController() = default;

QMetaObject::Connection ViewerEditController::subscribe(
    QObject *receiver, std::function<void()> onChange)
{
    // With the receiver as context, the connection ends when either object is destroyed, so the
    // callback does not outlive its receiver.
    return connect(this, &ViewerEditController::changed, receiver, std::move(onChange));
}

// ---- selection rules ------------------------------------------------------------------

bool ViewerEditController::isValid(const SketchSelection &selection) const
{
    return selection.index >= 0 && selection.index < sketchElementCount(m_document, selection.kind);
}

std::optional<QString> ViewerEditController::layerFor(const SketchSelection &selection) const
{
    if (!isValid(selection)) {
        return std::nullopt;
    }
    return sketchElementLayerId(m_document, selection);
}

bool ViewerEditController::isVisible(const std::optional<SketchSelection> &selection) const
{
    if (!selection || !isValid(*selection)) {
        return false;
    }
    // The layer can be dereferenced because the index was checked just above. A hidden layer hides
    // its elements; a line can also be hidden by itself.
    if (!m_document.isLayerVisible(*layerFor(*selection))) {
        return false;
    }
    return selection->kind != SketchElementKind::line
        || m_document.lines[static_cast<size_t>(selection->index)].isVisible;
}

// A line's own lock does not count here: the inspector may still unlock it. It only
// forbids dragging (beginDrag).
bool ViewerEditController::isEditable(const SketchSelection &selection) const
{
    // The visibility test has to come first: it refuses a stale index, for which layerFor() would
    // have no value.
    return isVisible(selection) && !m_document.isLayerLocked(*layerFor(selection));
}

std::optional<SketchSelection> ViewerEditController::editableSelection(SketchElementKind kind) const
{
    if (!m_selection || m_selection->kind != kind || !isEditable(*m_selection)) {
        return std::nullopt;
    }
    return m_selection;
}

void ViewerEditController::clearSelectionUnlessVisible()
{
    if (m_selection && !isVisible(m_selection)) {
        m_selection.reset();
    }
}

bool ViewerEditController::canEditActiveLayer() const
{
    const SketchLayer &layer = activeLayer();
    return layer.isVisible && !layer.isLocked;
}

std::optional<MeasurementLine> ViewerEditController::selectedLine() const
{
    if (!m_selection || m_selection->kind != SketchElementKind::line || !isValid(*m_selection)) {
        return std::nullopt;
    }
    return m_document.lines[static_cast<size_t>(m_selection->index)];
}

std::optional<SketchArea> ViewerEditController::selectedArea() const
{
    if (!m_selection || m_selection->kind != SketchElementKind::area || !isValid(*m_selection)) {
        return std::nullopt;
    }
    return m_document.areas[static_cast<size_t>(m_selection->index)];
}

std::optional<SketchTextNote> ViewerEditController::selectedText() const
{
    if (!m_selection || m_selection->kind != SketchElementKind::text || !isValid(*m_selection)) {
        return std::nullopt;
    }
    return m_document.textNotes[static_cast<size_t>(m_selection->index)];
}

std::optional<SketchMarker> ViewerEditController::selectedMarker() const
{
    if (!m_selection || m_selection->kind != SketchElementKind::marker || !isValid(*m_selection)) {
        return std::nullopt;
    }
    return m_document.markers[static_cast<size_t>(m_selection->index)];
}

bool ViewerEditController::hasPendingDraft() const
{
    return m_draftLineStart || m_draftLineEnd || !m_draftAreaPoints.empty() || isDragging();
}

// ---- commit step ----------------------------------------------------------------------

void ViewerEditController::commit(const MeasurementDocument &next, const QString &label)
{
    recordCommit(m_document, next, label);
}

// Does not notify: each operation notifies once after it has also set the selection or the
// tool, so listeners never see a new document with a stale selection.
//
// `next` is checked before anything changes, so a failed commit leaves the state as it was.
// A commit while a drag runs (an inspector edit, a removal, a result from outside) ends the
// drag: its history entry holds the document from before the drag, never the live one,
// which no check has seen.
void ViewerEditController::recordCommit(const MeasurementDocument &previous,
    const MeasurementDocument &next, const QString &label,
    const std::optional<std::optional<ViewerPhotoEdit>> &nextPhoto)
{
    const MeasurementDocument &base = m_dragOrigin ? *m_dragOrigin : previous;
    const Instant now = Instant::now();
    MeasurementDocument committed = next;
    // Counted from the document before a drag, not the live one: if that was revision 7, the
    // commit makes 8 and the undo entry holds 7.
    committed.revision = base.revision + 1;
    committed.updatedAt = now;
    committed.validate();

    // Two things depend on this place: `base` may refer to the drag's origin, so it is copied
    // before the drag is forgotten, and the photo edit is stored with the document it belonged to,
    // before it is replaced below.
    m_undoStack.push_back({ base, label, m_photoEdit });
    forgetDrag();
    if (m_undoStack.size() > static_cast<size_t>(kMaxUndoEntries)) {
        m_undoStack.pop_front();
    }
    // The entries to redo followed from a document that this commit has just replaced.
    m_redoStack.clear();
    m_document = std::move(committed);
    // The outer optional says whether the photo changes at all, the inner one what it becomes:
    // unset keeps the photo edit, set but empty removes it.
    if (nextPhoto) {
        m_photoEdit = *nextPhoto;
    }
    appendChange(label, now, m_document.revision);
    if (m_changeLog.size() > static_cast<size_t>(kMaxChangeLogEntries)) {
        m_changeLog.pop_front();
    }
}

// Only commits trim the log (recordCommit); undo and redo entries are appended without a
// limit check.
void ViewerEditController::appendChange(const QString &label, const Instant &at, qint64 revision)
{
    m_changeLog.push_back({ label, at, revision });
}

// ---- tools and selection --------------------------------------------------------------

void ViewerEditController::switchTool(ViewerEditorTool tool)
{
    m_tool = tool;
    m_draftLineStart.reset();
    m_draftLineEnd.reset();
    // Area points survive only a switch to the area tool, whereas a line draft is dropped on every
    // switch.
    if (tool != ViewerEditorTool::area) {
        m_draftAreaPoints.clear();
    }
    // The select tool keeps the selection, so operations that add an element can select it and
    // then switch to that tool. Notifying is left to the caller.
    if (tool != ViewerEditorTool::select) {
        m_selection.reset();
    }
    // A drag in progress is forgotten and the document keeps its current content, unless
    // that content fails the document check: then it goes back to before the drag.
    if (m_dragOrigin) {
        try {
            m_document.validate();
        } catch (const Failure &) {
            m_document = *m_dragOrigin;
        }
    }
    forgetDrag();
}

void ViewerEditController::setTool(ViewerEditorTool tool)
{
    // Choosing the current tool again must not reach switchTool(), which would drop a line draft
    // and end a drag.
    if (tool == m_tool) {
        return;
    }
    switchTool(tool);
    Q_EMIT changed();
}

void ViewerEditController::select(const std::optional<SketchSelection> &selection)
{
    // A hidden or missing element leaves the selection as it is; an empty argument passes on and
    // clears it.
    if (selection && !isVisible(selection)) {
        return;
    }
    if (selection == m_selection) {
        return;
    }
    m_selection = selection;
    Q_EMIT changed();
}

// ---- line and area drafts -------------------------------------------------------------

void ViewerEditController::beginLineDraft(const NormalizedPoint &point)
{
    if (m_tool != ViewerEditorTool::line || !canEditActiveLayer()) {
        return;
    }
    m_draftLineStart = point.clamped();
    // Both ends start at the same point, so a press without a move has length 0 when it is
    // committed.
    m_draftLineEnd = m_draftLineStart;
    Q_EMIT changed();
}

void ViewerEditController::updateLineDraft(const NormalizedPoint &point)
{
    if (!m_draftLineStart) {
        return;
    }
    m_draftLineEnd = point.clamped();
    Q_EMIT changed();
}

bool ViewerEditController::commitLineDraft()
{
    // Both ends are taken out before anything is checked, so the draft is gone whether the line is
    // added, too short or refused.
    const std::optional<NormalizedPoint> start = std::exchange(m_draftLineStart, std::nullopt);
    const std::optional<NormalizedPoint> end = std::exchange(m_draftLineEnd, std::nullopt);
    // The length is in normalized coordinates, not pixels: from (0.1, 0.1) to (0.4, 0.5) it is
    // 0.5, whatever the image size.
    if (!start || !end || std::hypot(end->x - start->x, end->y - start->y) < kMinDraftLineLength) {
        Q_EMIT changed();
        return false;
    }

    MeasurementLine line;
    line.id = newSketchElementId(QStringLiteral("line"));
    line.start = *start;
    line.end = *end;
    line.color = SketchLineColor::amber;
    line.pattern = SketchLinePattern::solid;
    line.strokeWidth = 3;
    line.labelScale = 1;
    line.labelOffsetAlong = 0;
    line.isLocked = false;
    line.isVisible = true;
    line.layerId = m_document.activeLayerId;
    line.useLayerColor = true;

    // The change is made on a copy, so the document keeps its lines if the commit throws.
    std::vector<MeasurementLine> lines = m_document.lines;
    lines.push_back(std::move(line));
    try {
        commit(m_document.copyWith({ .lines = std::move(lines) }),
            QStringLiteral("Dodana merilna črta"));
    } catch (...) {
        Q_EMIT changed(); // the draft is gone either way
        throw;
    }
    // The index is taken after the commit, when the document holds the new line at the end: with 4
    // lines before, the size is 5 and the index 4.
    m_selection =
        SketchSelection{ SketchElementKind::line, static_cast<int>(m_document.lines.size()) - 1 };
    Q_EMIT changed();
    return true;
}

void ViewerEditController::addAreaPoint(const NormalizedPoint &point)
{
    if (m_tool != ViewerEditorTool::area || !canEditActiveLayer()
        || m_draftAreaPoints.size() >= static_cast<size_t>(kMaxDraftAreaPoints)) {
        return;
    }
    m_draftAreaPoints.push_back(point.clamped());
    Q_EMIT changed();
}

bool ViewerEditController::commitArea()
{
    // With too few points or a locked or hidden layer the draft stays, so it can be continued.
    if (m_draftAreaPoints.size() < 3 || !canEditActiveLayer()) {
        return false;
    }
    SketchArea area;
    area.id = newSketchElementId(QStringLiteral("area"));
    area.label = QStringLiteral("Površina");
    // Emptying the draft before the commit also loses the points when the commit throws, so
    // listeners are told in that case too.
    area.points = std::exchange(m_draftAreaPoints, {});
    area.layerId = m_document.activeLayerId;

    std::vector<SketchArea> areas = m_document.areas;
    areas.push_back(std::move(area));
    try {
        commit(
            m_document.copyWith({ .areas = std::move(areas) }), QStringLiteral("Dodana površina"));
    } catch (...) {
        Q_EMIT changed(); // the draft is gone either way
        throw;
    }
    m_selection =
        SketchSelection{ SketchElementKind::area, static_cast<int>(m_document.areas.size()) - 1 };
    switchTool(ViewerEditorTool::select);
    Q_EMIT changed();
    return true;
}

void ViewerEditController::cancelDraft()
{
    // Without a draft there is nothing to redraw, so no signal is sent. Tool, selection and drag
    // are left alone.
    if (!m_draftLineStart && !m_draftLineEnd && m_draftAreaPoints.empty()) {
        return;
    }
    m_draftLineStart.reset();
    m_draftLineEnd.reset();
    m_draftAreaPoints.clear();
    Q_EMIT changed();
}

// ---- single elements ------------------------------------------------------------------

bool ViewerEditController::addMarker(const NormalizedPoint &point, SketchMarkerKind kind,
    const QString &label, const QString &note, SketchMarkerSymbol symbol)
{
    // Photo-link markers come from the floor-plan editing, never from the marker tool.
    const QString trimmedNote = trimmedText(note);
    // The note symbol needs a text that is more than white space; other symbols may have an empty
    // note.
    if (!canEditActiveLayer() || symbol == SketchMarkerSymbol::photoLink
        || (symbol == SketchMarkerSymbol::note && trimmedNote.isEmpty())) {
        return false;
    }
    SketchMarker marker;
    marker.id = newSketchElementId(QStringLiteral("marker"));
    marker.position = point.clamped();
    // Trimming before cutting keeps leading spaces from using up the allowed length.
    marker.label = cutText(trimmedText(label), kMaxMarkerLabelLength);
    marker.note = cutText(trimmedNote, kMaxMarkerNoteLength);
    marker.kind = kind;
    marker.symbol = symbol;
    marker.layerId = m_document.activeLayerId;

    std::vector<SketchMarker> markers = m_document.markers;
    markers.push_back(std::move(marker));
    // Unlike the line and area drafts, nothing has changed before this commit, so an exception can
    // pass on without a signal.
    commit(m_document.copyWith({ .markers = std::move(markers) }), QStringLiteral("Dodana oznaka"));
    m_selection = SketchSelection{ SketchElementKind::marker,
        static_cast<int>(m_document.markers.size()) - 1 };
    switchTool(ViewerEditorTool::select);
    Q_EMIT changed();
    return true;
}

bool ViewerEditController::addText(const NormalizedPoint &point, const QString &text)
{
    const QString trimmed = trimmedText(text);
    // The trimmed text is tested, so a note of spaces alone is refused before an id is made.
    if (!canEditActiveLayer() || trimmed.isEmpty()) {
        return false;
    }
    SketchTextNote note;
    note.id = newSketchElementId(QStringLiteral("text"));
    note.position = point.clamped();
    note.text = cutText(trimmed, kMaxTextNoteLength);
    note.layerId = m_document.activeLayerId;

    std::vector<SketchTextNote> notes = m_document.textNotes;
    notes.push_back(std::move(note));
    commit(m_document.copyWith({ .textNotes = std::move(notes) }), QStringLiteral("Dodan zapis"));
    m_selection = SketchSelection{ SketchElementKind::text,
        static_cast<int>(m_document.textNotes.size()) - 1 };
    // Comes after the selection is set and before the signal, so listeners see the new note, its
    // selection and the select tool at once.
    switchTool(ViewerEditorTool::select);
    Q_EMIT changed();
    return true;
}

} // namespace korvane
