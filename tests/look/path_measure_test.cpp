/*
 * Checks lengths, points and cuts of painter paths, on straight lines with exact answers and on a
 * curve within tolerances. Each moveTo here starts a contour; contour calls measure from its
 * start, while `extract` counts through the contours in turn.
 */
#include "look/path_measure.h"

#include <gtest/gtest.h>

#include <cmath>

namespace korvane {
namespace {

TEST(PathMeasure, LinesAndContours)
{
    QPainterPath path;
    path.moveTo(0, 0);
    path.lineTo(30, 0);
    path.lineTo(30, 40);
    path.moveTo(100, 0);
    path.lineTo(100, 10);
    const PathMeasure measure(path);
    ASSERT_EQ(measure.contourCount(), 2);
    EXPECT_DOUBLE_EQ(measure.contourLength(0), 70);
    EXPECT_DOUBLE_EQ(measure.contourLength(1), 10);
    EXPECT_DOUBLE_EQ(measure.totalLength(), 80);
    // Distance 50 is 30 along the first line and 20 down the second, where the unit tangent points
    // straight down.
    EXPECT_EQ(measure.pointAt(0, 50), QPointF(30, 20));
    EXPECT_EQ(measure.tangentAt(0, 50), QPointF(0, 1));

    // The cut passes the corner at distance 30, which must remain as a point between the two ends.
    const QPainterPath part = measure.extractContour(0, 10, 50);
    EXPECT_EQ(part.elementCount(), 3);
    EXPECT_EQ(QPointF(part.elementAt(0)), QPointF(10, 0));
    EXPECT_EQ(QPointF(part.elementAt(1)), QPointF(30, 0));
    EXPECT_EQ(QPointF(part.elementAt(2)), QPointF(30, 20));
    EXPECT_TRUE(measure.extractContour(0, 50, 50).isEmpty());

    // Across contours: the end of the first and the start of the second as two subpaths.
    const QPainterPath across = measure.extract(60, 75);
    // The first contour ends at 70, so 60 to 75 takes its last 10 units and the first 5 of the
    // second.
    ASSERT_EQ(across.elementCount(), 4);
    EXPECT_EQ(QPointF(across.elementAt(0)), QPointF(30, 30));
    EXPECT_EQ(across.elementAt(2).type, QPainterPath::MoveToElement);
    EXPECT_EQ(QPointF(across.elementAt(3)), QPointF(100, 5));
}

TEST(PathMeasure, CurvesAreMeasuredAndCutAsCurves)
{
    // A quarter circle of radius 100 (as a cubic) is about 157.08 long.
    const qreal k = 0.5522847498 * 100;
    QPainterPath path(QPointF(100, 0));
    path.cubicTo(QPointF(100, k), QPointF(k, 100), QPointF(0, 100));
    const PathMeasure measure(path);
    EXPECT_NEAR(measure.totalLength(), M_PI * 50, 0.1);
    const QPointF middle = measure.pointAt(0, measure.totalLength() / 2);
    EXPECT_NEAR(middle.x(), 100 / std::sqrt(2.0), 0.2);
    EXPECT_NEAR(middle.y(), 100 / std::sqrt(2.0), 0.2);
    const QPainterPath half = measure.extractContour(0, 0, measure.totalLength() / 2);
    // One move plus one cubic, which QPainterPath stores as three elements, so element 3 is the
    // end point. A flattened cut would hold line elements instead.
    ASSERT_EQ(half.elementCount(), 4);
    EXPECT_EQ(half.elementAt(1).type, QPainterPath::CurveToElement);
    EXPECT_NEAR(PathMeasure(half).totalLength(), measure.totalLength() / 2, 0.1);
    EXPECT_NEAR(QPointF(half.elementAt(3)).x(), middle.x(), 0.2);
}

} // namespace
} // namespace korvane
