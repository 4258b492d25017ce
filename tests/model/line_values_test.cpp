/*
 * Checks, with small hand-built lines and documents, how measured lines are worded, decorated,
 * joined into polylines, turned into areas and moved on a photo. Helpers build single lines and
 * wrap them in an otherwise empty document, and the tests compare what the model returns with
 * figures worked out by hand. Coordinates are fractions of the photo from 0 to 1 while values are
 * in millimetres, so the area figures rest on a scale between the two. The helpers return fresh
 * objects and nothing is shared, so the tests do not depend on their order.
 */
#include "model/line_geometry.h"
#include "model/line_values.h"
#include "model/measurement_document.h"
#include "model/polyline_summary.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace korvane;

namespace {

// Leaves both end points unset, so it suits tests that look only at value, unit and source; the
// geometry tests use joined instead.
MeasurementLine measured(
    double valueMm, MeasurementUnit unit, MeasurementSource source = MeasurementSource::manual)
{
    MeasurementLine line;
    line.id = QStringLiteral("line");
    line.layerId = defaultSketchLayerId();
    line.valueMm = valueMm;
    line.displayUnit = unit;
    line.source = source;
    return line;
}

// A line from node `from` at `a` to node `to` at `b`, measured when valueMm is given.
MeasurementLine joined(const char *id, const char *from, NormalizedPoint a, const char *to,
    NormalizedPoint b, std::optional<double> valueMm)
{
    MeasurementLine line;
    line.id = QString::fromLatin1(id);
    line.layerId = defaultSketchLayerId();
    line.start = a;
    line.end = b;
    line.startNodeId = QString::fromLatin1(from);
    line.endNodeId = QString::fromLatin1(to);
    // Value, unit and source are set together or not at all, because a pending line that still
    // carries a unit is refused when a document is read.
    if (valueMm) {
        line.valueMm = valueMm;
        line.displayUnit = MeasurementUnit::millimeter;
        line.source = MeasurementSource::manual;
    }
    return line;
}

// The order of the list matters to callers: the polyline tests name a line by its index in it.
MeasurementDocument documentWith(std::vector<MeasurementLine> lines)
{
    auto document = MeasurementDocument::createEmpty(QStringLiteral("c"), Instant());
    document.lines = std::move(lines);
    return document;
}

// The points come out of floating-point geometry, so an exact comparison could fail on the last
// bits.
void expectPoint(const NormalizedPoint &actual, NormalizedPoint expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-12);
    EXPECT_NEAR(actual.y, expected.y, 1e-12);
}

} // namespace

TEST(LineValuesTest, ValueTextsPerUnit)
{
    using U = MeasurementUnit;
    // Whole results drop their decimals (1200 mm is "120 cm"), others get one decimal in
    // centimetres and two in metres. The test for whole comes before rounding: 2001 mm is 2.001 m,
    // which is not whole, so it reads "2.00 m" and not "2 m". Ties go away from zero, as in
    // -1234.5 to -1235. 122.5 mm is 12.25 cm and 1125 mm is 1.125 m, both exact in binary, so they
    // are true ties that rounding half to even would turn into 12.2 and 1.12.
    const struct
    {
        double valueMm;
        MeasurementUnit unit;
        const char *expected;
    } cases[] = {
        { 1234, U::millimeter, "1234 mm" },
        { 1234, U::centimeter, "123.4 cm" },
        { 1234, U::meter, "1.23 m" },
        { 1200, U::centimeter, "120 cm" },
        { 2000, U::meter, "2 m" },
        { 2001, U::meter, "2.00 m" },
        { 1234.5, U::millimeter, "1235 mm" },
        { 122.5, U::centimeter, "12.3 cm" },
        { 1125, U::meter, "1.13 m" },
        { 0.5, U::millimeter, "1 mm" },
        { -1234.5, U::millimeter, "-1235 mm" },
        { 1999.999, U::millimeter, "2000 mm" },
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.expected);
        EXPECT_EQ(MeasurementUnitLabel::format(test.unit, test.valueMm),
            QString::fromUtf8(test.expected));
    }
    EXPECT_EQ(MeasurementUnitLabel::format(U::centimeter, 1234, false), QStringLiteral("123.4"));
}

