/*
 * Draws measurement lines, endpoints, polyline nodes and extension lines onto a recording canvas
 * and checks the recorded operations instead of pixels. An undecorated solid line is recorded as a
 * wide dark halo, then the coloured core, then a thin light highlight when the line is not
 * selected. The tests pick operations by kind and index, so they depend on that drawing order as
 * well as on widths and colours. Sizes are given for scale 1 and multiplied by the scale argument,
 * which several tests set to 2 or 2.5 to catch a size that is not scaled.
 */
#include "canvas/recording_sketch_canvas.h"
#include "canvas/sketch_line_visual_metrics.h"
#include "canvas/styled_line_renderer.h"

#include <QPainterPath>

#include <gtest/gtest.h>

#include <cmath>

namespace korvane {
namespace {

using Kind = RecordedSketchOp::Kind;
using Style = SketchLineVisualStyle;
using Decoration = SketchManualLineDecoration;

const QColor kTeal(0x1B, 0xC5, 0xBD);
// The minimum length test for endpoints loops over this list, so a new style is covered there only
// once it is added here.
const Style kAllStyles[] = { Style::lumeralPrecision, Style::architectural, Style::fieldContrast,
    Style::minimalTechnical, Style::surveyTarget };

// The middle points of every subpath of a path, in order (the ticks of a hatch).
std::vector<QPointF> subpathMidpoints(const QPainterPath &path)
{
    // Averaging the first and last point gives the middle only for a straight open subpath, which
    // is what a hatch tick is; a closed subpath would give its starting point.
    std::vector<QPointF> midpoints;
    for (const QPolygonF &polygon : path.toSubpathPolygons()) {
        midpoints.push_back((polygon.front() + polygon.back()) / 2);
    }
    return midpoints;
}

TEST(SketchLineVisualMetricsTest, StylesPickTheirShapes)
{
    // One row per style. The haloExtra of 4.0 for lumeralPrecision is also the number behind the
    // halo widths expected in the pass width test below.
    const struct
    {
        Style style;
        MeasurementEndpointShape endpoint;
        PolylineNodeShape node;
        double haloExtra;
        int weight;
    } cases[] = {
        { Style::lumeralPrecision, MeasurementEndpointShape::precisionArrow,
            PolylineNodeShape::diamond, 4.0, 700 },
        { Style::architectural, MeasurementEndpointShape::architecturalTick,
            PolylineNodeShape::square, 2.6, 600 },
        { Style::fieldContrast, MeasurementEndpointShape::fieldChevron, PolylineNodeShape::circle,
            6.0, 800 },
        { Style::minimalTechnical, MeasurementEndpointShape::minimalDot, PolylineNodeShape::ring,
            2.2, 600 },
        { Style::surveyTarget, MeasurementEndpointShape::surveyBar, PolylineNodeShape::hexagon, 3.8,
            700 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.style));
        const SketchLineVisualMetrics &m = sketchLineVisualMetrics(c.style);
        EXPECT_EQ(m.endpointShape, c.endpoint);
        EXPECT_EQ(m.nodeShape, c.node);
        EXPECT_DOUBLE_EQ(m.haloExtra, c.haloExtra);
        EXPECT_EQ(m.labelFontWeight, c.weight);
    }
}

TEST(StyledLineTest, PassWidthsFollowStrokeWidthSelectionAndScale)
{
    // The halo is the core plus the style's extra of 4, all times the scale. Width 3 gives 3 + 4 =
    // 7; selecting it makes the core 4 and the halo 8. Width 1.5 gets only 2 extra, so 3.5. Width
    // 6 at scale 2 gives a core of 12 and a halo of 12 + 4 × 2 = 20.
    const struct
    {
        double strokeWidth;
        bool selected;
        double scale;
        double core;
        double halo;
        bool highlight;
    } cases[] = {
        { 3, true, 1, 4, 8, false }, // selected: core + 1, no highlight
        { 3, false, 1, 3, 7, true },
        { 1.5, false, 1, 1.5, 3.5, true }, // half the halo extra below width 3
        { 6, false, 2, 12, 20, true }, // the full extra above 3
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.strokeWidth << " selected " << c.selected);
        RecordingSketchCanvas canvas;
        drawStyledMeasurementLine(canvas, { 0, 0 }, { 100, 0 }, kTeal, c.strokeWidth,
            SketchLinePattern::solid, Style::lumeralPrecision, c.scale, { .selected = c.selected });
        const auto strokes = canvas.opsOfKind(Kind::strokeLine);
        // The count must be asserted before indexing: a selected line has no third stroke, so
        // strokes[2] may be read only when a highlight is expected.
        ASSERT_EQ(strokes.size(), c.highlight ? 3u : 2u);
        EXPECT_DOUBLE_EQ(strokes[0].stroke.width, c.halo);
        EXPECT_EQ(strokes[0].stroke.color, QColor::fromRgbF(0, 0, 0, 0.72f));
        EXPECT_DOUBLE_EQ(strokes[1].stroke.width, c.core);
        EXPECT_EQ(strokes[1].stroke.color, kTeal);
        if (c.highlight) {
            // The highlight follows the core and not the nominal width, so at scale 2 and width 6
            // it is 0.28 × 12 = 3.36 wide.
            EXPECT_DOUBLE_EQ(strokes[2].stroke.width, 0.28 * c.core);
            EXPECT_EQ(strokes[2].stroke.color, QColor::fromRgbF(1, 1, 1, 0.16f));
        }
    }
}

