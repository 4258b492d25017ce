/*
 * Reads a preview row into a checked value and writes such a value back under the same keys.
 * Reading takes every field first, then tests them together against the owner, the revision and
 * the fixed limits, so breaking any of these rules gives the same FormatException. Numbers are
 * narrowed and the time is made local only after that test.
 */
#include "cloud/library/viewer_cloud_preview_metadata.h"

#include "base/sha256.h"
#include "cloud/library/cloud_row_reading_p.h"
#include "cloud/library/viewer_cloud_backup.h"

namespace korvane {

ViewerCloudPreviewMetadata ViewerCloudPreviewMetadata::fromJson(
    const Json &row, const QString &ownerId, const ViewerCloudBackup &revision)
{
    ViewerCloudPreviewMetadata preview;
    preview.backupId = requireRowText(row, "backup_id");
    preview.userId = requireRowText(row, "user_id");
    preview.projectId = requireRowText(row, "project_id");
    preview.revisionKey = requireRowText(row, "revision_key");
    preview.storagePath = requireRowText(row, "storage_path");
    const qint64 byteLength = requireRowInteger(row, "byte_length");
    preview.sha256 = requireRowText(row, "sha256");
    preview.mediaType = requireRowText(row, "media_type");
    // Kept in 64 bits until the limits are checked. Narrowed first, a capture count of 4294967297
    // would typically turn into 1 and pass.
    const qint64 width = requireRowInteger(row, "width");
    const qint64 height = requireRowInteger(row, "height");
    const qint64 captureCount = requireRowInteger(row, "capture_count");
    const qint64 variant = requireRowInteger(row, "variant_version");
    const Instant createdAt = requireRowInstant(row, "created_at");

    // The path is rebuilt from the row's own fields and must match exactly: user U, project P,
    // revision R and digest D give "U/P/R/preview-v1-D.jpg". As those ids are also compared with
    // the owner and the revision, a path into another project's folder fails.
    const QString expectedPath = preview.userId + u'/' + preview.projectId + u'/'
        + preview.revisionKey + QStringLiteral("/preview-v1-") + preview.sha256
        + QStringLiteral(".jpg");
    // The user id must equal both the owner and the revision's user, so a revision of someone else
    // fails even when the row names the right owner. The length limits are inclusive: 1 and 524288
    // pass, 0 and 524289 do not.
    const bool valid = isCloudUuid(preview.backupId) && preview.backupId == revision.id
        && isCloudUuid(preview.userId) && preview.userId == ownerId
        && preview.userId == revision.userId && preview.projectId == revision.projectId
        && preview.revisionKey == revision.revisionKey && preview.storagePath == expectedPath
        && isSafeStoragePath(preview.storagePath) && byteLength >= 1 && byteLength <= kMaxByteLength
        && isSha256Hex(preview.sha256) && preview.mediaType == u"image/jpeg" && width == kWidth
        && height == kHeight && captureCount >= 0 && captureCount <= kMaxCaptureCount
        && variant == kVariantVersion;
    if (!valid) {
        throw FormatException(
            QStringLiteral("Cloud preview contains invalid or foreign metadata."));
    }
    preview.byteLength = byteLength;
    // Cannot lose digits, as the count is known to lie between 0 and 500.
    preview.captureCount = int(captureCount);
    preview.mediaType = QStringLiteral("image/jpeg");
    preview.width = kWidth;
    preview.height = kHeight;
    preview.variantVersion = kVariantVersion;
    preview.createdAt = createdAt.toLocal();
    return preview;
}

// Writes the fields without checking them. Reading such a row through fromJson again needs the
// owner and the revision.
Json ViewerCloudPreviewMetadata::toCacheJson() const
{
    Json row = Json::object();
    row["backup_id"] = jsonString(backupId);
    row["user_id"] = jsonString(userId);
    row["project_id"] = jsonString(projectId);
    row["revision_key"] = jsonString(revisionKey);
    row["storage_path"] = jsonString(storagePath);
    row["byte_length"] = byteLength;
    row["sha256"] = jsonString(sha256);
    row["media_type"] = jsonString(mediaType);
    row["width"] = width;
    row["height"] = height;
    row["capture_count"] = captureCount;
    row["variant_version"] = variantVersion;
    row["created_at"] = jsonInstant(createdAt);
    return row;
}

} // namespace korvane
