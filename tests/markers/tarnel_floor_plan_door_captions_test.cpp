/*
 * Tests the placing of door captions so that they stay within the bounds and off one another. Each
 * anchor carries an index, a centre and a scale, and the layout returns a map from index to
 * placement. A caption sits below its glyph by default; when that place is taken or out of bounds
 * it moves to another around the marker and gets a leader line back to the glyph. The layout
 * throws on bad anchors or bounds. The last test covers the rectangle index, which adds up how
 * much a candidate overlaps the rectangles already inserted.
 */
#include "markers/tarnel_floor_plan_door_captions.h"

#include "base/service_failures.h"
#include "markers/tarnel_floor_plan_door_captions_p.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace korvane;

namespace {

// Large enough that the bounds do not push a caption away from its default place in the tests that
// use it.
const QRectF kRoomyBounds(0, 0, 1000, 1000);

// The index is chosen by the caller and becomes the key of the result; it need not match the
// position in the list.
TarnelFloorPlanDoorCaptionAnchor anchorAt(int index, QPointF center, double scale = 1)
{
    return { index, center, scale };
}

// Taking a vector by name lets the tests pass a braced list of anchors.
QMap<int, TarnelFloorPlanDoorCaptionPlacement> layout(
    const std::vector<TarnelFloorPlanDoorCaptionAnchor> &anchors, const QRectF &bounds)
{
    return layoutTarnelFloorPlanDoorCaptions(anchors, bounds);
}

} // namespace

// Everything grows with the scale. At 2.5 the caption's centre lies 95 below the marker's and its
// size is 65 by 30, against 38 and 26 by 12 at scale 1.
TEST(TarnelFloorPlanDoorCaptions, LoneMarkerKeepsItsDefaultPlace)
{
    for (double scale : { 1.0, 2.5 }) {
        SCOPED_TRACE(scale);
        const auto anchor = anchorAt(4, { 300, 300 }, scale);
        const auto placements = layout({ anchor }, kRoomyBounds);
        ASSERT_EQ(placements.size(), 1);
        const auto placement = placements.value(4);
        EXPECT_EQ(placement.rect, anchor.defaultCaptionRect());
        EXPECT_EQ(placement.rect.center(), QPointF(300, 300 + 38 * scale));
        EXPECT_EQ(placement.rect.size(), QSizeF(26 * scale, 12 * scale));
        EXPECT_FALSE(placement.moved);
        EXPECT_FALSE(placement.leaderStart);
        EXPECT_FALSE(placement.leaderEnd);
    }
}

TEST(TarnelFloorPlanDoorCaptions, SecondMarkerAtOneCentreMovesWithALeader)
{
    const auto first = anchorAt(0, { 300, 300 });
    const auto second = anchorAt(1, { 300, 300 });
    // The anchors are passed in reverse, and index 0 still keeps the default place. Priority
    // follows the index and not the position in the list.
    const auto placements = layout({ second, first }, kRoomyBounds);
    EXPECT_FALSE(placements.value(0).moved);

    const auto moved = placements.value(1);
    EXPECT_TRUE(moved.moved);
    // The first ring's place to the right: 45 units from the centre.
    EXPECT_EQ(moved.rect.center(), QPointF(345, 300));
    // Both leader ends are optional, so this must stop the test before they are dereferenced
    // below.
    ASSERT_TRUE(moved.leaderStart && moved.leaderEnd);
    // The glyph reaches 28 from its centre, giving 328, and the badge of width 26 centred on 345
    // begins at 332. That leaves a leader 4 units long.
    EXPECT_EQ(*moved.leaderStart, QPointF(328, 300));
    EXPECT_EQ(*moved.leaderEnd, QPointF(332, 300));
    // Rebuilding the placement from the anchor and the rectangle alone gives the same result, so
    // the moved flag and the leader depend on nothing else.
    EXPECT_EQ(TarnelFloorPlanDoorCaptionPlacement::forRect(second, moved.rect), moved);
}