TEST(StyledLineTest, OpacityMultipliesEveryPass)
{
    RecordingSketchCanvas canvas;
    // The colour brings its own alpha of 0.5, which has to be multiplied with the opacity and not
    // replaced by it: the core ends at 0.5 × 0.18 = 0.09. Halo and highlight start from their
    // fixed alphas 0.72 and 0.16 instead, so the colour's alpha does not reach them.
    QColor halfTeal = kTeal;
    halfTeal.setAlphaF(0.5f);
    drawStyledMeasurementLine(canvas, { 0, 0 }, { 100, 0 }, halfTeal, 3, SketchLinePattern::solid,
        Style::lumeralPrecision, 1, { .opacity = 0.18 });
    const auto strokes = canvas.opsOfKind(Kind::strokeLine);
    ASSERT_EQ(strokes.size(), 3u);
    // The tolerance of 0.003 leaves room for rounding to 8-bit alpha, where half a step is about
    // 0.002.
    EXPECT_NEAR(strokes[0].stroke.color.alphaF(), 0.72 * 0.18, 0.003);
    EXPECT_NEAR(strokes[1].stroke.color.alphaF(), 0.5 * 0.18, 0.003);
    EXPECT_NEAR(strokes[2].stroke.color.alphaF(), 0.16 * 0.18, 0.003);
}

TEST(StyledLineTest, ArchitecturalCoreAndHighlightHaveSquareCaps)
{
    RecordingSketchCanvas canvas;
    drawStyledMeasurementLine(
        canvas, { 0, 0 }, { 100, 0 }, kTeal, 3, SketchLinePattern::solid, Style::architectural, 1);
    const auto strokes = canvas.opsOfKind(Kind::strokeLine);
    ASSERT_EQ(strokes.size(), 3u);
    // Only the halo keeps its round cap in this style; the two strokes above it are square.
    EXPECT_EQ(strokes[0].stroke.cap, Qt::RoundCap);
    EXPECT_EQ(strokes[1].stroke.cap, Qt::SquareCap);
    EXPECT_EQ(strokes[2].stroke.cap, Qt::SquareCap);
}

TEST(StyledLineTest, DashedLineOf30sHasTwoDashes)
{
    // The expected dash is 13 and the gap 8, both times s. Over 30 × s the first dash covers 0 to
    // 13, and the second starts at 21 and would end at 34, so it is cut at the end of the line, at
    // 30.
    for (double s : { 1.0, 2.5 }) {
        SCOPED_TRACE(s);
        RecordingSketchCanvas canvas;
        drawStyledMeasurementLine(canvas, { 10, 20 }, { 10 + 30 * s, 20 }, kTeal, 3,
            SketchLinePattern::dashed, Style::minimalTechnical, s);
        const auto strokes = canvas.opsOfKind(Kind::strokeLine);
        ASSERT_EQ(strokes.size(), 6u); // two dashes for each of three passes
        for (size_t pass = 0; pass < 3; ++pass) {
            // Strokes are grouped by pass and not by dash: both dashes of the halo come first,
            // then both of the core, then both of the highlight. Otherwise the halo of the second
            // dash could cover the core of the first.
            EXPECT_EQ(strokes[2 * pass].line, QLineF(10, 20, 10 + 13 * s, 20));
            EXPECT_EQ(strokes[2 * pass + 1].line, QLineF(10 + 21 * s, 20, 10 + 30 * s, 20));
        }
    }
}

