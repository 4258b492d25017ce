#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSize>

namespace korvane {

// JPEG quality of every exported JPG.
inline constexpr int kExportJpegQuality = 92;

// The size a photo of recorded size W × H is decoded at for a long side of at most `maxSide`:
// the recorded size, not the file, decides; sides round half away from zero and stay ≥ 1.
QSize exportDecodeSize(qint64 recordedWidth, qint64 recordedHeight, int maxSide);

// Decodes the first frame straight at `size` (in the file's own orientation; the EXIF turn is
// applied afterwards, as on screen), never at full size and scaled afterwards. Null when the
// bytes do not decode. Safe off the UI thread.
QImage decodeExportPhoto(const QByteArray &bytes, const QSize &size);
// Decodes encoded bytes as they are; null when they do not decode.
QImage decodeExportImage(const QByteArray &bytes);

// PNG at the codec's default settings; empty when the encoder gives nothing.
QByteArray encodeExportPng(const QImage &image);
// JPEG at `quality` (limited to 1 … 100); empty when the encoder gives nothing.
QByteArray encodeExportJpeg(const QImage &image, int quality = kExportJpegQuality);

// Quarter turns modulo 4, never negative: 5 acts as 1 and −1 as 3.
int normalizedQuarterTurns(int quarterTurns);

// The pixels of an image of `imageSize` that a viewport shows: `visible` in the coordinates of
// `canvasSize`, widened outwards to whole pixels, limited to the image and never empty.
QRect viewportCropRect(const QSize &imageSize, const QSizeF &canvasSize, const QRectF &visible);

} // namespace korvane
