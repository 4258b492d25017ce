/*
 * Decodes and encodes one backup row and holds the rule that ties its storage path to its other
 * fields. fromJson first reads the required members, then checks them from identity to size to
 * checksum, and checks the path last because that rule builds on the owner, project and checksum.
 * An attached preview is decoded against the finished backup. toCacheJson writes a row in the
 * shape fromJson reads.
 */
#include "cloud/library/viewer_cloud_backup.h"

#include "base/sha256.h"
#include "base/text.h"
#include "cloud/library/cloud_row_reading_p.h"

namespace korvane {

namespace {

[[noreturn]] void failBackupRecord(const char *text)
{
    throw FormatException(QString::fromUtf8(text));
}

} // namespace

void ViewerCloudBackup::validateStoragePath(
    const QString &path, const QString &sha256, const QString &ownerId, const QString &projectId)
{
    if (!isSafeStoragePath(path)) {
        failBackupRecord("Cloud backup path is unsafe.");
    }
    const QStringList segments = path.split(u'/');
    // For owner "o", project "p" and checksum "s" the two accepted paths are "o/p/s.korvane" and
    // "o/p/s/manifest.json". The segment count is tested first, which keeps the indexing in range.
    const bool single = segments.size() == 3 && segments[0] == ownerId && segments[1] == projectId
        && segments[2] == sha256 + QStringLiteral(".korvane");
    const bool parts = segments.size() == 4 && segments[0] == ownerId && segments[1] == projectId
        && segments[2] == sha256 && segments[3] == u"manifest.json";
    if (!single && !parts) {
        failBackupRecord("Cloud backup path does not match metadata.");
    }
}

ViewerCloudBackup ViewerCloudBackup::fromJson(const Json &row, const QString &ownerId)
{
    ViewerCloudBackup backup;
    // Every required member is read before any value is judged, so a missing created_at is
    // reported ahead of a foreign owner.
    backup.id = requireRowText(row, "id");
    backup.userId = requireRowText(row, "user_id");
    backup.projectId = requireRowText(row, "project_id");
    backup.projectName = requireRowText(row, "project_name");
    backup.storagePath = requireRowText(row, "storage_path");
    backup.revisionKey = requireRowText(row, "revision_key");
    backup.sha256 = requireRowText(row, "sha256");
    backup.byteLength = requireRowInteger(row, "byte_length");
    backup.projectUpdatedAt = requireRowInstant(row, "project_updated_at");
    backup.createdAt = requireRowInstant(row, "created_at");
    if (!isCloudUuid(backup.id) || !isCloudUuid(backup.userId)) {
        failBackupRecord("Cloud backup contains an invalid UUID.");
    }
    // An exact comparison: isCloudUuid accepts either letter case, but an id that differs from the
    // session's only in case is refused here.
    if (backup.userId != ownerId) {
        failBackupRecord("Cloud backup owner does not match session.");
    }
    // Only the length of the project id is limited here. An id containing "/" fails later, since
    // the split path can have no segment equal to it.
    if (backup.projectId.size() > kMaxProjectIdLength
        || backup.projectName.size() > kMaxProjectNameLength || isBlank(backup.projectName)) {
        failBackupRecord("Cloud backup project metadata is invalid.");
    }
    // Both ends are allowed: 1 byte and exactly 1 GiB pass, 0 does not.
    if (backup.byteLength < 1 || backup.byteLength > kMaxByteLength) {
        failBackupRecord("Cloud backup size is outside safe limits.");
    }
    // The revision key must repeat the checksum, so a revision is identified by its content.
    if (!isSha256Hex(backup.sha256) || backup.revisionKey != backup.sha256) {
        failBackupRecord("Cloud backup checksum metadata is invalid.");
    }
    validateStoragePath(backup.storagePath, backup.sha256, backup.userId, backup.projectId);
    backup.projectUpdatedAt = backup.projectUpdatedAt.toLocal();
    backup.createdAt = backup.createdAt.toLocal();
    // Decoded last because it receives the backup itself, whose other fields must be filled and
    // checked by then. A missing or null preview leaves the field empty; an array or a text is
    // refused.
    const Json &preview = memberOrNull(row, "preview");
    if (preview.is_object()) {
        backup.preview = ViewerCloudPreviewMetadata::fromJson(preview, ownerId, backup);
    } else if (!preview.is_null()) {
        failBackupRecord("Cloud preview cache metadata is invalid.");
    }
    return backup;
}

Json ViewerCloudBackup::toCacheJson() const
{
    Json row = Json::object();
    row["id"] = jsonString(id);
    row["user_id"] = jsonString(userId);
    row["project_id"] = jsonString(projectId);
    row["project_name"] = jsonString(projectName);
    row["storage_path"] = jsonString(storagePath);
    row["revision_key"] = jsonString(revisionKey);
    row["byte_length"] = byteLength;
    row["sha256"] = jsonString(sha256);
    row["project_updated_at"] = jsonInstant(projectUpdatedAt);
    row["created_at"] = jsonInstant(createdAt);
    // Without a preview the key is left out, which fromJson reads the same way as null.
    if (preview) {
        row["preview"] = preview->toCacheJson();
    }
    return row;
}

} // namespace korvane
