/*
 * Checks how a measurement document turns into drawing calls by recording the calls instead of
 * rasterising them. The painter tests build a small document with the helpers at the top, run it
 * through the painter, usually on an 800 × 600 rectangle, and search the recorded operations by
 * kind or by text. The record keeps paint order and many checks index into it, so a change in the
 * number or order of passes shifts what those indexes mean. One test paints on a real image and
 * probes pixels instead, and a few call the colour, label and icon functions directly, without a
 * painter.
 */
#include "canvas/material_icon.h"
#include "canvas/recording_sketch_canvas.h"
#include "canvas/sketch_colors.h"
#include "canvas/sketch_document_painter.h"
#include "canvas/sketch_marker_icons.h"
#include "canvas/tarnel_icon_picture_cache.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace korvane {
namespace {

using Kind = RecordedSketchOp::Kind;

// Normalized coordinates are multiplied by this size, so { 0.25, 0.5 } becomes (200, 300). With s
// = 1 the sizes expected below are unscaled pixel values, such as the label distance of 24.
const QRectF kImage(0, 0, 800, 600); // s = 1 at zoom 1
// Blue is the default layer's colour, amber marks selected or highlighted lines, and indigo marks
// review items. They are spelled out as literals so that a changed palette makes the tests fail.
const QColor kBlue(0x63, 0xA8, 0xFF);
const QColor kAmber(0xFF, 0xC8, 0x57);
const QColor kIndigo(0x5D, 0x5F, 0xEF);

// The document comes with one visible layer at index 0, whose id is defaultSketchLayerId().
// Elements need the id of an existing layer to be drawn, and the tests adjust this one through
// layers[0].
MeasurementDocument emptyDocument()
{
    return MeasurementDocument::createEmpty(QStringLiteral("capture-1"), Instant{});
}

// Fields not set here, such as visibility and opacity, keep the defaults of SketchLayer.
SketchLayer layerNamed(const QString &id, SketchLineColor color = SketchLineColor::green)
{
    SketchLayer layer;
    layer.id = id;
    layer.name = id;
    layer.color = color;
    return layer;
}

// 2350 mm shown in metres gives the label "2.35 m" that several tests search for, so a change of
// value or unit here must be carried over to them. Tests that need another layer, no value or
// another source overwrite the fields afterwards.
MeasurementLine lineFrom(
    NormalizedPoint start, NormalizedPoint end, const QString &id = QStringLiteral("line-1"))
{
    MeasurementLine line;
    line.id = id;
    line.start = start;
    line.end = end;
    line.layerId = defaultSketchLayerId();
    line.valueMm = 2350;
    line.displayUnit = MeasurementUnit::meter;
    line.source = MeasurementSource::ar;
    return line;
}

// A horizontal line across the middle of the image: from (200, 300) to (600, 300).
MeasurementLine middleLine(const QString &id = QStringLiteral("line-1"))
{
    return lineFrom({ 0.25, 0.5 }, { 0.75, 0.5 }, id);
}

std::vector<RecordedSketchOp> paintOps(const MeasurementDocument &document,
    SketchPainterOptions options = {}, const QRectF &image = kImage)
{
    RecordingSketchCanvas canvas;
    SketchDocumentPainter(image, document, std::move(options)).paint(canvas);
    return canvas.ops();
}

// Copies the matching operations in paint order, so index i in the result is the i-th drawn of
// that kind, whatever was drawn in between.
std::vector<RecordedSketchOp> ofKind(const std::vector<RecordedSketchOp> &ops, Kind kind)
{
    std::vector<RecordedSketchOp> result;
    for (const RecordedSketchOp &op : ops) {
        if (op.kind == kind) {
            result.push_back(op);
        }
    }
    return result;
}

QStringList texts(const std::vector<RecordedSketchOp> &ops)
{
    QStringList result;
    for (const RecordedSketchOp &op : ofKind(ops, Kind::text)) {
        result << op.plainText();
    }
    return result;
}

// The result points into ops, so callers keep the vector in a named variable while they use it.
// When several texts are equal, the one painted first is returned.
const RecordedSketchOp *textOp(const std::vector<RecordedSketchOp> &ops, const QString &text)
{
    for (const RecordedSketchOp &op : ops) {
        if (op.kind == Kind::text && op.plainText() == text) {
            return &op;
        }
    }
    return nullptr;
}

// The core pass of the first styled line: the second straight stroke.
RecordedSketchOp coreOf(const std::vector<RecordedSketchOp> &ops)
{
    // An unselected line is stroked in three passes: halo, core and highlight. The cores of the
    // first two lines are therefore strokes 1 and 4. Using at() turns too few strokes into an
    // exception, which fails the test, instead of a read past the end.
    return ofKind(ops, Kind::strokeLine).at(1);
}

// For the review layer, the custom colour #A37BE9 is replaced by indigo in either letter case. Any
// other custom colour is kept there, as is #A37BE9 itself on a layer with another id. Without a
// custom colour the palette entry applies, here gray.
TEST(SketchLayerColorTest, ReviewLayerCustomAndPaletteColours)
{
    const struct
    {
        QString id;
        std::optional<QString> custom;
        QColor expected;
    } cases[] = {
        { QStringLiteral("korvane-review-missing"), QStringLiteral("#A37BE9"), kIndigo },
        { QStringLiteral("korvane-review-missing"), QStringLiteral("#a37be9"), kIndigo },
        { QStringLiteral("korvane-review-missing"), QStringLiteral("#102030"),
            QColor(0x10, 0x20, 0x30) },
        { QStringLiteral("other"), QStringLiteral("#A37BE9"), QColor(0xA3, 0x7B, 0xE9) },
        { QStringLiteral("korvane-review-missing"), std::nullopt, QColor(0xB8, 0xC2, 0xCC) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.custom.value_or(QStringLiteral("none")).toStdString());
        SketchLayer layer = layerNamed(c.id, SketchLineColor::gray);
        layer.customColorHex = c.custom;
        EXPECT_EQ(sketchLayerColorValue(layer), c.expected);
        EXPECT_EQ(sketchLayerColorValue(layer).alpha(), 255);
    }
}

TEST(ViewerAreaLabelTest, TextsWithAndWithoutScale)
{
    // No scale is set yet, so the second line of the label says so instead of giving a size.
    SketchArea area;
    area.label = QStringLiteral("Kuhinja");
    area.points = { { 0.1, 0.1 }, { 0.5, 0.1 }, { 0.5, 0.5 } };
    EXPECT_EQ(viewerAreaLabel(area, true), QStringLiteral("Kuhinja\nbrez merila"));

    // A rectangle w × h at 10,000 mm per unit: w·h = 0.12345678 and 2(w + h) = 1.42.
    const double sum = 0.71;
    const double product = 0.12345678;
    // The sides are the two roots of t² − 0.71·t + 0.12345678 = 0, about 0.4057 and 0.3043, so sum
    // and product come out as chosen.
    const double w = (sum + std::sqrt(sum * sum - 4 * product)) / 2;
    const double h = sum - w;
    area.points = { { 0, 0 }, { w, 0 }, { w, h }, { 0, h } };
    // One unit is 10 m, so the area is 0.12345678 × 100 = 12.345678 m², rounded to 12.35, and the
    // perimeter is 1.42 × 10 = 14.20 m. The second argument only decides whether the units are
    // written.
    area.scaleMmPerNormalizedUnit = 10'000;
    area.referenceLineId = QStringLiteral("line-1");
    EXPECT_EQ(viewerAreaMeasurementLabel(area, true), QStringLiteral("12.35 m² · 14.20 m"));
    EXPECT_EQ(viewerAreaMeasurementLabel(area, false), QStringLiteral("12.35 · 14.20"));
}

TEST(SketchDocumentPainterTest, ClipsToTheImageAndRestores)
{
    const auto ops = paintOps(emptyDocument());
    // Save, clip and restore are what remains when no element is drawn. Other tests rely on this
    // count of 3 to show that nothing was painted.
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops[0].kind, Kind::save);
    EXPECT_EQ(ops[1].kind, Kind::clipRect);
    EXPECT_EQ(ops[1].rect, kImage);
    EXPECT_EQ(ops[2].kind, Kind::restore);
}

