// The launch lights' outline against a reference: its length against a converged numeric
// integration of each piece's speed, and its places at the joins and mid-corners, where they
// are known exactly.
#include "seasonal/launch_lights_outline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace korvane {
namespace {

// Composite Simpson's rule over [0, 1]; with 20,000 intervals on these smooth speeds its error
// is far below the tolerance the tests allow.
double simpson(const std::function<double(double)> &f)
{
    constexpr int intervals = 20000;
    const double h = 1.0 / intervals;
    double sum = f(0) + f(1);
    for (int i = 1; i < intervals; ++i) {
        sum += f(i * h) * (i % 2 == 1 ? 4 : 2);
    }
    return sum * h / 3;
}

// The outline's length measured piece by piece: the straight edges, and each corner's speed
// |B'(t)| of the quadratic from S through the rectangle's corner C to E, integrated.
double referenceLength(const QRectF &r, double radius)
{
    const QPointF corner = r.topRight();
    const QPointF start(r.right() - radius, r.top());
    const QPointF end(r.right(), r.top() + radius);
    const double bend = simpson([&](double t) {
        const QPointF velocity = 2 * ((1 - t) * (corner - start) + t * (end - corner));
        return std::hypot(velocity.x(), velocity.y());
    });
    return 2 * (r.width() - 2 * radius) + 2 * (r.height() - 2 * radius) + 4 * bend;
}

void expectNear(const QPointF &actual, const QPointF &expected, double tolerance)
{
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
}

constexpr double kTolerance = 1e-9;

TEST(LaunchLightsOutline, ItsLengthIsTheEdgesAndFourQuadraticCorners)
{
    const struct
    {
        QRectF rect;
        double radius;
    } rows[] = {
        { QRectF(0, 0, 232, 232), 14 * 232.0 / 440 },
        { QRectF(12.5, 40, 440, 204), 14 },
        { QRectF(-30, 8, 1200, 320), 16.1 },
        { QRectF(0, 0, 20, 20), 14 * 20.0 / 440 },
        { QRectF(0, 0, 50, 30), 0 },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.rect.width());
        const LaunchLightsOutline outline(row.rect, row.radius);
        EXPECT_NEAR(outline.length(), referenceLength(row.rect, row.radius), kTolerance);
    }
    EXPECT_NEAR(LaunchLightsOutline::cornerLength(1), 1.6232252401402305, 1e-15);
}

TEST(LaunchLightsOutline, PlacesAtTheJoinsAndMidCornersAreExact)
{
    const QRectF r(10, 20, 300, 160);
    const double radius = 14;
    const LaunchLightsOutline outline(r, radius);
    const double top = r.width() - 2 * radius;
    const double side = r.height() - 2 * radius;
    const double bend = LaunchLightsOutline::cornerLength(radius);

    expectNear(outline.at(0).point, QPointF(r.left() + radius, r.top()), kTolerance);
    expectNear(outline.at(0).tangent, QPointF(1, 0), kTolerance);
    expectNear(outline.at(top).point, QPointF(r.right() - radius, r.top()), kTolerance);
    // A corner is symmetric, so half its length lies at t = ½: ¼ S + ½ C + ¼ E.
    const QPointF middle = 0.25 * QPointF(r.right() - radius, r.top()) + 0.5 * r.topRight()
        + 0.25 * QPointF(r.right(), r.top() + radius);
    expectNear(outline.at(top + bend / 2).point, middle, kTolerance);
    expectNear(outline.at(top + bend / 2).tangent, QPointF(M_SQRT1_2, M_SQRT1_2), kTolerance);
    expectNear(outline.at(top + bend).point, QPointF(r.right(), r.top() + radius), kTolerance);
    expectNear(outline.at(top + bend + side / 2).tangent, QPointF(0, 1), kTolerance);
    expectNear(outline.at(2 * top + 2 * bend + side).point,
        QPointF(r.right() - radius - top, r.bottom()), kTolerance);
    expectNear(outline.at(outline.length()).point, QPointF(r.left() + radius, r.top()), kTolerance);
    expectNear(outline.at(outline.length() + 5).point, outline.at(outline.length()).point, 0);
}

TEST(LaunchLightsOutline, APartialWireEndsWhereItsLengthDoes)
{
    const QRectF r(0, 0, 300, 160);
    const LaunchLightsOutline outline(r, 14);
    for (const double distance : { 0.0, 100.0, 280.0, 290.0, 500.0, outline.length() }) {
        SCOPED_TRACE(distance);
        const QPainterPath partial = outline.partialPath(distance);
        expectNear(partial.currentPosition(), outline.at(distance).point, 1e-9);
    }
}

} // namespace
} // namespace korvane