TEST(TarnelFloorPlanDoorCaptions, MarkerAtTheBottomEdgeMovesBesideItsGlyph)
{
    // The default caption would span y from 332 to 344, below the bottom at 320. Beside the glyph
    // it spans 294 to 306 and fits.
    const QRectF bounds(0, 0, 400, 320);
    const auto placements = layout({ anchorAt(0, { 200, 300 }) }, bounds);
    const auto placement = placements.value(0);
    EXPECT_TRUE(placement.moved);
    EXPECT_EQ(placement.rect.center(), QPointF(245, 300));
    EXPECT_TRUE(bounds.contains(placement.rect));
    EXPECT_TRUE(placement.leaderStart && placement.leaderEnd);
}

TEST(TarnelFloorPlanDoorCaptions, BoundsNarrowerThanABadgeCentreIt)
{
    // The strip is 20 wide and a badge is 26, so no place fits. The badge is centred on x = 110
    // whether its marker lies left or right of the strip.
    const QRectF bounds(100, 0, 20, 500);
    const auto placements = layout({ anchorAt(0, { 10, 100 }), anchorAt(1, { 400, 300 }) }, bounds);
    for (const auto &placement : placements) {
        EXPECT_DOUBLE_EQ(placement.rect.center().x(), 110);
    }
}

TEST(TarnelFloorPlanDoorCaptions, ResultIsKeyedByIndex)
{
    const auto placements =
        layout({ anchorAt(7, { 100, 100 }), anchorAt(2, { 600, 100 }), anchorAt(5, { 100, 600 }) },
            kRoomyBounds);
    // QMap keeps its keys sorted, so they come out ascending although the anchors went in as 7, 2,
    // 5.
    EXPECT_EQ(placements.keys(), (QList<int>{ 2, 5, 7 }));
    EXPECT_EQ(placements.value(2).rect.center(), QPointF(600, 138));
    EXPECT_EQ(placements.value(7).rect.center(), QPointF(100, 138));
}

TEST(TarnelFloorPlanDoorCaptions, CrowdedMarkersNeverShareABadgePlace)
{
    std::vector<TarnelFloorPlanDoorCaptionAnchor> anchors;
    for (int i = 0; i < 12; ++i) {
        // Four columns and three rows only 10 apart, so the default places, 26 by 12 each, overlap
        // heavily. Integer division picks the row: marker 5 is at (210, 210).
        anchors.push_back(anchorAt(i, { 200 + 10.0 * (i % 4), 200 + 10.0 * (i / 4) }));
    }
    const auto placements = layout(anchors, kRoomyBounds);
    ASSERT_EQ(placements.size(), 12);
    for (int a = 0; a < 12; ++a) {
        for (int b = a + 1; b < 12; ++b) {
            // QRectF does not count rectangles that only share an edge as intersecting, so badges
            // may touch.
            EXPECT_FALSE(placements.value(a).rect.intersects(placements.value(b).rect)) << a << b;
        }
    }
}

TEST(TarnelFloorPlanDoorCaptions, BadAnchorsAndBoundsFailWithTheirTexts)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const QString badAnchors = QStringLiteral("Oznake vrat za razporeditev niso veljavne.");
    const QString badBounds = QStringLiteral("Meje prikaza vrat niso veljavne.");
    const struct
    {
        const char *name;
        std::vector<TarnelFloorPlanDoorCaptionAnchor> anchors;
        QRectF bounds;
        QString message;
    } cases[] = {
        { "repeated index", { anchorAt(1, { 10, 10 }), anchorAt(1, { 90, 90 }) }, kRoomyBounds,
            badAnchors },
        { "NaN centre", { anchorAt(0, { nan, 10 }) }, kRoomyBounds, badAnchors },
        { "zero scale", { anchorAt(0, { 10, 10 }, 0) }, kRoomyBounds, badAnchors },
        { "negative scale", { anchorAt(0, { 10, 10 }, -1) }, kRoomyBounds, badAnchors },
        { "scale too large", { anchorAt(0, { 10, 10 }, 1e307) }, kRoomyBounds, badAnchors },
        { "infinite centre", { anchorAt(0, { infinity, 10 }) }, kRoomyBounds, badAnchors },
        { "empty bounds", { anchorAt(0, { 10, 10 }) }, QRectF(0, 0, 0, 100), badBounds },
        { "NaN bounds", {}, QRectF(0, nan, 10, 10), badBounds },
        { "bad anchor before bad bounds", { anchorAt(0, { nan, 0 }) }, QRectF(), badAnchors },
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        try {
            layout(testCase.anchors, testCase.bounds);
            // Unlike FAIL, this does not return from the test, so the remaining cases still run.
            ADD_FAILURE() << "no failure";
        } catch (const ArgumentFailure &failure) {
            EXPECT_EQ(failure.kind(), ArgumentFailureKind::invalidValue);
            EXPECT_EQ(failure.message(), testCase.message);
        }
    }
}

