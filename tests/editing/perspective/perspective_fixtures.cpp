/*
 * Builds the encoded photos that the perspective tests feed to the decoder, warp and detectors, so
 * no image files are needed on disk. ByteWriter lays integers down in either byte order. The EXIF
 * block uses the order its fields ask for, while JPEG segment lengths and PNG chunks are written
 * big-endian as those formats require. Offsets inside the EXIF block are computed before the bytes
 * are written, so the order of the writes must match that arithmetic.
 */
#include "editing/perspective/perspective_fixtures.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QPolygonF>

#include <zlib.h>

namespace korvane::testing {

namespace {

class ByteWriter
{
public:
    explicit ByteWriter(bool bigEndian)
        : m_bigEndian(bigEndian)
    {
    }
    void u16(quint32 value)
    {
        if (m_bigEndian) {
            m_bytes.append(char(value >> 8)).append(char(value));
        } else {
            m_bytes.append(char(value)).append(char(value >> 8));
        }
    }
    void u32(quint32 value)
    {
        if (m_bigEndian) {
            u16(value >> 16);
            u16(value & 0xFFFF);
        } else {
            u16(value & 0xFFFF);
            u16(value >> 16);
        }
    }
    // One 12-byte directory entry; SHORT values sit left-justified in the value field.
    void entry(quint16 tag, quint16 type, quint32 value)
    {
        u16(tag);
        u16(type);
        u32(1);
        // A SHORT of 14 becomes 00 0E 00 00 in big-endian order and a LONG becomes 00 00 00 0E, so
        // a reader that ignores the type gets the wrong number.
        if (type == 3) {
            u16(value);
            u16(0);
        } else {
            u32(value);
        }
    }
    QByteArray &bytes() { return m_bytes; }

private:
    bool m_bigEndian;
    QByteArray m_bytes;
};

QByteArray tiffBlock(const ExifFields &fields)
{
    ByteWriter tiff(fields.bigEndian);
    tiff.bytes().append(fields.bigEndian ? "MM" : "II");
    tiff.u16(42);
    tiff.u32(8);
    const int firstCount = (fields.orientation ? 1 : 0) + (fields.focalLength35mm ? 1 : 0);
    // Offsets count from the "MM" or "II" mark: 8 header bytes, a 2-byte count, 12 bytes per entry
    // and a 4-byte link. With both fields set the EXIF directory starts at 8 + 2 + 24 + 4 = 38,
    // with the focal length alone at 26.
    const quint32 exifOffset = 8 + 2 + 12 * firstCount + 4;
    tiff.u16(firstCount);
    if (fields.orientation) {
        tiff.entry(0x0112, 3, quint32(*fields.orientation));
    }
    if (fields.focalLength35mm) {
        tiff.entry(0x8769, 4, exifOffset);
    }
    tiff.u32(0);
    if (fields.focalLength35mm) {
        tiff.u16(1);
        tiff.entry(0xA405, fields.focalLengthType, *fields.focalLength35mm);
        tiff.u32(0);
    }
    return tiff.bytes();
}

// The length counts only the data, but the checksum covers the type and the data together, so both
// are joined before crc32 runs.
void appendChunk(QByteArray &png, const char *type, const QByteArray &data)
{
    ByteWriter length(true);
    length.u32(quint32(data.size()));
    png.append(length.bytes());
    const QByteArray typed = QByteArray(type) + data;
    png.append(typed);
    ByteWriter crc(true);
    crc.u32(
        quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size()))));
    png.append(crc.bytes());
}

} // namespace

QByteArray encodeImage(const QImage &image, const char *format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.write(image);
    return bytes;
}

QImage noiseImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    quint32 state = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The unsigned arithmetic wraps at 32 bits and starts from a fixed state, so each run
            // yields the same pixels. The colours come from the upper three bytes because the low
            // bits of such a generator repeat quickly.
            state = state * 1664525u + 1013904223u;
            image.setPixel(
                x, y, qRgb(int(state >> 24), int((state >> 16) & 0xFF), int((state >> 8) & 0xFF)));
        }
    }
    return image;
}

QByteArray jpegWithExif(const QImage &image, const ExifFields &fields, int *exifSegmentEnd)
{
    const QByteArray jpeg = encodeImage(image, "jpeg");
    // The explicit length 6 keeps the two zero bytes, which would otherwise end the string.
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiffBlock(fields);
    ByteWriter segment(true);
    segment.bytes().append(char(0xFF)).append(char(0xE1));
    // The segment length includes its own two bytes but not the two marker bytes.
    segment.u16(quint32(payload.size() + 2));
    segment.bytes().append(payload);
    if (exifSegmentEnd) {
        *exifSegmentEnd = 2 + int(segment.bytes().size());
    }
    return jpeg.left(2) + segment.bytes() + jpeg.mid(2);
}

QByteArray pngHeaderOnly(quint32 width, quint32 height)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    ByteWriter header(true);
    header.u32(width);
    header.u32(height);
    header.bytes().append(char(8)).append(char(6)).append(char(0)).append(char(0)).append(char(0));
    appendChunk(png, "IHDR", header.bytes());
    appendChunk(png, "IDAT", QByteArray("\x78\x9c", 2));
    return png;
}

QImage quadPhoto(
    int width, int height, const std::array<QPointF, 4> &corners, QColor background, QColor surface)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Without a pen no outline widens the polygon, so its edges stay on the given corners.
    painter.setPen(Qt::NoPen);
    painter.setBrush(surface);
    painter.drawPolygon(QPolygonF({ corners[0], corners[1], corners[2], corners[3] }));
    return image;
}

} // namespace korvane::testing
