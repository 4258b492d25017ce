/*
 * Checks how capture thumbnails and the source image behind them fit, decode and report failure.
 * Photos are written to a temporary directory and loaded by real widgets, so a test has to process
 * events until the image leaves its waiting state before it looks at the result. The capture
 * declares its own size, which may differ from that of the file. One test also holds back a queued
 * extraction to see that the image waits for it.
 */
#include "canvas/capture_thumbnail.h"
#include "canvas/viewer_source_image.h"
#include "model/viewer_source_store.h"

#include "support/test_paths.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPromise>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// The four slanted lines stand side by side, starting at x = 0.05, 0.25, 0.45 and 0.65. Each is
// 0.15 wide, which leaves a gap of 0.05 before the next.
KorvaneCapture captureWithLines(int width, int height)
{
    KorvaneCapture capture;
    capture.id = QStringLiteral("cap-1");
    capture.imageWidth = width;
    capture.imageHeight = height;
    capture.document = MeasurementDocument::createEmpty(capture.id, Instant::now());
    for (int i = 0; i < 4; ++i) {
        MeasurementLine line;
        line.id = QStringLiteral("l%1").arg(i);
        line.start = NormalizedPoint{ 0.05 + 0.2 * i, 0.2 };
        line.end = NormalizedPoint{ 0.05 + 0.2 * i + 0.15, 0.85 };
        line.valueMm = 1200;
        line.layerId = capture.document.activeLayerId;
        capture.document.lines.push_back(line);
    }
    return capture;
}

// Uses a fixed file name, so a second call with the same directory overwrites the first photo.
QString writePhoto(const QTemporaryDir &dir, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(0x4F, 0x6D, 0x7A));
    gradient.setColorAt(1, QColor(0xE0, 0xCF, 0xB1));
    painter.fillRect(image.rect(), gradient);
    // Painting has to be finished before the image is saved.
    painter.end();
    const QString path = dir.filePath(QStringLiteral("photo.jpg"));
    image.save(path, "JPEG");
    return path;
}

// Loading ends through the event loop, so this runs it in short turns. After 500 turns, at least a
// second of sleeping, it returns without a failure, so callers that depend on the result must
// check the state themselves.
void waitLoaded(const KorvaneCaptureThumbnail &thumbnail)
{
    for (int i = 0; i < 500 && thumbnail.photo().state() == ViewerSourceImage::State::waiting;
         ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
}

} // namespace

TEST(CaptureThumbnailTest, ImageRectFollowsTheFit)
{
    const QRectF cover =
        captureThumbnailImageRect(QSizeF(4000, 3000), QSizeF(80, 80), ThumbnailFit::cover);
    // Cover scales by the larger ratio, 80 / 3000, giving a width of 106.67; the surplus of 26.67
    // is cut equally on both sides, hence the left edge at -13.33. Contain scales by 80 / 4000,
    // giving 80 by 60 with 10 units free above and below.
    EXPECT_NEAR(cover.width(), 106.6667, 1e-3);
    EXPECT_NEAR(cover.height(), 80, 1e-9);
    EXPECT_NEAR(cover.left(), -13.3333, 1e-3);
    const QRectF contain =
        captureThumbnailImageRect(QSizeF(4000, 3000), QSizeF(80, 80), ThumbnailFit::contain);
    EXPECT_EQ(contain, QRectF(0, 10, 80, 60));
    // With a width of zero there is no ratio to scale by, so the rectangle is empty.
    EXPECT_TRUE(
        captureThumbnailImageRect(QSizeF(0, 3000), QSizeF(80, 80), ThumbnailFit::cover).isEmpty());
}

