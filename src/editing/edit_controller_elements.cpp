// Edits of the selected element from the inspector, its removal, and handle drags.

#include "editing/edit_controller.h"

#include "base/text.h"
#include "editing/edit_controller_p.h"

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

// An orthogonal line may leave horizontal or vertical by this much (the document check's
// tolerance); a larger difference in y makes it vertical.
constexpr double kOrthogonalTolerance = 0.000001;

QString removalLabel(SketchElementKind kind)
{
    switch (kind) {
    case SketchElementKind::line:
        return QStringLiteral("Izbrisana merilna črta");
    case SketchElementKind::area:
        return QStringLiteral("Izbrisana površina");
    case SketchElementKind::text:
        return QStringLiteral("Izbrisan zapis");
    case SketchElementKind::marker:
        break;
    }
    return QStringLiteral("Izbrisana oznaka");
}

QString dragLabel(const std::optional<SketchSelection> &selection)
{
    if (!selection) {
        return QStringLiteral("Premaknjen element");
    }
    switch (selection->kind) {
    case SketchElementKind::line:
        return QStringLiteral("Premaknjena merilna črta");
    case SketchElementKind::area:
        return QStringLiteral("Urejena geometrija površine");
    case SketchElementKind::text:
        return QStringLiteral("Premaknjen zapis");
    case SketchElementKind::marker:
        break;
    }
    return QStringLiteral("Premaknjena oznaka");
}

// The shift (dx, dy) limited so that every point stays inside the photo when moved by it.
NormalizedPoint clampedShift(const std::vector<NormalizedPoint> &points, double dx, double dy)
{
    double minX = 1;
    double maxX = 0;
    double minY = 1;
    double maxY = 0;
    for (const NormalizedPoint &point : points) {
        minX = std::min(minX, point.x);
        maxX = std::max(maxX, point.x);
        minY = std::min(minY, point.y);
        maxY = std::max(maxY, point.y);
    }
    return { std::clamp(dx, -minX, 1 - maxX), std::clamp(dy, -minY, 1 - maxY) };
}

// The shift already keeps every point inside; the clamp makes sure rounding never leaves a
// point a hair outside, which the drag's commit would reject.
NormalizedPoint shifted(const NormalizedPoint &point, const NormalizedPoint &shift)
{
    return NormalizedPoint{ point.x + shift.x, point.y + shift.y }.clamped();
}

// One end of a line moved to `point`. An orthogonal line must stay horizontal or vertical
// whether or not it has anchors; the plain move of an unanchored line would put the end
// wherever the pointer is and leave a diagonal line the document check rejects. Its end
// therefore slides along the line's axis, as the drawn end of an anchored orthogonal line
// does, and loses its node id like any moved end.
MeasurementLine lineWithMovedEndpoint(const MeasurementLine &line, const NormalizedPoint &point,
    bool isStart, double photoWidth, double photoHeight)
{
    if (!line.isOrthogonalKorvane || line.isAnchored()) {
        return line.copyWithMeasurementEndpoint(point, isStart, photoWidth, photoHeight);
    }
    const NormalizedPoint target = point.clamped();
    const bool vertical = std::fabs(line.start.y - line.end.y) > kOrthogonalTolerance;
    const NormalizedPoint endpoint = vertical ? NormalizedPoint{ line.start.x, target.y }
                                              : NormalizedPoint{ target.x, line.start.y };
    return isStart ? line.copyWith({ .start = endpoint, .clearStartNodeId = true })
                   : line.copyWith({ .end = endpoint, .clearEndNodeId = true });
}

} // namespace

// ---- inspector edits ------------------------------------------------------------------

bool ViewerEditController::updateSelectedMarker(
    SketchMarkerKind kind, const QString &label, const QString &note, SketchMarkerSymbol symbol)
{
    const std::optional<SketchSelection> selection = editableSelection(SketchElementKind::marker);
    const QString trimmedNote = trimmedText(note);
    if (!selection || symbol == SketchMarkerSymbol::photoLink
        || (symbol == SketchMarkerSymbol::note && trimmedNote.isEmpty())) {
        return false;
    }
    const SketchMarker &marker = m_document.markers[static_cast<size_t>(selection->index)];
    SketchMarker updated = marker.copyWith({
        .label = cutText(trimmedText(label), kMaxMarkerLabelLength),
        .note = cutText(trimmedNote, kMaxMarkerNoteLength),
        .kind = kind,
        .symbol = symbol,
    });
    commit(m_document.copyWith(
               { .markers = replacedAt(m_document.markers, selection->index, std::move(updated)) }),
        QStringLiteral("Urejena oznaka"));
    Q_EMIT changed();
    return true;
}

bool ViewerEditController::updateSelectedText(const QString &text)
{
    const std::optional<SketchSelection> selection = editableSelection(SketchElementKind::text);
    const QString trimmed = trimmedText(text);
    if (!selection || trimmed.isEmpty()) {
        return false;
    }
    const SketchTextNote &note = m_document.textNotes[static_cast<size_t>(selection->index)];
    SketchTextNote updated = note.copyWith({ .text = cutText(trimmed, kMaxTextNoteLength) });
    commit(m_document.copyWith({ .textNotes = replacedAt(
                                     m_document.textNotes, selection->index, std::move(updated)) }),
        QStringLiteral("Urejen zapis"));
    Q_EMIT changed();
    return true;
}

