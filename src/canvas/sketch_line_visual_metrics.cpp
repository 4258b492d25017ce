#include "canvas/sketch_line_visual_metrics.h"

namespace korvane {

namespace {

using Endpoint = MeasurementEndpointShape;
using Node = PolylineNodeShape;

// One row per style, fields in declaration order: widthFactor, haloExtra, haloOpacity,
// highlightOpacity, endpointShape, nodeShape, endpointLength, endpointHalfWidth, labelPaddingX,
// labelPaddingY, labelRadius, labelBorderWidth, labelBackgroundOpacity, labelFontScale,
// labelFontWeight, nodeSizeFactor. A zero length or half width is never read by its shape.
// clang-format off
const SketchLineVisualMetrics s_lumeralPrecision{
    1.0,  4.0, 0.72, 0.16, Endpoint::precisionArrow,    Node::diamond, 15, 7, 20, 12,  9, 1.5, 0.9,  1.0,  700, 1.0};
const SketchLineVisualMetrics s_architectural{
    0.82, 2.6, 0.52, 0.08, Endpoint::architecturalTick, Node::square,  13, 0, 16,  9,  3, 0.9, 0.8,  0.96, 600, 0.9};
const SketchLineVisualMetrics s_fieldContrast{
    1.28, 6.0, 0.88, 0.08, Endpoint::fieldChevron,      Node::circle,  17, 9, 24, 14, 12, 2.4, 0.96, 1.08, 800, 1.08};
const SketchLineVisualMetrics s_minimalTechnical{
    0.7,  2.2, 0.46, 0.2,  Endpoint::minimalDot,        Node::ring,     0, 0, 14,  8,  8, 0.8, 0.74, 0.92, 600, 0.78};
const SketchLineVisualMetrics s_surveyTarget{
    0.96, 3.8, 0.68, 0.12, Endpoint::surveyBar,         Node::hexagon, 15, 0, 18, 10,  5, 1.3, 0.88, 1.0,  700, 0.96};
// clang-format on

} // namespace

const SketchLineVisualMetrics &sketchLineVisualMetrics(SketchLineVisualStyle style)
{
    switch (style) {
    case SketchLineVisualStyle::lumeralPrecision:
        return s_lumeralPrecision;
    case SketchLineVisualStyle::architectural:
        return s_architectural;
    case SketchLineVisualStyle::fieldContrast:
        return s_fieldContrast;
    case SketchLineVisualStyle::minimalTechnical:
        return s_minimalTechnical;
    case SketchLineVisualStyle::surveyTarget:
        return s_surveyTarget;
    }
    return s_lumeralPrecision;
}

} // namespace korvane
