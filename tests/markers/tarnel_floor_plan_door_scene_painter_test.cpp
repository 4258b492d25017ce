/*
 * Tests how a door scene, a list of paths with verbs, colours and dashes, is turned into drawing
 * calls. Most checks paint onto a recording canvas and read back the order, style and geometry of
 * its operations; one paints into an image to check the scaling. Dashes are cut into the path
 * itself before it is stroked, so the recorded path already holds the separate pieces.
 */
#include "markers/door_glyphs/tarnel_floor_plan_door_scene_painter.h"

#include "canvas/recording_sketch_canvas.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// The values are the verb's coordinates as x and y pairs; a closing verb has none.
TarnelFloorPlanDoorVisualCommand command(char verb, std::vector<double> values = {})
{
    return { verb, std::move(values) };
}

// The pieces of a stroked path, each as its list of points.
std::vector<QPolygonF> piecesOf(const QPainterPath &path)
{
    std::vector<QPolygonF> pieces;
    // Each dash starts with its own move, so it comes back as a separate polygon.
    for (const QPolygonF &piece : path.toSubpathPolygons()) {
        pieces.push_back(piece);
    }
    return pieces;
}

} // namespace

TEST(TarnelFloorPlanDoorScenePainter, DashesRestartAtEveryContour)
{
    // An open line of 20 and a closed 20 by 10 rectangle in one path, dashed 6 on, 5 off.
    TarnelFloorPlanDoorVisualPath path;
    path.commands = { command('M', { 0, 0 }), command('L', { 20, 0 }), command('M', { 10, 10 }),
        command('L', { 30, 10 }), command('L', { 30, 20 }), command('L', { 10, 20 }),
        command('Z') };
    path.stroke = QStringLiteral("#4e94b0");
    path.strokeWidth = 3;
    path.opacity = 0.5;
    path.dash = { 6, 5 };
    RecordingSketchCanvas canvas;
    TarnelFloorPlanDoorScenePainter({ { path } }).paintScene(canvas);

    const auto strokes = canvas.opsOfKind(RecordedSketchOp::Kind::strokePath);
    ASSERT_EQ(strokes.size(), 1u);
    // The path sets no fill colour, so no fill is recorded at all.
    EXPECT_TRUE(canvas.opsOfKind(RecordedSketchOp::Kind::fillPath).empty());
    const StrokeStyle &style = strokes[0].stroke;
    // Flat caps keep each dash at its given length; round or square ones would eat into the gaps.
    EXPECT_EQ(style.cap, Qt::FlatCap);
    EXPECT_EQ(style.join, Qt::RoundJoin);
    EXPECT_DOUBLE_EQ(style.width, 3);
    EXPECT_EQ(style.color.rgb(), QColor(0x4e, 0x94, 0xb0).rgb());
    // The path's opacity ends up in the colour's alpha, which QColor stores as an integer, hence
    // the tolerance.
    EXPECT_NEAR(style.color.alphaF(), 0.5, 1e-3);

    // The pattern repeats every 11 units. Round the rectangle's 60 units, dashes start at 0, 11,
    // 22, 33, 44 and 55. The one at 22 is 2 past the first corner, at (30, 12), and the one at 55
    // is cut to 5 units where the contour ends.
    const std::vector<QPolygonF> expected = {
        // The line: dashes at 0 and 11.
        QPolygonF({ { 0, 0 }, { 6, 0 } }),
        QPolygonF({ { 11, 0 }, { 17, 0 } }),
        // The rectangle starts afresh at its first corner, though the line ended in a gap,
        // and its dashes bend round its corners.
        QPolygonF({ { 10, 10 }, { 16, 10 } }),
        QPolygonF({ { 21, 10 }, { 27, 10 } }),
        QPolygonF({ { 30, 12 }, { 30, 18 } }),
        QPolygonF({ { 27, 20 }, { 21, 20 } }),
        QPolygonF({ { 16, 20 }, { 10, 20 } }),
        QPolygonF({ { 10, 15 }, { 10, 10 } }),
    };
    const auto pieces = piecesOf(strokes[0].path);
    ASSERT_EQ(pieces.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(pieces[i].size(), expected[i].size());
        for (qsizetype j = 0; j < expected[i].size(); ++j) {
            EXPECT_NEAR(pieces[i][j].x(), expected[i][j].x(), 1e-9);
            EXPECT_NEAR(pieces[i][j].y(), expected[i][j].y(), 1e-9);
        }
    }
}

