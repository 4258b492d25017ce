#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QSize>

namespace korvane {

// Decodes one encoded photo (JPEG, PNG, WebP, ...) the way it is displayed: EXIF orientation
// applied, so widths and heights are those the user sees. Reads the header alone for the size,
// and decodes once, optionally straight to a smaller size. Lives on one thread.
class PhotoDecoder
{
public:
    explicit PhotoDecoder(const QByteArray &encodedBytes);
    PhotoDecoder(const PhotoDecoder &) = delete;
    PhotoDecoder &operator=(const PhotoDecoder &) = delete;

    // Largest decoded image accepted, in MiB; the reader refuses anything bigger unread.
    void setAllocationLimitMiB(int megabytes);

    // The displayed size from the header, or an invalid size when the header cannot be read.
    QSize displayedSize();

    // The decoded image in displayed orientation, scaled to `displayedTarget` when that is
    // valid; a null image when decoding fails.
    QImage read(QSize displayedTarget = QSize());

private:
    bool isQuarterTurned();

    QByteArray m_bytes;
    QBuffer m_buffer;
    QImageReader m_reader;
};

// The image's pixels as tightly packed RGBA bytes, row by row (w * h * 4 bytes).
QByteArray packedRgbaBytes(const QImage &image);

} // namespace korvane