TEST(StyledLineTest, HatchTicksEveryPeriodFromHalfAPeriod)
{
    RecordingSketchCanvas canvas;
    drawStyledMeasurementLine(canvas, { 0, 0 }, { 100, 0 }, kTeal, 3, SketchLinePattern::solid,
        Style::lumeralPrecision, 1, { .manualDecoration = Decoration::hatch });
    const auto paths = canvas.opsOfKind(Kind::strokePath);
    // A whole set of ticks is one path per pass, so the number of paths says nothing about the
    // number of ticks; those are the subpaths.
    ASSERT_EQ(paths.size(), 2u); // halo and core, no highlight
    EXPECT_DOUBLE_EQ(paths[0].stroke.width, 7);
    EXPECT_DOUBLE_EQ(paths[1].stroke.width, 3);
    const std::vector<QPointF> ticks = subpathMidpoints(paths[1].path);
    ASSERT_EQ(ticks.size(), 4u);
    // The period is 26 and the first tick sits at half of it, 13. The fifth would be at 117,
    // beyond the line's end at 100, so four remain.
    const double expected[] = { 13, 39, 65, 91 };
    for (size_t i = 0; i < ticks.size(); ++i) {
        EXPECT_NEAR(ticks[i].x(), expected[i], 1e-9);
        EXPECT_NEAR(ticks[i].y(), 0, 1e-9);
    }
    // Each tick leans along the line: from Q - h to Q + h with h = (n + 0.65 u) × 4.5.
    const QPolygonF first = paths[1].path.toSubpathPolygons().front();
    // The line runs along +x, so u is (1, 0) and n is (0, 1). A tick therefore spans 2 × 0.65 ×
    // 4.5 = 5.85 along the line and 9 across it. The signs matter as well: swapping the tick's
    // ends or leaning it the other way fails here.
    EXPECT_NEAR(first.back().x() - first.front().x(), 2 * 0.65 * 4.5, 1e-9);
    EXPECT_NEAR(first.back().y() - first.front().y(), 2 * 4.5, 1e-9);
}

TEST(StyledLineTest, HatchVariantsAddTicks)
{
    const struct
    {
        // The 100 long line has four tick positions, as in the test above; the double and the
        // cross variant put two ticks at each, which makes 8.
        Decoration decoration;
        size_t ticks;
    } cases[] = { { Decoration::hatch, 4 }, { Decoration::doubleHatch, 8 },
        { Decoration::crossHatch, 8 }, { Decoration::none, 0 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.decoration));
        RecordingSketchCanvas canvas;
        drawStyledMeasurementLine(canvas, { 0, 0 }, { 100, 0 }, kTeal, 3, SketchLinePattern::solid,
            Style::lumeralPrecision, 1, { .manualDecoration = c.decoration });
        const auto paths = canvas.opsOfKind(Kind::strokePath);
        // With no decoration there is no path at all, and back() must not be called on an empty
        // list, hence the check first.
        EXPECT_EQ(paths.empty() ? 0 : subpathMidpoints(paths.back().path).size(), c.ticks);
    }
}

TEST(StyledLineTest, HatchTooShortForOneTickShowsNone)
{
    // L at most 13 × s × d + 7 × s.
    RecordingSketchCanvas canvas;
    // With s and d at 1 the limit is 13 + 7 = 20, and a line of exactly 20 still counts as too
    // short, although a tick at 13 would lie on it. The three strokes of the line itself are drawn
    // all the same.
    drawStyledMeasurementLine(canvas, { 0, 0 }, { 20, 0 }, kTeal, 3, SketchLinePattern::solid,
        Style::lumeralPrecision, 1, { .manualDecoration = Decoration::hatch });
    EXPECT_TRUE(canvas.opsOfKind(Kind::strokePath).empty());
    EXPECT_EQ(canvas.opsOfKind(Kind::strokeLine).size(), 3u);
}

