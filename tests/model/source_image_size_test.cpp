/*
 * Checks that sourceImageSize finds the width and height of a photo from its encoded bytes, and
 * that it throws a FormatException with a fixed message when it cannot. The pictures are made in
 * memory by encoded(), so the tests need no image files, but Qt must be able to write the formats
 * used.
 */
#include "model/source_image_size.h"

#include "base/failure.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

namespace korvane {
namespace {

// Returns the bytes of a one-colour picture. A format that Qt cannot write is reported here, by
// name, before the size check fails on it.
QByteArray encoded(const QSize &size, const char *format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return bytes;
}

TEST(SourceImageSize, ReadsTheSizeOfEveryPhotoFormat)
{
    for (const char *format : { "JPEG", "PNG", "WEBP" }) {
        SCOPED_TRACE(format);
        // Width and height differ, so swapping them would be noticed.
        EXPECT_EQ(sourceImageSize(encoded(QSize(37, 21), format)), QSize(37, 21));
    }
}

// Only the header is read: a PNG cut a few bytes into its pixel data still has its size,
// though not one row of it could be decoded.
TEST(SourceImageSize, ReadsTheHeaderWithoutDecoding)
{
    const QByteArray png = encoded(QSize(4000, 3000), "PNG");
    const qsizetype pixelData = png.indexOf("IDAT");
    // indexOf gives -1 when nothing is found, and the cut below would then be meaningless.
    ASSERT_GT(pixelData, 0);
    // Keeps the four letters of the chunk type and four bytes of compressed data.
    EXPECT_EQ(sourceImageSize(png.left(pixelData + 8)), QSize(4000, 3000));
}

TEST(SourceImageSize, RefusesEmptyAndUnreadableBytes)
{
    struct Case
    {
        QByteArray bytes;
        QString message;
    };
    const Case cases[] = {
        { QByteArray(), QStringLiteral("The source photograph is empty.") },
        { QByteArray("%PDF-1.7\n"), QStringLiteral("The source photograph cannot be read.") },
        { QByteArray(1, '\0'), QStringLiteral("The source photograph cannot be read.") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        try {
            sourceImageSize(c.bytes);
            // Reached when nothing was thrown; without it such a case would pass silently.
            ADD_FAILURE() << "no failure";
        } catch (const FormatException &failure) {
            EXPECT_EQ(failure.message(), c.message);
        }
    }
}

} // namespace
} // namespace korvane
