/*
 * Checks how scores become confidence levels and what automatic detection returns for a drawn
 * panel, a plain photo, no bytes and unreadable bytes. Detection goes through a future and is
 * awaited in one helper. The panel test also runs the analysis directly, to tie the suggested
 * confidence to the score behind it.
 */
#include "editing/perspective/photo_perspective_auto_detector.h"

#include "base/failure.h"
#include "editing/perspective/perspective_fixtures.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

BackgroundOutcome<std::optional<PhotoPerspectiveSuggestion>> detected(
    PhotoPerspectiveAutoMode mode, const QByteArray &photo)
{
    auto future = LocalPhotoPerspectiveAutoDetector().detect(mode, photo, false);
    future.waitForFinished();
    return future.result();
}

TEST(PhotoPerspectiveAutoDetectorTest, ScoresMapToConfidenceLevels)
{
    struct Case
    {
        double score;
        PhotoPerspectiveConfidence expected;
    };
    // Both limits are inclusive: 0.76 is already high and 0.5 already medium, while 0.7599 and
    // 0.4999 fall one level lower. Scores outside 0 to 1 take the nearest level.
    const Case cases[] = {
        { 0.76, PhotoPerspectiveConfidence::high },
        { 0.98, PhotoPerspectiveConfidence::high },
        { 1.5, PhotoPerspectiveConfidence::high },
        { 0.7599, PhotoPerspectiveConfidence::medium },
        { 0.5, PhotoPerspectiveConfidence::medium },
        { 0.4999, PhotoPerspectiveConfidence::low },
        { -1, PhotoPerspectiveConfidence::low },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.score);
        EXPECT_EQ(photoPerspectiveConfidenceForScore(c.score), c.expected);
    }
}

TEST(PhotoPerspectiveAutoDetectorTest, SuggestsTheDrawnPanelWithTheConfidenceItsScoreGives)
{
    // Drawn at 1680 x 1120 and analysed at 840 x 560.
    const std::array<QPointF, 4> panel{ QPointF(460, 220), QPointF(1220, 300), QPointF(1200, 860),
        QPointF(480, 940) };
    const QByteArray jpeg = testing::encodeImage(testing::quadPhoto(1680, 1120, panel), "jpeg");

    const auto outcome = detected(PhotoPerspectiveAutoMode::surface, jpeg);
    ASSERT_TRUE(outcome.isSuccess());
    ASSERT_TRUE(outcome.value().has_value());
    const PhotoPerspectiveSuggestion &suggestion = *outcome.value();
    const auto corners = suggestion.correction.corners();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Corners come back as fractions of the photo, so they are scaled to drawn pixels before
        // comparing. The tolerance of 8 drawn pixels is 4 at the analysed size.
        EXPECT_NEAR(corners[i].x * 1680, panel[i].x(), 8);
        EXPECT_NEAR(corners[i].y * 1120, panel[i].y(), 8);
    }
    // The mode and the last argument must equal those used in detected(), or the two scores could
    // not be compared.
    const auto analysis = analysePhotoPerspective(jpeg, PhotoPerspectiveAutoMode::surface, false);
    ASSERT_TRUE(analysis.has_value());
    EXPECT_EQ(suggestion.confidence, photoPerspectiveConfidenceForScore(analysis->score));
    EXPECT_FALSE(suggestion.correction.appliedAt.isUtc) << "the local time of the detection";
}

TEST(PhotoPerspectiveAutoDetectorTest, NothingOrAFailureForUnusablePhotos)
{
    QImage plain(300, 200, QImage::Format_RGB32);
    plain.fill(QColor(128, 128, 128));
    const auto flat =
        detected(PhotoPerspectiveAutoMode::automatic, testing::encodeImage(plain, "png"));
    ASSERT_TRUE(flat.isSuccess());
    EXPECT_FALSE(flat.value().has_value());

    // Having no bytes at all is a success without a suggestion, unlike bytes that cannot be
    // decoded.
    const auto empty = detected(PhotoPerspectiveAutoMode::automatic, QByteArray());
    ASSERT_TRUE(empty.isSuccess());
    EXPECT_FALSE(empty.value().has_value());

    const auto garbage = detected(PhotoPerspectiveAutoMode::automatic, QByteArray("not a photo"));
    ASSERT_FALSE(garbage.isSuccess());
    // Asking a failed outcome for its value throws the stored failure, so the exception type can
    // be checked without rethrowing it by hand.
    EXPECT_THROW(garbage.value(), FormatException);
}

} // namespace
} // namespace korvane