TEST(StyledLineTest, WaveRampsUpFromTheEndsAndShortWaveIsStraight)
{
    RecordingSketchCanvas shortCanvas;
    drawStyledMeasurementLine(shortCanvas, { 0, 0 }, { 1.5, 0 }, kTeal, 3, SketchLinePattern::solid,
        Style::lumeralPrecision, 1, { .manualDecoration = Decoration::wave });
    const auto shortPaths = shortCanvas.opsOfKind(Kind::strokePath);
    // Even when it is drawn straight, a wave is recorded as paths and not as lines, one for each
    // of the three passes.
    ASSERT_EQ(shortPaths.size(), 3u);
    EXPECT_EQ(shortPaths[1].path.toSubpathPolygons().front(), QPolygonF({ { 0, 0 }, { 1.5, 0 } }));

    RecordingSketchCanvas canvas;
    drawStyledMeasurementLine(canvas, { 0, 0 }, { 100, 0 }, kTeal, 3, SketchLinePattern::solid,
        Style::lumeralPrecision, 1, { .manualDecoration = Decoration::wave });
    // Index 1 is the core pass. Its polygon holds the sampled points in order, so wave[i] belongs
    // to the distance t = 2 × i along the line.
    const QPolygonF wave = canvas.opsOfKind(Kind::strokePath)[1].path.toSubpathPolygons().front();
    ASSERT_EQ(wave.size(), 51); // start, 49 steps of 2, end
    // At t = 2 the ramp is 1/3: a = 2.4 × (1/3) × sin(2π × 2 / 24).
    EXPECT_NEAR(wave[1].y(), 2.4 / 3 * std::sin(2 * M_PI * 2 / 24), 1e-9);
    // At t = 6 the ramp is full and the sine at its top.
    EXPECT_NEAR(wave[3].y(), 2.4, 1e-9);
    // The last point must be exactly the line's end and not a sampled offset, so that the wave
    // meets whatever is drawn there.
    EXPECT_EQ(wave.back(), QPointF(100, 0));
}

TEST(StyledLineTest, DashedWaveIsCutAlongItsLength)
{
    RecordingSketchCanvas canvas;
    drawStyledMeasurementLine(canvas, { 0, 0 }, { 100, 0 }, kTeal, 3, SketchLinePattern::dashed,
        Style::architectural, 1, { .manualDecoration = Decoration::wave });
    // Each dash is a path of its own here, unlike the ticks of a hatch, which share one path per
    // pass.
    const auto paths = canvas.opsOfKind(Kind::strokePath);
    ASSERT_FALSE(paths.empty());
    // The wave is longer than the straight line, so more than ceil(100 / 12) dashes per pass.
    EXPECT_GT(paths.size() / 3, 9u);
    // The halo, core and highlight must be cut at the same places, so the total has to divide
    // evenly by three.
    EXPECT_EQ(paths.size() % 3, 0u);
}

TEST(StyledLineTest, NothingForLinesShorterThanAHundredth)
{
    RecordingSketchCanvas canvas;
    // The length is 0.005, half of the limit of 0.01. Such a line has hardly any direction to
    // build offsets from, and nothing may be recorded, not even a halo.
    drawStyledMeasurementLine(canvas, { 5, 5 }, { 5.005, 5 }, kTeal, 3, SketchLinePattern::solid,
        Style::lumeralPrecision, 1);
    EXPECT_TRUE(canvas.ops().empty());
}

TEST(StyledEndpointTest, SkippedWhenTheLineIsShorterThanOne)
{
    for (Style style : kAllStyles) {
        SCOPED_TRACE(int(style));
        RecordingSketchCanvas canvas;
        // The same canvas serves both calls. Since it is still empty after the line of 0.5,
        // anything found later comes from the line of length 1, which shows that the limit itself
        // is drawn.
        drawStyledMeasurementEndpoint(canvas, kTeal, style, { 0, 0 }, { 0.5, 0 }, 1);
        EXPECT_TRUE(canvas.ops().empty());
        drawStyledMeasurementEndpoint(canvas, kTeal, style, { 0, 0 }, { 1, 0 }, 1);
        EXPECT_FALSE(canvas.ops().empty());
    }
}