// Both a line and a marker sit on the hidden layer, so the bare count of 3 shows that neither kind
// gets past the visibility check.
TEST(SketchDocumentPainterTest, HiddenLayerDrawsNothing)
{
    MeasurementDocument document = emptyDocument();
    document.layers[0].isVisible = false;
    document.lines = { middleLine() };
    SketchMarker marker;
    marker.id = QStringLiteral("marker-1");
    marker.position = { 0.5, 0.5 };
    marker.layerId = defaultSketchLayerId();
    document.markers = { marker };
    EXPECT_EQ(paintOps(document).size(), 3u);
}

TEST(SketchDocumentPainterTest, LayerOpacityReplacesTheAlphaOfElementColours)
{
    MeasurementDocument document = emptyDocument();
    document.layers[0].opacity = 0.15;
    document.lines = { middleLine() };
    const auto ops = paintOps(document);
    // The tolerance of 0.003 leaves room for alpha stored in steps of 1/255, which can be off by
    // about 0.002.
    EXPECT_NEAR(coreOf(ops).stroke.color.alphaF(), 0.15, 0.003);
    // rgb() leaves out the alpha, so this compares only the colour channels, while the line above
    // checks the opacity.
    EXPECT_EQ(coreOf(ops).stroke.color.rgb(), kBlue.rgb());
    const RecordedSketchOp *label = textOp(ops, QStringLiteral("2.35 m"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->color, QColor(Qt::white)); // label text keeps its own opacity
    const auto fills = ofKind(ops, Kind::fillRoundedRect);
    ASSERT_EQ(fills.size(), 1u);
    // The label's background also stays at its own 0.9 instead of taking the layer's 0.15.
    EXPECT_NEAR(fills[0].color.alphaF(), 0.9, 0.003);
}

TEST(SketchDocumentPainterTest, HiddenLinesLeaveNoTraceAndTakeNoLabelRoom)
{
    MeasurementDocument document = emptyDocument();
    // Lines can be hidden in two ways, by their own flag and by an id listed in the options. The
    // three lines share one position, so if a hidden one reserved label room, the shown label
    // would have to move away from its first place.
    MeasurementLine invisible = middleLine(QStringLiteral("a"));
    invisible.isVisible = false;
    document.lines = { middleLine(QStringLiteral("hidden")), invisible,
        middleLine(QStringLiteral("shown")) };
    SketchPainterOptions options;
    options.hiddenLineIds = { QStringLiteral("hidden") };
    const auto ops = paintOps(document, options);
    EXPECT_EQ(ofKind(ops, Kind::text).size(), 1u);
    // The shown line's label takes the first place: 24 below the line.
    EXPECT_DOUBLE_EQ(ofKind(ops, Kind::text).front().rect.center().y(), 324);
}

TEST(SketchDocumentPainterTest, LabelBelowAHorizontalLineAndAboveAZeroLengthOne)
{
    MeasurementDocument document = emptyDocument();
    document.lines = { middleLine() };
    auto box = ofKind(paintOps(document), Kind::fillRoundedRect).front().rect;
    EXPECT_DOUBLE_EQ(box.center().x(), 400);
    EXPECT_DOUBLE_EQ(box.center().y(), 324);

    // Without a length the line has no direction to take a normal from, and the label goes
    // straight up: 300 − 24 = 276.
    document.lines = { lineFrom({ 0.5, 0.5 }, { 0.5, 0.5 }) };
    box = ofKind(paintOps(document), Kind::fillRoundedRect).front().rect;
    EXPECT_DOUBLE_EQ(box.center().y(), 276);
}

TEST(SketchDocumentPainterTest, SameMidpointMovesTheSecondLabelOnlyWithinALayer)
{
    MeasurementDocument document = emptyDocument();
    // This vertical line runs from (400, 150) to (400, 450) and so shares the midpoint (400, 300)
    // with the horizontal one. Their labels compete for the same surroundings.
    MeasurementLine crossing = lineFrom({ 0.5, 0.25 }, { 0.5, 0.75 }, QStringLiteral("line-2"));
    document.lines = { middleLine(), crossing };
    auto boxes = ofKind(paintOps(document), Kind::fillRoundedRect);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_FALSE(boxes[0].rect.intersects(boxes[1].rect));

    document.layers.push_back(layerNamed(QStringLiteral("second")));
    document.lines[1].layerId = QStringLiteral("second");
    document.lines[1].start = { 0.25, 0.5 };
    document.lines[1].end = { 0.75, 0.5 };
    boxes = ofKind(paintOps(document), Kind::fillRoundedRect);
    ASSERT_EQ(boxes.size(), 2u);
    // The two lines now coincide but lie on different layers. Equal boxes show that label
    // placement starts afresh for each layer; otherwise the second label would have avoided the
    // first.
    EXPECT_EQ(boxes[0].rect, boxes[1].rect);
}

TEST(SketchDocumentPainterTest, LabelThatFitsNowhereUsesTheFirstCandidate)
{
    MeasurementDocument document = emptyDocument();
    document.lines = { lineFrom({ 0.1, 0.5 }, { 0.9, 0.5 }) };
    const QRectF tiny(0, 0, 100, 30); // shorter than any label
    const auto boxes = ofKind(paintOps(document, {}, tiny), Kind::fillRoundedRect);
    ASSERT_EQ(boxes.size(), 1u);
    // The line is at y = 15 and the label's centre at 39, below the 30 high image. The fallback
    // keeps the first candidate where it is and does not push it back inside.
    EXPECT_DOUBLE_EQ(boxes[0].rect.center().y(), 15 + 24);
}

TEST(SketchDocumentPainterTest, PendingAndReviewRequestLabels)
{
    MeasurementDocument document = emptyDocument();
    MeasurementLine pending = lineFrom({ 0.1, 0.2 }, { 0.4, 0.2 }, QStringLiteral("line-p"));
    pending.valueMm.reset();
    pending.displayUnit.reset();
    pending.source.reset();
    MeasurementLine request = pending;
    // Apart from its position, the request differs from the pending line only in its id, so the id
    // alone brings the plus sign and the indigo colour.
    request.id = QStringLiteral("review-request-7");
    request.start = { 0.1, 0.7 };
    request.end = { 0.4, 0.7 };
    document.lines = { pending, request };
    auto ops = paintOps(document);
    EXPECT_EQ(texts(ops), QStringList({ QStringLiteral("?"), QStringLiteral("+") }));
    EXPECT_EQ(ofKind(ops, Kind::strokeLine).at(4).stroke.color, kIndigo); // its core

    SketchPainterOptions options;
    options.selection = SketchSelection{ SketchElementKind::line, 1 };
    ops = paintOps(document, options);
    // Index 1 selects the request, and amber for the selection takes precedence over indigo. The
    // first line still has three strokes, so the core stays at index 4.
    EXPECT_EQ(ofKind(ops, Kind::strokeLine).at(4).stroke.color, kAmber);
}

TEST(SketchDocumentPainterTest, LineColourRules)
{
    MeasurementDocument document = emptyDocument();
    MeasurementLine own = middleLine();
    own.useLayerColor = false;
    // Red is stored in both halves of the test. With useLayerColor set it is ignored, not erased,
    // and the layer's blue is drawn.
    own.color = SketchLineColor::red;
    document.lines = { own };
    EXPECT_EQ(coreOf(paintOps(document)).stroke.color, QColor(0xFF, 0x6B, 0x6B));
    document.lines[0].useLayerColor = true;
    EXPECT_EQ(coreOf(paintOps(document)).stroke.color, kBlue);
}

TEST(SketchDocumentPainterTest, SelectedLineHasPrecisionWidthsAndHandles)
{
    MeasurementDocument document = emptyDocument();
    document.lines = { middleLine() };
    SketchPainterOptions options;
    options.selection = SketchSelection{ SketchElementKind::line, 0 };
    const auto ops = paintOps(document, options);
    const auto strokes = ofKind(ops, Kind::strokeLine);
    ASSERT_EQ(strokes.size(), 2u); // halo and core, no highlight
    // Selection changes the widths as well as the colour: the core is 4 wide instead of the 3 of a
    // plain line. The rings are the handles at the two ends, the first at (0.25 · 800, 0.5 · 600)
    // = (200, 300).
    EXPECT_DOUBLE_EQ(strokes[0].stroke.width, 8);
    EXPECT_DOUBLE_EQ(strokes[1].stroke.width, 4);
    EXPECT_EQ(strokes[1].stroke.color, kAmber);
    const auto rings = ofKind(ops, Kind::strokeCircle);
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_EQ(rings[0].center, QPointF(200, 300));
    EXPECT_DOUBLE_EQ(rings[0].radius, 9);
    EXPECT_DOUBLE_EQ(rings[0].stroke.width, 3);
}

TEST(SketchDocumentPainterTest, LinesOnlyDrawsPlainLinesAndDrafts)
{
    MeasurementDocument document = emptyDocument();
    document.lines = { middleLine() };
    SketchArea area;
    area.id = QStringLiteral("area-1");
    area.label = QStringLiteral("Soba");
    area.points = { { 0.1, 0.1 }, { 0.3, 0.1 }, { 0.3, 0.3 } };
    area.layerId = defaultSketchLayerId();
    document.areas = { area };
    SketchPainterOptions options;
    options.linesOnly = true;
    // Selection and highlight would each turn the line amber in the normal mode. Here they must
    // have no effect, which is why the core is expected in blue and without handles.
    options.selection = SketchSelection{ SketchElementKind::line, 0 };
    options.highlightedLineIndices = { 0 };
    options.draftAreaPoints = { { 0.9, 0.9 } };
    // The scale in this mode comes from the shorter side, 192 / 256 = 0.75, so the core is 3 ×
    // 0.75 = 2.25 wide.
    const auto ops = paintOps(document, options, QRectF(0, 0, 256, 192)); // s = 0.75
    EXPECT_TRUE(ofKind(ops, Kind::text).empty());
    EXPECT_TRUE(ofKind(ops, Kind::fillRoundedRect).empty());
    EXPECT_TRUE(ofKind(ops, Kind::strokeCircle).empty());
    EXPECT_DOUBLE_EQ(coreOf(ops).stroke.width, 3 * 0.75);
    EXPECT_EQ(coreOf(ops).stroke.color, kBlue);
    EXPECT_EQ(ofKind(ops, Kind::fillCircle).size(), 1u); // the draft area's dot
}

TEST(SketchDocumentPainterTest, DimmedLinesExceptTheHighlightedOne)
{
    MeasurementDocument document = emptyDocument();
    MeasurementLine dimmed = lineFrom({ 0.1, 0.2 }, { 0.4, 0.2 }, QStringLiteral("dim"));
    dimmed.isOrthogonalKorvane = true;
    // The anchors lie 0.1 × 600 = 60 pixels below the line's ends, which gives each end a support
    // to draw.
    dimmed.korvaneStartAnchor = NormalizedPoint{ 0.1, 0.3 };
    dimmed.korvaneEndAnchor = NormalizedPoint{ 0.4, 0.3 };
    document.lines = { dimmed, middleLine(QStringLiteral("lit")) };
    SketchPainterOptions options;
    options.highlightedLineIndices = { 1 };
    options.dimUnhighlighted = true;
    const auto ops = paintOps(document, options);
    // Extension supports (two supports, three passes each) come first, then the line.
    const auto strokes = ofKind(ops, Kind::strokeLine);
    EXPECT_NEAR(strokes.at(1).stroke.color.alphaF(), 0.18, 0.003);
    EXPECT_NEAR(strokes.at(7).stroke.color.alphaF(), 0.18, 0.003);
    // Both lines read "2.35 m". The dimmed one comes first in the document, so its label is the
    // one found.
    const RecordedSketchOp *dimLabel = textOp(ops, QStringLiteral("2.35 m"));
    ASSERT_NE(dimLabel, nullptr);
    EXPECT_NEAR(dimLabel->color.alphaF(), 0.18, 0.003);
    const auto borders = ofKind(ops, Kind::strokeRoundedRect);
    ASSERT_EQ(borders.size(), 2u);
    EXPECT_EQ(borders[0].stroke.color, kBlue); // borders keep the full colour
    EXPECT_EQ(borders[1].stroke.color, kAmber);
}

TEST(SketchDocumentPainterTest, LaserReferenceAndLockedTexts)
{
    MeasurementDocument document = emptyDocument();
    MeasurementLine line = middleLine();
    line.source = MeasurementSource::bluetooth;
    line.laserReference = MeasurementLaserReference::rear;
    line.isLocked = true;
    document.lines = { line };
    const auto ops = paintOps(document);
    const RecordedSketchOp *reference = textOp(ops, QStringLiteral("ZADAJ"));
    const RecordedSketchOp *locked = textOp(ops, QStringLiteral("ZAKLENJENO"));
    ASSERT_NE(reference, nullptr);
    ASSERT_NE(locked, nullptr);
    // At s = 1 the reference text is centred at y = 276 and the locked note one step further out
    // at 252. The space above the line is then taken, and the value belongs below it.
    EXPECT_NEAR(reference->rect.center().y(), 300 - 24, 1.0);
    EXPECT_NEAR(locked->rect.center().y(), 300 - 48, 1.0);
    // The value label went below (the first candidate), clear of the reference text.
    EXPECT_NEAR(textOp(ops, QStringLiteral("2.35 m"))->rect.center().y(), 324, 1.0);
}

TEST(SketchDocumentPainterTest, PolylineLinesGetNodesInsteadOfEndMarks)
{
    MeasurementDocument document = emptyDocument();
    MeasurementLine line = middleLine();
    // Node ids at the ends switch the end marks to diamonds. Arrows also give two filled paths, as
    // the draft line test shows, so it is the stroked outlines that tell the two apart.
    line.startNodeId = QStringLiteral("n1");
    line.endNodeId = QStringLiteral("n2");
    document.lines = { line };
    const auto ops = paintOps(document);
    // Diamonds: a halo outline and a filled body at each end; no arrows.
    EXPECT_EQ(ofKind(ops, Kind::strokePath).size(), 2u);
    EXPECT_EQ(ofKind(ops, Kind::fillPath).size(), 2u);
}

TEST(SketchDocumentPainterTest, PinWarningMarkerShowsDiscsAndExclamation)
{
    MeasurementDocument document = emptyDocument();
    SketchMarker marker;
    marker.id = QStringLiteral("marker-1");
    marker.position = { 0.5, 0.5 };
    marker.kind = SketchMarkerKind::warning;
    marker.layerId = defaultSketchLayerId();
    document.markers = { marker };
    const auto ops = paintOps(document);
    const auto discs = ofKind(ops, Kind::fillCircle);
    ASSERT_EQ(discs.size(), 2u);
    EXPECT_DOUBLE_EQ(discs[0].radius, 17);
    // fromRgba() keeps the alpha byte 0xDD, whereas constructing a QColor from the same number
    // would make it opaque. The larger dark disc is drawn first and shows as a rim 3 wide around
    // the inner one.
    EXPECT_EQ(discs[0].color, QColor::fromRgba(0xDD000000));
    EXPECT_DOUBLE_EQ(discs[1].radius, 14);
    EXPECT_EQ(texts(ops), QStringList{ QStringLiteral("!") });
}

// Gives the same answer to each request and notes what was asked, without drawing on the canvas.
// Any glyph in the record therefore comes from the painter's own fallback.
class FixedAnswerIconCache : public TarnelIconPictureCache
{
public:
    explicit FixedAnswerIconCache(TarnelIconPaintResult answer)
        : m_answer(answer)
    {
    }
    TarnelIconPaintResult paintMaterial(
        SketchCanvas &, const MaterialIcon &icon, const QRectF &rect) override
    {
        asked.push_back({ icon, rect });
        return m_answer;
    }
    std::vector<std::pair<MaterialIcon, QRectF>> asked;

private:
    TarnelIconPaintResult m_answer;
};

TEST(SketchDocumentPainterTest, CatalogIconsReplaceGlyphsUnlessMissing)
{
    MeasurementDocument document = emptyDocument();
    SketchMarker marker;
    marker.id = QStringLiteral("marker-1");
    marker.position = { 0.5, 0.5 };
    marker.symbol = SketchMarkerSymbol::door;
    // The surrounding spaces must be trimmed before the label is drawn.
    marker.label = QStringLiteral("  Vrata ");
    marker.layerId = defaultSketchLayerId();
    document.markers = { marker };
    const struct
    {
        TarnelIconPaintResult answer;
        bool glyph;
    } cases[] = {
        { TarnelIconPaintResult::painted, false },
        { TarnelIconPaintResult::tombstoned, false },
        { TarnelIconPaintResult::pending, true },
        { TarnelIconPaintResult::missing, true },
        { TarnelIconPaintResult::failed, true },
    };
    // A new cache for each case keeps the count of requests at one. Painted and tombstoned both
    // suppress the glyph, while the other three answers fall back to drawing it as text before the
    // label.
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.answer));
        FixedAnswerIconCache cache(c.answer);
        SketchPainterOptions options;
        options.iconPictures = &cache;
        const auto ops = paintOps(document, options);
        ASSERT_EQ(cache.asked.size(), 1u);
        EXPECT_EQ(cache.asked[0].first, *sketchMarkerIcon(SketchMarkerSymbol::door));
        // The icon's box is 19 × 19 around the marker at (400, 300), so it starts at 400 − 9.5 =
        // 390.5 and 300 − 9.5 = 290.5.
        EXPECT_EQ(cache.asked[0].second, QRectF(390.5, 290.5, 19, 19));
        QStringList expected;
        if (c.glyph) {
            expected << sketchMarkerIcon(SketchMarkerSymbol::door)->text();
        }
        expected << QStringLiteral("Vrata");
        EXPECT_EQ(texts(ops), expected);
    }
}

