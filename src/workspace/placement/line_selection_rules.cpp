/*
 * Works out the line selection after a click as a pure function: it copies the current state into
 * an outcome, changes that and returns it, leaving the caller to apply it.
 */
#include "workspace/placement/line_selection_rules.h"

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

// A layer id that the document does not list counts as not shown, so a line on it cannot be
// selected.
bool isLayerShown(const MeasurementDocument &document, const QString &layerId)
{
    for (const SketchLayer &layer : document.layers) {
        if (layer.id == layerId) {
            return layer.isVisible;
        }
    }
    return false;
}

} // namespace

LineSelectionOutcome selectMeasurementLine(const MeasurementDocument &document,
    const QSet<QString> &hiddenLineIds, const std::optional<SketchSelection> &selection,
    const QSet<int> &selectedLineIndexes, std::optional<int> index, bool extend)
{
    LineSelectionOutcome outcome{ selection, selectedLineIndexes, std::nullopt, std::nullopt };
    // The sign is tested before the cast, because -1 as std::size_t would become a huge number.
    const bool inRange = index && *index >= 0 && std::size_t(*index) < document.lines.size();
    if (!inRange) {
        if (!extend) {
            outcome.selection.reset();
            outcome.selectedLineIndexes.clear();
        }
        return outcome;
    }
    const MeasurementLine &line = document.lines.at(std::size_t(*index));
    // The selected indexes stay as they were here, and no status is given.
    if (!isLayerShown(document, line.layerId) || hiddenLineIds.contains(line.id)) {
        outcome.selection.reset();
        return outcome;
    }
    if (!extend) {
        // QSet::remove reports whether the index was there, which makes an extending click a
        // toggle. From {1, 3}, a click on 3 leaves {1}; a second one brings back {1, 3}.
        outcome.selectedLineIndexes = { *index };
    } else if (!outcome.selectedLineIndexes.remove(*index)) {
        outcome.selectedLineIndexes.insert(*index);
    }
    const qsizetype count = outcome.selectedLineIndexes.size();
    if (count == 0) {
        outcome.selection.reset();
        return outcome;
    }
    outcome.selection = SketchSelection{ SketchElementKind::line, *index };
    if (count == 1) {
        const int only = *outcome.selectedLineIndexes.cbegin();
        outcome.status =
            u"Izbrana meritev: "_s + document.lines.at(std::size_t(only)).formattedValue() + u"."_s;
        outcome.focusIndex = only;
    } else {
        outcome.status = u"Izbrane črte: "_s + QString::number(count) + u"."_s;
    }
    return outcome;
}

} // namespace korvane
