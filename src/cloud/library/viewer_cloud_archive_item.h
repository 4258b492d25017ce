#pragma once

#include "base/instant.h"
#include "base/json.h"

#include <QString>

namespace korvane {

enum class ViewerCloudArchiveItemType { project, photo };

QString viewerCloudArchiveItemTypeName(ViewerCloudArchiveItemType type); // "project", "photo"
// "ViewerCloudArchiveItemType.project"
QString viewerCloudArchiveItemTypeText(ViewerCloudArchiveItemType type);

// One archived project or photo of the owner.
struct ViewerCloudArchiveItem
{
    QString userId;
    QString projectId;
    ViewerCloudArchiveItemType itemType = ViewerCloudArchiveItemType::project;
    QString itemId;
    Instant archivedAt;

    bool operator==(const ViewerCloudArchiveItem &) const = default;

    // Wrong JSON types are JsonTypeError; every other rule is one FormatException.
    static ViewerCloudArchiveItem fromJson(const Json &row, const QString &ownerId);
    Json toCacheJson() const;
};

} // namespace korvane
