#pragma once

#include "canvas/sketch_selection.h"
#include "model/measurement_document.h"

#include <QSet>
#include <QString>

#include <optional>

namespace korvane {

// The line selection of the shown document as a click leaves it.
struct LineSelectionOutcome
{
    std::optional<SketchSelection> selection;
    QSet<int> selectedLineIndexes;
    std::optional<QString> status; // the new status text (never a failure); none keeps it
    std::optional<int> focusIndex; // the one line to bring into view after the next frame

    bool operator==(const LineSelectionOutcome &) const = default;
};

// What a click that selects lines does. `document` is the shown document with the layers on
// screen marked visible; `hiddenLineIds` the lines the user hid on it. A click on a shown line
// selects it (`extend` adds or removes it instead); a click on a line that is not shown only
// clears the element selection; a click beside every line clears all without `extend` and
// changes nothing with it.
LineSelectionOutcome selectMeasurementLine(const MeasurementDocument &document,
    const QSet<QString> &hiddenLineIds, const std::optional<SketchSelection> &selection,
    const QSet<int> &selectedLineIndexes, std::optional<int> index, bool extend);

} // namespace korvane
