/*
 * Checks the geometry that keeps line labels readable: the drawing scale, the ordered candidate
 * positions around a line and the choice among them. A line first becomes a frame with a midpoint
 * and a normal, the frame yields candidates, and the chooser takes the one that fits the image and
 * overlaps the labels already placed the least. The caller must add each chosen box to the placed
 * labels, or later choices will not see it. The last tests compare the grid lookup and the
 * shortened search with plain brute-force versions.
 */
#include "canvas/sketch_label_placement.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace korvane {
namespace {

TEST(SketchDrawingScaleTest, FollowsPhotoSizeZoomAndMode)
{
    // The normal scale is the shorter side over 800, kept within 1 to 5 and divided by the zoom:
    // 1800 / 800 = 2.25, then 1.125 at zoom 2. Zoom 0.5 does not enlarge it, and zoom 10 stops at
    // 0.45 instead of 0.225. With linesOnly it is the shorter side over 256, kept within 0.5 to
    // 1.5, and zoom plays no part: 150 / 256 = 0.5859375.
    const struct
    {
        QSizeF size;
        double zoom;
        bool linesOnly;
        double expected;
    } cases[] = {
        { { 2400, 1800 }, 1, false, 2.25 },
        { { 2400, 1800 }, 2, false, 1.125 },
        { { 2400, 1800 }, 10, false, 0.45 },
        { { 600, 400 }, 1, false, 1 },
        { { 600, 400 }, 0.5, false, 1 },
        { { 600, 400 }, 2, false, 0.5 },
        { { 8000, 6000 }, 1, false, 5 },
        { { 200, 150 }, 1, true, 0.5859375 },
        { { 100, 100 }, 1, true, 0.5 },
        { { 1000, 1000 }, 3, true, 1.5 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height() << " zoom "
                                        << c.zoom << " linesOnly " << c.linesOnly);
        EXPECT_DOUBLE_EQ(sketchDrawingScale(c.size, c.zoom, c.linesOnly), c.expected);
    }
}

TEST(FitSketchLabelCenterTest, KeepsBoxesInsideAndCentresOversizedOnes)
{
    const QRectF bounds(0, 0, 100, 50);
    // The centre must stay half a box away from each edge, so (2, 2) with a 20 × 10 box moves to
    // (10, 5). Each axis is handled alone: a box 200 wide is centred at x = 50 but keeps its y.
    const struct
    {
        QPointF center;
        QSizeF size;
        QPointF expected;
    } cases[] = {
        { { 50, 25 }, { 20, 10 }, { 50, 25 } }, { { 2, 2 }, { 20, 10 }, { 10, 5 } },
        { { 120, 60 }, { 20, 10 }, { 90, 45 } },
        { { 5, 25 }, { 200, 10 }, { 50, 25 } }, // wider than the bounds
        { { 50, -9 }, { 20, 80 }, { 50, 25 } }, // taller than the bounds
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.center.x() << "," << c.center.y());
        EXPECT_EQ(fitSketchLabelCenter(c.center, c.size, bounds), c.expected);
    }
}

TEST(LineLabelCandidatesTest, OrderOfCandidates)
{
    const LineLabelFrame frame = lineLabelFrame({ 0, 100 }, { 200, 100 }, 0);
    EXPECT_EQ(frame.midpoint, QPointF(100, 100));
    EXPECT_EQ(frame.normal, QPointF(0, 1)); // right of travel is below, y pointing down
    const std::vector<QPointF> candidates = lineLabelCandidates(frame, 2);
    ASSERT_EQ(candidates.size(), 16u);
    // At scale 2 the first distance is 24 × 2 = 48, tried below the line and then above it. The
    // sides alternate through six distances up to 154 × 2 = 308, and the last four candidates
    // return to 48 but shift 124 along the line.
    EXPECT_EQ(candidates[0], QPointF(100, 148));
    EXPECT_EQ(candidates[1], QPointF(100, 52));
    EXPECT_EQ(candidates[11], QPointF(100, 100 - 308));
    EXPECT_EQ(candidates[12], QPointF(224, 148));
    EXPECT_EQ(candidates[15], QPointF(-24, 52));
}

