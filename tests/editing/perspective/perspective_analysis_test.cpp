/*
 * Checks the suggestion of four corners for straightening a photo, from the choice of the analysis
 * size to encoded photos. Most tests draw a panel with known corners, build a request from its
 * pixels with requestFor() and pass it to analysePerspective(). The corners come back as fractions
 * of the width and height, in the order of kPanel, and are compared directly or through a
 * Homography. analysePhotoPerspective() takes encoded bytes instead and scales them down first.
 */
#include "editing/perspective/perspective_analysis.h"

#include "base/failure.h"
#include "editing/perspective/homography.h"
#include "editing/perspective/perspective_fixtures.h"
#include "editing/perspective/photo_decoder.h"

#include <QImage>

#include <gtest/gtest.h>

namespace korvane {
namespace {

constexpr int kWidth = 840;
constexpr int kHeight = 560;
// A wall panel seen from below and to the left: verticals meet far below, horizontals far
// to the right.
const std::array<QPointF, 4> kPanel{ QPointF(230, 110), QPointF(610, 150), QPointF(600, 430),
    QPointF(240, 470) };

// The image already has the analysis size here, so these tests involve no scaling or decoding.
PerspectiveAnalysisRequest requestFor(const QImage &image, PhotoPerspectiveAutoMode mode)
{
    PerspectiveAnalysisRequest request;
    request.image = AnalysisImage{ image.width(), image.height(), packedRgbaBytes(image) };
    request.mode = mode;
    return request;
}

TEST(PerspectiveAnalysisTest, AnalysisSizesFollowThePhoto)
{
    struct Case
    {
        QSize photo;
        std::optional<QSize> expected;
    };
    // The longer side is brought down to 840: 3000 x 2000 is scaled by 0.28 to 840 x 560, while
    // 500 x 300 is not enlarged. For 2000 x 100 the short side would be 42 and is raised to 64. A
    // photo with a side of 63 gets no size at all.
    const Case cases[] = {
        { QSize(3000, 2000), QSize(840, 560) },
        { QSize(500, 300), QSize(500, 300) },
        { QSize(2000, 100), QSize(840, 64) },
        { QSize(2000, 3000), QSize(560, 840) },
        { QSize(1000, 63), std::nullopt },
        { QSize(63, 1000), std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.photo.width());
        EXPECT_EQ(perspectiveAnalysisSize(c.photo), c.expected);
    }
}

TEST(PerspectiveAnalysisTest, ModeNamesRoundTripAndUnknownNamesMeanAuto)
{
    for (const auto mode : { PhotoPerspectiveAutoMode::automatic,
             PhotoPerspectiveAutoMode::verticals, PhotoPerspectiveAutoMode::surface }) {
        EXPECT_EQ(photoPerspectiveAutoModeFromName(photoPerspectiveAutoModeName(mode)), mode);
    }
    // The round trip would pass with any distinct names, so the spelling of this one is pinned
    // separately.
    EXPECT_EQ(
        photoPerspectiveAutoModeName(PhotoPerspectiveAutoMode::automatic), QStringLiteral("auto"));
    EXPECT_EQ(photoPerspectiveAutoModeFromName(QStringLiteral("sideways")),
        PhotoPerspectiveAutoMode::automatic);
}

TEST(PerspectiveAnalysisTest, SurfaceModeFindsTheDrawnPanel)
{
    const auto result = analysePerspective(
        requestFor(testing::quadPhoto(kWidth, kHeight, kPanel), PhotoPerspectiveAutoMode::surface));
    ASSERT_TRUE(result.has_value());
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Scaling back to pixels makes the tolerance 4 pixels in both directions.
        EXPECT_NEAR(result->corners[i].x() * kWidth, kPanel[i].x(), 4);
        EXPECT_NEAR(result->corners[i].y() * kHeight, kPanel[i].y(), 4);
    }
    // Every line found here is a vertical or a horizontal one, so all of them were offered.
    EXPECT_GE(result->lineCount, 4);
    // The score must follow from the returned corners and line count alone.
    EXPECT_DOUBLE_EQ(result->score, surfaceScore(result->corners, result->lineCount));
}

TEST(PerspectiveAnalysisTest, AutoModeSuggestsCornersThatStandThePanelUpright)
{
    const auto result = analysePerspective(requestFor(
        testing::quadPhoto(kWidth, kHeight, kPanel), PhotoPerspectiveAutoMode::automatic));
    ASSERT_TRUE(result.has_value());
    // Rectified with the suggestion, the panel's sides are upright and its top and bottom level.
    const Homography toPlane = Homography::between(
        result->corners, { QPointF(0, 0), QPointF(1, 0), QPointF(1, 1), QPointF(0, 1) });
    std::array<QPointF, 4> panel;
    for (int i = 0; i < 4; ++i) {
        // The panel's corners go through the map that makes the suggestion a unit square. The
        // suggestion need not coincide with the panel; it only has to make the sides parallel to
        // the axes, within 0.01 of the square's size.
        panel[i] = toPlane.map(QPointF(kPanel[i].x() / kWidth, kPanel[i].y() / kHeight));
    }
    EXPECT_NEAR(panel[0].x(), panel[3].x(), 0.01) << "left side";
    EXPECT_NEAR(panel[1].x(), panel[2].x(), 0.01) << "right side";
    EXPECT_NEAR(panel[0].y(), panel[1].y(), 0.01) << "top";
    EXPECT_NEAR(panel[3].y(), panel[2].y(), 0.01) << "bottom";
    EXPECT_GE(result->score, 0.18);
    EXPECT_LE(result->score, 0.98);
}

TEST(PerspectiveAnalysisTest, VerticalsModeKeepsTheImageHorizontal)
{
    const auto result = analysePerspective(requestFor(
        testing::quadPhoto(kWidth, kHeight, kPanel), PhotoPerspectiveAutoMode::verticals));
    ASSERT_TRUE(result.has_value());
    EXPECT_NEAR(result->corners[0].y(), result->corners[1].y(), 1e-9);
    EXPECT_NEAR(result->corners[3].y(), result->corners[2].y(), 1e-9);
    // The top edge must be wider than the bottom one.
    EXPECT_GT(result->corners[1].x() - result->corners[0].x(),
        result->corners[2].x() - result->corners[3].x())
        << "the verticals meet below, so the suggestion narrows downwards";
}

TEST(PerspectiveAnalysisTest, SurfaceModeWithOneHorizontalFallsBackToVanishingDirections)
{
    // The panel runs off the bottom of the photo: no horizontal edge below the centre.
    const QImage photo = testing::quadPhoto(
        kWidth, kHeight, { kPanel[0], kPanel[1], QPointF(590, 700), QPointF(250, 700) });
    // The lower corners are at y = 700 in an image 560 high, so the panel's top is the only
    // horizontal edge left in the picture.
    const auto surface = analysePerspective(requestFor(photo, PhotoPerspectiveAutoMode::surface));
    const auto automatic =
        analysePerspective(requestFor(photo, PhotoPerspectiveAutoMode::automatic));
    ASSERT_TRUE(surface.has_value());
    // Compares the whole results. Two empty ones would also be equal, which is why the surface
    // result is checked first.
    EXPECT_EQ(surface, automatic);
}

TEST(PerspectiveAnalysisTest, PhotosWithoutEnoughEdgesGiveNothing)
{
    QImage plain(kWidth, kHeight, QImage::Format_RGB32);
    plain.fill(QColor(128, 128, 128));
    EXPECT_FALSE(
        analysePerspective(requestFor(plain, PhotoPerspectiveAutoMode::automatic)).has_value());

    // Only horizontal edges: fewer than two verticals, whatever the mode.
    const QImage stripes = testing::quadPhoto(kWidth, kHeight,
        { QPointF(-10, 150), QPointF(850, 150), QPointF(850, 400), QPointF(-10, 400) });
    // The left and right sides, at x = -10 and 850, are outside the 840-pixel width, so just the
    // top and bottom edges are visible.
    for (const auto mode :
        { PhotoPerspectiveAutoMode::automatic, PhotoPerspectiveAutoMode::surface }) {
        EXPECT_FALSE(analysePerspective(requestFor(stripes, mode)).has_value());
    }

    PerspectiveAnalysisRequest truncated = requestFor(plain, PhotoPerspectiveAutoMode::automatic);
    truncated.image.rgba.chop(1);
    EXPECT_FALSE(analysePerspective(truncated).has_value());
}

TEST(PerspectiveAnalysisTest, EncodedPhotosAreAnalysedAtTheirAnalysisSize)
{
    // The panel drawn at twice the analysis size is found at the analysis size.
    std::array<QPointF, 4> doubled;
    for (int i = 0; i < 4; ++i) {
        // A photo of 1680 x 1120 is analysed at 840 x 560, so the results below are compared with
        // the undoubled panel.
        doubled[i] = kPanel[i] * 2;
    }
    const QByteArray jpeg =
        testing::encodeImage(testing::quadPhoto(2 * kWidth, 2 * kHeight, doubled), "jpeg");
    const auto result = analysePhotoPerspective(jpeg, PhotoPerspectiveAutoMode::surface, false);
    ASSERT_TRUE(result.has_value());
    EXPECT_NEAR(result->corners[0].x() * kWidth, kPanel[0].x(), 4);
    EXPECT_NEAR(result->corners[2].y() * kHeight, kPanel[2].y(), 4);

    // This is a readable photo, but its height of 63 is under the minimum of 64.
    const QByteArray thin = testing::encodeImage(testing::noiseImage(1000, 63), "png");
    EXPECT_FALSE(
        analysePhotoPerspective(thin, PhotoPerspectiveAutoMode::automatic, false).has_value());
    EXPECT_FALSE(analysePhotoPerspective(QByteArray(), PhotoPerspectiveAutoMode::automatic, false)
                     .has_value());
    // Bytes that are no image throw, unlike empty data or a photo that is too small, which give an
    // empty result. A caller has to handle both outcomes.
    EXPECT_THROW(
        analysePhotoPerspective(QByteArray("garbage"), PhotoPerspectiveAutoMode::automatic, false),
        FormatException);
}

} // namespace
} // namespace korvane
