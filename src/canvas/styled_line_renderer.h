#pragma once

#include "model/measurement_enums.h"

#include <QColor>
#include <QPointF>

namespace korvane {

class SketchCanvas;

// The named extras of a styled measurement line.
struct StyledLineOptions
{
    SketchManualLineDecoration manualDecoration = SketchManualLineDecoration::none;
    double manualDecorationScale = 1;
    double opacity = 1;
    bool selected = false;
};

// The settings of the extension lines of an anchored measurement.
struct KorvaneExtensionLineOptions
{
    double gap = 0; // left free at the anchor, × scale
    double opacity = 1;
    double overshoot = 8; // past the measurement line, × scale
    double strokeWidth = 3;
    double widthScale = 0.72; // on the stroke width
    SketchLinePattern pattern = SketchLinePattern::solid;
    bool selected = false;
    SketchLineVisualStyle visualStyle = SketchLineVisualStyle::lumeralPrecision;
};

// Measurement lines in their visual styles. Each line is drawn in up to three passes over
// the same geometry: a dark halo that separates it from the photo, the coloured core and a
// thin white highlight. Every length of a style is multiplied by `scale`, the painter's
// drawing scale. Degenerate geometry draws less and never fails.

// The line from `start` to `end` with its dashes and hand-entry decoration; nothing for a
// line shorter than 0.01.
void drawStyledMeasurementLine(SketchCanvas &canvas, QPointF start, QPointF end,
    const QColor &color, double strokeWidth, SketchLinePattern pattern,
    SketchLineVisualStyle visualStyle, double scale, const StyledLineOptions &options = {});

// The style's end mark at `endPoint`, pointing into the line towards `towards`; nothing when
// the two lie less than 1 apart.
void drawStyledMeasurementEndpoint(SketchCanvas &canvas, const QColor &color,
    SketchLineVisualStyle visualStyle, QPointF endPoint, QPointF towards, double scale,
    double opacity = 1);

// The style's node where lines of a polyline meet.
void drawStyledPolylineNode(SketchCanvas &canvas, QPointF center, const QColor &color,
    bool selected, SketchLineVisualStyle visualStyle, double opacity, double scale);

// Extension lines from the anchors to the ends of the measurement line (a short cross tick
// where an anchor lies on its end); nothing for a measurement line shorter than 1.
void drawStyledKorvaneExtensionLines(SketchCanvas &canvas, QPointF startAnchor, QPointF endAnchor,
    const QColor &color, QPointF lineStart, QPointF lineEnd, double scale,
    const KorvaneExtensionLineOptions &options);

} // namespace korvane
