/*
 * Feeds small DXF texts, built from lists of alternating group codes and values, through the
 * parser and compares the resulting primitives, points and bounds with exact expected values. Most
 * parser tests go through a helper that expands polylines into segments, so a test can count and
 * compare what would be drawn; those about point storage look at the drawing itself. The later
 * tests leave parsing aside: they check how bounds become an image size, scale and stroke, and how
 * arc angles become a start and a sweep. Table cases add a trace, so that a failure tells which
 * input caused it.
 */
#include "floorplans/dxf/dxf_drawing.h"

#include "floorplans/import/dxf_fuzz_findings.h"
#include "floorplans/import/dxf_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace korvane {
namespace {

using testing::dxfArc;
using testing::dxfCircle;
using testing::dxfEntities;
using testing::dxfGroups;
using testing::dxfLine;

// The view points into `text`, which in many calls is a temporary. Tests go on using the result
// after that temporary is gone, so the drawing must not refer to the input bytes.
std::optional<DxfDrawing> parse(const QByteArray &text)
{
    return DxfDrawing::parse(std::string_view(text.constData(), size_t(text.size())));
}

// The primitives in file order, each polyline as its segments.
std::vector<DxfPrimitive> primitivesOf(const QByteArray &text)
{
    // A refused text gives an empty list, so a test that must tell a refusal from an empty result
    // calls parse itself. The drawing has to outlive the loop, because a polyline holds just a
    // range of the drawing's points.
    const std::optional<DxfDrawing> drawing = parse(text);
    std::vector<DxfPrimitive> primitives;
    for (const DxfPrimitive &primitive :
        drawing ? drawing->primitives() : std::deque<DxfPrimitive>{}) {
        if (const auto *polyline = std::get_if<DxfPolyline>(&primitive)) {
            drawing->forEachSegment(
                *polyline, [&](const DxfSegment &segment) { primitives.push_back(segment); });
        } else {
            primitives.push_back(primitive);
        }
    }
    return primitives;
}

// The flags come before the vertices, in group 70. `vertexGroups` holds codes and values in turn,
// so it needs an even number of items to keep the pairs aligned.
QStringList lightweightPolyline(const QStringList &vertexGroups, int flags)
{
    return QStringList{ QStringLiteral("0"), QStringLiteral("LWPOLYLINE"), QStringLiteral("70"),
        QString::number(flags) }
    + vertexGroups;
}

// Blanks around a number are accepted and underflow gives zero, while overflow gives no value.
// Words such as "nan" and "inf" and hexadecimal digits, which the C library's strtod would take,
// must be refused, and so must trailing characters.
TEST(DxfDecimal, ReadsOnlyDecimalLiterals)
{
    const struct
    {
        const char *text;
        std::optional<double> value;
    } cases[] = {
        { "150", 150.0 },
        { "1.5E+02", 150.0 },
        { "  -2.25 ", -2.25 },
        { "+.5", 0.5 },
        { "3.", 3.0 },
        { "1e-400", 0.0 },
        { "nan", std::nullopt },
        { "inf", std::nullopt },
        { "-infinity", std::nullopt },
        { "1e400", std::nullopt },
        { "0x10", std::nullopt },
        { "1,5", std::nullopt },
        { "", std::nullopt },
        { "+-1", std::nullopt },
        { "1e5e", std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseDxfDecimal(c.text), c.value);
    }
}

TEST(DxfDrawing, OnlyTheFirstGroupOfACodeCounts)
{
    // X of the start (code 10) and Y of the start (code 20) each occur twice with different
    // values, so the result shows which one was taken.
    const auto line = [](const QString &firstX) {
        return QStringList{ QStringLiteral("0"), QStringLiteral("LINE"), QStringLiteral("10"),
            firstX, QStringLiteral("10"), QStringLiteral("5"), QStringLiteral("20"),
            QStringLiteral("7"), QStringLiteral("11"), QStringLiteral("9"), QStringLiteral("21"),
            QStringLiteral("9"), QStringLiteral("20"), QStringLiteral("8") };
    };
    // The later X of 5 must not stand in for the unreadable first one.
    EXPECT_TRUE(primitivesOf(dxfEntities({ line(QStringLiteral("x")) })).empty())
        << "a first X that is no number leaves the line without a start";
    const std::vector<DxfPrimitive> primitives =
        primitivesOf(dxfEntities({ line(QStringLiteral("1")) }));
    ASSERT_EQ(primitives.size(), 1u);
    // The start is (1, 7): the later 5 for X and 8 for Y are ignored, even though the second Y
    // comes after the end point.
    EXPECT_EQ(std::get<DxfSegment>(primitives[0]), (DxfSegment{ { 1, 7 }, { 9, 9 } }));
}

TEST(DxfDrawing, ReadsLinesCirclesAndArcsInFileOrder)
{
    const std::vector<DxfPrimitive> primitives = primitivesOf(
        dxfEntities({ dxfLine(0, 0, 100, 50), dxfCircle(5, 6, 2), dxfArc(1, 2, 3, 270, 90) }));
    ASSERT_EQ(primitives.size(), 3u);
    EXPECT_EQ(std::get<DxfSegment>(primitives[0]), (DxfSegment{ { 0, 0 }, { 100, 50 } }));
    EXPECT_EQ(std::get<DxfCircle>(primitives[1]), (DxfCircle{ { 5, 6 }, 2 }));
    // The angles are kept as the file gives them, although 270 to 90 passes through zero;
    // DxfArcSweep does the normalizing.
    EXPECT_EQ(std::get<DxfArc>(primitives[2]), (DxfArc{ { 1, 2 }, 3, 270, 90 }));
}

TEST(DxfDrawing, BoundsHoldTheWholeCircleOfAnArc)
{
    const std::optional<DxfDrawing> drawing =
        parse(dxfEntities({ dxfLine(0, 0, 1, 1), dxfArc(10, 10, 2, 0, 90) }));
    ASSERT_TRUE(drawing);
    // The maximum is centre plus radius, 10 + 2 = 12, on both axes; the minimum comes from the
    // line's start.
    EXPECT_EQ(drawing->bounds(), (DxfBounds{ 0, 0, 12, 12 }));
}

TEST(DxfDrawing, SkipsEntitiesThatCannotBeDrawn)
{
    // The last line has an unreadable Y for its start, and the arc lacks its end angle, code 51.
    // One drawable entity among these would make the parse succeed.
    const std::optional<DxfDrawing> drawing = parse(dxfEntities({ dxfLine(3, 3, 3, 3),
        dxfCircle(0, 0, 0), dxfCircle(0, 0, -1),
        { QStringLiteral("0"), QStringLiteral("LINE"), QStringLiteral("10"), QStringLiteral("1"),
            QStringLiteral("20"), QStringLiteral("nan"), QStringLiteral("11"), QStringLiteral("2"),
            QStringLiteral("21"), QStringLiteral("2") },
        { QStringLiteral("0"), QStringLiteral("ARC"), QStringLiteral("10"), QStringLiteral("1"),
            QStringLiteral("20"), QStringLiteral("1"), QStringLiteral("40"), QStringLiteral("1"),
            QStringLiteral("50"), QStringLiteral("0") } }));
    // With nothing left to draw, the parser returns no drawing rather than an empty one.
    EXPECT_FALSE(drawing) << "a zero-length line, empty circles and incomplete entities";
}

TEST(DxfDrawing, ReadsOnlyTheEntitiesSection)
{
    // Three lines are placed in a BLOCKS section, in ENTITIES and after its ENDSEC; just the
    // middle one may survive. The INSERT has coordinates but is no drawable entity here, and must
    // not disturb the line after it.
    QStringList lines = { QStringLiteral("0"), QStringLiteral("SECTION"), QStringLiteral("2"),
        QStringLiteral("BLOCKS") };
    lines += dxfLine(0, 0, 5, 5);
    lines += { QStringLiteral("0"), QStringLiteral("ENDSEC"), QStringLiteral("0"),
        QStringLiteral("SECTION"), QStringLiteral("2"), QStringLiteral("ENTITIES"),
        QStringLiteral("0"), QStringLiteral("INSERT"), QStringLiteral("10"), QStringLiteral("1"),
        QStringLiteral("20"), QStringLiteral("1") };
    lines += dxfLine(1, 1, 2, 2);
    lines += { QStringLiteral("0"), QStringLiteral("ENDSEC") };
    lines += dxfLine(7, 7, 9, 9);
    lines += { QStringLiteral("0"), QStringLiteral("EOF") };
    const std::vector<DxfPrimitive> primitives = primitivesOf(dxfGroups(lines));
    ASSERT_EQ(primitives.size(), 1u);
    EXPECT_EQ(std::get<DxfSegment>(primitives[0]), (DxfSegment{ { 1, 1 }, { 2, 2 } }));
}

TEST(DxfDrawing, AnEntitiesSectionWithoutEndLosesItsLastEntity)
{
    QStringList lines = { QStringLiteral("0"), QStringLiteral("SECTION"), QStringLiteral("2"),
        QStringLiteral("ENTITIES") };
    lines += dxfLine(0, 0, 1, 1);
    lines += dxfLine(2, 2, 3, 3);
    // The second LINE completes the first. Nothing follows the second, so it may have been cut
    // short and is dropped.
    EXPECT_EQ(primitivesOf(dxfGroups(lines)).size(), 1u);
}

TEST(DxfDrawing, SplitsLinesAtEveryBreakAndTrimsPairs)
{
    // The text starts with a byte order mark, mixes all three kinds of line break and ends without
    // one. The pair "not a code" and "skipped" is dropped as a pair; dropping one line alone would
    // swap codes and values for the rest. The X of the start, 1.5E+02, is read as 150.
    const std::string text = "\xEF\xBB\xBF 0\r\nSECTION\r2\nENTITIES\r\n0\nLINE\n"
                             " 10 \n\t1.5E+02\nnot a code\nskipped\n20\n0\n11\n0\n21\n0\n"
                             "0\nENDSEC";
    const std::optional<DxfDrawing> drawing = DxfDrawing::parse(text);
    ASSERT_TRUE(drawing);
    ASSERT_EQ(drawing->primitives().size(), 1u);
    EXPECT_EQ(std::get<DxfSegment>(drawing->primitives()[0]), (DxfSegment{ { 150, 0 }, { 0, 0 } }));
}

// Lines of every length around the one from which the reader leaves the bytes to the
// library's searches, each break of every kind (the three taking turns, so a carriage return
// also ends a line before a line feed): read as the same text with line feeds alone.
TEST(DxfDrawing, LinesOfEveryLengthSplitAtEveryBreak)
{
    const char *items[] = { "0", "SECTION", "2", "ENTITIES", "0", "LINE", "10", "1.5", "20", "2",
        "11", "7", "21", "9", "0", "ENDSEC" };
    const char *breaks[] = { "\n", "\r\n", "\r" };
    // Blanks in front lengthen each line without changing its meaning, since they are trimmed.
    // Lengths run from 1, for a bare "0", to 78, for ENTITIES after 70 blanks.
    for (int padding = 0; padding <= 70; ++padding) {
        for (int first = 0; first < 3; ++first) {
            // The number names both loops: 122 means 12 blanks and a first break of index 2.
            SCOPED_TRACE(padding * 10 + first);
            std::string text;
            int k = first;
            for (const char *item : items) {
                // Item n gets break (first + n) % 3, so over the three starts every item is ended
                // by every kind of break.
                text += std::string(size_t(padding), ' ') + item + breaks[k++ % 3];
            }
            const std::optional<DxfDrawing> drawing = DxfDrawing::parse(text);
            ASSERT_TRUE(drawing);
            ASSERT_EQ(drawing->primitives().size(), 1u);
            EXPECT_EQ(std::get<DxfSegment>(drawing->primitives()[0]),
                (DxfSegment{ { 1.5, 2 }, { 7, 9 } }));
        }
    }
}

TEST(DxfDrawing, ClosedLightweightPolylinesCloseFromThreeVertices)
{
    // `two` runs from (0, 0) to (4, 0); `four` goes on to (4, 3) and (0, 3), making a rectangle.
    const QStringList two = { QStringLiteral("10"), QStringLiteral("0"), QStringLiteral("20"),
        QStringLiteral("0"), QStringLiteral("10"), QStringLiteral("4"), QStringLiteral("20"),
        QStringLiteral("0") };
    const QStringList four = two
        + QStringList{ QStringLiteral("10"), QStringLiteral("4"), QStringLiteral("20"),
              QStringLiteral("3"), QStringLiteral("10"), QStringLiteral("0"), QStringLiteral("20"),
              QStringLiteral("3") };
    // Closing two vertices would draw the same segment back again, so the flag has no effect here.
    // Four vertices give three segments open and four closed.
    EXPECT_EQ(primitivesOf(dxfEntities({ lightweightPolyline(two, 1) })).size(), 1u);
    EXPECT_EQ(primitivesOf(dxfEntities({ lightweightPolyline(four, 1) })).size(), 4u);
    EXPECT_EQ(primitivesOf(dxfEntities({ lightweightPolyline(four, 0) })).size(), 3u);
    // 3 is binary 11, so comparing the flags with 1, instead of testing the bit, would leave this
    // polyline open.
    EXPECT_EQ(primitivesOf(dxfEntities({ lightweightPolyline(four, 3) })).size(), 4u)
        << "bit 0 of the flags closes";
}

TEST(DxfDrawing, LightweightVerticesPairEachXWithTheNextY)
{
    // An X that is no number leaves none pending; a Y without a pending X is ignored.
    const QStringList groups = { QStringLiteral("10"), QStringLiteral("x"), QStringLiteral("20"),
        QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("1"), QStringLiteral("10"),
        QStringLiteral("2"), QStringLiteral("20"), QStringLiteral("2"), QStringLiteral("20"),
        QStringLiteral("8"), QStringLiteral("10"), QStringLiteral("3"), QStringLiteral("20"),
        QStringLiteral("3") };
    // The 9 is ignored because "x" left no X waiting. The X of 2 replaces the waiting 1 and pairs
    // with the Y of 2, which uses it up, so the 8 is ignored too. What remains is (2, 2) and (3,
    // 3).
    const std::vector<DxfPrimitive> primitives =
        primitivesOf(dxfEntities({ lightweightPolyline(groups, 0) }));
    ASSERT_EQ(primitives.size(), 1u);
    EXPECT_EQ(std::get<DxfSegment>(primitives[0]), (DxfSegment{ { 2, 2 }, { 3, 3 } }));
}

TEST(DxfDrawing, PolylinesTakeTheVerticesThatFollowThem)
{
    auto vertex = [](const QString &x, const QString &y) {
        return QStringList{ QStringLiteral("0"), QStringLiteral("VERTEX"), QStringLiteral("10"), x,
            QStringLiteral("20"), y };
    };
    // The flags value 1.2 counts as 1, so the polyline is closed. Its own point (50, 50) is not a
    // vertex and must not show up in the segments.
    const QStringList polyline = { QStringLiteral("0"), QStringLiteral("POLYLINE"),
        QStringLiteral("70"), QStringLiteral("1.2"), QStringLiteral("10"), QStringLiteral("50"),
        QStringLiteral("20"), QStringLiteral("50") };
    const QStringList end = { QStringLiteral("0"), QStringLiteral("SEQEND") };
    // The vertex with "nan" is dropped without ending the run. That leaves (0, 0), (4, 0), (4, 0)
    // and (4, 3), so four segments with the closing one, and the line after the run makes five.
    const std::vector<DxfPrimitive> primitives =
        primitivesOf(dxfEntities({ polyline, vertex(QStringLiteral("0"), QStringLiteral("0")),
            vertex(QStringLiteral("1"), QStringLiteral("nan")),
            vertex(QStringLiteral("4"), QStringLiteral("0")),
            vertex(QStringLiteral("4"), QStringLiteral("0")),
            vertex(QStringLiteral("4"), QStringLiteral("3")), end,
            vertex(QStringLiteral("9"), QStringLiteral("9")), dxfLine(0, 0, 1, 0) }));
    // Zero-length segments stay; the closing one comes last; a stray vertex draws nothing.
    ASSERT_EQ(primitives.size(), 5u);
    EXPECT_EQ(std::get<DxfSegment>(primitives[1]), (DxfSegment{ { 4, 0 }, { 4, 0 } }));
    EXPECT_EQ(std::get<DxfSegment>(primitives[3]), (DxfSegment{ { 4, 3 }, { 0, 0 } }));
    EXPECT_EQ(std::get<DxfSegment>(primitives[4]), (DxfSegment{ { 0, 0 }, { 1, 0 } }));
}

TEST(DxfDrawing, PolylinesKeepEachVertexOnce)
{
    const QStringList square = { QStringLiteral("10"), QStringLiteral("0"), QStringLiteral("20"),
        QStringLiteral("0"), QStringLiteral("10"), QStringLiteral("4"), QStringLiteral("20"),
        QStringLiteral("0"), QStringLiteral("10"), QStringLiteral("4"), QStringLiteral("20"),
        QStringLiteral("3"), QStringLiteral("10"), QStringLiteral("0"), QStringLiteral("20"),
        QStringLiteral("3") };
    const std::optional<DxfDrawing> drawing =
        parse(dxfEntities({ lightweightPolyline(square, 1) }));
    ASSERT_TRUE(drawing);
    ASSERT_EQ(drawing->primitives().size(), 1u);
    // The fields are the index of the first point, the number of points and whether it closes.
    // Closing is a flag and not a repeated first point, so four corners store four points.
    EXPECT_EQ(std::get<DxfPolyline>(drawing->primitives()[0]), (DxfPolyline{ 0, 4, true }));
    EXPECT_EQ(drawing->points().size(), 4u);
    EXPECT_EQ(drawing->bounds(), (DxfBounds{ 0, 0, 4, 3 }));
}

TEST(DxfDrawing, APolylineRunEndedByALightweightPolylineComesFirst)
{
    // This run has two vertices and no SEQEND.
    const QStringList run = { QStringLiteral("0"), QStringLiteral("POLYLINE"), QStringLiteral("0"),
        QStringLiteral("VERTEX"), QStringLiteral("10"), QStringLiteral("0"), QStringLiteral("20"),
        QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("VERTEX"), QStringLiteral("10"),
        QStringLiteral("1"), QStringLiteral("20"), QStringLiteral("0") };
    const QStringList vertices = { QStringLiteral("10"), QStringLiteral("5"), QStringLiteral("20"),
        QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("6"), QStringLiteral("20"),
        QStringLiteral("6") };
    // Without the sequence's end, the lightweight polyline ends the run.
    const std::vector<DxfPrimitive> primitives =
        primitivesOf(dxfEntities({ run, lightweightPolyline(vertices, 0) }));
    ASSERT_EQ(primitives.size(), 2u);
    // The run has to be stored before the polyline that ends it, or file order would be lost.
    EXPECT_EQ(std::get<DxfSegment>(primitives[0]), (DxfSegment{ { 0, 0 }, { 1, 0 } }));
    EXPECT_EQ(std::get<DxfSegment>(primitives[1]), (DxfSegment{ { 5, 5 }, { 6, 6 } }));
}

TEST(DxfDrawing, ALightweightPolylineCutOffByASectionLeavesNothing)
{
    QStringList lines = { QStringLiteral("0"), QStringLiteral("SECTION"), QStringLiteral("2"),
        QStringLiteral("ENTITIES") };
    // A complete line comes first so that a drawing exists at all; without it the parse would give
    // none and the points could not be checked.
    lines += dxfLine(0, 0, 1, 1);
    lines += lightweightPolyline(
        { QStringLiteral("10"), QStringLiteral("5"), QStringLiteral("20"), QStringLiteral("5"),
            QStringLiteral("10"), QStringLiteral("6"), QStringLiteral("20"), QStringLiteral("6") },
        0);
    // A new SECTION arrives where the next entity or ENDSEC should be, so the polyline counts as
    // cut off, though both its vertices were readable.
    lines += { QStringLiteral("0"), QStringLiteral("SECTION"), QStringLiteral("2"),
        QStringLiteral("BLOCKS"), QStringLiteral("0"), QStringLiteral("ENDSEC") };
    const std::optional<DxfDrawing> drawing = parse(dxfGroups(lines));
    ASSERT_TRUE(drawing);
    EXPECT_EQ(drawing->primitives().size(), 1u);
    // The two points collected for the dropped polyline must go as well, or later polylines would
    // start after points that nobody owns.
    EXPECT_TRUE(drawing->points().empty());
}

TEST(DxfDrawing, APolylineRunEndsWithItsSection)
{
    auto vertex = [](int x, int y) {
        return QStringList{ QStringLiteral("0"), QStringLiteral("VERTEX"), QStringLiteral("10"),
            QString::number(x), QStringLiteral("20"), QString::number(y) };
    };
    const QStringList sectionStart = { QStringLiteral("0"), QStringLiteral("SECTION"),
        QStringLiteral("2"), QStringLiteral("ENTITIES") };
    const QStringList sectionEnd = { QStringLiteral("0"), QStringLiteral("ENDSEC") };
    // `between` is put after the run's third vertex. A bare SECTION drops that vertex and leaves
    // one segment; ENDSEC completes it first and leaves two.
    const struct
    {
        QStringList between;
        size_t runSegments;
    } cases[] = {
        { sectionStart, 1 }, // cut off before its last vertex is complete
        { sectionEnd + sectionStart, 2 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.between.join(QLatin1Char(' ')).toStdString());
        QStringList lines = sectionStart;
        lines += { QStringLiteral("0"), QStringLiteral("POLYLINE") };
        // The X of each vertex equals its index, so the last segment of a run with n segments ends
        // at (n, 0). The check below relies on this.
        lines += vertex(0, 0) + vertex(1, 0) + vertex(2, 0) + c.between + vertex(9, 9);
        // The line in the second section shows that reading goes on normally after the run; it
        // accounts for the one extra primitive.
        lines += dxfLine(5, 5, 6, 6) + sectionEnd;
        const std::vector<DxfPrimitive> primitives = primitivesOf(dxfGroups(lines));
        // The vertex in the next section is a stray one.
        ASSERT_EQ(primitives.size(), c.runSegments + 1);
        EXPECT_EQ(std::get<DxfSegment>(primitives[c.runSegments - 1]).end,
            (DxfPoint{ double(c.runSegments), 0 }));
        EXPECT_EQ(std::get<DxfSegment>(primitives.back()), (DxfSegment{ { 5, 5 }, { 6, 6 } }));
    }
}

TEST(DxfDrawing, APolylineRunOfOneVertexIsGivenBackBeforeTheNextPolyline)
{
    const QStringList run = { QStringLiteral("0"), QStringLiteral("POLYLINE"), QStringLiteral("0"),
        QStringLiteral("VERTEX"), QStringLiteral("10"), QStringLiteral("0"), QStringLiteral("20"),
        QStringLiteral("0") };
    const QStringList vertices = { QStringLiteral("10"), QStringLiteral("5"), QStringLiteral("20"),
        QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("6"), QStringLiteral("20"),
        QStringLiteral("6") };
    // Each run has a single vertex, too few for a segment, and the first lightweight polyline has
    // none. They must leave neither a primitive nor a point.
    const std::optional<DxfDrawing> drawing = parse(
        dxfEntities({ run, lightweightPolyline({}, 0), run, lightweightPolyline(vertices, 0) }));
    ASSERT_TRUE(drawing);
    ASSERT_EQ(drawing->primitives().size(), 1u);
    // A first index of 0 shows that both lone vertices were taken out again before the last
    // polyline stored its points.
    EXPECT_EQ(std::get<DxfPolyline>(drawing->primitives()[0]), (DxfPolyline{ 0, 2, false }));
    EXPECT_EQ(drawing->points().size(), 2u);
}

TEST(DxfDrawing, InputsTheFuzzerFoundKeepEveryPolylineWithinThePoints)
{
    for (const auto &[name, text] : testing::dxfFuzzFindings()) {
        SCOPED_TRACE(name.toStdString());
        const std::optional<DxfDrawing> drawing = parse(text);
        // Refusing a text is a valid outcome; the rules below concern texts that do parse.
        if (!drawing) {
            continue;
        }
        const size_t pointCount = drawing->points().size();
        for (const DxfPrimitive &primitive : drawing->primitives()) {
            const auto *polyline = std::get_if<DxfPolyline>(&primitive);
            if (!polyline) {
                continue;
            }
            ASSERT_GE(polyline->pointCount, 2u);
            // This check must come before the next one: the subtraction there is unsigned and
            // would wrap to a huge number if the first point lay beyond the end. Written this way,
            // the range check also avoids a sum that could overflow.
            ASSERT_LE(polyline->firstPoint, pointCount);
            ASSERT_LE(polyline->pointCount, pointCount - polyline->firstPoint);
            size_t segments = 0;
            // Walked after the range is known to be valid, since walking reads the points. The
            // walk must visit as many segments as segmentCount announces.
            drawing->forEachSegment(*polyline, [&](const DxfSegment &) { ++segments; });
            EXPECT_EQ(segments, polyline->segmentCount());
        }
    }
}

// The longer side gets 2400 pixels and the other follows the proportions, but not below 900. The
// scale is the smaller of the two that fit inside margins of 72 pixels: for 100 × 50 these are
// 2256 / 100 = 22.56 and 1056 / 50 = 21.12, so 21.12. The expected strokes are 0.012 times the
// scale, held between 1.4 and 4: 225.6 gives 2.7072, while 352 would give 4.224 and is cut to 4.
TEST(DxfLayout, SizesScaleAndStrokeFollowTheBounds)
{
    const struct
    {
        DxfBounds bounds;
        int width;
        int height;
        double scale;
        double stroke;
    } cases[] = {
        { { 0, 0, 100, 50 }, 2400, 1200, 21.12, 1.4 },
        { { 0, 0, 6, 3 }, 2400, 1200, 352, 4 },
        { { 0, 0, 100, 1 }, 2400, 900, 22.56, 1.4 },
        { { 0, 0, 1, 2 }, 1200, 2400, 1056, 4 },
        { { 0, 0, 100, 100 }, 2400, 2400, 22.56, 1.4 },
        { { 0, 0, 1000, 10000 }, 900, 2400, 0.2256, 1.4 },
        { { 0, 0, 10, 10 }, 2400, 2400, 225.6, 2.7072 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bounds.maxX);
        const std::optional<DxfLayout> layout = DxfLayout::forBounds(c.bounds);
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->width, c.width);
        EXPECT_EQ(layout->height, c.height);
        EXPECT_NEAR(layout->transform.scale, c.scale, 1e-9);
        EXPECT_NEAR(layout->strokeWidth, c.stroke, 1e-9);
    }
}