TEST(TarnelFloorPlanDoorScenePainter, FillsThenStrokesEachPathInOrder)
{
    TarnelFloorPlanDoorVisualPath both;
    // The unknown verb sits in the middle of the path, so the test also shows that drawing goes on
    // from the point before it.
    both.commands = { command('M', { 10, 10 }), command('L', { 20, 10 }), command('X', { 1 }),
        command('L', { 20, 20 }), command('Z') };
    both.fill = QStringLiteral("#addce9");
    both.stroke = QStringLiteral("#b87925");
    both.strokeWidth = 2;
    TarnelFloorPlanDoorVisualPath curve;
    curve.commands = { command('M', { 0, 0 }), command('C', { 0, 10, 10, 10, 10, 0 }) };
    curve.stroke = QStringLiteral("#676a70");
    RecordingSketchCanvas canvas;
    TarnelFloorPlanDoorScenePainter({ { both, curve } }).paintScene(canvas);

    using Kind = RecordedSketchOp::Kind;
    std::vector<Kind> kinds;
    for (const auto &op : canvas.ops()) {
        kinds.push_back(op.kind);
    }
    // A single save and restore surround the whole scene, not each path. The curve has no fill and
    // adds just one stroke.
    EXPECT_EQ(kinds,
        (std::vector<Kind>{
            Kind::save, Kind::fillPath, Kind::strokePath, Kind::strokePath, Kind::restore }));
    EXPECT_EQ(canvas.ops()[1].color, QColor(0xad, 0xdc, 0xe9));
    // The unknown verb is skipped: a triangle of three corners.
    EXPECT_EQ(canvas.ops()[1].path.elementCount(), 4);
    // Element 0 is the move; a cubic curve then takes three elements, of which only the first has
    // this type.
    EXPECT_EQ(canvas.ops()[3].path.elementAt(1).type, QPainterPath::CurveToElement);
}

TEST(TarnelFloorPlanDoorScenePainter, PaintStretchesTheBoxOverTheSize)
{
    TarnelFloorPlanDoorVisualPath square;
    // The square fills the right half of a box of 100 by 100. Stretched to 40 by 20, x from 50 to
    // 100 becomes 20 to 40, so pixel 10 stays clear while 30 and the last corner are covered.
    square.commands = { command('M', { 50, 0 }), command('L', { 100, 0 }),
        command('L', { 100, 100 }), command('L', { 50, 100 }), command('Z') };
    square.fill = QStringLiteral("#000000");
    QImage image(40, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    TarnelFloorPlanDoorScenePainter({ { square } }).paint(painter, QSizeF(40, 20));
    painter.end();
    EXPECT_EQ(qAlpha(image.pixel(10, 10)), 0);
    EXPECT_EQ(qAlpha(image.pixel(30, 10)), 255);
    EXPECT_EQ(qAlpha(image.pixel(39, 19)), 255);
}

TEST(TarnelFloorPlanDoorScenePainter, PatternsThatCannotAdvanceDrawNoDashes)
{
    QPainterPath line;
    // An empty QPainterPath starts at the origin, so this is a line of length 10.
    line.lineTo(10, 0);
    // A pattern of total length zero would stay at one place on the line, and a negative or
    // infinite length gives no usable step. Each of them yields an empty path.
    for (const std::vector<double> &dash : { std::vector<double>{ 0, 0 },
             std::vector<double>{ -1, 3 }, std::vector<double>{ qInf(), 1 } }) {
        EXPECT_TRUE(tarnelDoorSceneDashes(line, dash).isEmpty());
    }
}
