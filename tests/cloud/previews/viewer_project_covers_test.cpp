/*
 * Checks the project covers made from a cloud contact sheet or from a photo file. The images are
 * drawn in flat colour bands at known rows, so a few pixels of the finished cover show which part
 * was cropped and how it was turned. Sheet tests pass a capture count, which selects the crop;
 * file tests write their bytes to a temporary folder first and pass the path. Refusals are
 * compared by message, both for the direct functions and for those that return a future.
 */
#include "cloud/previews/preview_test_images.h"

#include "base/failure.h"
#include "base/service_failures.h"
#include "cloud/cloud_await.h"
#include "cloud/previews/preview_canvas.h"
#include "cloud/previews/preview_jpeg.h"
#include "cloud/previews/preview_photo_decoding.h"
#include "cloud/previews/viewer_project_covers.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korvane::viewer_project_covers_test {

using namespace korvane::testing;

const QColor kRed(200, 30, 30);
const QColor kGreen(30, 180, 60);
const QColor kBlue(30, 40, 200);
const QColor kYellow(220, 200, 40);

// Gives the message of a FormatException, or an empty string when nothing is thrown. Other
// exception types pass through and fail the test, so a matching text also proves the type.
std::string coverFailure(const std::function<void()> &make)
{
    try {
        make();
    } catch (const FormatException &failure) {
        return failure.message().toStdString();
    }
    return {};
}

// A sheet whose left column has red rows above 102, green rows 102..302 and blue below, and
// whose first quarter tile (358 × 200) is yellow with red side columns.
QByteArray bandedSheet()
{
    QImage sheet = solidImage({ 720, 405 }, QColor(238, 234, 226));
    // The green band is the 16:9 middle of the column: 358 wide gives 358 × 9 / 16, about 201
    // rows, and (405 - 201) / 2 = 102 puts them at rows 102 to 302.
    const QImage left = bandedImage({ 358, 405 }, 102, 303, kRed, kGreen, kBlue);
    for (int y = 0; y < 405; ++y) {
        for (int x = 0; x < 358; ++x) {
            sheet.setPixelColor(x, y, left.pixelColor(x, y));
        }
    }
    return jpegOf(sheet, 95);
}

TEST(ProjectCoverFromPreview, TwoOrThreeCapturesCoverTheLeftColumnsMiddle)
{
    for (const int captures : { 2, 3 }) {
        const QByteArray cover = createCoverFromCloudPreview(bandedSheet(), captures);
        ASSERT_TRUE(isValidPreviewJpeg(cover));
        const QImage image = decodeJpegRgb(cover);
        // Rows near the edges still come from rows 102 and 302 of the tile.
        for (const int y : { 12, 202, 392 }) {
            // The 201 cropped rows grow to 405, about twice, so cover row 12 reads sheet row 108
            // or so and row 392 reads about 296. A crop some seven rows too high or too low would
            // show red or blue here.
            EXPECT_TRUE(nearColor(image.pixelColor(360, y), kGreen, 16)) << captures << " " << y;
        }
    }
}

TEST(ProjectCoverFromPreview, OneCaptureKeepsTheWholeSheetAndFourTakeTheFirstQuarter)
{
    const QImage whole = decodeJpegRgb(createCoverFromCloudPreview(bandedSheet(), 1));
    EXPECT_TRUE(nearColor(whole.pixelColor(100, 20), kRed, 16));
    // This point lies right of the 358-wide column, so the sheet's background shows that nothing
    // was cropped away.
    EXPECT_TRUE(nearColor(whole.pixelColor(600, 200), QColor(238, 234, 226), 16));
    const QImage quarter = decodeJpegRgb(createCoverFromCloudPreview(bandedSheet(), 4));
    // The 358 × 200 tile: red down to row 101 of 200, green below.
    EXPECT_TRUE(nearColor(quarter.pixelColor(360, 100), kRed, 16));
    // Here 200 tile rows become 405, so cover row 100 reads tile row 49 and row 300 reads 148, on
    // either side of the change at row 102.
    EXPECT_TRUE(nearColor(quarter.pixelColor(360, 300), kGreen, 16));
}

TEST(ProjectCoverFromPreview, RefusesCountsAndSheetsOutOfForm)
{
    const QByteArray sheet = bandedSheet();
    EXPECT_EQ(coverFailure([&] { createCoverFromCloudPreview(sheet, 0); }),
        "Cloud preview capture count is invalid.");
    // The sheet is empty as well, yet the count is what gets reported: the count is checked before
    // the bytes.
    EXPECT_EQ(coverFailure([&] { createCoverFromCloudPreview(QByteArray(), 501); }),
        "Cloud preview capture count is invalid.");
    EXPECT_EQ(coverFailure([&] {
        // One row short of 405 is enough for a sheet to be refused.
        createCoverFromCloudPreview(jpegOf(solidImage({ 720, 404 }, kRed)), 2);
    }),
        "Cloud contact-sheet preview is invalid.");
    try {
        // Cut to 100 bytes, the sheet can no longer be read. The call and the wait both stand
        // inside the try, so the failure is caught whichever of them throws it.
        await(createViewerProjectCoverFromCloudPreview(7, sheet.left(100)));
        ADD_FAILURE();
    } catch (const FormatException &failure) {
        EXPECT_EQ(failure.message().toStdString(), "Cloud contact-sheet preview is invalid.");
    }
    // The same count with the whole sheet succeeds, which pins the failure above on the bytes.
    EXPECT_TRUE(isValidPreviewJpeg(await(createViewerProjectCoverFromCloudPreview(7, sheet))));
}

