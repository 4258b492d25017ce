#pragma once

#include "base/instant.h"
#include "base/json.h"

#include <QString>

#include <optional>

namespace korvane {

// One card-image asset of a project as currently selected: a 720 x 405 JPEG made from a photo
// of one revision.
struct ViewerCloudProjectCardImageMetadata
{
    QString assetId;
    QString userId;
    QString projectId;
    std::optional<QString> sourceBackupId;
    QString sourceRevisionKey;
    QString captureId;
    QString storagePath;
    qint64 byteLength = 0;
    QString sha256;
    QString mediaType = QStringLiteral("image/jpeg");
    int width = 720;
    int height = 405;
    int variantVersion = 1;
    qint64 generation = 1;
    Instant assetCreatedAt;
    Instant selectedAt;

    bool operator==(const ViewerCloudProjectCardImageMetadata &) const = default;

    static ViewerCloudProjectCardImageMetadata fromJson(const Json &row, const QString &ownerId);
    Json toCacheJson() const;
};

// The card-image state of one project; without an image it is a tombstone (the card image
// was removed). A project that never had one has no selection at all.
struct ViewerCloudProjectCardImageSelection
{
    QString userId;
    QString projectId;
    qint64 generation = 1;
    Instant selectedAt;
    std::optional<ViewerCloudProjectCardImageMetadata> image;

    bool operator==(const ViewerCloudProjectCardImageSelection &) const = default;

    static ViewerCloudProjectCardImageSelection fromImage(
        const ViewerCloudProjectCardImageMetadata &asset);
    static ViewerCloudProjectCardImageSelection fromJson(const Json &row, const QString &ownerId);
    Json toCacheJson() const;
};

} // namespace korvane
