/*
 * Checks the perspective warp from encoded photo to encoded PNG, along with the output size and
 * the projective map it rests on. Corners are fractions of the upright photo, listed clockwise
 * from the top-left, and the map leads from the unit output square back into the photo. The
 * full-frame case serves as the identity, and the banded encoder is compared with a direct warp.
 * Size limits must be enforced before any pixels are decoded, which the header-only photos make
 * visible.
 */
#include "editing/perspective/photo_warp.h"

#include "base/failure.h"
#include "editing/perspective/perspective_fixtures.h"
#include "editing/perspective/photo_perspective_exception.h"

#include <QImage>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using testing::encodeImage;

const PerspectiveCorners kFullFrame{ QPointF(0, 0), QPointF(1, 0), QPointF(1, 1), QPointF(0, 1) };
const QString kTooLarge = QStringLiteral(
    "Fotografije ni mogoče obdelati v izvorni ločljivosti. Spremembe niso bile uporabljene.");

QImage decoded(const PhotoPerspectiveRenderResult &result)
{
    return QImage::fromData(result.pngBytes, "png");
}

TEST(PhotoWarpTest, FullFrameCornersReturnThePhotoUnchanged)
{
    const QImage photo = testing::noiseImage(37, 23);
    const PhotoPerspectiveRenderResult result =
        renderPerspectivePhoto(encodeImage(photo, "png"), kFullFrame, std::nullopt);

    ASSERT_EQ(result.width, 37);
    ASSERT_EQ(result.height, 23);
    const QImage output = decoded(result);
    ASSERT_EQ(output.size(), photo.size());
    EXPECT_TRUE(output.hasAlphaChannel()) << "the PNG carries four channels";
    // Holds the largest difference in any channel of any pixel. Missing opacity counts too, and a
    // difference of 1 is allowed for rounding.
    int worst = 0;
    for (int y = 0; y < photo.height(); ++y) {
        for (int x = 0; x < photo.width(); ++x) {
            const QRgb a = photo.pixel(x, y);
            const QRgb b = output.pixel(x, y);
            worst = std::max({ worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                std::abs(qBlue(a) - qBlue(b)), 255 - qAlpha(b) });
        }
    }
    EXPECT_LE(worst, 1);
}

TEST(PhotoWarpTest, QuarterTurnOrientationIsMeasuredAndSampledUpright)
{
    // Stored 60 x 30 with a red block at the stored top-left; orientation 6 turns it a
    // quarter clockwise, so the block shows at the top-right of a 30 x 60 photo.
    QImage stored(60, 30, QImage::Format_RGB32);
    stored.fill(Qt::white);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            stored.setPixel(x, y, qRgb(255, 0, 0));
        }
    }
    testing::ExifFields fields;
    fields.orientation = 6;
    const QByteArray jpeg = testing::jpegWithExif(stored, fields);

    const PhotoPerspectiveRenderResult result =
        renderPerspectivePhoto(jpeg, kFullFrame, std::nullopt);

    EXPECT_EQ(result.width, 30);
    EXPECT_EQ(result.height, 60);
    const QImage output = decoded(result);
    // A stored pixel (x, y) shows at (29 - y, x), so the block covers columns 20 to 29 and rows 0
    // to 9. Pixel (26, 3) lies inside it and (3, 3) outside.
    EXPECT_GT(qRed(output.pixel(26, 3)), 200);
    EXPECT_LT(qGreen(output.pixel(26, 3)), 60);
    EXPECT_GT(qGreen(output.pixel(3, 3)), 200)
        << "the stored top-left is no longer at the top-left";
}

