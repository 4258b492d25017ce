/*
 * Checks guide validation on its own and then the whole detection path, from encoded bytes to a
 * snapped guide. Detection runs through a future whose outcome is either a value or a stored
 * exception, and the value is itself optional. The tests therefore tell three results apart: a
 * snapped guide, no edge found, and a failure with its text.
 */
#include "editing/perspective/photo_edge_guide_detector.h"

#include "base/failure.h"
#include "editing/perspective/perspective_fixtures.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace korvane {
namespace {

// An exception_ptr can only be inspected by rethrowing it, so the message is read in a catch
// clause. The pointer must not be null, so call this only for an outcome that has failed.
QString failureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const Failure &caught) {
        return caught.message();
    } catch (...) {
        return QStringLiteral("(not a Failure)");
    }
}

// Blocks until the outcome is there, so the tests can run in a straight line. The detector is a
// temporary that is destroyed before the wait begins.
BackgroundOutcome<std::optional<PhotoEdgeGuide>> detected(
    const PhotoEdgeGuide &guide, const QByteArray &photo)
{
    QFuture<BackgroundOutcome<std::optional<PhotoEdgeGuide>>> future =
        LocalPhotoEdgeGuideDetector().detect(guide, photo);
    future.waitForFinished();
    return future.result();
}

TEST(PhotoEdgeGuideTest, GuidesMustBeValidAndLongEnough)
{
    struct Case
    {
        const char *name;
        PhotoEdgeGuide guide;
        QString failure;
    };
    const QString tooShort = QStringLiteral("Označi daljši del roba z dvema različnima točkama.");
    const Case cases[] = {
        { "a long guide", { PhotoEdgeAxis::vertical, { 0.5, 0.1 }, { 0.5, 0.9 } }, QString() },
        { "exactly 0.02 long", { PhotoEdgeAxis::horizontal, { 0.5, 0.5 }, { 0.52, 0.5 } },
            QString() },
        { "shorter than 0.02", { PhotoEdgeAxis::horizontal, { 0.5, 0.5 }, { 0.519, 0.5 } },
            tooShort },
        { "one point twice", { PhotoEdgeAxis::horizontal, { 0.5, 0.5 }, { 0.5, 0.5 } }, tooShort },
        { "a point off the photo", { PhotoEdgeAxis::vertical, { 0.5, -0.1 }, { 0.5, 0.9 } },
            QStringLiteral("Normalized coordinates must be finite values between 0 and 1.") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // This stays as constructed when validate() returns normally, so the rows that expect
        // QString() are the ones where nothing may be thrown.
        QString failure;
        try {
            c.guide.validate();
        } catch (const FormatException &caught) {
            failure = caught.message();
        }
        EXPECT_EQ(failure, c.failure);
    }
}

TEST(PhotoEdgeGuideDetectorTest, SnapsADrawnGuideOntoTheEdgeOfAnEncodedPhoto)
{
    // 2400 x 1600 is analysed at 1200 x 800: the edge at x = 1200 lands at x = 600.
    QImage photo(2400, 1600, QImage::Format_RGB32);
    photo.fill(QColor(210, 205, 200));
    QPainter(&photo).fillRect(QRect(0, 0, 1200, 1600), QColor(60, 62, 70));
    const QByteArray png = testing::encodeImage(photo, "png");

    // Coordinates are fractions of width - 1, so the guide is drawn 10 pixels right of the edge,
    // about 5 at the analysed size. The tolerance below is 2.5 analysed pixels, so a guide
    // returned without snapping would fail.
    const PhotoEdgeGuide guide{ PhotoEdgeAxis::vertical, { 1210.0 / 2399, 0.2 },
        { 1210.0 / 2399, 0.8 } };
    const auto outcome = detected(guide, png);
    ASSERT_TRUE(outcome.isSuccess()) << failureText(outcome.failure()).toStdString();
    ASSERT_TRUE(outcome.value().has_value());
    const PhotoEdgeGuide &snapped = *outcome.value();
    EXPECT_EQ(snapped.axis, PhotoEdgeAxis::vertical);
    EXPECT_NEAR(snapped.start.x, 0.5, 2.5 / 1199);
    EXPECT_NEAR(snapped.end.x, 0.5, 2.5 / 1199);
    // Snapping a vertical guide moves it sideways and leaves its extent along the edge alone.
    EXPECT_DOUBLE_EQ(snapped.start.y, 0.2);

    // A uniform photo has no edge to snap to, which counts as a success without a guide, not as a
    // failure.
    QImage wall(600, 400, QImage::Format_RGB32);
    wall.fill(QColor(200, 200, 200));
    const auto onWall = detected(guide, testing::encodeImage(wall, "png"));
    ASSERT_TRUE(onWall.isSuccess());
    EXPECT_FALSE(onWall.value().has_value());
}

TEST(PhotoEdgeGuideDetectorTest, FailuresArriveAsValues)
{
    const PhotoEdgeGuide tooShort{ PhotoEdgeAxis::vertical, { 0.5, 0.5 }, { 0.5, 0.51 } };
    const PhotoEdgeGuide good{ PhotoEdgeAxis::vertical, { 0.5, 0.1 }, { 0.5, 0.9 } };
    QImage photo(100, 100, QImage::Format_RGB32);
    photo.fill(Qt::gray);

    // The photo is readable here and the guide is good in the next call, so each failure can have
    // only one cause.
    const auto shortOutcome = detected(tooShort, testing::encodeImage(photo, "png"));
    ASSERT_FALSE(shortOutcome.isSuccess());
    EXPECT_EQ(failureText(shortOutcome.failure()),
        QStringLiteral("Označi daljši del roba z dvema različnima točkama."));

    const auto garbage = detected(good, QByteArray("not a photo"));
    ASSERT_FALSE(garbage.isSuccess());
    EXPECT_EQ(failureText(garbage.failure()), QStringLiteral("Fotografije ni mogoče prebrati."));
}

} // namespace
} // namespace korvane
