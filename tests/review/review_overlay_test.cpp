/*
 * Checks the geometry, labels and painting of the review overlay drawn on top of a photo. The
 * layout tests call the layout functions directly and compare sizes at different view scales. The
 * painter tests fill in a painter's public fields, draw into an image in memory and look at
 * pixels. Small builders supply requests and comments that share one owner, project, capture and
 * photo hash, so the tests vary just the parts that matter to drawing.
 */
#include "review/review_overlay_layout.h"
#include "review/review_painter.h"

#include "support/test_paths.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace korvane;

namespace {

const QString kOwner = QStringLiteral("11111111-2222-3333-4444-555555555555");
const QString kSha = QString(64, QLatin1Char('a'));

// An empty resolution is the default, which suits open requests and the adopted request whose
// label falls back to "+".
MissingMeasurementRequest request(const QString &id, ReviewPoint a, ReviewPoint b,
    ReviewRequestStatus status, const QString &resolution = QString())
{
    MissingMeasurementRequestFields f;
    f.id = id;
    f.scope = ReviewScope(kOwner, QStringLiteral("p"), kSha);
    f.captureId = QStringLiteral("cap");
    f.sourceSha256 = kSha;
    f.geometry = ReviewLineGeometry(a, b);
    f.resolution = resolution;
    f.status = status;
    f.authorId = kOwner;
    f.authorName = QStringLiteral("Ana");
    return MissingMeasurementRequest(f);
}

// The id is fixed, so two comments built from the same arguments hold equal data. The repaint test
// relies on that.
ReviewComment comment(const QString &body, const ReviewCommentPresentation &presentation,
    ReviewCommentStatus status = ReviewCommentStatus::active)
{
    ReviewCommentFields f;
    f.id = QStringLiteral("00000000-0000-0000-0000-0000000000c1");
    f.scope = ReviewScope(kOwner, QStringLiteral("p"), kSha);
    f.captureId = QStringLiteral("cap");
    f.sourceSha256 = kSha;
    f.layerId = QStringLiteral("l");
    f.body = body;
    f.presentation = presentation;
    f.authorId = kOwner;
    f.authorName = QStringLiteral("Ana");
    f.status = status;
    return ReviewComment(f);
}

// Fully transparent, so it serves both as a canvas and as the expected picture when nothing may be
// drawn.
QImage blank(QSize size = QSize(400, 300))
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

TEST(ReviewOverlayTest, LayoutSizesShrinkWithTheViewScale)
{
    const ReviewCommentPresentation presentation(
        ReviewPoint(0.1, 0.1), ReviewPoint(0.2, 0.2), 16, 0xFFFFFFFF);
    const QSizeF photo(4000, 3000);
    const auto atOne =
        layoutViewerReviewComment(QStringLiteral("Manjka višina okna"), presentation, photo, 1);
    const auto atTwo =
        layoutViewerReviewComment(QStringLiteral("Manjka višina okna"), presentation, photo, 2);
    // The bubble adds 24 to the text width and 18 to its height at scale 1, both sides together.
    EXPECT_NEAR(atOne.rect.width() - atOne.text.size().width(), 24, 1e-9);
    EXPECT_NEAR(atOne.rect.height() - atOne.text.size().height(), 18, 1e-9);
    // Doubling the view scale halves the box in photo units, so it keeps its size on screen.
    EXPECT_NEAR(atTwo.rect.width(), atOne.rect.width() / 2, 1e-6);
    EXPECT_NEAR(atTwo.rect.height(), atOne.rect.height() / 2, 1e-6);
    // The second point of the presentation places the bubble: 0.2 of 4000 by 3000 is (800, 600).
    // It lies far enough inside the photo that no shifting interferes.
    EXPECT_EQ(atOne.rect.topLeft(), QPointF(800, 600));
    EXPECT_NEAR(atOne.text.size().height(), 16 * 1.3, 1e-9); // one line of line height 1.3

    const auto label = layoutViewerReviewRequestLabel(
        QPointF(0, 0), QPointF(100, 50), QStringLiteral("+"), false, 1);
    // The label is centred on the middle of the line, here halfway between (0, 0) and (100, 50).
    EXPECT_EQ(label.rect.center(), QPointF(50, 25));
    EXPECT_NEAR(label.rect.width() - label.text.size().width(), 18, 1e-9);
    EXPECT_NEAR(label.rect.height() - label.text.size().height(), 8, 1e-9);
    const auto halfLabel = layoutViewerReviewRequestLabel(
        QPointF(0, 0), QPointF(100, 50), QStringLiteral("+"), false, 2);
    EXPECT_NEAR(halfLabel.rect.width(), label.rect.width() / 2, 1e-6);
    // A zoom of 0 counts as 0.001.
    EXPECT_EQ(reviewOverlayScale(0), 0.001);
}

TEST(ReviewOverlayTest, BubblesArePulledInsideThePhoto)
{
    const QSizeF photo(400, 300);
    // The position (1, 1) would start the bubble at the bottom right corner and leave all of it
    // outside, so it has to move left and up until its far edges meet 400 and 300.
    const ReviewCommentPresentation corner(
        ReviewPoint(0.5, 0.5), ReviewPoint(1, 1), 14, 0xFF000000);
    const auto box = layoutViewerReviewComment(QStringLiteral("Opomba"), corner, photo, 1);
    EXPECT_NEAR(box.rect.right(), 400, 1e-9);
    EXPECT_NEAR(box.rect.bottom(), 300, 1e-9);

    // The horizontal padding of 24 alone exceeds the photo width of 20, so the bubble cannot fit.
    // The left edge then wins and stays at 0.
    const auto narrow = layoutViewerReviewComment(
        QStringLiteral("Zelo dolga opomba, ki ne gre v sliko"), corner, QSizeF(20, 300), 1);
    EXPECT_EQ(narrow.rect.left(), 0);
}

TEST(ReviewOverlayTest, LabelsAndBubbleColours)
{
    const ReviewPoint a(0.1, 0.1);
    const ReviewPoint b(0.9, 0.9);
    // A leading "Izmerjeno: " is dropped to leave the measured value; a resolution without it is
    // shown unchanged, as the next check confirms.
    EXPECT_EQ(
        viewerReviewRequestLabel(request(QStringLiteral("00000000-0000-0000-0000-000000000001"), a,
            b, ReviewRequestStatus::resolved, QStringLiteral("Izmerjeno: 2,40 m"))),
        QStringLiteral("2,40 m"));
    EXPECT_EQ(
        viewerReviewRequestLabel(request(QStringLiteral("00000000-0000-0000-0000-000000000001"), a,
            b, ReviewRequestStatus::resolved, QStringLiteral("2,40 m"))),
        QStringLiteral("2,40 m"));
    // With no resolution text there is no value to show, so the label is the plus sign.
    EXPECT_EQ(
        viewerReviewRequestLabel(request(QStringLiteral("00000000-0000-0000-0000-000000000001"), a,
            b, ReviewRequestStatus::adopted)),
        QStringLiteral("+"));
    EXPECT_DOUBLE_EQ(relativeLuminance(Qt::white), 1.0);
    EXPECT_NEAR(relativeLuminance(QColor(0xFF, 0xB0, 0x00)), 0.5, 0.1);
    // The tolerance above would accept up to 0.6; this makes the upper bound strict.
    EXPECT_LT(relativeLuminance(QColor(0xFF, 0xB0, 0x00)), 0.6);
}

TEST(ReviewOverlayTest, NothingIsDrawnForEmptyLinesOrHiddenComments)
{
    const ReviewCommentPresentation presentation(
        ReviewPoint(0.5, 0.5), ReviewPoint(0.2, 0.2), 14, 0xFFFFFFFF);
    ViewerReviewPainter overlay;
    overlay.size = QSizeF(400, 300);
    // Two things that must leave no trace: a withdrawn comment, and a drawn line whose start and
    // end are the same point.
    overlay.comments = { comment(
        QStringLiteral("Umaknjen"), presentation, ReviewCommentStatus::withdrawn) };
    overlay.start = NormalizedPoint{ 0.3, 0.3 };
    overlay.end = NormalizedPoint{ 0.3, 0.3 };
    QImage image = blank();
    QPainter painter(&image);
    overlay.paint(painter);
    // Painting has to be finished before the image is read or compared.
    painter.end();
    EXPECT_EQ(image, blank());

    ViewerReviewPainter next = overlay;
    // An untouched copy asks for no repaint.
    EXPECT_FALSE(next.shouldRepaint(overlay));
    // Rebuilding the list with equal contents does count as a change, so the check does not
    // compare comments field by field.
    next.comments = { comment(
        QStringLiteral("Umaknjen"), presentation, ReviewCommentStatus::withdrawn) };
    EXPECT_TRUE(next.shouldRepaint(overlay));
}

TEST(ReviewOverlayTest, GalleryDrawsRequestsAndCallouts)
{
    // Fills one painter with an open and a resolved request, a comment, a draft comment and a line
    // being drawn, so that they are all painted in one pass.
    ViewerReviewPainter overlay;
    overlay.size = QSizeF(800, 600);
    overlay.requests = {
        request(QStringLiteral("00000000-0000-0000-0000-000000000001"), ReviewPoint(0.1, 0.2),
            ReviewPoint(0.6, 0.25), ReviewRequestStatus::open),
        request(QStringLiteral("00000000-0000-0000-0000-000000000002"), ReviewPoint(0.2, 0.7),
            ReviewPoint(0.7, 0.9), ReviewRequestStatus::resolved,
            QStringLiteral("Izmerjeno: 2,40 m")),
    };
    overlay.comments = { comment(QStringLiteral("Preveri višino okna"),
        ReviewCommentPresentation(
            ReviewPoint(0.8, 0.4), ReviewPoint(0.55, 0.45), 16, 0xFFFFFFFF)) };
    overlay.draftComment =
        ReviewCommentPresentation(ReviewPoint(0.15, 0.5), ReviewPoint(0.2, 0.5), 14, 0xFF1B1B1F);
    overlay.start = NormalizedPoint{ 0.75, 0.1 };
    overlay.end = NormalizedPoint{ 0.95, 0.3 };

    QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
    // An opaque, even background makes any painted pixel detectable by comparing with this colour.
    image.fill(QColor(0x80, 0x90, 0x88));
    QPainter painter(&image);
    overlay.paint(painter);
    painter.end();
    // The open request's start dot is drawn in the line paint.
    EXPECT_NE(image.pixelColor(80, 120), QColor(0x80, 0x90, 0x88));
    // The picture is also kept for viewing by eye; the test itself checks just that saving works.
    EXPECT_TRUE(image.save(korvane::testing::testOutputDir(QStringLiteral("review"))
        + QStringLiteral("/review_overlay.png")));
}