TEST(DxfLayout, MapsTheDrawingIntoTheMargins)
{
    const std::optional<DxfLayout> layout = DxfLayout::forBounds({ 0, 0, 100, 50 });
    ASSERT_TRUE(layout);
    // Y is flipped, because a DXF drawing counts upwards and an image downwards: the origin lands
    // at 1200 - 72 = 1128. The drawing starts at the left margin and is not centred, so its right
    // edge is at 72 + 100 × 21.12 = 2184.
    EXPECT_NEAR(layout->transform.point({ 0, 0 }).x, 72, 1e-9);
    EXPECT_NEAR(layout->transform.point({ 0, 0 }).y, 1128, 1e-9);
    EXPECT_NEAR(layout->transform.point({ 100, 50 }).x, 2184, 1e-9);
    EXPECT_NEAR(layout->transform.point({ 100, 50 }).y, 72, 1e-9);
}

TEST(DxfLayout, RefusesBoundsWithoutAreaOrFiniteScale)
{
    // Close to the largest double, so twice this value is infinite, although both bounds are
    // finite.
    const double huge = 1.7e308;
    const DxfBounds cases[] = {
        { 5, 0, 5, 10 }, // one vertical line
        { 0, 3, 10, 3 }, { -huge, 0, huge, 1 }, // the width overflows
        { 0, 0, 1e-320, 1e-320 }, // the scale overflows
    };
    for (const DxfBounds &bounds : cases) {
        SCOPED_TRACE(bounds.maxX);
        // Each case must be refused here, as a zero side or an infinite scale would give positions
        // that cannot be drawn.
        EXPECT_FALSE(DxfLayout::forBounds(bounds));
    }
}

