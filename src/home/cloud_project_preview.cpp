/*
 * Builds the text key that tells two preview requests apart, from a revision and the archived ids,
 * as compact JSON with a fixed place for each part.
 */
#include "home/cloud_project_preview.h"

#include "base/json.h"

#include <QStringList>

#include <algorithm>

namespace korvane {

namespace {

// Sorted by plain code units, as QString's own order compares them.
Json sortedIds(const QSet<QString> &ids)
{
    // A QSet has no fixed iteration order; unsorted, two equal sets could give different keys.
    QStringList sorted(ids.cbegin(), ids.cend());
    std::sort(sorted.begin(), sorted.end());
    Json array = Json::array();
    for (const QString &id : std::as_const(sorted)) {
        array.push_back(jsonString(id));
    }
    return array;
}

} // namespace

QString cloudPreviewRequestKey(const ViewerCloudBackup &revision,
    const QSet<QString> &archivedPhotoIds, const QSet<QString> &archivedFolderIds)
{
    Json key = Json::array();
    key.push_back(jsonString(revision.id));
    key.push_back(jsonString(revision.sha256));
    // The null keeps the two id lists at their positions.
    key.push_back(revision.preview ? jsonString(revision.preview->sha256) : Json(nullptr));
    key.push_back(sortedIds(archivedPhotoIds));
    key.push_back(sortedIds(archivedFolderIds));
    return QString::fromUtf8(writeJsonBytes(key));
}

} // namespace korvane
