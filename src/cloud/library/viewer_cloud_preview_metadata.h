#pragma once

#include "base/instant.h"
#include "base/json.h"

#include <QString>

namespace korvane {

struct ViewerCloudBackup;

// One published card preview of a revision: a 720 x 405 JPEG in the owner's storage.
struct ViewerCloudPreviewMetadata
{
    static constexpr qint64 kMaxByteLength = 524288;
    static constexpr int kWidth = 720;
    static constexpr int kHeight = 405;
    static constexpr int kVariantVersion = 1;
    static constexpr int kMaxCaptureCount = 500;

    QString backupId;
    QString userId;
    QString projectId;
    QString revisionKey;
    QString storagePath;
    qint64 byteLength = 0;
    QString sha256;
    QString mediaType = QStringLiteral("image/jpeg");
    int width = kWidth;
    int height = kHeight;
    int captureCount = 0;
    int variantVersion = kVariantVersion;
    Instant createdAt;

    bool operator==(const ViewerCloudPreviewMetadata &) const = default;

    // Checks a row against the signed-in owner and the revision it belongs to; throws
    // FormatException.
    static ViewerCloudPreviewMetadata fromJson(
        const Json &row, const QString &ownerId, const ViewerCloudBackup &revision);
    Json toCacheJson() const;
};

} // namespace korvane