TEST(DxfArcSweep, BringsAnglesIntoThePaintersRange)
{
    // A negative difference of the angles gets 360 added once: 270 to 90 is -180, so 180, and 0 to
    // -400 stays at -40. The start is brought into one turn, so -30 becomes 330 and 725 becomes 5.
    // Equal angles, and differences that still exceed a turn or overflow, count as the whole
    // circle, which starts at 0 whatever the arc's own start was.
    const struct
    {
        double start;
        double end;
        DxfArcSweep sweep;
    } cases[] = {
        { 0, 90, { 0, 90, false } },
        { 270, 90, { 270, 180, false } },
        { -30, 30, { 330, 60, false } },
        { 725, 730, { 5, 5, false } },
        { 0, -400, { 0, -40, false } },
        { 10, 10, { 0, 360, true } },
        { 0, 720, { 0, 360, true } },
        { 1e300, 0, { 0, 360, true } },
        { -1.7e308, 1.7e308, { 0, 360, true } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.start);
        // Centre and radius are fixed, since the expected sweep depends on the two angles alone.
        const DxfArcSweep sweep = DxfArcSweep::of({ { 0, 0 }, 1, c.start, c.end });
        EXPECT_EQ(sweep.wholeCircle, c.sweep.wholeCircle);
        EXPECT_NEAR(sweep.startDegrees, c.sweep.startDegrees, 1e-9);
        EXPECT_NEAR(sweep.sweepDegrees, c.sweep.sweepDegrees, 1e-9);
    }
}

} // namespace
} // namespace korvane
