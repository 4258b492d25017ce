/*
 * Reads a project's head row, checks it against the expected owner and writes it back under the
 * same keys. All fields are read before one combined test, so a head that breaks a rule is never
 * returned in part.
 */
#include "cloud/library/viewer_cloud_project_head.h"

#include "base/sha256.h"
#include "cloud/library/cloud_row_reading_p.h"

namespace korvane {

ViewerCloudProjectHead ViewerCloudProjectHead::fromJson(const Json &row, const QString &ownerId)
{
    ViewerCloudProjectHead head;
    head.userId = typedRowText(row, "user_id");
    head.projectId = typedRowText(row, "project_id");
    head.backupId = typedRowText(row, "backup_id");
    head.revisionKey = typedRowText(row, "revision_key");
    head.generation = typedRowInteger(row, "generation");
    const std::optional<QString> updatedAt = optionalRowText(row, "updated_at");
    head.writerDeviceId = optionalRowText(row, "writer_device_id");
    // An absent time and an unreadable one both end as an empty value, which the test below
    // rejects.
    const std::optional<Instant> parsed = updatedAt ? parseIso8601(*updatedAt) : std::nullopt;
    // The writer device may be absent, but if given it must have 1 to 160 characters. Generations
    // count from 1, so 0 fails.
    const bool valid = head.userId == ownerId && !head.projectId.isEmpty()
        && head.projectId.size() <= 100 && isCloudUuid(head.userId) && isCloudUuid(head.backupId)
        && isSha256Hex(head.revisionKey) && head.generation >= 1 && parsed
        && (!head.writerDeviceId
            || (!head.writerDeviceId->isEmpty() && head.writerDeviceId->size() <= 160));
    if (!valid) {
        throw FormatException(
            QStringLiteral("Cloud project head contains invalid or foreign metadata."));
    }
    // The time is present here, since the test above requires it.
    head.updatedAt = parsed->toLocal();
    return head;
}

Json ViewerCloudProjectHead::toCacheJson() const
{
    Json row = Json::object();
    row["user_id"] = jsonString(userId);
    row["project_id"] = jsonString(projectId);
    row["backup_id"] = jsonString(backupId);
    row["revision_key"] = jsonString(revisionKey);
    row["generation"] = generation;
    row["updated_at"] = jsonInstant(updatedAt);
    row["writer_device_id"] = jsonOptionalText(writerDeviceId);
    return row;
}

} // namespace korvane