TEST(LineLabelCandidatesTest, ZeroLengthLineLabelsAbove)
{
    // The offset of 0.3 has no effect because it is a share of a length of zero.
    const LineLabelFrame frame = lineLabelFrame({ 50, 50 }, { 50, 50 }, 0.3);
    EXPECT_EQ(frame.midpoint, QPointF(50, 50));
    EXPECT_EQ(lineLabelCandidates(frame, 1).front(), QPointF(50, 26));
}

TEST(LineLabelCandidatesTest, OffsetAlongShiftsTheMidpoint)
{
    // The offset counts from the middle as a share of the length: 50 + 0.25 × 100 = 75.
    EXPECT_EQ(lineLabelFrame({ 0, 0 }, { 100, 0 }, 0.25).midpoint, QPointF(75, 0));
}

TEST(ChooseLabelCenterTest, SecondLabelWithTheSameMidpointTakesTheNextFreeCandidate)
{
    const QRectF image(0, 0, 1000, 1000);
    const QSizeF size(60, 24);
    const std::vector<QPointF> candidates =
        lineLabelCandidates(lineLabelFrame({ 400, 500 }, { 600, 500 }, 0), 1);
    PlacedLabels placed(4);
    const QPointF first = chooseLabelCenter(candidates, size, image, placed);
    EXPECT_EQ(first, candidates[0]);
    // Choosing does not register the label, so it is added here before the next search.
    placed.add(rectCenteredAt(first, size));
    EXPECT_EQ(chooseLabelCenter(candidates, size, image, placed), candidates[1]);
    placed.add(rectCenteredAt(candidates[1], size));
    // At ±50 a box still reaches into the margin of the labels at ±24 (their grown edges lie at
    // 540 and 460; the boxes at ±50 span 538..562 and 438..462); at 76 it is free.
    EXPECT_EQ(chooseLabelCenter(candidates, size, image, placed), candidates[4]);
}

TEST(ChooseLabelCenterTest, LeastOverlapWinsAndEarlierWinsTies)
{
    const QRectF image(0, 0, 100, 100);
    const std::vector<QPointF> candidates{ { 50, 20 }, { 50, 80 }, { 50, 50 } };
    // Both first candidates overlap the same placed box equally; the middle one more.
    PlacedLabels placed(4);
    placed.add(QRectF(0, 0, 100, 100));
    // Each 20 × 10 candidate lies wholly inside the placed box and overlaps it by 200, so the tie
    // goes to the first.
    EXPECT_EQ(chooseLabelCenter(candidates, { 20, 10 }, image, placed), candidates[0]);
}

TEST(ChooseLabelCenterTest, DefaultWhenNoCandidateFitsTheImage)
{
    const QRectF image(0, 0, 100, 100);
    const std::vector<QPointF> candidates{ { -50, 20 }, { 50, 200 } };
    EXPECT_EQ(chooseLabelCenter(candidates, { 20, 10 }, image, PlacedLabels()), candidates[0]);
    // The bottom-right corner must lie strictly inside.
    EXPECT_EQ(chooseLabelCenter({ { 0, 0 }, { 90, 95 } }, { 20, 10 }, image, PlacedLabels()),
        QPointF(0, 0));
    // The box now ends at (99, 99) and fits, while the one centred at (90, 95) ended exactly on
    // the edge at 100. As the only candidate that fits, it beats the default.
    EXPECT_EQ(chooseLabelCenter({ { 0, 0 }, { 89, 94 } }, { 20, 10 }, image, PlacedLabels()),
        QPointF(89, 94));
}

} // namespace
} // namespace korvane

