#pragma once

#include "base/instant.h"
#include "base/json.h"
#include "cloud/library/viewer_cloud_preview_metadata.h"

#include <QString>

#include <optional>

namespace korvane {

// One published revision of a cloud project. Every source (table rows, the sync catalog,
// history pages, the cache) goes through fromJson, so a row breaking a rule is refused
// wherever it comes from.
struct ViewerCloudBackup
{
    static constexpr qint64 kMaxByteLength = 1073741824; // 1 GiB
    static constexpr int kMaxProjectIdLength = 100;
    static constexpr int kMaxProjectNameLength = 80;

    QString id;
    QString userId;
    QString projectId;
    QString projectName;
    QString storagePath;
    QString revisionKey;
    qint64 byteLength = 0;
    QString sha256;
    Instant projectUpdatedAt;
    Instant createdAt;
    std::optional<ViewerCloudPreviewMetadata> preview;

    bool operator==(const ViewerCloudBackup &) const = default;

    // Stored in parts: downloaded through its manifest.
    bool isMultipart() const { return storagePath.endsWith(QStringLiteral("/manifest.json")); }
    ViewerCloudBackup withPreview(std::optional<ViewerCloudPreviewMetadata> value) const
    {
        ViewerCloudBackup copy = *this;
        copy.preview = std::move(value);
        return copy;
    }

    // Throws FormatException (a JsonTypeError never: every field has its own rule).
    static ViewerCloudBackup fromJson(const Json &row, const QString &ownerId);
    Json toCacheJson() const;

    // The storage path rule: "Cloud backup path is unsafe." or "Cloud backup path does not
    // match metadata.".
    static void validateStoragePath(const QString &path, const QString &sha256,
        const QString &ownerId, const QString &projectId);
};

} // namespace korvane