TEST(SketchDocumentPainterTest, DraftLineAndDraftAreaOfOnePoint)
{
    MeasurementDocument document = emptyDocument();
    document.layers[0].opacity = 0.5;
    SketchPainterOptions options;
    options.draftStart = NormalizedPoint{ 0.1, 0.1 };
    options.draftEnd = NormalizedPoint{ 0.5, 0.1 };
    options.draftAreaPoints = { { 0.5, 0.5 } };
    const auto ops = paintOps(document, options);
    // The document has no lines of its own, so the first styled line is the draft. It takes both
    // colour and opacity from the layer.
    EXPECT_EQ(coreOf(ops).stroke.color.rgb(), kBlue.rgb());
    EXPECT_NEAR(coreOf(ops).stroke.color.alphaF(), 0.5, 0.003);
    EXPECT_EQ(ofKind(ops, Kind::fillPath).size(), 2u); // the two arrows
    const auto dots = ofKind(ops, Kind::fillCircle);
    ASSERT_EQ(dots.size(), 1u);
    EXPECT_EQ(dots[0].center, QPointF(400, 300));
    EXPECT_DOUBLE_EQ(dots[0].radius, 6);
    // Comparing whole colours includes the alpha: the dot stays opaque although the layer's
    // opacity is 0.5. One point gives no outline, hence no stroked path.
    EXPECT_EQ(dots[0].color, kAmber);
    EXPECT_TRUE(ofKind(ops, Kind::strokePath).empty());
}