TEST(LineValuesTest, ApproximateAndPendingLines)
{
    MeasurementLine line = measured(1500, MeasurementUnit::meter);
    line.isApproximate = true;
    // 1.5 m is not whole, so it keeps two decimals behind the prefix.
    EXPECT_EQ(line.formattedValue(), QStringLiteral("Cca. 1.50 m"));
    EXPECT_EQ(line.formattedValueWithUnits(false), QStringLiteral("Cca. 1.50"));

    // The pending text replaces the whole value, so neither the approximate prefix nor the unit
    // switch has an effect on it.
    const MeasurementLine pending = line.copyWith({ .clearMeasurement = true });
    EXPECT_EQ(pending.formattedValue(), QStringLiteral("Čaka na meritev"));
    EXPECT_EQ(pending.formattedValueWithUnits(false), QStringLiteral("Čaka na meritev"));
}

TEST(LineValuesTest, ManualDecorationOnlyForHandEnteredValues)
{
    using D = SketchManualLineDecoration;
    const auto decoration = MeasurementManualLineAppearance::effectiveManualDecoration;
    MeasurementLine manual = measured(1000, MeasurementUnit::millimeter);
    // No appearance is set on the line yet, so hatch is the fallback for a manual value.
    EXPECT_EQ(decoration(manual), D::hatch);
    manual.appearance = SketchLineAppearance{ .manualDecoration = D::wave };
    EXPECT_EQ(decoration(manual), D::wave);
    EXPECT_EQ(decoration(measured(1000, MeasurementUnit::millimeter, MeasurementSource::bluetooth)),
        D::none);
    EXPECT_EQ(
        decoration(measured(1000, MeasurementUnit::millimeter, MeasurementSource::ar)), D::none);
    // The wave set above is still asked for, but without a measurement there is no manual source
    // to decorate.
    EXPECT_EQ(decoration(manual.copyWith({ .clearMeasurement = true })), D::none);
}

TEST(PolylineSummaryTest, ClosedSquareReportsTotalAndAreaFromTheMedianScale)
{
    // A 0.5 square whose sides read 1000, 1000, 1200 and 1000 mm: scales 2000, 2000, 2400,
    // 2000 mm per unit, median 2000, so the area is 0.25 * 2000^2.
    const auto document = documentWith({
        joined("top", "a", { 0.2, 0.2 }, "b", { 0.7, 0.2 }, 1000),
        joined("right", "b", { 0.7, 0.2 }, "c", { 0.7, 0.7 }, 1000),
        joined("bottom", "c", { 0.7, 0.7 }, "d", { 0.2, 0.7 }, 1200),
        joined("left", "d", { 0.2, 0.7 }, "a", { 0.2, 0.2 }, 1000),
    });
    // Starting from each side in turn must give the same summary, since the chain is followed in
    // both directions from whichever line is asked about.
    for (qsizetype index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        const auto summary = polylineSummaryForLine(document, index);
        ASSERT_TRUE(summary);
        EXPECT_EQ(summary->lineCount, 4);
        EXPECT_EQ(summary->measuredLineCount, 4);
        EXPECT_TRUE(summary->isClosed);
        // Sums of whole millimetres are exact in a double, so plain equality is enough here, while
        // the area below passes through fractions such as 0.7 - 0.2 and needs a tolerance.
        EXPECT_EQ(summary->totalLengthMm, 4200.0);
        ASSERT_TRUE(summary->areaMm2);
        // The mean scale would be 2100 and give 1102500, so this figure tells the median from the
        // mean.
        EXPECT_NEAR(*summary->areaMm2, 1000000.0, 1e-6);
    }
}

