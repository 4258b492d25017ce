/*
 * Checks the four-corner perspective correction of a photo: which quadrilaterals validate()
 * accepts, how sourcePointAt maps a point of the corrected picture back to the source photo, and
 * how the record survives JSON. Coordinates are fractions of the image from 0 to 1. The local
 * correction() helper builds the records, while messageOf and failureOf turn a thrown
 * FormatException into a value that can be compared.
 */
#include "model/photo_perspective_correction.h"

#include "record_test_helpers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace korvane;
using namespace korvane::testing;

namespace {

// The corners go round the image from the top left, not row by row, so bottomRight comes before
// bottomLeft. The fixed moment is 2024-05-01T08:00:00Z, the value the JSON test expects.
PhotoPerspectiveCorrection correction(NormalizedPoint topLeft, NormalizedPoint topRight,
    NormalizedPoint bottomRight, NormalizedPoint bottomLeft)
{
    return { topLeft, topRight, bottomRight, bottomLeft, Instant::fromMilliseconds(1714550400000) };
}

void expectPoint(const NormalizedPoint &actual, double x, double y)
{
    EXPECT_NEAR(actual.x, x, 1e-6);
    EXPECT_NEAR(actual.y, y, 1e-6);
}

} // namespace

TEST(PhotoPerspectiveCorrection, AcceptsOnlyConvexQuadrilateralsOfSomeSize)
{
    // Both windings pass, but collinear corners, crossing sides and too small an area do not: 0.09
    // x 0.1 is 0.009. The range of the coordinates is reported ahead of the shape.
    const struct
    {
        const char *name;
        PhotoPerspectiveCorrection correction;
        const char *message;
    } cases[] = {
        { "full image", correction({ 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 }), nullptr },
        { "other winding", correction({ 0, 0 }, { 0, 1 }, { 1, 1 }, { 1, 0 }), nullptr },
        { "general", correction({ 0.1, 0.1 }, { 0.9, 0.2 }, { 0.8, 0.9 }, { 0.2, 0.8 }), nullptr },
        { "three collinear", correction({ 0, 0 }, { 0.5, 0 }, { 1, 0 }, { 0, 1 }),
            "Perspective corners must form a valid quadrilateral." },
        { "self-crossing", correction({ 0, 0 }, { 1, 1 }, { 1, 0 }, { 0, 1 }),
            "Perspective corners must form a valid quadrilateral." },
        { "area 0.009", correction({ 0, 0 }, { 0.09, 0 }, { 0.09, 0.1 }, { 0, 0.1 }),
            "Perspective corners must form a valid quadrilateral." },
        { "corner outside", correction({ 0, 0 }, { 1.01, 0 }, { 1, 1 }, { 0, 1 }),
            "Normalized coordinates must be finite values between 0 and 1." },
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(messageOf([&] { testCase.correction.validate(); }),
            testCase.message ? testCase.message : "(no failure)");
        // Reading from JSON must apply the same checks as validate(), with the same messages.
        EXPECT_EQ(
            messageOf([&] { PhotoPerspectiveCorrection::fromJson(testCase.correction.toJson()); }),
            testCase.message ? testCase.message : "(no failure)");
    }
    // NaN is tried through validate() alone, because JSON has no number for it.
    EXPECT_EQ(messageOf([] {
        correction({ 0, 0 }, { 1, 0 }, { 1, NAN }, { 0, 1 }).validate();
    }),
        "Normalized coordinates must be finite values between 0 and 1.");
    // By the shoelace formula the four cross products are -0.07, 0.65, 0.46 and -0.06. Their sum
    // is 0.98, and half of that is 0.49.
    EXPECT_NEAR(correction({ 0.1, 0.1 }, { 0.9, 0.2 }, { 0.8, 0.9 }, { 0.2, 0.8 }).normalizedArea(),
        0.49, 1e-12);
}

TEST(PhotoPerspectiveCorrection, MapsCorrectedPointsBackToTheSourcePhoto)
{
    const PhotoPerspectiveCorrection full = correction({ 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 });
    expectPoint(full.sourcePointAt(0.25, 0.75), 0.25, 0.75);
    // Points outside the corrected picture are clamped first: (-1, 2) becomes (0, 1), the bottom
    // left corner.
    expectPoint(full.sourcePointAt(-1, 2), 0, 1);

    // A rectangle maps linearly.
    const PhotoPerspectiveCorrection rectangle =
        correction({ 0.2, 0.1 }, { 0.8, 0.1 }, { 0.8, 0.7 }, { 0.2, 0.7 });
    // x = 0.2 + 0.5 * 0.6 = 0.5 and y = 0.1 + 0.25 * 0.6 = 0.25.
    expectPoint(rectangle.sourcePointAt(0.5, 0.25), 0.5, 0.25);
    expectPoint(rectangle.sourcePointAt(-1, 2), 0.2, 0.7);

    // Worked by hand: g = -2/43, h = 14/43, so (0.5, 0.5) -> (69/140, 269/490) and
    // (0.25, 0.75) -> (711/2120, 145/212).
    const PhotoPerspectiveCorrection quad =
        correction({ 0.1, 0.1 }, { 0.9, 0.2 }, { 0.8, 0.9 }, { 0.2, 0.8 });
    expectPoint(quad.sourcePointAt(0, 0), 0.1, 0.1);
    expectPoint(quad.sourcePointAt(1, 0), 0.9, 0.2);
    expectPoint(quad.sourcePointAt(1, 1), 0.8, 0.9);
    expectPoint(quad.sourcePointAt(0, 1), 0.2, 0.8);
    // The centre lands at about (0.493, 0.549). Plain bilinear blending of the corners would give
    // (0.5, 0.5), so this point tells a true perspective mapping from a blend, which the four
    // corners above cannot do.
    expectPoint(quad.sourcePointAt(0.5, 0.5), 69.0 / 140, 269.0 / 490);
    expectPoint(quad.sourcePointAt(0.25, 0.75), 711.0 / 2120, 145.0 / 212);
}

TEST(PhotoPerspectiveCorrection, RoundTripsAndComparesMoments)
{
    const PhotoPerspectiveCorrection quad =
        correction({ 0.1, 0.1 }, { 0.9, 0.2 }, { 0.8, 0.9 }, { 0.2, 0.8 });
    EXPECT_EQ(writeJson(quad.toJson()),
        R"({"topLeft":{"x":0.1,"y":0.1},"topRight":{"x":0.9,"y":0.2},"bottomRight":{"x":0.8,"y":0.9},)"
        R"("bottomLeft":{"x":0.2,"y":0.8},"appliedAt":"2024-05-01T08:00:00.000Z"})");
    const PhotoPerspectiveCorrection read = PhotoPerspectiveCorrection::fromJson(quad.toJson());
    // The moment reads back with isUtc false although its text ends in Z. Equality and hash must
    // still match the original, so a set or map treats both as one key.
    EXPECT_FALSE(read.appliedAt.isUtc);
    EXPECT_EQ(read, quad);
    EXPECT_EQ(qHash(read), qHash(quad));
    // Any FormatException will do here, since the record lacks three corners and its moment.
    EXPECT_TRUE(failureOf(
        [] { PhotoPerspectiveCorrection::fromJson(json(R"({"topLeft":{"x":0,"y":0}})")); }));
}