TEST(SketchDocumentPainterTest, ElementsOfUnknownLayersAreNotDrawn)
{
    MeasurementDocument document = emptyDocument();
    MeasurementLine stray = middleLine();
    stray.layerId = QStringLiteral("gone");
    document.lines = { stray };
    // An element whose layer id matches no layer is skipped and does not fall back to the default
    // layer.
    EXPECT_EQ(paintOps(document).size(), 3u);
}

TEST(SketchDocumentPainterPixelTest, DrawsOverAnImageWithinItsRectangle)
{
    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(40, 40, 40));
    MeasurementDocument document = emptyDocument();
    document.lines = { lineFrom({ 0.1, 0.5 }, { 0.9, 0.5 }) };
    SketchArea area;
    area.id = QStringLiteral("area-1");
    area.label = QStringLiteral("A");
    area.points = { { 0.05, 0.05 }, { 0.3, 0.05 }, { 0.3, 0.3 }, { 0.05, 0.3 } };
    area.layerId = defaultSketchLayerId();
    document.areas = { area };
    {
        // The inner block destroys the painter, and so ends painting on the image, before the
        // pixels are read.
        QPainter painter(&image);
        SketchDocumentPainter(QRectF(0, 0, 400, 300), document).paint(painter);
    }
    // The core of the line is blue with a white highlight in its middle; below it the halo.
    const QColor core = image.pixelColor(120, 150);
    EXPECT_GT(core.blue(), 200);
    EXPECT_LT(core.red(), 160);
    const QColor halo = image.pixelColor(120, 153);
    EXPECT_LT(halo.red() + halo.green() + halo.blue(), 40 * 3);
    // Inside the area, away from its label: the photo tinted blue at 18 %.
    const QColor tinted = image.pixelColor(26, 20);
    EXPECT_NEAR(tinted.blue(), 40 + (255 - 40) * 0.18, 3);
    // Far from everything the photo is untouched.
    EXPECT_EQ(image.pixelColor(390, 290), QColor(40, 40, 40));
}

} // namespace
} // namespace korvane

namespace korvane {
namespace {

TEST(ViewerDocumentMarkerIconsTest, IconsOfMarkersInOrderWithoutPins)
{
    MeasurementDocument document = MeasurementDocument::createEmpty(QStringLiteral("c"), Instant{});
    // The pin stands between two markers that have icons, so the test also shows that skipping it
    // leaves no gap and keeps the order of the others.
    for (SketchMarkerSymbol symbol :
        { SketchMarkerSymbol::door, SketchMarkerSymbol::pin, SketchMarkerSymbol::note }) {
        SketchMarker marker;
        marker.symbol = symbol;
        document.markers.push_back(marker);
    }
    const QList<MaterialIcon> icons = viewerDocumentMarkerIcons(document);
    ASSERT_EQ(icons.size(), 2);
    EXPECT_EQ(icons[0].codePoint, 0xeffdu); // door_front
    EXPECT_EQ(icons[1].codePoint, 0xf1fcu); // sticky_note_2
    EXPECT_EQ(icons[0].fontFamily, QStringLiteral("Material Icons"));
}

} // namespace
} // namespace korvane
