/*
 * Checks the projective map solved from four point pairs, and the failures for input that has no
 * usable answer. Homography::between() pairs the points by index, and map() then carries single
 * points through the result. The expected values come from known coefficients or plain geometry,
 * and failureOf() turns an exception into text that can be compared.
 */
#include "editing/perspective/homography.h"

#include "base/failure.h"
#include "editing/perspective/perspective_fixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace korvane {
namespace {

const std::array<QPointF, 4> kUnitSquare{ QPointF(0, 0), QPointF(1, 0), QPointF(1, 1),
    QPointF(0, 1) };

QString failureOf(const std::function<void()> &action)
{
    // An action that does not throw gives an empty string, which fails the comparison with a
    // message. Exceptions of other types pass through to the test framework.
    try {
        action();
    } catch (const FormatException &failure) {
        return failure.message();
    }
    return QString();
}

TEST(HomographyTest, SolvesAKnownMapFromFourCorrespondences)
{
    // A map with every coefficient in play, known by construction.
    const std::array<double, 8> known{ 1.2, 0.1, 0.05, -0.05, 0.9, 0.1, 0.3, -0.2 };
    // The ninth coefficient is fixed at 1. The divisor w is 1, 1.3, 1.1 and 0.8 at the square's
    // corners, so none of the images is near infinity.
    auto apply = [&](QPointF p) {
        const double w = known[6] * p.x() + known[7] * p.y() + 1;
        return QPointF((known[0] * p.x() + known[1] * p.y() + known[2]) / w,
            (known[3] * p.x() + known[4] * p.y() + known[5]) / w);
    };
    std::array<QPointF, 4> images;
    for (int i = 0; i < 4; ++i) {
        images[i] = apply(kUnitSquare[i]);
    }

    // Four pairs give eight equations for the eight coefficients, so the solution must be the
    // known map itself.
    const Homography solved = Homography::between(kUnitSquare, images);

    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(solved.coefficients()[i], known[i], 1e-12) << "h" << i;
    }
    const QPointF inner = solved.map(QPointF(0.3, 0.7));
    EXPECT_NEAR(inner.x(), apply(QPointF(0.3, 0.7)).x(), 1e-12);
    EXPECT_NEAR(inner.y(), apply(QPointF(0.3, 0.7)).y(), 1e-12);
}

TEST(HomographyTest, IdentityCornersGiveTheIdentity)
{
    const Homography identity = Homography::between(kUnitSquare, kUnitSquare);
    const std::array<double, 8> expected{ 1, 0, 0, 0, 1, 0, 0, 0 };
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(identity.coefficients()[i], expected[i], 1e-15);
    }
}

TEST(HomographyTest, TrapezoidMapsTheSquareCentreToTheCrossingOfItsDiagonals)
{
    // Projective maps keep incidence: the square's centre lies on both diagonals.
    const std::array<QPointF, 4> trapezoid{ QPointF(0.2, 0.1), QPointF(0.8, 0.1), QPointF(1, 0.9),
        QPointF(0, 0.9) };
    // Averaging the trapezoid's corners would put the centre at y = 0.5; the expected 0.4 shows
    // that the perspective division takes part.
    const Homography toPhoto = Homography::between(kUnitSquare, trapezoid);
    const QPointF centre = toPhoto.map(QPointF(0.5, 0.5));
    // The diagonals (0.2, 0.1)-(1, 0.9) and (0.8, 0.1)-(0, 0.9) cross at (0.5, 0.4).
    EXPECT_NEAR(centre.x(), 0.5, 1e-12);
    EXPECT_NEAR(centre.y(), 0.4, 1e-12);
}

TEST(HomographyTest, ThreeCollinearSourcePointsFail)
{
    // The first three points lie on y = x, and no invertible projective map takes them to three
    // corners of a square.
    const std::array<QPointF, 4> collinear{ QPointF(0, 0), QPointF(0.5, 0.5), QPointF(1, 1),
        QPointF(0, 1) };
    EXPECT_EQ(failureOf([&] { Homography::between(collinear, kUnitSquare); }),
        QStringLiteral("Ravnina ni veljavna."));
}

TEST(HomographyTest, APointOnTheVanishingLineFails)
{
    // Maps the square onto a quadrilateral whose image of (2, 0) lies at infinity.
    const std::array<QPointF, 4> kite{ QPointF(0, 0), QPointF(2, 0), QPointF(2, 2), QPointF(0, 1) };
    const Homography map = Homography::between(kUnitSquare, kite);
    const auto &h = map.coefficients();
    ASSERT_NE(h[6], 0.0);
    // The divisor h[6] * x + h[7] * y + 1 is zero here. For this kite h[6] is -0.5, which gives
    // the point (2, 0).
    const QPointF atInfinity(-1 / h[6], 0);
    EXPECT_EQ(
        failureOf([&] { map.map(atInfinity); }), QStringLiteral("Ravnina je preveč popačena."));
}

} // namespace
} // namespace korvane
