/*
 * Checks the service that runs the warp in the background: the size of the result with and without
 * a longest side, and the way bad requests are reported. Each request goes through a future, and
 * its failure travels inside the outcome. The tests rethrow that failure to check its type and
 * text.
 */
#include "editing/perspective/photo_perspective_service.h"

#include "base/failure.h"
#include "editing/perspective/perspective_fixtures.h"
#include "editing/perspective/photo_perspective_exception.h"
#include "model/photo_perspective_correction.h"

#include <QImage>

#include <gtest/gtest.h>

namespace korvane {
namespace {

// Waits for the background work, so that callers get a finished outcome. An exception from the
// request is expected inside that outcome and not from this call.
BackgroundOutcome<PhotoPerspectiveRenderResult> corrected(
    const PhotoPerspectiveCorrection &correction, const QByteArray &photo,
    std::optional<int> maximumSide)
{
    QFuture<BackgroundOutcome<PhotoPerspectiveRenderResult>> future =
        PhotoPerspectiveService().correct(correction, photo, maximumSide);
    future.waitForFinished();
    return future.result();
}

TEST(PhotoPerspectiveServiceTest, WarpsOnAWorkerAndHonoursTheLongestSide)
{
    const QByteArray png = testing::encodeImage(testing::noiseImage(40, 30), "png");
    // A default correction selects the whole photo, so the output keeps the 40 x 30 of the input.
    const PhotoPerspectiveCorrection wholePhoto;

    const auto full = corrected(wholePhoto, png, std::nullopt);
    ASSERT_TRUE(full.isSuccess());
    EXPECT_EQ(QSize(full.value().width, full.value().height), QSize(40, 30));
    // The size is read again from the PNG, so the reported fields cannot drift from the encoded
    // image.
    EXPECT_EQ(QImage::fromData(full.value().pngBytes, "png").size(), QSize(40, 30));

    // A longest side of 20 halves 40 x 30 to 20 x 15 and keeps the proportions.
    const auto preview = corrected(wholePhoto, png, 20);
    ASSERT_TRUE(preview.isSuccess());
    EXPECT_EQ(QSize(preview.value().width, preview.value().height), QSize(20, 15));
}

TEST(PhotoPerspectiveServiceTest, RequestFailuresArriveAsValuesWithTheirTexts)
{
    const QByteArray png = testing::encodeImage(testing::noiseImage(40, 30), "png");
    PhotoPerspectiveCorrection collinear;
    // This puts the corner on the diagonal between the top-left and bottom-right of the frame.
    // Three corners on one line enclose no proper quadrilateral.
    collinear.topRight = { 0.5, 0.5 };
    struct Case
    {
        const char *name;
        PhotoPerspectiveCorrection correction;
        QByteArray photo;
        std::optional<int> maximumSide;
        std::optional<PhotoPerspectiveFailure> kind; // none: a FormatException
        QString message;
    };
    const Case cases[] = {
        { "empty photo", {}, QByteArray(), std::nullopt, PhotoPerspectiveFailure::emptyPhoto,
            QStringLiteral("Fotografija je prazna.") },
        { "zero longest side", {}, png, 0, PhotoPerspectiveFailure::invalidMaximumSide,
            QStringLiteral("Invalid argument (maximumSide): must be positive: 0") },
        { "negative longest side", {}, png, -5, PhotoPerspectiveFailure::invalidMaximumSide,
            QStringLiteral("Invalid argument (maximumSide): must be positive: -5") },
        { "invalid corners", collinear, png, std::nullopt, std::nullopt,
            QStringLiteral("Perspective corners must form a valid quadrilateral.") },
        { "undecodable photo", {}, QByteArray("no image here"), std::nullopt, std::nullopt,
            QStringLiteral("Fotografije ni mogoče prebrati.") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = corrected(c.correction, c.photo, c.maximumSide);
        ASSERT_FALSE(outcome.isSuccess());
        try {
            std::rethrow_exception(outcome.failure());
        } catch (const PhotoPerspectiveException &failure) {
            // The caught kind is wrapped in an optional, so a row without a kind fails here if
            // this exception type arrives. The other handler makes the opposite check.
            EXPECT_EQ(std::optional(failure.kind()), c.kind);
            EXPECT_EQ(failure.message(), c.message);
        } catch (const FormatException &failure) {
            EXPECT_FALSE(c.kind.has_value());
            EXPECT_EQ(failure.message(), c.message);
        }
    }
}

} // namespace
} // namespace korvane