TEST(PhotoWarpTest, OutputSizeFollowsTheLongerEdgesAndTheLongestSide)
{
    struct Case
    {
        const char *name;
        PerspectiveCorners corners;
        QSize photo;
        std::optional<int> maximumSide;
        QSize expected;
    };
    // On a 1000 x 1000 photo the top edge is 1000 pixels and the bottom 600, so the longer one
    // sets the width. Each slanted side is the root of 200² + 1000², about 1019.8, which gives the
    // height of 1020.
    const PerspectiveCorners trapezoid{ QPointF(0, 0), QPointF(1, 0), QPointF(0.8, 1),
        QPointF(0.2, 1) };
    // The longest side only shrinks: 2800 x 2100 is halved to 1400 x 1050, while 1000 x 800 stays
    // as it is. The sliver is 0.01 pixels high and is raised to 1, so that no output is empty.
    const Case cases[] = {
        { "scaled to the longest side", kFullFrame, QSize(2800, 2100), 1400, QSize(1400, 1050) },
        { "below the longest side", kFullFrame, QSize(1000, 800), 1400, QSize(1000, 800) },
        { "full resolution", kFullFrame, QSize(4000, 3000), std::nullopt, QSize(4000, 3000) },
        { "top edge 1000, bottom edge 600", trapezoid, QSize(1000, 1000), std::nullopt,
            QSize(1000, 1020) },
        { "a sliver is at least one pixel",
            { QPointF(0, 0), QPointF(1, 0), QPointF(1, 0.0001), QPointF(0, 0.0001) },
            QSize(100, 100), std::nullopt, QSize(100, 1) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(perspectiveOutputSize(c.corners, c.photo, c.maximumSide), c.expected);
    }
}

TEST(PhotoWarpTest, ParallelOppositeSidesUseTheAffineMap)
{
    // The top and bottom edges are both the vector (0.8, 0.1), so no perspective term is needed.
    const PerspectiveCorners parallelogram{ QPointF(0.1, 0), QPointF(0.9, 0.1), QPointF(1, 0.9),
        QPointF(0.2, 0.8) };
    const PerspectiveCorners trapezoid{ QPointF(0.2, 0), QPointF(0.8, 0), QPointF(1, 1),
        QPointF(0, 1) };
    EXPECT_TRUE(ProjectiveSampling::fromCorners(parallelogram).isAffine());
    EXPECT_FALSE(ProjectiveSampling::fromCorners(trapezoid).isAffine());

    const ProjectiveSampling map = ProjectiveSampling::fromCorners(trapezoid);
    for (int i = 0; i < 4; ++i) {
        // The index runs through (0, 0), (1, 0), (1, 1) and (0, 1), the same order as the corners,
        // so each corner of the square must land on its counterpart.
        const QPointF corner = map.map(i == 1 || i == 2 ? 1 : 0, i >= 2 ? 1 : 0);
        EXPECT_NEAR(corner.x(), trapezoid[i].x(), 1e-12);
        EXPECT_NEAR(corner.y(), trapezoid[i].y(), 1e-12);
    }
    // The centre of the square lands where the trapezoid's diagonals cross.
    const QPointF centre = map.map(0.5, 0.5);
    EXPECT_NEAR(centre.x(), 0.5, 1e-12);
    // The diagonal from (0.2, 0) to (1, 1) reaches x = 0.5 at y = 0.3 / 0.8 = 0.375. Averaging the
    // corners would give 0.5, so this tells a projective map from an affine one.
    EXPECT_NEAR(centre.y(), 0.375, 1e-12);
}

TEST(PhotoWarpTest, TrapezoidStretchesItsNarrowEndToTheFullWidth)
{
    // A light band across the middle of the trapezoid stays a band across the output.
    const QImage photo = testing::quadPhoto(
        400, 400, { QPointF(100, 0), QPointF(300, 0), QPointF(300, 400), QPointF(100, 400) });
    const PerspectiveCorners corners{ QPointF(0.25, 0), QPointF(0.75, 0), QPointF(0.75, 1),
        QPointF(0.25, 1) };
    const PhotoPerspectiveRenderResult result =
        renderPerspectivePhoto(encodeImage(photo, "png"), corners, std::nullopt);
    ASSERT_EQ(QSize(result.width, result.height), QSize(200, 400));
    const QImage output = decoded(result);
    // The corners span columns 100 to 300, so the output is 200 wide. Samples 2 pixels inside
    // either side must show the light surface and not the dark background.
    EXPECT_GT(qGray(output.pixel(2, 200)), 180);
    EXPECT_GT(qGray(output.pixel(197, 200)), 180);
}

TEST(PhotoWarpTest, TheEncodedWarpHoldsEveryRowOfTheWarpInOrder)
{
    // Many bands of rows, encoded while they are filled: the PNG decodes to the warp exactly,
    // also when there are more bands than buffers in the ring that carries them to the encoder.
    struct Case
    {
        const char *name;
        QSize photo;
    };
    const Case cases[] = {
        { "a few bands", QSize(240, 330) },
        { "the ring of bands goes round many times", QSize(24, 3000) },
    };
    const PerspectiveCorners corners{ QPointF(0.05, 0.1), QPointF(0.9, 0), QPointF(1, 0.95),
        QPointF(0.1, 0.85) };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage photo = testing::noiseImage(c.photo.width(), c.photo.height());
        const PhotoPerspectiveRenderResult result =
            renderPerspectivePhoto(encodeImage(photo, "png"), corners, std::nullopt);
        // The direct warp uses the size that was reported, so a band that is lost, repeated or out
        // of order shows up as a difference. Both images are converted to one format because
        // QImage equality also compares formats.
        const QImage expected = warpPerspective(photo.convertToFormat(QImage::Format_ARGB32),
            corners, QSize(result.width, result.height));
        EXPECT_EQ(decoded(result).convertToFormat(QImage::Format_ARGB32), expected);
    }
}

TEST(PhotoWarpTest, UndecodableBytesFail)
{
    try {
        renderPerspectivePhoto(QByteArray("not a photo at all"), kFullFrame, std::nullopt);
        FAIL() << "no failure";
    } catch (const FormatException &failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("Fotografije ni mogoče prebrati."));
    }
}

TEST(PhotoWarpTest, OversizedOutputFailsBeforeTheOutputOrThePhotoIsAllocated)
{
    // The headers declare photos far too large to decode here; the size check must come first.
    struct Case
    {
        const char *name;
        quint32 width;
        quint32 height;
    };
    // The first photo has only 700,000 pixels, so its width alone must be refused. The second has
    // 900 million pixels with sides well below 70000, so it tests the pixel budget.
    const Case cases[] = {
        { "wider than a capture may be", 70000, 10 },
        { "more pixels than the budget", 30000, 30000 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            renderPerspectivePhoto(
                testing::pngHeaderOnly(c.width, c.height), kFullFrame, std::nullopt);
            FAIL() << "no failure";
        } catch (const PhotoPerspectiveException &failure) {
            // The stub would fail to decode with a FormatException, so getting this kind proves
            // that the size check ran first.
            EXPECT_EQ(failure.kind(), PhotoPerspectiveFailure::outputTooLarge);
            EXPECT_EQ(failure.message(), kTooLarge);
        }
    }
    // With a longest side the same photo only fails to decode.
    EXPECT_THROW(renderPerspectivePhoto(testing::pngHeaderOnly(70000, 10), kFullFrame, 1400),
        FormatException);
}

} // namespace
} // namespace korvane
