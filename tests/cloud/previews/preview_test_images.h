#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QSize>

#include <string>

namespace korvane::testing {

// An RGB888 image of one colour.
QImage solidImage(const QSize &size, const QColor &color);
// Horizontal bands: rows [0, firstEnd) top, [firstEnd, secondEnd) middle, the rest bottom.
QImage bandedImage(const QSize &size, int firstEnd, int secondEnd, const QColor &top,
    const QColor &middle, const QColor &bottom);

// Photo files, small and made in the test.
QByteArray jpegOf(const QImage &image, int quality = 90);
QByteArray pngOf(const QImage &image);
// A JPEG with an EXIF block whose orientation is `orientation`, put right after SOI.
QByteArray withExifOrientation(const QByteArray &jpeg, quint16 orientation);
// The same encoded photo with the size its header declares patched to `declared`, for checks
// that must refuse a photo by its header before decoding it (the pixels do not match).
QByteArray jpegDeclaring(const QByteArray &jpeg, const QSize &declared);
QByteArray pngDeclaring(const QByteArray &png, const QSize &declared);

// The frame header of a JPEG: its SOF marker (0xC0 for baseline) and each component's
// sampling factors as "HxV", joined by spaces.
struct JpegFrameInfo
{
    int marker = 0;
    QSize size;
    std::string sampling;
};
JpegFrameInfo jpegFrameInfo(const QByteArray &jpeg);

// Whether two colours differ by at most `tolerance` in every channel.
bool nearColor(const QColor &actual, const QColor &expected, int tolerance);

std::string toStd(const QByteArray &bytes);

} // namespace korvane::testing
