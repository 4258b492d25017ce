/*
 * Decodes and encodes the card image chosen for a project. A selection row takes one of two forms,
 * told apart by asset_id: with an id it carries a whole image asset, without one it is a tombstone
 * that keeps only owner, project, generation and selection time. The selection decoder checks
 * those shared fields first, then hands the same row to the asset decoder and compares the two
 * results. Both forms are written back as rows the selection decoder can read.
 */
#include "cloud/library/viewer_cloud_card_image.h"

#include "base/sha256.h"
#include "cloud/library/cloud_row_reading_p.h"

namespace korvane {

namespace {

[[noreturn]] void failCardImage(const char *text)
{
    throw FormatException(QString::fromUtf8(text));
}

// Keys an asset carries that a tombstone must leave empty.
const char *const kAssetOnlyKeys[] = { "source_backup_id", "source_revision_key", "capture_id",
    "storage_path", "byte_length", "sha256", "media_type", "width", "height", "variant_version",
    "asset_created_at" };

} // namespace

ViewerCloudProjectCardImageMetadata ViewerCloudProjectCardImageMetadata::fromJson(
    const Json &row, const QString &ownerId)
{
    ViewerCloudProjectCardImageMetadata asset;
    asset.assetId = requireRowText(row, "asset_id");
    asset.userId = requireRowText(row, "user_id");
    asset.projectId = requireRowText(row, "project_id");
    // The one asset member that may be null, so it is read by hand: requireRowText would refuse
    // null, and a value of another type must still fail.
    const Json &source = memberOrNull(row, "source_backup_id");
    if (source.is_string()) {
        asset.sourceBackupId = qStringFromJson(source);
    } else if (!source.is_null()) {
        failCardImage("Cloud project card image source backup is invalid.");
    }
    asset.sourceRevisionKey = requireRowText(row, "source_revision_key");
    asset.captureId = requireRowText(row, "capture_id");
    asset.storagePath = requireRowText(row, "storage_path");
    asset.byteLength = requireRowInteger(row, "byte_length");
    asset.sha256 = requireRowText(row, "sha256");
    asset.mediaType = requireRowText(row, "media_type");
    // These three are checked but not copied into the asset, since just one value of each is
    // accepted: 720, 405 and 1.
    const qint64 width = requireRowInteger(row, "width");
    const qint64 height = requireRowInteger(row, "height");
    const qint64 variant = requireRowInteger(row, "variant_version");
    asset.generation = requireRowInteger(row, "generation");
    const Instant created = requireRowInstant(row, "asset_created_at");
    const Instant selected = requireRowInstant(row, "selected_at");

    // The path is rebuilt from the other fields and must match exactly. Owner "u", project "p",
    // capture "c" and checksum "s" give "u/p/card-images/v1/c-s.jpg".
    const QString expectedPath = asset.userId + u'/' + asset.projectId
        + QStringLiteral("/card-images/v1/") + asset.captureId + u'-' + asset.sha256
        + QStringLiteral(".jpg");
    // The exact path match does not replace isSafeStoragePath: a project id of ".." passes
    // isSafeCloudId and would build a matching path, and only the segment test refuses it. The
    // size may be 1 to 524288 bytes (512 KiB), and generations start at 1.
    const bool valid = isCloudUuid(asset.assetId) && isCloudUuid(asset.userId)
        && asset.userId == ownerId && isSafeCloudId(asset.projectId, 100)
        && (!asset.sourceBackupId || isCloudUuid(*asset.sourceBackupId))
        && isSha256Hex(asset.sourceRevisionKey) && isSafeCloudId(asset.captureId, 160)
        && asset.captureId != u"." && asset.captureId != u".." && asset.storagePath == expectedPath
        && isSafeStoragePath(asset.storagePath) && asset.byteLength >= 1
        && asset.byteLength <= 524288 && isSha256Hex(asset.sha256)
        && asset.mediaType == u"image/jpeg" && width == 720 && height == 405 && variant == 1
        && asset.generation >= 1;
    if (!valid) {
        failCardImage("Cloud project card image contains invalid or foreign metadata.");
    }
    asset.assetCreatedAt = created.toLocal();
    asset.selectedAt = selected.toLocal();
    return asset;
}

Json ViewerCloudProjectCardImageMetadata::toCacheJson() const
{
    Json row = Json::object();
    row["asset_id"] = jsonString(assetId);
    row["user_id"] = jsonString(userId);
    row["project_id"] = jsonString(projectId);
    row["source_backup_id"] = jsonOptionalText(sourceBackupId);
    row["source_revision_key"] = jsonString(sourceRevisionKey);
    row["capture_id"] = jsonString(captureId);
    row["storage_path"] = jsonString(storagePath);
    row["byte_length"] = byteLength;
    row["sha256"] = jsonString(sha256);
    row["media_type"] = jsonString(mediaType);
    row["width"] = width;
    row["height"] = height;
    row["variant_version"] = variantVersion;
    row["generation"] = generation;
    row["asset_created_at"] = jsonInstant(assetCreatedAt);
    row["selected_at"] = jsonInstant(selectedAt);
    return row;
}

ViewerCloudProjectCardImageSelection ViewerCloudProjectCardImageSelection::fromImage(
    const ViewerCloudProjectCardImageMetadata &asset)
{
    // The shared fields are copied from the asset, so a selection built here agrees with its
    // image. The values follow the member order of the struct.
    return { asset.userId, asset.projectId, asset.generation, asset.selectedAt, asset };
}

ViewerCloudProjectCardImageSelection ViewerCloudProjectCardImageSelection::fromJson(
    const Json &row, const QString &ownerId)
{
    ViewerCloudProjectCardImageSelection selection;
    selection.userId = requireRowText(row, "user_id");
    selection.projectId = requireRowText(row, "project_id");
    selection.generation = requireRowInteger(row, "generation");
    const Instant selectedAt = requireRowInstant(row, "selected_at");
    // These rules hold for both forms, so they are tested before the row is known to be an image
    // or a tombstone.
    if (!isCloudUuid(selection.userId) || selection.userId != ownerId
        || !isSafeCloudId(selection.projectId, 100) || selection.generation < 1) {
        failCardImage("Cloud project card image selection is invalid or foreign.");
    }
    selection.selectedAt = selectedAt.toLocal();
    // A missing asset_id counts as null. From here a single non-null asset key, such as a leftover
    // width, makes the whole row invalid instead of being ignored.
    if (memberOrNull(row, "asset_id").is_null()) {
        for (const char *key : kAssetOnlyKeys) {
            if (!memberOrNull(row, key).is_null()) {
                failCardImage("Cloud project card image tombstone contains asset metadata.");
            }
        }
        return selection;
    }
    // Reads the same row again under the full asset rules, so an image row with one bad asset
    // field yields no selection at all, not a tombstone.
    const ViewerCloudProjectCardImageMetadata asset =
        ViewerCloudProjectCardImageMetadata::fromJson(row, ownerId);
    // Both sides come from one row, so this holds as long as the two decoders read the same keys
    // in the same way. The times are compared as moments.
    if (asset.userId != selection.userId || asset.projectId != selection.projectId
        || asset.generation != selection.generation
        || !asset.selectedAt.isSameMoment(selection.selectedAt)) {
        failCardImage("Cloud project card image selection identity is inconsistent.");
    }
    return fromImage(asset);
}

Json ViewerCloudProjectCardImageSelection::toCacheJson() const
{
    // The asset row already contains user_id, project_id, generation and selected_at, so nothing
    // of the selection is lost by writing the image alone.
    if (image) {
        return image->toCacheJson();
    }
    Json row = Json::object();
    // The null marks the tombstone. The other asset keys must stay out of this row, because
    // fromJson refuses a tombstone in which one of them has a value.
    row["asset_id"] = nullptr;
    row["user_id"] = jsonString(userId);
    row["project_id"] = jsonString(projectId);
    row["generation"] = generation;
    row["selected_at"] = jsonInstant(selectedAt);
    return row;
}

} // namespace korvane
