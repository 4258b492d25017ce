/*
 * Checks the geometry that turns detected lines into suggested corners. Lines are grouped into a
 * vanishing direction, which is either a finite point or a direction at infinity, and two such
 * directions give a rectified crop. The other route intersects strong lines around the centre into
 * a surface quadrilateral, which is then validated and scored. Lines and vanishing points are in
 * pixels while corners are fractions of the photo, so the tests convert between the two.
 */
#include "editing/perspective/vanishing_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace korvane {
namespace {

// The line through two pixel points, with a unit normal, as the detector reports lines.
DetectedLine lineThrough(QPointF p, QPointF q, double weight = 10)
{
    // The two points must differ, since the normal is divided by their distance.
    const QPointF d = q - p;
    const double length = std::hypot(d.x(), d.y());
    DetectedLine line;
    // The normal is the direction turned by a quarter and scaled to length 1, so a * x + b * y + c
    // is the signed distance of a point from the line in pixels.
    line.a = -d.y() / length;
    line.b = d.x() / length;
    line.c = -(line.a * p.x() + line.b * p.y());
    line.weight = weight;
    // The angle is folded into the range from 0 to below pi, so a line has the same angle
    // whichever point comes first. For example, -90 degrees becomes 270 and then 90.
    line.angle = std::fmod(std::atan2(d.y(), d.x()) + 2 * std::numbers::pi, std::numbers::pi);
    return line;
}

TEST(VanishingGeometryTest, ParallelLinesDoNotMeetButAFamilyOfThemHasADirection)
{
    const DetectedLine left = lineThrough(QPointF(100, 0), QPointF(100, 400));
    const DetectedLine right = lineThrough(QPointF(300, 0), QPointF(300, 400));
    EXPECT_FALSE(lineIntersection(left, right).has_value());

    const VanishingDirection direction =
        estimateVanishingDirection({ left, right }, 400, 400, true);
    // For parallel lines the point holds a unit direction and not a position, here (0, 1) for
    // vertical lines. The expected confidence is 0.4 plus 0.055 for each of the two lines, 0.51 in
    // all.
    EXPECT_FALSE(direction.isFinite());
    EXPECT_NEAR(direction.point.x, 0, 1e-12);
    EXPECT_NEAR(direction.point.y, 1, 1e-12);
    EXPECT_NEAR(direction.confidence, 0.4 + 0.055 * 2, 1e-12);
}

TEST(VanishingGeometryTest, AFiniteMeetingPointMustLieBeyondTheMarginAndWithinReach)
{
    // Verticals of a 200 x 400 photo meeting at (100, y): the point is taken as finite only
    // above -0.08 h or below 1.08 h, and within 14 diagonals of the centre.
    const int w = 200;
    const int h = 400;
    const double diagonal = std::hypot(w, h);
    struct Case
    {
        const char *name;
        double meetingY;
        bool finite;
    };
    // The margin ends at y = -32 above the photo and 432 below. So -20 is refused, while -200 and
    // 1200 are accepted. The diagonal is about 447, which puts the last point some 6708 pixels
    // from the centre, beyond the reach of about 6261.
    const Case cases[] = {
        { "inside the 8 % margin above the photo", -0.05 * h, false },
        { "beyond the margin", -0.5 * h, true },
        { "below the photo", 3.0 * h, true },
        { "15 diagonals away", h / 2.0 - 15 * diagonal, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QPointF apex(100, c.meetingY);
        const std::vector<DetectedLine> lines{ lineThrough(apex, QPointF(75, 200)),
            lineThrough(apex, QPointF(125, 200)), lineThrough(apex, QPointF(160, 200)) };
        const VanishingDirection direction = estimateVanishingDirection(lines, w, h, true);
        EXPECT_EQ(direction.isFinite(), c.finite);
        if (c.finite) {
            EXPECT_NEAR(direction.point.x, 100, 1e-6);
            EXPECT_NEAR(direction.point.y, c.meetingY, 1e-6);
            // All weight in the inliers, no residual, three lines of the six that count fully.
            EXPECT_NEAR(direction.confidence, 0.52 + 0.28 + 0.2 * 0.5, 1e-9);
        }
    }
}

TEST(VanishingGeometryTest, AxisDirectionsCropTheInsetPhoto)
{
    struct Case
    {
        bool ultraWide;
        double border;
    };
    for (const Case c :
        { Case{ false, 0.045 + 0.008 * 0.91 }, Case{ true, 0.075 + 0.008 * 0.85 } }) {
        SCOPED_TRACE(c.ultraWide);
        // A third coordinate of 0 puts both points at infinity along the axes, so nothing is
        // tilted and only the inset remains. A margin of 0.045 on both sides leaves 0.91, and
        // 0.008 of that is trimmed again, which gives 0.05228. With the ultra-wide flag the border
        // is 0.0818.
        const auto corners = rectifiedCrop({ 1, 0, 0 }, { 0, 1, 0 }, 500, 500, c.ultraWide);
        ASSERT_TRUE(corners.has_value());
        const double near = c.border;
        const double far = 1 - c.border;
        const NormalizedCorners expected{ QPointF(near, near), QPointF(far, near),
            QPointF(far, far), QPointF(near, far) };
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR((*corners)[i].x(), expected[i].x(), 1e-9);
            EXPECT_NEAR((*corners)[i].y(), expected[i].y(), 1e-9);
        }
    }
    EXPECT_NEAR(0.045 + 0.008 * 0.91, 0.05228, 1e-9);
}

TEST(VanishingGeometryTest, AHorizonThroughTheCentreGivesNoCrop)
{
    // Both vanishing points on the row through the centre: the horizon passes through it.
    EXPECT_FALSE(rectifiedCrop({ 2000, 250, 1 }, { -1500, 250, 1 }, 500, 500, false).has_value());
}

TEST(VanishingGeometryTest, ConvergingVerticalsBecomeParallelInTheCrop)
{
    // Verticals meeting far below the photo: the suggested left and right edges must point at
    // that same point, so the warp makes them parallel.
    const QPointF below(250, 3000);
    const auto corners = rectifiedCrop({ 1, 0, 0 }, { below.x(), below.y(), 1 }, 500, 500, false);
    ASSERT_TRUE(corners.has_value());
    // Returns the distance in pixels from the meeting point to the line through an edge's two
    // ends. The corners are scaled to pixels first because the meeting point is in pixels.
    auto pointsAtBelow = [&](QPointF top, QPointF bottom) {
        const QPointF t(top.x() * 500, top.y() * 500);
        const QPointF b(bottom.x() * 500, bottom.y() * 500);
        const QPointF d = b - t;
        const double cross = d.x() * (below.y() - t.y()) - d.y() * (below.x() - t.x());
        return std::abs(cross) / std::hypot(d.x(), d.y());
    };
    EXPECT_LT(pointsAtBelow((*corners)[0], (*corners)[3]), 1e-6);
    EXPECT_LT(pointsAtBelow((*corners)[1], (*corners)[2]), 1e-6);
    EXPECT_GT((*corners)[1].x() - (*corners)[0].x(), (*corners)[2].x() - (*corners)[3].x())
        << "narrower at the bottom";
}

TEST(VanishingGeometryTest, SurfaceTakesTheStrongestLinesAroundTheCentre)
{
    const int w = 800;
    const int h = 600;
    const std::vector<DetectedLine> verticals{
        lineThrough(QPointF(200, 0), QPointF(210, 600), 40),
        lineThrough(QPointF(600, 0), QPointF(590, 600), 35),
        lineThrough(QPointF(50, 0), QPointF(50, 600), 20), // weaker and further out
        lineThrough(QPointF(395, 0), QPointF(395, 600), 90), // near the centre: neither side
    };
    const std::vector<DetectedLine> horizontals{ lineThrough(
                                                     QPointF(0, 120), QPointF(800, 140), 30),
        lineThrough(QPointF(0, 480), QPointF(800, 470), 30) };
    const auto corners = surfaceQuadrilateral(verticals, horizontals, w, h);
    ASSERT_TRUE(corners.has_value());
    // Corner 0 is where the left vertical meets the upper horizontal, and corner 2 where the right
    // vertical meets the lower one. Picking the line of weight 90 near the centre or the outer one
    // of weight 20 would shift these points.
    const auto expectedLeft = lineIntersection(verticals[0], horizontals[0]);
    const auto expectedRight = lineIntersection(verticals[1], horizontals[1]);
    EXPECT_NEAR((*corners)[0].x(), expectedLeft->x() / w, 1e-12);
    EXPECT_NEAR((*corners)[0].y(), expectedLeft->y() / h, 1e-12);
    EXPECT_NEAR((*corners)[2].x(), expectedRight->x() / w, 1e-12);
    EXPECT_NEAR((*corners)[2].y(), expectedRight->y() / h, 1e-12);

    EXPECT_FALSE(surfaceQuadrilateral(verticals, { horizontals[0] }, w, h).has_value())
        << "needs two of each";
}

TEST(VanishingGeometryTest, QuadrilateralsMustBeLargeConvexAndConsistentlyOrdered)
{
    struct Case
    {
        const char *name;
        NormalizedCorners corners;
        bool valid;
    };
    // The small square covers 0.2 * 0.2 = 0.04 and fails on area alone. The dented shape covers
    // 0.24, well above 0.08, so only its inward corner can rule it out. Reversing the direction of
    // travel is allowed, but changing it partway round is not.
    const Case cases[] = {
        { "a large square",
            { QPointF(0.1, 0.1), QPointF(0.9, 0.1), QPointF(0.9, 0.9), QPointF(0.1, 0.9) }, true },
        { "counter-clockwise is consistent too",
            { QPointF(0.1, 0.9), QPointF(0.9, 0.9), QPointF(0.9, 0.1), QPointF(0.1, 0.1) }, true },
        { "area below 0.08",
            { QPointF(0.4, 0.4), QPointF(0.6, 0.4), QPointF(0.6, 0.6), QPointF(0.4, 0.6) }, false },
        { "self-intersecting",
            { QPointF(0.1, 0.1), QPointF(0.9, 0.9), QPointF(0.9, 0.1), QPointF(0.1, 0.9) }, false },
        { "a dent", { QPointF(0.1, 0.1), QPointF(0.9, 0.1), QPointF(0.5, 0.3), QPointF(0.1, 0.9) },
            false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isValidQuad(c.corners), c.valid);
    }
}

TEST(VanishingGeometryTest, SurfaceScoreWeighsAreaAndLines)
{
    const NormalizedCorners half{ QPointF(0, 0), QPointF(1, 0), QPointF(1, 0.31),
        QPointF(0, 0.31) };
    // An area of 0.31 earns half of the 0.62 weight and 7 lines earn half of the 0.38 weight, 0.5
    // together.
    EXPECT_NEAR(surfaceScore(half, 7), 0.62 * 0.5 + 0.38 * 0.5, 1e-12);
    const NormalizedCorners whole{ QPointF(0, 0), QPointF(1, 0), QPointF(1, 1), QPointF(0, 1) };
    // The weights add up to 1, but the whole photo with 40 lines is held at 0.96, so a surface
    // score stops short of certainty.
    EXPECT_NEAR(surfaceScore(whole, 40), 0.96, 1e-12);
}

} // namespace
} // namespace korvane
