#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

namespace korvane {

// Resizes the `crop` part of an 8-bit image with 3 (RGB888) or 4 (RGBA8888, premultiplied)
// channels to `target` by area averaging: every target pixel is the mean of the source area it
// covers, partly covered source pixels weighted by the part. Reads the source in place, so a
// large photo is never copied. Gives the source's format; null for other formats.
QImage resizeByAreaAveraging(const QImage &source, const QRect &crop, const QSize &target);

} // namespace korvane
