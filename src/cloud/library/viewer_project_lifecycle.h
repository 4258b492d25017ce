#pragma once

#include "base/instant.h"
#include "base/json.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace korvane {

struct ViewerCloudLibrary;

// One project's lifecycle as the backend keeps it: archived or not, its archived folders,
// and whether it lies in the trash until a restore deadline. Every mutation names the
// lifecycle generation it saw, so that a stale change is refused.
struct ViewerProjectLifecycle
{
    static constexpr int kMaxArchivedFolderIds = 10000;
    static constexpr int kMaxSnapshotRows = 20000;

    QString ownerId;
    QString projectId;
    QString revisionKey;
    qint64 headGeneration = 1;
    qint64 lifecycleGeneration = 0;
    bool archived = false;
    std::optional<QSet<QString>> archivedFolderIds;
    std::optional<Instant> trashedAt; // kept as parsed
    std::optional<Instant> restoreBefore;
    std::optional<QString> projectName;

    bool operator==(const ViewerProjectLifecycle &) const = default;

    bool isTrashed() const { return trashedAt.has_value(); }

    // One FormatException, "Project lifecycle metadata is invalid or foreign.", for every rule.
    static ViewerProjectLifecycle decode(const Json &row, const QString &ownerId);
    Json toJson() const;
};

// The rows of a snapshot object {ownerId, rows}, in order.
QList<ViewerProjectLifecycle> decodeViewerLifecycle(const Json &snapshot, const QString &ownerId);
Json encodeViewerLifecycle(const QList<ViewerProjectLifecycle> &rows, const QString &ownerId);

// The library as the user sees it: trashed projects gone, projects whose row is archived among
// the archived ones (and those whose row is not among the active ones), the archived folders of
// current revisions recorded.
ViewerCloudLibrary filterViewerLifecycle(
    const ViewerCloudLibrary &library, const QList<ViewerProjectLifecycle> &rows);

// Fresh rows over cached ones: a cached row stays when its lifecycle generation is greater, or
// equal with a greater head generation; new projects go to the end, unmentioned ones stay.
QList<ViewerProjectLifecycle> mergeViewerLifecycleRows(
    const QList<ViewerProjectLifecycle> &cached, const QList<ViewerProjectLifecycle> &fresh);

} // namespace korvane
