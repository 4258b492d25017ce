// The provider draws the line styles from its own copy of the canvas's metrics (it links
// nothing of the app); a style changed on one side must be changed on the other.

#include "thumbnail/sketch_strokes.h"

#include "canvas/sketch_line_visual_metrics.h"

#include <gtest/gtest.h>

#include <string>

namespace korvane {
namespace {

TEST(LineStyleTest, ThumbnailStylesMatchTheCanvasMetrics)
{
    for (const SketchLineVisualStyle style : { SketchLineVisualStyle::lumeralPrecision,
             SketchLineVisualStyle::architectural, SketchLineVisualStyle::fieldContrast,
             SketchLineVisualStyle::minimalTechnical, SketchLineVisualStyle::surveyTarget }) {
        const std::string name(enumName(style));
        SCOPED_TRACE(name);
        const SketchLineVisualMetrics &canvas = sketchLineVisualMetrics(style);
        const SketchStyleLook canvasLook{ canvas.widthFactor, canvas.haloExtra, canvas.haloOpacity,
            canvas.highlightOpacity, canvas.endpointLength, canvas.endpointHalfWidth };
        EXPECT_EQ(sketchStyleLook(sketchStyleIndex(name)), canvasLook);
    }
}

} // namespace
} // namespace korvane
