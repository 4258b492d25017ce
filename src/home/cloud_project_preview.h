#pragma once

#include "cloud/library/viewer_cloud_backup.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <optional>

namespace korvane {

// The picture a cloud project card shows and the number of photos it states, for one request
// key. Made either from the revision's own preview or rendered from its package with the
// archived captures left out; only the rendered form names the captures it counts.
struct CloudProjectPreview
{
    QString requestKey;
    int photoCount = 0;
    std::optional<QByteArray> image; // a 720 × 405 JPEG; none when no photo could be rendered
    std::optional<QSet<QString>> includedCaptureIds{}; // only on a rendered preview

    bool operator==(const CloudProjectPreview &) const = default;
};

// The key a card's preview is requested under: the compact JSON array of the revision id, its
// package SHA-256, its published preview's SHA-256 (null without one) and the archived photo and
// folder ids, each list sorted by code unit. Any change of revision, published preview or archive
// state gives another key.
QString cloudPreviewRequestKey(const ViewerCloudBackup &revision,
    const QSet<QString> &archivedPhotoIds, const QSet<QString> &archivedFolderIds);

} // namespace korvane
