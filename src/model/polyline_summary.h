#pragma once

#include <QtGlobal>

#include <optional>

namespace korvane {

struct MeasurementDocument;

// The polyline a line belongs to: the lines joined to it through shared node ids.
struct SketchPolylineSummary
{
    int lineCount = 0; // at least 2
    int measuredLineCount = 0;
    bool isClosed = false; // one closed loop
    std::optional<double> totalLengthMm; // absent when no line is measured
    // Estimated enclosed area of a closed, fully measured loop, through the median scale of
    // its lines (value per normalized length); absent otherwise.
    std::optional<double> areaMm2;

    bool operator==(const SketchPolylineSummary &) const = default;
};

// Summary of the polyline of the line at `lineIndex`; nullopt for an index outside the lines,
// a line that takes no part (orthogonal, or without both node ids) or a line joined to no other.
std::optional<SketchPolylineSummary> polylineSummaryForLine(
    const MeasurementDocument &document, qsizetype lineIndex);

} // namespace korvane
