/*
 * Reads the card data of a shared project from JSON and condenses it into a comparable text.
 * fromJson reads the shared project first, because its owner and revision are needed to read the
 * preview and the card image, and then cross-checks the parts against each other. A contradiction
 * fails the whole reading with invalidData, so no partly valid card is returned. fingerprint works
 * on the finished value and needs nothing else.
 */
#include "teams/viewer_team_project_preview.h"

#include "cloud/viewer_team_exception.h"
#include "teams/viewer_team_json_reading_p.h"

#include <QStringList>

#include <algorithm>

namespace korvane {

namespace {

// Absent or null: none; otherwise it must be an object.
const Json *optionalObject(const Json &row, const char *key)
{
    // The returned pointer is borrowed, not a copy, so it may be used only while the JSON it came
    // from lives.
    const Json &value = team_json::member(row, key);
    if (value.is_null()) {
        return nullptr;
    }
    return &team_json::object(value);
}

std::optional<int> readCaptureCount(const Json &row)
{
    const Json &value = team_json::member(row, "capture_count");
    if (value.is_null()) {
        return std::nullopt;
    }
    // A whole number written as 3.0 is not an integer here.
    if (!value.is_number_integer()) {
        throw ViewerTeamException::invalidData();
    }
    // Read as 64 bits before the range check: 4294967297 read straight into an int could pass as
    // 1. An unsigned value too large for qint64 turns negative and is refused too.
    const qint64 count = value.get<qint64>();
    if (count < 0 || count > ViewerTeamProjectPreviewMetadata::kMaxCaptureCount) {
        throw ViewerTeamException::invalidData();
    }
    return int(count);
}

QString orNull(const std::optional<QString> &part)
{
    return part.value_or(QStringLiteral("null"));
}

} // namespace

ViewerTeamProjectPreviewMetadata ViewerTeamProjectPreviewMetadata::fromJson(const Json &value)
{
    const Json &row = team_json::object(value);
    ViewerTeamProjectPreviewMetadata metadata;
    metadata.project = ViewerTeamSharedProject::fromJson(team_json::member(row, "project"));
    // A reference into metadata.project, so the project must not be replaced while the readers
    // below use it.
    const QString &ownerId = metadata.project.project.ownerId;
    if (const Json *preview = optionalObject(row, "preview")) {
        metadata.preview =
            ViewerCloudPreviewMetadata::fromJson(*preview, ownerId, metadata.project.backup);
    }
    if (const Json *cardImage = optionalObject(row, "card_image")) {
        metadata.cardImage = ViewerCloudProjectCardImageMetadata::fromJson(*cardImage, ownerId);
    }
    metadata.captureCount = readCaptureCount(row);
    const QSet<QString> &archived = metadata.project.archivedPhotoIds;
    // A preview may show archived photos: only a project without any may offer it.
    if (metadata.preview && !archived.isEmpty()) {
        throw ViewerTeamException::invalidData();
    }
    // Archived photos do not rule out a card image as they do a preview; it is refused only when
    // it belongs to another project or shows an archived capture.
    if (metadata.cardImage
        && (metadata.cardImage->projectId != metadata.project.project.projectId
            || archived.contains(metadata.cardImage->captureId))) {
        throw ViewerTeamException::invalidData();
    }
    // A count needs a preview that agrees with it: 12 beside a preview of 11 fails, as does a
    // count without a preview. A preview without a count is accepted.
    if (metadata.captureCount
        && (!metadata.preview || metadata.preview->captureCount != *metadata.captureCount)) {
        throw ViewerTeamException::invalidData();
    }
    return metadata;
}

QString ViewerTeamProjectPreviewMetadata::fingerprint() const
{
    // A QSet has no fixed iteration order; without sorting, two equal sets could give different
    // fingerprints.
    QStringList archived(project.archivedPhotoIds.begin(), project.archivedPhotoIds.end());
    std::sort(archived.begin(), archived.end()); // by code units
    // Absent parts keep their place: no card image gives "null" twice, for id and generation.
    // Without archived photos the last part is empty and the text ends in ":".
    const QStringList parts{
        project.identity(),
        project.backup.id,
        project.backup.sha256,
        orNull(cardImage ? std::optional(cardImage->assetId) : std::nullopt),
        orNull(cardImage ? std::optional(QString::number(cardImage->generation)) : std::nullopt),
        orNull(preview ? std::optional(preview->sha256) : std::nullopt),
        orNull(project.accessExpiresAt ? std::optional(formatIso8601Utc(*project.accessExpiresAt))
                                       : std::nullopt),
        archived.join(u','),
    };
    return parts.join(u':');
}

} // namespace korvane
