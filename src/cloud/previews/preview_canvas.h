#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>

namespace korvane {

// The preview picture every cloud revision and project card shows: a 720 × 405 JPEG of at most
// 512 KiB. These are its image steps, shared by the contact sheet and the covers; they run on
// the caller's (background) thread.
inline constexpr int kPreviewWidth = 720;
inline constexpr int kPreviewHeight = 405;
inline constexpr qsizetype kMaxPreviewJpegBytes = 524'288;
inline constexpr qsizetype kMinPreviewJpegBytes = 4; // SOI and EOI
inline constexpr int kMaxContactSheetTiles = 4;
inline const QColor kPreviewBackground(238, 234, 226);
// Tried in this order; the first JPEG that fits is kept, so most sheets are encoded once.
inline constexpr int kPreviewJpegQualities[] = { 82, 74, 66, 58, 50, 42 };

// The contact sheet's cells for 1 to 4 tiles, in the order photos fill them (4 px gaps);
// empty for other counts.
QList<QRect> contactSheetCells(int tileCount);

// The centre crop of `image` to the aspect of width × height, resized to exactly that size by
// area averaging. Accepts Format_RGB888 and Format_RGBA8888_Premultiplied and keeps the format;
// other formats are converted to one of them first.
QImage coverImage(const QImage &image, int targetHeight, int targetWidth);

// The part of a source of `sourceSize` that coverImage keeps for a target of `targetSize`.
QRect coverCropRect(const QSize &sourceSize, const QSize &targetSize);

// Covers one to four photos into their cells of a 720 × 405 canvas on the background colour
// (transparent parts show it) and encodes it. Throws FormatException.
QByteArray composeContactSheet(const QList<QImage> &images);

// Encodes a 720 × 405 picture along the quality ladder (baseline, 4:2:0) and gives the first
// JPEG that passes isValidPreviewJpeg. Throws FormatException when none does.
QByteArray encodePreviewCanvas(const QImage &image);

// True only for 4 to 524,288 bytes from FF D8 to FF D9 that decode without any warning to a
// 720 × 405 image. Never throws.
bool isValidPreviewJpeg(const QByteArray &bytes);

} // namespace korvane