namespace korvane {
namespace {

TEST(PlacedLabelsTest, OverlapCountsEachGrownLabelOnce)
{
    // Labels of every size, some spanning many grid cells, some far outside the image.
    // The grid wraps every 6144 pixels, so labels that far apart share buckets, and one label
    // is wider than the whole wrap.
    const std::vector<QRectF> labels{ { 10, 10, 60, 20 }, { 50, 5, 400, 30 }, { -300, -40, 80, 30 },
        { 90, 90, 5, 5 }, { 0, 0, 1000, 1000 }, { 6154, 10, 60, 20 }, { 20, 6160, 30, 30 },
        { -7000, 20, 20000, 8 } };
    PlacedLabels placed(4);
    for (const QRectF &label : labels) {
        placed.add(label);
    }
    // The last box is 12300 × 6300, larger than the wrap in both directions, so its search meets
    // the same buckets repeatedly and must still count a label once.
    for (const QRectF &box : { QRectF(20, 12, 70, 24), QRectF(-280, -30, 30, 10),
             QRectF(2000, 0, 5, 5), QRectF(6160, 12, 20, 20), QRectF(-6000, 0, 12300, 6300) }) {
        double expected = 0;
        for (const QRectF &label : labels) {
            // For example, the first label grows to 6..74 by 6..34 and shares 54 × 22 = 1188 with
            // the first box.
            const QRectF common = label.adjusted(-4, -4, 4, 4).intersected(box);
            expected += common.isEmpty() ? 0 : common.width() * common.height();
        }
        EXPECT_DOUBLE_EQ(placed.overlapWith(box), expected);
    }
}

TEST(PlacedLabelsTest, OverlapStopsOnceItReachesTheLimit)
{
    PlacedLabels placed;
    placed.add(QRectF(0, 0, 10, 10));
    placed.add(QRectF(5, 0, 10, 10));
    const QRectF box(0, 0, 20, 10);
    // Overlaps are summed per label: 100 + 100 = 200, although the two labels together cover only
    // 150. Below the limit the sum is exact; once the limit is reached, only a value of at least
    // the limit is promised.
    EXPECT_EQ(placed.overlapWith(box), 200);
    EXPECT_EQ(placed.overlapWith(box, 201), 200);
    EXPECT_GE(placed.overlapWith(box, 150), 150);
}

// The search stops summing a candidate's overlap once it cannot win; on a crowded layer it
// must still pick what comparing every candidate's full overlap picks.
TEST(ChooseLabelCenterTest, PicksWhatAnExhaustiveSearchPicksOnACrowdedLayer)
{
    const QRectF image(0, 0, 1920, 1080);
    std::mt19937 random(11);
    std::uniform_real_distribution<double> x(0, 1920), y(0, 1080), step(-150, 150);
    const QSizeF size(84, 30);
    // 5.4 is the margin of 4 used above at the drawing scale of 1.35.
    PlacedLabels placed(5.4);
    for (int i = 0; i < 1500; ++i) {
        // Whole-pixel positions make equal overlaps, and so ties, common.
        const QPointF start(std::round(x(random)), std::round(y(random)));
        const QPointF end = start + QPointF(std::round(step(random)), std::round(step(random)));
        const std::vector<QPointF> candidates =
            lineLabelCandidates(lineLabelFrame(start, end, 0), 1.35);
        QPointF expected = candidates.front();
        double least = std::numeric_limits<double>::infinity();
        for (const QPointF &candidate : candidates) {
            const QRectF box = rectCenteredAt(candidate, size);
            if (!(box.left() >= 0 && box.right() < 1920 && box.top() >= 0 && box.bottom() < 1080)) {
                continue;
            }
            const double overlap = placed.overlapWith(box);
            // The strict comparison keeps the earlier candidate on a tie, the same rule the
            // chooser must follow.
            if (overlap < least) {
                least = overlap;
                expected = candidate;
            }
            // Nothing can beat zero and ties do not replace, so stopping here cannot change the
            // result.
            if (overlap == 0) {
                break;
            }
        }
        const QPointF chosen = chooseLabelCenter(candidates, size, image, placed);
        ASSERT_EQ(chosen, expected) << "label " << i;
        // Adding each choice lets the layer fill up, so the two searches are compared at each
        // density from empty to 1499 labels.
        placed.add(rectCenteredAt(chosen, size));
    }
}

} // namespace
} // namespace korvane