TEST(PolylineSummaryTest, TrianglesOpenChainsAndDegenerateLoops)
{
    const NormalizedPoint a{ 0.1, 0.1 }, b{ 0.5, 0.1 }, c{ 0.1, 0.5 };
    // The legs are 0.4 long and read 400 mm, a scale of 1000; the slanted side is about 0.5657
    // long, so 566 mm fits the same scale.
    auto triangle = documentWith({ joined("ab", "A", a, "B", b, 400),
        joined("bc", "B", b, "C", c, 566), joined("ca", "C", c, "A", a, 400) });
    auto summary = polylineSummaryForLine(triangle, 1);
    ASSERT_TRUE(summary);
    EXPECT_TRUE(summary->isClosed);
    EXPECT_EQ(summary->totalLengthMm, 1366.0);
    EXPECT_TRUE(summary->areaMm2);

    // With one side pending the total covers only the measured sides, 400 + 400, and the area is
    // withheld although the other two sides would still give a scale.
    triangle.lines[1] = triangle.lines[1].copyWith({ .clearMeasurement = true });
    summary = polylineSummaryForLine(triangle, 0);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->measuredLineCount, 2);
    EXPECT_EQ(summary->totalLengthMm, 800.0);
    EXPECT_FALSE(summary->areaMm2);

    // Three lines meeting at one node make an open polyline.
    const auto star = documentWith({ joined("1", "O", a, "X", b, 1), joined("2", "O", a, "Y", c, 1),
        joined("3", "O", a, "Z", { 0.9, 0.9 }, 1) });
    EXPECT_FALSE(polylineSummaryForLine(star, 0)->isClosed);

    // Two lines joining the same two nodes are closed, but their loop has no area.
    const auto pair =
        documentWith({ joined("1", "A", a, "B", b, 400), joined("2", "B", b, "A", a, 400) });
    // Each node has two lines, which is enough to count as closed, but two corners enclose
    // nothing.
    summary = polylineSummaryForLine(pair, 0);
    ASSERT_TRUE(summary);
    EXPECT_TRUE(summary->isClosed);
    EXPECT_FALSE(summary->areaMm2);
}

TEST(PolylineSummaryTest, LinesThatTakeNoPartGiveNothing)
{
    const NormalizedPoint a{ 0.1, 0.1 }, b{ 0.5, 0.1 };
    // Both lines lie on the same coordinates but carry different node ids, so they are not joined:
    // node ids decide, not positions.
    auto document =
        documentWith({ joined("1", "A", a, "B", b, 400), joined("2", "C", a, "D", b, 400) });
    EXPECT_FALSE(polylineSummaryForLine(document, 0)); // touches no other line
    EXPECT_FALSE(polylineSummaryForLine(document, 2)); // outside the lines
    EXPECT_FALSE(polylineSummaryForLine(document, -1));
    // Sharing the id B is enough to join them, even though this line's start still lies at a and
    // not at b.
    document.lines[1].startNodeId = QStringLiteral("B");
    EXPECT_TRUE(polylineSummaryForLine(document, 0));
    // An orthogonal line is no part of a chain, which leaves the first line without a neighbour.
    document.lines[1].isOrthogonalKorvane = true;
    EXPECT_FALSE(polylineSummaryForLine(document, 0));
    document.lines[1].isOrthogonalKorvane = false;
    // B was the only node the two lines shared, so losing it cuts the chain again.
    document.lines[0].endNodeId.reset();
    EXPECT_FALSE(polylineSummaryForLine(document, 0));
}