TEST(StyledEndpointTest, ShapesOfEachStyle)
{
    // A scale other than 1 makes an unscaled size visible. The endpoint sits at the first point,
    // the origin, and the second point only gives the direction.
    const double s = 2;
    {
        RecordingSketchCanvas canvas;
        drawStyledMeasurementEndpoint(
            canvas, kTeal, Style::lumeralPrecision, { 0, 0 }, { 100, 0 }, s);
        const auto fills = canvas.opsOfKind(Kind::fillPath);
        ASSERT_EQ(fills.size(), 1u);
        // The tip lies on the measured point, and the base is 15 × 2 = 30 back along the line, 7 ×
        // 2 = 14 to either side. toFillPolygon closes the shape, so the tip appears again at the
        // end.
        EXPECT_EQ(fills[0].path.toFillPolygon(),
            QPolygonF({ { 0, 0 }, { 30, 14 }, { 30, -14 }, { 0, 0 } }));
    }
    {
        RecordingSketchCanvas canvas;
        drawStyledMeasurementEndpoint(
            canvas, kTeal, Style::minimalTechnical, { 0, 0 }, { 100, 0 }, s, 0.5);
        // The halo dot comes first and the coloured dot on top. The opacity of 0.5 applies to
        // both, on top of the halo's own 0.72.
        const auto dots = canvas.opsOfKind(Kind::fillCircle);
        ASSERT_EQ(dots.size(), 2u);
        EXPECT_DOUBLE_EQ(dots[0].radius, 4.4 * s);
        EXPECT_NEAR(dots[0].color.alphaF(), 0.72 * 0.5, 0.003);
        EXPECT_DOUBLE_EQ(dots[1].radius, 2.35 * s);
        EXPECT_NEAR(dots[1].color.alphaF(), 0.5, 0.003);
    }
    {
        RecordingSketchCanvas canvas;
        drawStyledMeasurementEndpoint(canvas, kTeal, Style::surveyTarget, { 0, 0 }, { 100, 0 }, s);
        const auto bars = canvas.opsOfKind(Kind::strokeLine);
        ASSERT_EQ(bars.size(), 2u);
        // The bar stands across the line and is centred on the measured point: 7.5 × 2 = 15 to
        // each side. The widths are 5 × 2 for the halo and 2.2 × 2 for the core.
        EXPECT_EQ(bars[0].line, QLineF(0, -15, 0, 15));
        EXPECT_DOUBLE_EQ(bars[0].stroke.width, 10);
        EXPECT_DOUBLE_EQ(bars[1].stroke.width, 4.4);
        EXPECT_EQ(canvas.opsOfKind(Kind::fillCircle).size(), 1u);
    }
    {
        RecordingSketchCanvas canvas;
        drawStyledMeasurementEndpoint(canvas, kTeal, Style::architectural, { 0, 0 }, { 100, 0 }, s);
        const auto ticks = canvas.opsOfKind(Kind::strokeLine);
        ASSERT_EQ(ticks.size(), 2u);
        // Only the length is checked, 26 at this scale, and not the angle of the tick.
        EXPECT_NEAR(ticks[0].line.length(), 13 * s, 1e-9);
        EXPECT_EQ(ticks[1].stroke.cap, Qt::SquareCap);
    }
    {
        RecordingSketchCanvas canvas;
        drawStyledMeasurementEndpoint(canvas, kTeal, Style::fieldContrast, { 0, 0 }, { 100, 0 }, s);
        const auto chevrons = canvas.opsOfKind(Kind::strokePath);
        ASSERT_EQ(chevrons.size(), 2u);
        // The apex is the middle point and touches the measured point; the arms reach 17 × 2 = 34
        // back along the line and 9 × 2 = 18 to each side. The path stays open, so there is no
        // closing edge.
        EXPECT_EQ(chevrons[1].path.toSubpathPolygons().front(),
            QPolygonF({ { 34, 18 }, { 0, 0 }, { 34, -18 } }));
    }
}

