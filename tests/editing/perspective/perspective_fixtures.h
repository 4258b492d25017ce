#pragma once

#include "support/event_waits.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPointF>

#include <QString>

#include <array>
#include <optional>
#include <ostream>

namespace korvane::testing {

QByteArray encodeImage(const QImage &image, const char *format, int quality = 95);

// An image of `width` x `height` whose every pixel differs from its neighbours, so a warp
// that moves a pixel shows.
QImage noiseImage(int width, int height);

// EXIF content for jpegWithExif: each field present only when set.
struct ExifFields
{
    bool bigEndian = false;
    std::optional<int> orientation; // tag 0x0112
    std::optional<quint32> focalLength35mm; // tag 0xA405, in the EXIF directory
    quint16 focalLengthType = 3; // 3 = SHORT, 4 = LONG
};

// A JPEG of `image` with an APP1 EXIF segment right after the start-of-image marker.
// `exifSegmentEnd` receives the offset just past that segment.
QByteArray jpegWithExif(
    const QImage &image, const ExifFields &fields, int *exifSegmentEnd = nullptr);

// A PNG whose header declares `width` x `height` followed by a stub of image data: the
// reader learns the size, decoding fails.
QByteArray pngHeaderOnly(quint32 width, quint32 height);

// A photo of a light rectangle with the given pixel corners (top-left, top-right,
// bottom-right, bottom-left) on a dark background, as a camera sees a wall panel.
QImage quadPhoto(int width, int height, const std::array<QPointF, 4> &corners,
    QColor background = QColor(40, 42, 48), QColor surface = QColor(225, 220, 210));

} // namespace korvane::testing