TEST(SketchAreaGeometryTest, PerimeterAndAreaWithAndWithoutCalibration)
{
    SketchArea area;
    area.points = { { 0, 0 }, { 0.5, 0 }, { 0.5, 0.5 }, { 0, 0.5 } };
    // Four sides of 0.5 make 2.0, so the edge from the last point back to the first is counted
    // without repeating that point.
    EXPECT_DOUBLE_EQ(area.normalizedPerimeter(), 2.0);
    EXPECT_DOUBLE_EQ(area.normalizedArea(), 0.25);
    EXPECT_FALSE(area.perimeterMm());
    EXPECT_FALSE(area.areaMm2());
    area.scaleMmPerNormalizedUnit = 1000;
    EXPECT_DOUBLE_EQ(*area.perimeterMm(), 2000.0);
    // The scale is per unit of length, so an area takes it squared: 0.25 * 1000 * 1000.
    EXPECT_DOUBLE_EQ(*area.areaMm2(), 250000.0);

    // The points are 0.5 apart (0.3 across, 0.4 down); the closing edge goes back the same way,
    // hence 1.0 with no area.
    area.points = { { 0.1, 0.1 }, { 0.4, 0.5 } };
    EXPECT_DOUBLE_EQ(area.normalizedPerimeter(), 1.0);
    EXPECT_EQ(area.normalizedArea(), 0.0);
}

TEST(LineGeometryTest, DraggingPlainAndOrthogonalEnds)
{
    // The flag picks the end to move, true for the start. The point is clamped into the photo,
    // (1.3, -0.2) becoming (1, 0), and only the moved end loses its node, since it no longer sits
    // on it.
    MeasurementLine plain = joined("p", "A", { 0.2, 0.2 }, "B", { 0.6, 0.2 }, 1000);
    const MeasurementLine moved =
        plain.copyWithMeasurementEndpoint({ 1.3, -0.2 }, false, 4000, 3000);
    expectPoint(moved.end, { 1, 0 });
    EXPECT_EQ(moved.startNodeId, QStringLiteral("A"));
    EXPECT_FALSE(moved.endNodeId);

    MeasurementLine vertical = joined("v", "A", { 0.3, 0.5 }, "B", { 0.3, 0.9 }, 400);
    vertical.isOrthogonalKorvane = true;
    vertical.korvaneStartAnchor = NormalizedPoint{ 0.35, 0.5 };
    vertical.korvaneEndAnchor = NormalizedPoint{ 0.25, 0.9 };
    // The line is vertical, so the drag changes only y and x stays 0.3, while the start anchor
    // takes the full dragged point. The end anchor and end node are untouched.
    const MeasurementLine dragged =
        vertical.copyWithMeasurementEndpoint({ 0.7, 0.2 }, true, 4000, 3000);
    expectPoint(dragged.start, { 0.3, 0.2 });
    expectPoint(*dragged.korvaneStartAnchor, { 0.7, 0.2 });
    expectPoint(*dragged.korvaneEndAnchor, { 0.25, 0.9 });
    EXPECT_FALSE(dragged.startNodeId);
    EXPECT_EQ(dragged.endNodeId, QStringLiteral("B"));
}

