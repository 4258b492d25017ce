/*
 * Makes the photos that the preview tests feed in and reads back what the encoder wrote. Plain
 * images are encoded in memory, and the resulting bytes can then be patched to declare another
 * size or carry an orientation without touching the compressed pixels. The JPEG helpers share one
 * walk over the file's segments that finds the frame header. They expect well-formed input from
 * the tests and do little checking of their own.
 */
#include "cloud/previews/preview_test_images.h"

#include "cloud/previews/preview_jpeg.h"
#include "support/exif_writer.h"

#include <QBuffer>

#include <zlib.h>

#include <cstdlib>

namespace korvane::testing {

namespace {

int be16At(const QByteArray &bytes, qsizetype at)
{
    // The bytes go through uchar first, since a signed char of 0x80 or more would turn negative
    // and spoil the sum. For example 01 95 gives 256 + 149 = 405.
    return (static_cast<uchar>(bytes[at]) << 8) | static_cast<uchar>(bytes[at + 1]);
}

void putBe16(QByteArray &bytes, qsizetype at, int value)
{
    bytes[at] = static_cast<char>((value >> 8) & 0xFF);
    bytes[at + 1] = static_cast<char>(value & 0xFF);
}

void putBe32(QByteArray &bytes, qsizetype at, quint32 value)
{
    // The highest byte goes first, with shifts of 24, 16, 8 and 0: 12000 is stored as 00 00 2E E0.
    for (int shift = 0; shift < 4; ++shift) {
        bytes[at + shift] = static_cast<char>((value >> (24 - 8 * shift)) & 0xFF);
    }
}

// Where the SOF segment's payload starts; -1 when there is none before SOS.
qsizetype frameHeaderOffset(const QByteArray &jpeg, int *marker)
{
    // Skips the two bytes of SOI, which has no length field.
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && static_cast<uchar>(jpeg[at]) == 0xFF) {
        const int code = static_cast<uchar>(jpeg[at + 1]);
        const int length = be16At(jpeg, at + 2);
        // C4, C8 and CC lie inside the SOF range but do not start a frame.
        if (code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC) {
            *marker = code;
            return at + 4;
        }
        // Compressed data follows SOS, so there are no more segment lengths to step by.
        if (code == 0xDA) {
            break;
        }
        // The length counts its own two bytes but not the two of the marker.
        at += 2 + length;
    }
    return -1;
}

} // namespace

QImage solidImage(const QSize &size, const QColor &color)
{
    QImage image(size, QImage::Format_RGB888);
    image.fill(color);
    return image;
}

QImage bandedImage(const QSize &size, int firstEnd, int secondEnd, const QColor &top,
    const QColor &middle, const QColor &bottom)
{
    // Filling with the bottom colour first leaves only the two upper bands to paint; a band end
    // beyond the image is cut off by the loop.
    QImage image = solidImage(size, bottom);
    for (int y = 0; y < secondEnd && y < size.height(); ++y) {
        const QColor &color = y < firstEnd ? top : middle;
        for (int x = 0; x < size.width(); ++x) {
            image.setPixelColor(x, y, color);
        }
    }
    return image;
}

QByteArray jpegOf(const QImage &image, int quality)
{
    return encodeBaselineJpeg(image.convertToFormat(QImage::Format_RGB888), quality);
}

QByteArray pngOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray withExifOrientation(const QByteArray &jpeg, quint16 orientation)
{
    const ExifWriter writer;
    const std::string tiff = writer.tiff({ writer.shortValue(0x0112, orientation) }, {}, {});
    // The explicit 6 keeps both zero bytes of the EXIF signature.
    const std::string payload = std::string("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    // Reserves the length field at offset 2, which the next line fills. The value includes those
    // two bytes, hence the payload size plus 2.
    segment.append(2, '\0');
    putBe16(segment, 2, static_cast<int>(payload.size() + 2));
    segment.append(payload.data(), static_cast<qsizetype>(payload.size()));
    return jpeg.left(2) + segment + jpeg.mid(2);
}

QByteArray jpegDeclaring(const QByteArray &jpeg, const QSize &declared)
{
    int marker = 0;
    const qsizetype at = frameHeaderOffset(jpeg, &marker);
    QByteArray patched = jpeg;
    // The payload starts with one byte of precision, then height, then width, which is why the
    // height is written at offset 1. A file without a frame header comes back unchanged.
    if (at >= 0) {
        putBe16(patched, at + 1, declared.height());
        putBe16(patched, at + 3, declared.width());
    }
    return patched;
}

QByteArray pngDeclaring(const QByteArray &png, const QSize &declared)
{
    // Signature (8), IHDR length (4) and type (4), then width and height; the CRC covers the
    // type and the 13 data bytes.
    QByteArray patched = png;
    putBe32(patched, 16, static_cast<quint32>(declared.width()));
    putBe32(patched, 20, static_cast<quint32>(declared.height()));
    // Must run after both sizes are written. It covers bytes 12 to 28, so the CRC itself sits at
    // 29; with a stale one a decoder could refuse the chunk before looking at the size.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef *>(patched.constData() + 12), 17);
    putBe32(patched, 29, static_cast<quint32>(crc));
    return patched;
}

JpegFrameInfo jpegFrameInfo(const QByteArray &jpeg)
{
    JpegFrameInfo info;
    const qsizetype at = frameHeaderOffset(jpeg, &info.marker);
    // The caller then sees the defaults: marker 0, an invalid size and no sampling.
    if (at < 0) {
        return info;
    }
    info.size = QSize(be16At(jpeg, at + 3), be16At(jpeg, at + 1));
    const int components = static_cast<uchar>(jpeg[at + 5]);
    for (int index = 0; index < components; ++index) {
        // Each component takes three bytes: id, factors, quantisation table. The high half of the
        // factors is horizontal, the low half vertical, so 0x22 becomes "2x2".
        const int factors = static_cast<uchar>(jpeg[at + 6 + index * 3 + 1]);
        if (!info.sampling.empty()) {
            info.sampling += ' ';
        }
        info.sampling += std::to_string(factors >> 4) + 'x' + std::to_string(factors & 0x0F);
    }
    return info;
}

bool nearColor(const QColor &actual, const QColor &expected, int tolerance)
{
    return std::abs(actual.red() - expected.red()) <= tolerance
        && std::abs(actual.green() - expected.green()) <= tolerance
        && std::abs(actual.blue() - expected.blue()) <= tolerance;
}

std::string toStd(const QByteArray &bytes)
{
    // Passing the size keeps zero bytes, which are common in photo data.
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

} // namespace korvane::testing
