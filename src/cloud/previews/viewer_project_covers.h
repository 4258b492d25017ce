#pragma once

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QString>

namespace korvane {

// Project card covers: 720 × 405 JPEGs of at most 512 KiB, the form of a preview, made with
// the preview's centre crop and quality ladder. Failures are FormatExceptions with English
// texts for the card's owner to show or drop.

// Limits of a photo a cover is made from.
inline constexpr qint64 kMaxCoverSourceBytes = 209'715'200; // 200 MiB

// The first tile of a contact sheet that stands for `captureCount` captures, as a cover.
QByteArray createCoverFromCloudPreview(const QByteArray &previewJpeg, int captureCount);
// A cover of one photo file, turned upright by its EXIF orientation.
QByteArray createCoverFromSource(const QString &sourceImagePath);
// The cover crop of an image to 720 × 405, encoded along the preview's quality ladder.
QByteArray encodeCover(const QImage &image);

// The same on a new background worker each; failures arrive through the future.
QFuture<QByteArray> createViewerProjectCoverFromCloudPreview(
    int captureCount, const QByteArray &previewJpeg);
// An empty path (after trimming) fails at once with an ArgumentFailure, before any
// worker starts.
QFuture<QByteArray> createViewerProjectCoverFromSource(const QString &sourceImagePath);

} // namespace korvane