TEST(LineGeometryTest, AlignedLinesFollowTheirAnchors)
{
    // Drawn 0.1 above the segment between its anchors, in a square photo.
    MeasurementLine aligned = joined("a", "A", { 0.2, 0.3 }, "B", { 0.6, 0.3 }, 1000);
    aligned.korvaneStartAnchor = NormalizedPoint{ 0.2, 0.4 };
    aligned.korvaneEndAnchor = NormalizedPoint{ 0.6, 0.4 };
    // The dragged point becomes the end anchor, and the segment is laid out again 0.1 above it, so
    // the end lands at y = 0.3.
    const MeasurementLine moved =
        aligned.copyWithMeasurementEndpoint({ 0.8, 0.4 }, false, 1000, 1000);
    expectPoint(moved.start, { 0.2, 0.3 });
    expectPoint(moved.end, { 0.8, 0.3 });
    expectPoint(*moved.korvaneEndAnchor, { 0.8, 0.4 });
    EXPECT_EQ(moved.startNodeId, QStringLiteral("A"));
    EXPECT_FALSE(moved.endNodeId);

    // A diagonal line whose anchors lie near opposite corners keeps its angle, and its offset
    // is pulled in so that the segment stays inside the photo.
    MeasurementLine diagonal = aligned.copyWith(
        { .start = NormalizedPoint{ 0.1, 0.0 }, .end = NormalizedPoint{ 0.5, 0.4 } });
    // Shifting the anchors by t along the line's normal gives (0.02 + t, 0.02 - t) and (0.98 + t,
    // 0.98 - t). Both stay within 0 to 1 only up to t = 0.02, which puts the start at (0.04, 0)
    // and the end at (1, 0.96).
    const MeasurementLine corners =
        diagonal.reprojectAlignedKorvane({ 0.02, 0.02 }, { 0.98, 0.98 }, 1000, 1000);
    EXPECT_NEAR(corners.end.x - corners.start.x, corners.end.y - corners.start.y, 1e-12);
    EXPECT_GT(corners.end.x - corners.start.x, 0.9);
    for (const NormalizedPoint &point : { corners.start, corners.end }) {
        EXPECT_NO_THROW(point.validate());
    }
    expectPoint(corners.start, { 0.04, 0 });

    // Plain and orthogonal lines are left as they are.
    MeasurementLine orthogonal = aligned;
    orthogonal.isOrthogonalKorvane = true;
    // The anchors passed differ from the stored ones, so taking them over would make the records
    // unequal.
    EXPECT_EQ(orthogonal.reprojectAlignedKorvane({ 0, 0 }, { 1, 1 }, 100, 100), orthogonal);
}

TEST(LineGeometryTest, ProjectionKeepsTheOffsetInsideThePhoto)
{
    // Horizontal direction, offset far below the photo: clamped to the bottom edge.
    const auto segment = projectAlignedKorvane({ 0.2, 0.5 }, { 0.8, 0.5 }, 0, 5000, 1000, 1000);
    expectPoint(segment.start, { 0.2, 1 });
    expectPoint(segment.end, { 0.8, 1 });
    // A line whose ends coincide has angle atan2(0, 0) = 0.
    MeasurementLine collapsed = joined("c", "A", { 0.5, 0.5 }, "B", { 0.5, 0.5 }, 1);
    collapsed.korvaneStartAnchor = NormalizedPoint{ 0.2, 0.6 };
    collapsed.korvaneEndAnchor = NormalizedPoint{ 0.4, 0.6 };
    // At angle 0 the segment takes its x values from the anchors and keeps its place 0.1 above
    // them, so a collapsed line gets a length again.
    const MeasurementLine reprojected = collapsed.reprojectAlignedKorvane(
        *collapsed.korvaneStartAnchor, *collapsed.korvaneEndAnchor, 100, 100);
    expectPoint(reprojected.start, { 0.2, 0.5 });
    expectPoint(reprojected.end, { 0.4, 0.5 });
}

TEST(LayerLookupTest, UnknownLayersAreHiddenAndLocked)
{
    auto document = MeasurementDocument::createEmpty(QStringLiteral("c"), Instant());
    EXPECT_TRUE(document.isLayerVisible(defaultSketchLayerId()));
    EXPECT_FALSE(document.isLayerLocked(defaultSketchLayerId()));
    EXPECT_FALSE(document.isLayerVisible(QStringLiteral("nope")));
    EXPECT_TRUE(document.isLayerLocked(QStringLiteral("nope")));
    EXPECT_EQ(document.layerById(QStringLiteral("nope")), nullptr);
    // A stale active id does not fail: the lookup falls back to a layer that exists, unlike
    // layerById, whose callers must handle null.
    document.activeLayerId = QStringLiteral("gone");
    EXPECT_EQ(document.activeLayer().id, defaultSketchLayerId());
}
