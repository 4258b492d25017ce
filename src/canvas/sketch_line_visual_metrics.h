#pragma once

#include "model/measurement_enums.h"

namespace korvane {

// The mark drawn at each end of a measurement line.
enum class MeasurementEndpointShape {
    precisionArrow,
    architecturalTick,
    fieldChevron,
    minimalDot,
    surveyBar
};

// The mark drawn where lines of a polyline meet.
enum class PolylineNodeShape { diamond, square, circle, ring, hexagon };

// The constant look of one line visual style. Lengths are in units that the painter's
// drawing scale multiplies.
struct SketchLineVisualMetrics
{
    double widthFactor = 1; // on the stroke width, for the core pass
    double haloExtra = 0; // width the halo adds to the core (full from stroke width 3)
    double haloOpacity = 0; // alpha of the black halo
    double highlightOpacity = 0; // alpha of the white highlight stripe
    MeasurementEndpointShape endpointShape = MeasurementEndpointShape::precisionArrow;
    PolylineNodeShape nodeShape = PolylineNodeShape::diamond;
    double endpointLength = 0; // along or across the line
    double endpointHalfWidth = 0; // arrow and chevron only
    double labelPaddingX = 0; // added to the text width
    double labelPaddingY = 0; // added to the text height
    double labelRadius = 0;
    double labelBorderWidth = 0;
    double labelBackgroundOpacity = 0;
    double labelFontScale = 1;
    int labelFontWeight = 400; // 100..900
    double nodeSizeFactor = 1; // on the polyline node radius

    bool operator==(const SketchLineVisualMetrics &) const = default;
};

// The metrics of a style; chosen by the style alone.
const SketchLineVisualMetrics &sketchLineVisualMetrics(SketchLineVisualStyle style);

} // namespace korvane
