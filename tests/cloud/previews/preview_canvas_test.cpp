/*
 * Pins down how up to four photos become one 720 × 405 JPEG contact sheet. The tests follow the
 * path of the data: the cells for a given count, the crop that fits a photo to its cell, the
 * area-averaged scaling, the composed and encoded sheet, and last the check that accepts or
 * refuses finished JPEG bytes. Results taken before encoding are compared exactly, while pixels
 * read back from a JPEG get a tolerance, because the encoding is lossy.
 */
#include "cloud/previews/preview_test_images.h"

#include "base/failure.h"
#include "cloud/previews/preview_canvas.h"
#include "cloud/previews/preview_jpeg.h"

#include <gtest/gtest.h>

namespace korvane::preview_canvas_test {

using namespace korvane::testing;

// Any two of these colours differ by 140 or more in at least two channels, so a tolerance of 6 or
// 12 cannot take one for another.
const QColor kRed(200, 30, 30);
const QColor kGreen(30, 180, 60);
const QColor kBlue(30, 40, 200);

TEST(PreviewCanvas, CellsTileTheSheetWithFourPixelGaps)
{
    EXPECT_EQ(contactSheetCells(1), QList<QRect>({ QRect(0, 0, 720, 405) }));
    // The gap leaves 720 - 4 = 716 columns, 358 for each side, so the right column starts at 362.
    // Of the 405 - 4 = 401 rows the lower cell gets the odd one: 200 above, then 201 from row 204
    // down to the sheet's edge.
    EXPECT_EQ(contactSheetCells(3),
        QList<QRect>(
            { QRect(0, 0, 358, 405), QRect(362, 0, 358, 200), QRect(362, 204, 358, 201) }));
    EXPECT_EQ(contactSheetCells(4).last(), QRect(362, 204, 358, 201));
    // A count outside one to four gives an empty list here, while composeContactSheet throws for
    // the same counts.
    EXPECT_TRUE(contactSheetCells(0).isEmpty());
    EXPECT_TRUE(contactSheetCells(5).isEmpty());
}

TEST(PreviewCanvas, CoverCropsTheCentreToTheTargetAspect)
{
    const struct
    {
        QSize source;
        QSize target;
        // One side stays whole and the other is rounded to the nearest pixel, then centred. For
        // 3000 × 4000 into 358 × 405 the height is 3000 * 405 / 358 = 3393.9, so 3394, and the top
        // is (4000 - 3394) / 2 = 303. For the 1 × 1 source, 0.56 rows round to 1, so the crop is
        // not empty.
        QRect crop;
    } rows[] = {
        // A left or right column of a sheet covered to the whole sheet keeps rows 102..302.
        { { 358, 405 }, { 720, 405 }, QRect(0, 102, 358, 201) },
        // The first tile of a four-capture sheet loses one column at each side.
        { { 358, 200 }, { 720, 405 }, QRect(1, 0, 356, 200) },
        // An upright photo keeps its full width in a 358 × 405 cell.
        { { 3000, 4000 }, { 358, 405 }, QRect(0, 303, 3000, 3394) },
        // A wide photo loses columns at both sides.
        { { 4000, 3000 }, { 358, 405 }, QRect(674, 0, 2652, 3000) },
        { { 1, 1 }, { 720, 405 }, QRect(0, 0, 1, 1) },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(
            QStringLiteral("%1x%2").arg(row.source.width()).arg(row.source.height()).toStdString());
        EXPECT_EQ(coverCropRect(row.source, row.target), row.crop);
    }
}

TEST(PreviewCanvas, CoverKeepsOnlyTheMiddleRowsOfATallCell)
{
    // The green band is rows 102 to 302, exactly the 201 rows that the crop keeps, so a crop
    // shifted by one row would bring in red or blue.
    const QImage cell = bandedImage({ 358, 405 }, 102, 303, kRed, kGreen, kBlue);
    // The height comes before the width here, the reverse of QSize.
    const QImage cover = coverImage(cell, 405, 720);
    ASSERT_EQ(cover.size(), QSize(720, 405));
    EXPECT_EQ(cover.format(), QImage::Format_RGB888);
    // The first and last rows matter most: a filter that reads beyond the crop would blend the
    // neighbouring band into them.
    for (const int y : { 0, 1, 202, 403, 404 }) {
        for (const int x : { 0, 359, 719 }) {
            EXPECT_EQ(cover.pixelColor(x, y), kGreen) << x << "," << y;
        }
    }
}

TEST(PreviewCanvas, AreaAveragingWeighsPartlyCoveredPixelsByTheirShare)
{
    // Columns black, white, black shrunk from 3 to 2: each target pixel covers one and a half
    // source pixels, half of them the white one.
    QImage stripes(3, 3, QImage::Format_RGB888);
    stripes.fill(Qt::black);
    for (int y = 0; y < 3; ++y) {
        stripes.setPixelColor(1, y, Qt::white);
    }
    const QImage shrunk = coverImage(stripes, 2, 2);
    ASSERT_EQ(shrunk.size(), QSize(2, 2));
    for (const QPoint &at : { QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1) }) {
        // Target column 0 covers source columns 0 to 1.5: one black and half a white, so 255 * 0.5
        // / 1.5 = 85. Column 1 mirrors it.
        EXPECT_EQ(shrunk.pixelColor(at), QColor(85, 85, 85));
    }
    // A checkerboard of four pixels averages to the middle grey, the half rounded up.
    QImage checker(2, 2, QImage::Format_RGB888);
    checker.fill(Qt::black);
    checker.setPixelColor(1, 0, Qt::white);
    checker.setPixelColor(0, 1, Qt::white);
    EXPECT_EQ(coverImage(checker, 1, 1).pixelColor(0, 0), QColor(128, 128, 128));
}