TEST(TarnelFloorPlanDoorCaptions, LeaderRunsFromTheGlyphEdgeToTheBadgeEdge)
{
    const auto anchor = anchorAt(0, { 100, 100 }, 2);
    // A badge straight above: the leader leaves the glyph's top and enters the badge's bottom.
    const QRectF above(100 - 26, 100 - 100 - 12, 52, 24);
    const auto placement = TarnelFloorPlanDoorCaptionPlacement::forRect(anchor, above);
    EXPECT_TRUE(placement.moved);
    EXPECT_EQ(*placement.leaderStart, QPointF(100, 44));
    EXPECT_EQ(*placement.leaderEnd, QPointF(100, 12));
    // A badge over the marker's centre moved but has no leader.
    const auto centred =
        TarnelFloorPlanDoorCaptionPlacement::forRect(anchor, QRectF(100 - 26, 100 - 12, 52, 24));
    EXPECT_TRUE(centred.moved);
    EXPECT_FALSE(centred.leaderStart || centred.leaderEnd);
}

// The bucketed sums equal a plain scan of every rectangle to the bit, whatever the rectangles'
// sizes and places (outside the area, over many cells), and give up only where the plain sum is
// above the limit.
TEST(TarnelFloorPlanDoorCaptions, TheRectangleIndexSumsAsAScanOfEveryRectangle)
{
    // A fixed seed, so that a failing case comes back on the next run.
    quint32 state = 2024;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 24, and dividing by 2 to the 24th gives a value from 0 up
        // to but not including 1.
        return (state >> 8) / double(1u << 24);
    };
    const QRectF area(20, 10, 400, 250);
    // The cell sides run from many small cells to a single cell larger than the whole area, since
    // the sum must not depend on the grid.
    for (const double cellSide : { 7.0, 28.0, 1000.0 }) {
        SCOPED_TRACE(cellSide);
        CaptionRectIndex index(area, cellSide);
        std::vector<QRectF> rects;
        for (int i = 0; i < 400; ++i) {
            // One rectangle in fifty may be up to 300 wide and so cover many cells; the others are
            // between 3 and 33.
            const double side = i % 50 == 0 ? 300 * next() : 3 + 30 * next();
            const QRectF rect(-60 + next() * 560, -60 + next() * 400, side, side * (0.3 + next()));
            rects.push_back(rect);
            index.insert(rect);
            if (i % 97 == 0) {
                rects.push_back(rect); // the same place twice counts twice
                index.insert(rect);
            }
            const QRectF candidate(-20 + next() * 460, -20 + next() * 300, 13, 6);
            for (const double padding : { 0.25, 0.5, 2.0 }) {
                double plain = 0;
                for (const QRectF &placed : rects) {
                    // Only the placed rectangle is grown by the padding; the candidate keeps its
                    // size.
                    const QRectF grown = placed.adjusted(-padding, -padding, padding, padding);
                    const double w = std::min(candidate.right(), grown.right())
                        - std::max(candidate.left(), grown.left());
                    const double h = std::min(candidate.bottom(), grown.bottom())
                        - std::max(candidate.top(), grown.top());
                    // Both sides must be positive, because two negative ones would multiply to a
                    // positive area for rectangles that lie apart.
                    plain += w > 0 && h > 0 ? w * h : 0;
                }
                // An exact comparison on purpose. Adding doubles in another order can change the
                // last bits, and a rectangle stored in several cells must still count once.
                EXPECT_EQ(index.overlapSum(candidate, padding), plain);
                // The limit falls between zero and the true sum, so giving up is usually allowed.
                // When the sum is 0 the limit is 0 too, and a value must come back.
                const double limit = plain * next();
                const std::optional<double> limited = index.overlapSum(candidate, padding, limit);
                EXPECT_TRUE(!limited || *limited == plain);
                // Giving up is allowed above the limit but not required, so a full sum passes
                // there as well.
                EXPECT_TRUE(limited || plain > limit);
            }
        }
    }
}
