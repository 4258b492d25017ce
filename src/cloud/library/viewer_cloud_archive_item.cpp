/*
 * Converts one archived project or photo between its JSON row and the record. fromJson accepts a
 * row only for the given owner, and toCacheJson writes the same five keys with the type names that
 * fromJson compares against, so a cached row passes through the same checks when it is read again.
 */
#include "cloud/library/viewer_cloud_archive_item.h"

#include "cloud/library/cloud_row_reading_p.h"

namespace korvane {

QString viewerCloudArchiveItemTypeName(ViewerCloudArchiveItemType type)
{
    return type == ViewerCloudArchiveItemType::project ? QStringLiteral("project")
                                                       : QStringLiteral("photo");
}

QString viewerCloudArchiveItemTypeText(ViewerCloudArchiveItemType type)
{
    return QStringLiteral("ViewerCloudArchiveItemType.") + viewerCloudArchiveItemTypeName(type);
}

ViewerCloudArchiveItem ViewerCloudArchiveItem::fromJson(const Json &row, const QString &ownerId)
{
    // All five are read before a rule is tested, so a number in archived_at is a JsonTypeError
    // even if the owner is wrong too. Missing keys and nulls become none and fail in the combined
    // test.
    const std::optional<QString> userId = optionalRowText(row, "user_id");
    const std::optional<QString> projectId = optionalRowText(row, "project_id");
    const std::optional<QString> itemType = optionalRowText(row, "item_type");
    const std::optional<QString> itemId = optionalRowText(row, "item_id");
    const std::optional<QString> archivedAt = optionalRowText(row, "archived_at");
    const std::optional<Instant> parsed = archivedAt ? parseIso8601(*archivedAt) : std::nullopt;
    const bool knownType = itemType == u"project" || itemType == u"photo";
    // Each optional is tested before it is dereferenced, so the order of the operands matters. A
    // project entry must name itself: with project_id "p1", item_type "project" needs item_id
    // "p1", while a photo may carry another id.
    const bool valid = userId && isCloudUuid(*userId) && *userId == ownerId && projectId
        && !projectId->isEmpty() && projectId->size() <= 100 && knownType && itemId
        && !itemId->isEmpty() && itemId->size() <= 160 && parsed
        && (*itemType != u"project" || *itemId == *projectId);
    if (!valid) {
        throw FormatException(
            QStringLiteral("Cloud archive contains invalid or foreign metadata."));
    }
    ViewerCloudArchiveItem item;
    item.userId = *userId;
    item.projectId = *projectId;
    // knownType has ruled out a third name, so whatever is not a project is a photo.
    item.itemType = *itemType == u"project" ? ViewerCloudArchiveItemType::project
                                            : ViewerCloudArchiveItemType::photo;
    item.itemId = *itemId;
    item.archivedAt = parsed->toLocal();
    return item;
}

Json ViewerCloudArchiveItem::toCacheJson() const
{
    Json row = Json::object();
    row["user_id"] = jsonString(userId);
    row["project_id"] = jsonString(projectId);
    row["item_type"] = jsonString(viewerCloudArchiveItemTypeName(itemType));
    row["item_id"] = jsonString(itemId);
    row["archived_at"] = jsonInstant(archivedAt);
    return row;
}

} // namespace korvane