TEST(PreviewCanvas, ContactSheetIsABaselineJpegWithTransparencyOnTheBackground)
{
    QImage clear(40, 40, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    const QByteArray sheet = composeContactSheet({ solidImage({ 40, 40 }, kRed), clear });
    EXPECT_TRUE(isValidPreviewJpeg(sheet));
    const JpegFrameInfo frame = jpegFrameInfo(sheet);
    EXPECT_EQ(frame.marker, 0xC0);
    EXPECT_EQ(frame.sampling, "2x2 1x1 1x1");
    const QImage decoded = decodeJpegRgb(sheet);
    EXPECT_TRUE(nearColor(decoded.pixelColor(180, 200), kRed, 6));
    EXPECT_TRUE(nearColor(decoded.pixelColor(540, 200), kPreviewBackground, 6));
    // The gap is only four pixels wide, and with 2x2 sampling its chroma shares a block with the
    // edge of the red tile, so it needs a wider tolerance than the tile centres.
    EXPECT_TRUE(nearColor(decoded.pixelColor(360, 200), kPreviewBackground, 12));
}

TEST(PreviewCanvas, SheetsNeedOneToFourImagesAndAPreviewSizedCanvas)
{
    const QImage photo = solidImage({ 8, 8 }, kRed);
    for (const qsizetype count : { 0, 5 }) {
        try {
            composeContactSheet(QList<QImage>(count, photo));
            // Reached only when nothing was thrown; without it a missing exception would let the
            // test pass.
            ADD_FAILURE() << count;
        } catch (const FormatException &failure) {
            EXPECT_EQ(
                failure.message().toStdString(), "Preview requires between one and four images.");
        }
    }
    try {
        // One row short is enough to be refused, and the text is the one about the limit.
        encodePreviewCanvas(solidImage({ 720, 404 }, kRed));
        ADD_FAILURE();
    } catch (const FormatException &failure) {
        EXPECT_EQ(failure.message().toStdString(), "Generated preview exceeds the safe limit.");
    }
}

TEST(PreviewCanvas, OnlyWholePreviewSizedJpegsAreValid)
{
    const QByteArray valid = jpegOf(solidImage({ 720, 405 }, kGreen));
    const struct
    {
        const char *name;
        QByteArray bytes;
        // The false rows keep as much as they can of a valid file. The cut one gets an end marker
        // again, so looking at the first and last two bytes is not enough to refuse it. The large
        // one puts the full limit of zeros between the two markers, four bytes too many in all.
        // Lengths are passed explicitly where a literal holds zero bytes, which would otherwise
        // end it.
        bool valid;
    } rows[] = {
        { "720 x 405", valid, true },
        { "720 x 404", jpegOf(solidImage({ 720, 404 }, kGreen)), false },
        { "trailing bytes", valid + QByteArray("\0\0", 2), false },
        { "cut short", valid.left(valid.size() / 2) + QByteArray("\xFF\xD9", 2), false },
        { "markers only", QByteArray("\xFF\xD8\xFF\xD9", 4), false },
        { "too short", QByteArray("\xFF\xD8\xD9", 3), false },
        { "too large", valid.left(2) + QByteArray(kMaxPreviewJpegBytes, '\0') + valid.right(2),
            false },
        { "declares a huge frame", jpegDeclaring(valid, { 60000, 60000 }), false },
        { "png", pngOf(solidImage({ 720, 405 }, kGreen)), false },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(isValidPreviewJpeg(row.bytes), row.valid);
    }
}

} // namespace korvane::preview_canvas_test