TEST(PolylineNodeTest, SelectedRingSizes)
{
    RecordingSketchCanvas canvas;
    // The last argument is the scale of 2 that appears in each expected size below.
    drawStyledPolylineNode(canvas, { 50, 50 }, kTeal, true, Style::minimalTechnical, 1, 2);
    const auto rings = canvas.opsOfKind(Kind::strokeCircle);
    ASSERT_EQ(rings.size(), 2u);
    // The ring's radius is 10 × 0.78 × 2 = 15.6, and the halo ring lies 2 × 2 further out, at
    // 19.6. Both are stroked circles; the filled dot of radius 3.4 in the middle is a separate
    // operation.
    EXPECT_DOUBLE_EQ(rings[0].radius, 2 * 2 + 10 * 0.78 * 2);
    EXPECT_DOUBLE_EQ(rings[0].stroke.width, 5 * 2);
    EXPECT_DOUBLE_EQ(rings[1].radius, 10 * 0.78 * 2);
    EXPECT_DOUBLE_EQ(rings[1].stroke.width, 2.8 * 2);
    ASSERT_EQ(canvas.opsOfKind(Kind::fillCircle).size(), 1u);
    EXPECT_DOUBLE_EQ(canvas.opsOfKind(Kind::fillCircle)[0].radius, 1.7 * 2);
}

TEST(PolylineNodeTest, HexagonStartsStraightAboveTheCentre)
{
    RecordingSketchCanvas canvas;
    drawStyledPolylineNode(canvas, { 50, 50 }, kTeal, false, Style::surveyTarget, 1, 1);
    const auto body = canvas.opsOfKind(Kind::fillPath);
    ASSERT_EQ(body.size(), 1u);
    const QPolygonF corners = body[0].path.toSubpathPolygons().front();
    EXPECT_NEAR(corners[0].x(), 50, 1e-9);
    // The y axis points down, so straight above the centre means a smaller y: 50 − 6.72 = 43.28.
    // The test checks only the first corner, which fixes how the hexagon is turned.
    EXPECT_NEAR(corners[0].y(), 50 - 7 * 0.96, 1e-9);
    EXPECT_EQ(canvas.opsOfKind(Kind::strokePath).front().stroke.width, 4);
}

TEST(ExtensionLinesTest, AnchorOnTheLineEndDrawsCrossTick)
{
    RecordingSketchCanvas canvas;
    // The points given first are the anchors and the later pair is the measurement line. They
    // coincide here, so there is no support to draw and a tick across the line, 15 to each side,
    // takes its place; the overshoot of 8 does not lengthen it.
    drawStyledKorvaneExtensionLines(
        canvas, { 0, 0 }, { 100, 0 }, kTeal, { 0, 0 }, { 100, 0 }, 1, { .overshoot = 8 });
    const auto strokes = canvas.opsOfKind(Kind::strokeLine);
    ASSERT_EQ(strokes.size(), 6u); // two ticks of three passes
    EXPECT_NEAR(strokes[0].line.length(), 30, 1e-9);
    EXPECT_EQ(strokes[0].line, QLineF(0, -15, 0, 15));
    EXPECT_DOUBLE_EQ(strokes[1].stroke.width, 0.72 * 3);
}

TEST(ExtensionLinesTest, SupportLeavesTheGapAndOvershoots)
{
    const struct
    {
        double gap;
        double scale;
        QPointF anchor;
        QLineF expected;
    } cases[] = {
        { 4, 1, { 0, 50 }, QLineF(0, 46, 0, -8) },
        { 100, 1, { 0, 50 }, QLineF(0, 1, 0, -8) }, // gap larger than the support: s short
        { 100, 2, { 0, 1.5 }, QLineF(0, 1.5, 0, -16) }, // less than s from the end: at the anchor
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.gap << " at " << c.scale);
        RecordingSketchCanvas canvas;
        drawStyledKorvaneExtensionLines(canvas, c.anchor, { 100, 50 }, kTeal, { 0, 0 }, { 100, 0 },
            c.scale, { .gap = c.gap, .overshoot = 8 });
        const auto strokes = canvas.opsOfKind(Kind::strokeLine);
        ASSERT_FALSE(strokes.empty());
        // The first stroke belongs to the support at the start anchor; the one at the other end is
        // not compared.
        EXPECT_EQ(strokes[0].line, c.expected);
    }
}

TEST(ExtensionLinesTest, NothingForAMeasurementLineShorterThanOne)
{
    RecordingSketchCanvas canvas;
    // The anchors lie far from the line, so supports could be drawn; it is the measurement line's
    // length of 0.5 that suppresses them.
    drawStyledKorvaneExtensionLines(
        canvas, { 0, 100 }, { 100, 100 }, kTeal, { 0, 0 }, { 0.5, 0 }, 1, {});
    EXPECT_TRUE(canvas.ops().empty());
}

} // namespace
} // namespace korvane