bool ViewerEditController::updateSelectedArea(const QString &label)
{
    const std::optional<SketchSelection> selection = editableSelection(SketchElementKind::area);
    const QString trimmed = trimmedText(label);
    if (!selection || trimmed.isEmpty()) {
        return false;
    }
    const SketchArea &area = m_document.areas[static_cast<size_t>(selection->index)];
    SketchArea updated = area.copyWith({ .label = cutText(trimmed, kMaxAreaLabelLength) });
    commit(m_document.copyWith(
               { .areas = replacedAt(m_document.areas, selection->index, std::move(updated)) }),
        QStringLiteral("Urejena površina"));
    Q_EMIT changed();
    return true;
}

bool ViewerEditController::updateSelectedLine(const ViewerSelectedLineUpdate &update)
{
    const std::optional<SketchSelection> selection = editableSelection(SketchElementKind::line);
    if (!selection) {
        return false;
    }
    const MeasurementLine &line = m_document.lines[static_cast<size_t>(selection->index)];

    MeasurementLineChanges changes;
    // A value typed in by hand is audited; a value of 0 or less gets no entry and fails the
    // document check of the commit.
    if (!update.clearMeasurement && update.valueMm && *update.valueMm > 0) {
        MeasurementAuditEntry entry;
        entry.occurredAt = Instant::now();
        entry.action =
            line.valueMm ? MeasurementAuditAction::changed : MeasurementAuditAction::assigned;
        entry.previousValueMm = line.valueMm;
        entry.previousDisplayUnit = line.displayUnit;
        entry.previousSource = line.source;
        entry.valueMm = *update.valueMm;
        entry.displayUnit =
            update.displayUnit.value_or(line.displayUnit.value_or(MeasurementUnit::millimeter));
        entry.source = MeasurementSource::manual;
        entry.inputLabel = QStringLiteral("Korvane Viewer");

        std::vector<MeasurementAuditEntry> history = line.history;
        history.push_back(std::move(entry));
        if (history.size() > static_cast<size_t>(kMaxLineHistoryEntries)) {
            history.erase(history.begin(),
                history.end() - static_cast<std::ptrdiff_t>(kMaxLineHistoryEntries));
        }
        changes.history = std::move(history);
    }
    changes.valueMm = update.valueMm;
    changes.displayUnit = update.displayUnit;
    if (update.valueMm) {
        changes.source = MeasurementSource::manual;
        changes.clearLaserReference = true;
    }
    changes.isApproximate = update.isApproximate;
    changes.isLocked = update.isLocked;
    changes.color = update.color;
    if (update.color) {
        changes.useLayerColor = false;
    }
    changes.pattern = update.pattern;
    changes.strokeWidth = update.strokeWidth;
    changes.clearMeasurement = update.clearMeasurement;

    commit(m_document.copyWith(
               { .lines = replacedAt(m_document.lines, selection->index, line.copyWith(changes)) }),
        QStringLiteral("Urejena merilna črta"));
    Q_EMIT changed();
    return true;
}

// ---- removal --------------------------------------------------------------------------

bool ViewerEditController::removeSelected()
{
    if (!m_selection || !isEditable(*m_selection)) {
        return false;
    }
    const SketchSelection selection = *m_selection;
    MeasurementDocumentChanges changes;
    switch (selection.kind) {
    case SketchElementKind::line: {
        // An area calibrated from the removed line loses its calibration in the same step.
        const QString &lineId = m_document.lines[static_cast<size_t>(selection.index)].id;
        std::vector<SketchArea> areas = m_document.areas;
        for (SketchArea &area : areas) {
            if (area.referenceLineId == lineId) {
                area = area.copyWith({ .clearCalibration = true });
            }
        }
        changes.lines = removedAt(m_document.lines, selection.index);
        changes.areas = std::move(areas);
        break;
    }
    case SketchElementKind::area:
        changes.areas = removedAt(m_document.areas, selection.index);
        break;
    case SketchElementKind::text:
        changes.textNotes = removedAt(m_document.textNotes, selection.index);
        break;
    case SketchElementKind::marker:
        changes.markers = removedAt(m_document.markers, selection.index);
        break;
    }
    commit(m_document.copyWith(changes), removalLabel(selection.kind));
    m_selection.reset();
    Q_EMIT changed();
    return true;
}

// ---- dragging -------------------------------------------------------------------------

bool ViewerEditController::beginDrag(
    const ViewerEditDragTarget &target, const NormalizedPoint &point)
{
    const SketchSelection &selection = target.selection;
    if (m_tool != ViewerEditorTool::select || !isEditable(selection)) {
        return false;
    }
    if (selection.kind == SketchElementKind::line
        && m_document.lines[static_cast<size_t>(selection.index)].isLocked) {
        return false;
    }
    // A drag still running gives up its movement, so every drag starts from a committed
    // document.
    if (m_dragOrigin) {
        m_document = *m_dragOrigin;
    }
    m_selection = selection;
    m_dragOrigin = m_document;
    m_dragAnchor = point.clamped();
    m_dragTarget = target;
    Q_EMIT changed();
    return true;
}

