#pragma once

#include "cloud/previews/viewer_cloud_project_preview.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <optional>

namespace korvane {

// The owner's two local preview caches in the owner's folder of the cloud cache:
// "previews-v1/published/<preview sha256>.jpg", the JPEG exactly as in storage, and
// "previews-v1/generated/<revision sha256>.jpg" with its ".json" record, a preview made here
// that is the only copy until it is published. Names come from checked digests only.

inline constexpr qint64 kMaxCloudPictureBytes = 524288;
inline constexpr qint64 kMaxGeneratedPreviewRecordBytes = 4096;

// Throw FormatException for an account id that is no UUID or a digest that is no SHA-256.
QString publishedPreviewFile(
    const QString &cacheRoot, const QString &ownerId, const QString &sha256);
QString generatedPreviewDirectory(const QString &cacheRoot, const QString &ownerId);
QString generatedPreviewJpegFile(
    const QString &cacheRoot, const QString &ownerId, const QString &revisionSha256);
QString generatedPreviewRecordFile(
    const QString &cacheRoot, const QString &ownerId, const QString &revisionSha256);

// The compact record: revisionSha256, variantVersion, width, height, captureCount,
// byteLength, sha256, in this order.
QByteArray generatedPreviewRecord(const ViewerCloudProjectPreview &preview);

// The file's bytes when it exists with the expected length and SHA-256 and passes `check`;
// in every other case the file is deleted (best effort) and the answer is none. Reading and
// hashing run on a worker, the answer arrives on `context`'s thread.
QFuture<std::optional<QByteArray>> readVerifiedPreviewFile(QObject *context, const QString &file,
    qint64 expectedLength, const QString &expectedSha256, ViewerCloudPreviewJpegCheck check);

// The generated preview of a revision, or none; a record or JPEG with any defect deletes both
// files. Never fails.
QFuture<std::optional<ViewerCloudProjectPreview>> readGeneratedPreviewCache(QObject *context,
    const QString &cacheRoot, const QString &ownerId, const QString &revisionSha256,
    ViewerCloudPreviewJpegCheck check);

// Writes the JPEG and then the record, each atomically through its file's queue.
QFuture<void> writeGeneratedPreviewCache(QObject *context, const QString &cacheRoot,
    const QString &ownerId, const ViewerCloudProjectPreview &preview);

// Deletes the record and then the JPEG, in their files' queues; every failure is ignored.
QFuture<void> deleteGeneratedPreviewCache(
    const QString &cacheRoot, const QString &ownerId, const QString &revisionSha256);

} // namespace korvane