TEST(CaptureThumbnailTest, DecodesAtTwiceItsWidthAndShowsBrokenPhotos)
{
    QTemporaryDir dir;
    KorvaneCaptureThumbnail thumbnail(captureWithLines(4000, 3000), writePhoto(dir, 800, 600),
        QSize(80, 80), ThumbnailFit::cover);
    // Twice the widget's 80 units, although the file is 800 wide and the capture declares 4000.
    EXPECT_EQ(thumbnail.decodeWidth(), 160);
    waitLoaded(thumbnail);
    ASSERT_TRUE(thumbnail.photo().hasPicture());
    EXPECT_EQ(thumbnail.photo().state(), ViewerSourceImage::State::ready);

    KorvaneCaptureThumbnail broken(captureWithLines(4000, 3000),
        dir.filePath(QStringLiteral("missing.jpg")), QSize(80, 80), ThumbnailFit::cover);
    bool errorPainted = false;
    broken.setErrorPainter([&](QPainter &, const QRectF &) { errorPainted = true; });
    waitLoaded(broken);
    EXPECT_EQ(broken.photo().state(), ViewerSourceImage::State::failed);
    // Grabbing paints the widget at once, which calls the error painter. The failed state has to
    // be reached first, hence the wait above.
    broken.grab();
    EXPECT_TRUE(errorPainted);
}

TEST(CaptureThumbnailTest, GalleryGridInBothFits)
{
    QTemporaryDir dir;
    const QString photo = writePhoto(dir, 800, 600);
    QWidget grid;
    // Each cell is 130 units for a thumbnail of at most 120, which leaves a gap of 10, plus 10 at
    // the far edge.
    grid.resize(4 * 130 + 10, 2 * 130 + 10);
    QPalette background = grid.palette();
    background.setColor(QPalette::Window, QColor(0x1E, 0x22, 0x27));
    grid.setPalette(background);
    grid.setAutoFillBackground(true);
    QList<KorvaneCaptureThumbnail *> thumbnails;
    const QSize sizes[] = { QSize(120, 120), QSize(120, 80), QSize(80, 120), QSize(120, 60) };
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 4; ++column) {
            // The grid is the parent and deletes the thumbnails with itself; the list just points
            // to them.
            auto *thumbnail =
                new KorvaneCaptureThumbnail(captureWithLines(4000, 3000), photo, sizes[column],
                    row == 0 ? ThumbnailFit::cover : ThumbnailFit::contain, std::nullopt, &grid);
            thumbnail->move(10 + column * 130, 10 + row * 130);
            thumbnails.append(thumbnail);
        }
    }
    grid.show();
    for (auto *thumbnail : thumbnails) {
        waitLoaded(*thumbnail);
    }
    // Checks that the picture could be saved; its look is left to the eye.
    EXPECT_TRUE(grid.grab().save(korvane::testing::testOutputDir(QStringLiteral("canvas"))
        + QStringLiteral("/capture_thumbnails.png")));
}

TEST(ViewerSourceImageTest, WaitsForTheQueueThenShowsThePhotoAtItsCacheWidth)
{
    QTemporaryDir dir;
    const QString photo = writePhoto(dir, 800, 600);
    // The height follows the 4:3 shape. A width beyond the file's own 800 does not enlarge it.
    EXPECT_EQ(decodeImageAtWidth(photo, 200).size(), QSize(200, 150));
    EXPECT_EQ(decodeImageAtWidth(photo, 2000).size(), QSize(800, 600));

    // A path whose extraction is still queued shows the ring until the task completes.
    const QString pending = dir.filePath(QStringLiteral("pending.jpg"));
    QPromise<void> extraction;
    // Registered before the image is created, so that the image finds the path still queued. The
    // promise has not finished, so neither has the task.
    ViewerSourceStore::registerTask(pending, dir.path(), [&] { return extraction.future(); });
    ViewerSourceImage image(pending, ThumbnailFit::contain, 100);
    image.resize(100, 100);
    QApplication::processEvents();
    EXPECT_EQ(image.state(), ViewerSourceImage::State::waiting);
    // The file must exist before the promise finishes, because that is when the image goes on to
    // read it.
    QFile::copy(photo, pending);
    extraction.start();
    extraction.finish();
    for (int i = 0; i < 500 && image.state() == ViewerSourceImage::State::waiting; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    EXPECT_EQ(image.state(), ViewerSourceImage::State::ready);
    EXPECT_TRUE(image.hasPicture());
    // Waits for the release while the directory and the promise captured by reference still exist.
    ViewerSourceStore::release(dir.path()).waitForFinished();
}