void ViewerEditController::updateDrag(const NormalizedPoint &point)
{
    if (!m_dragOrigin) {
        return;
    }
    m_document = draggedDocument(point.clamped());
    Q_EMIT changed();
}

// The dragged element recomputed from its state when the drag began, never from the
// previous update, so rounding does not accumulate and a clamped move can be undone by
// moving back. Not validated: the commit at endDrag is.
MeasurementDocument ViewerEditController::draggedDocument(const NormalizedPoint &point) const
{
    const MeasurementDocument &origin = *m_dragOrigin;
    const ViewerEditDragTarget &target = *m_dragTarget;
    const int index = target.selection.index;
    const double dx = point.x - m_dragAnchor->x;
    const double dy = point.y - m_dragAnchor->y;

    switch (target.selection.kind) {
    case SketchElementKind::marker: {
        const SketchMarker &marker = origin.markers[static_cast<size_t>(index)];
        const NormalizedPoint position =
            NormalizedPoint{ marker.position.x + dx, marker.position.y + dy }.clamped();
        return origin.copyWith({ .markers = replacedAt(origin.markers, index,
                                     marker.copyWith({ .position = position })) });
    }
    case SketchElementKind::text: {
        const SketchTextNote &note = origin.textNotes[static_cast<size_t>(index)];
        const NormalizedPoint position =
            NormalizedPoint{ note.position.x + dx, note.position.y + dy }.clamped();
        return origin.copyWith({ .textNotes = replacedAt(origin.textNotes, index,
                                     note.copyWith({ .position = position })) });
    }
    case SketchElementKind::area: {
        const SketchArea &area = origin.areas[static_cast<size_t>(index)];
        std::vector<NormalizedPoint> points = area.points;
        if (target.vertexIndex && *target.vertexIndex >= 0
            && *target.vertexIndex < static_cast<int>(points.size())) {
            points[static_cast<size_t>(*target.vertexIndex)] = point;
        } else {
            const NormalizedPoint shift = clampedShift(area.points, dx, dy);
            for (NormalizedPoint &vertex : points) {
                vertex = shifted(vertex, shift);
            }
        }
        return origin.copyWith({ .areas = replacedAt(origin.areas, index,
                                     area.copyWith({ .points = std::move(points) })) });
    }
    case SketchElementKind::line:
        break;
    }

    const MeasurementLine &line = origin.lines[static_cast<size_t>(index)];
    MeasurementLine moved;
    if (target.startHandle) {
        // A pending corrected photo has its own pixel size, which sets the aspect ratio of
        // the re-projection of an anchored line.
        const auto [width, height] = photoSize();
        moved = lineWithMovedEndpoint(line, point, *target.startHandle, width, height);
    } else {
        // The whole line moves with its anchors and leaves the polyline it was linked into.
        std::vector<NormalizedPoint> points{ line.start, line.end };
        if (line.korvaneStartAnchor) {
            points.push_back(*line.korvaneStartAnchor);
        }
        if (line.korvaneEndAnchor) {
            points.push_back(*line.korvaneEndAnchor);
        }
        const NormalizedPoint shift = clampedShift(points, dx, dy);
        moved = line;
        moved.start = shifted(line.start, shift);
        moved.end = shifted(line.end, shift);
        if (line.korvaneStartAnchor) {
            moved.korvaneStartAnchor = shifted(*line.korvaneStartAnchor, shift);
        }
        if (line.korvaneEndAnchor) {
            moved.korvaneEndAnchor = shifted(*line.korvaneEndAnchor, shift);
        }
        moved.startNodeId.reset();
        moved.endNodeId.reset();
    }
    return origin.copyWith({ .lines = replacedAt(origin.lines, index, std::move(moved)) });
}

void ViewerEditController::endDrag()
{
    if (!m_dragOrigin) {
        return;
    }
    const MeasurementDocument origin = *m_dragOrigin;
    forgetDrag();
    if (contentSignature(origin) == contentSignature(m_document)) {
        Q_EMIT changed();
        return;
    }
    // The history entry holds the document from before the drag, and the revision follows
    // the origin's: the live updates never counted.
    try {
        recordCommit(origin, m_document, dragLabel(m_selection));
    } catch (...) {
        // The moved element breaks a rule: everything goes back to before the drag, which
        // was valid, and the caller hears why.
        m_document = origin;
        Q_EMIT changed();
        throw;
    }
    Q_EMIT changed();
}

void ViewerEditController::cancelDrag()
{
    if (!m_dragOrigin) {
        return;
    }
    m_document = *m_dragOrigin;
    forgetDrag();
    Q_EMIT changed();
}

void ViewerEditController::forgetDrag()
{
    m_dragOrigin.reset();
    m_dragAnchor.reset();
    m_dragTarget.reset();
}

} // namespace korvane
