#pragma once

#include "canvas/sketch_selection.h"
#include "model/measurement_document.h"

#include <QString>

#include <vector>

namespace korvane {

// Access to a document's element lists by selection, shared by the controller's files.

// Length of the list that elements of `kind` live in.
qsizetype sketchElementCount(const MeasurementDocument &document, SketchElementKind kind);

// The layer of the selected element; the selection must be valid.
const QString &sketchElementLayerId(
    const MeasurementDocument &document, const SketchSelection &selection);

// A copy of `list` with the element at `index` replaced.
template <typename T>
std::vector<T> replacedAt(const std::vector<T> &list, int index, T element)
{
    std::vector<T> copy = list;
    copy[static_cast<size_t>(index)] = std::move(element);
    return copy;
}

// A copy of `list` without the element at `index`.
template <typename T>
std::vector<T> removedAt(const std::vector<T> &list, int index)
{
    std::vector<T> copy = list;
    copy.erase(copy.begin() + index);
    return copy;
}

} // namespace korvane