class ProjectCoverFromSource : public ::testing::Test
{
protected:
    // The file is closed, and so flushed, when the function returns, before a caller reads the
    // path. A second write under the same name replaces the first, so tests that need several
    // files name them.
    QString write(const QByteArray &bytes, const QString &name = QStringLiteral("photo"))
    {
        const QString path = m_folder.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    QTemporaryDir m_folder;
};

TEST_F(ProjectCoverFromSource, TurnsThePhotoUprightBeforeCropping)
{
    // Stored sideways: the left half red, the right half blue; orientation 6 turns it a quarter
    // clockwise, so upright the red half is on top.
    QImage stored = solidImage({ 160, 90 }, kBlue);
    for (int y = 0; y < 90; ++y) {
        for (int x = 0; x < 80; ++x) {
            stored.setPixelColor(x, y, kRed);
        }
    }
    const QByteArray cover = createCoverFromSource(write(withExifOrientation(jpegOf(stored), 6)));
    const QImage image = decodeJpegRgb(cover);
    ASSERT_EQ(image.size(), QSize(720, 405));
    // Upright it is 90 × 160; the cover keeps its middle rows 55..105, red above 80.
    EXPECT_TRUE(nearColor(image.pixelColor(360, 40), kRed, 16));
    // Both samples share one column. Left unturned, the 160 × 90 photo would already be 16:9 and
    // be kept whole, so the two pixels would have the same colour and one check would fail.
    EXPECT_TRUE(nearColor(image.pixelColor(360, 380), kBlue, 16));
}

TEST_F(ProjectCoverFromSource, DecodesPngsAndBlendsNothing)
{
    // PNG bytes under a .jpg name: the decoder has to go by the content. The photo is flat yellow,
    // so the crop from 4:3 does not affect the sample.
    const QImage image = decodeJpegRgb(createCoverFromSource(
        write(pngOf(solidImage({ 40, 30 }, kYellow)), QStringLiteral("p.jpg"))));
    EXPECT_TRUE(nearColor(image.pixelColor(360, 200), kYellow, 8));
}

TEST_F(ProjectCoverFromSource, RefusesFilesAndPixelSizesOutOfLimits)
{
    // Small real images whose headers declare 12000 × 12000, or 144 million pixels, test the limit
    // without a picture of that size being made.
    const QByteArray small = jpegOf(solidImage({ 16, 16 }, kRed));
    const struct
    {
        const char *name;
        QString path;
        const char *text;
    } rows[] = {
        { "missing", m_folder.filePath(QStringLiteral("none.jpg")),
            "Project cover source does not exist." },
        { "empty", write(QByteArray(), QStringLiteral("empty.jpg")),
            "Project cover source is outside limits." },
        { "not an image", write(QByteArray("plain text"), QStringLiteral("text.jpg")),
            "Project cover source cannot be decoded." },
        { "12000 x 12000 jpeg",
            write(jpegDeclaring(small, { 12000, 12000 }), QStringLiteral("huge.jpg")),
            "Project cover pixel size is outside limits." },
        { "12000 x 12000 png",
            write(pngDeclaring(pngOf(solidImage({ 4, 4 }, kRed)), { 12000, 12000 }),
                QStringLiteral("huge.png")),
            "Project cover pixel size is outside limits." },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(coverFailure([&] { createCoverFromSource(row.path); }), row.text);
    }
}

TEST(CoverPixelLimit, AcceptsUpTo120MegapixelsInAnyOrientation)
{
    // The limit is 120 × 1024 × 1024 = 125829120 pixels, which 12288 × 10240 meets exactly. One
    // more column goes over it, and so does a single column of 125829121 rows, one pixel too many;
    // only the product counts, not the sides.
    const struct
    {
        QSize size;
        bool accepted;
    } rows[] = {
        { { 10000, 12000 }, true },
        { { 12000, 10000 }, true },
        { { 12288, 10240 }, true },
        { { 12289, 10240 }, false },
        { { 12000, 12000 }, false },
        { { 1, 125829121 }, false },
    };
    for (const auto &row : rows) {
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((PreviewPhotoHeader{ true, row.size }.isWithinPixelLimit()), row.accepted)
            << row.size.width() << " x " << row.size.height();
    }
}

TEST_F(ProjectCoverFromSource, AnEmptyPathIsAnArgumentFailureBeforeAnyWorker)
{
    try {
        // A path of blanks counts as empty. The future is not awaited, so the exception has to
        // come from the call itself.
        createViewerProjectCoverFromSource(QStringLiteral("  "));
        ADD_FAILURE();
    } catch (const ArgumentFailure &failure) {
        EXPECT_EQ(failure.message().toStdString(),
            "Provide exactly one non-empty sourceImagePath or sourceImageBytes.");
    }
    const QString path = write(jpegOf(solidImage({ 32, 18 }, kGreen)), QStringLiteral("g.jpg"));
    EXPECT_TRUE(isValidPreviewJpeg(await(createViewerProjectCoverFromSource(path))));
}

} // namespace korvane::viewer_project_covers_test
