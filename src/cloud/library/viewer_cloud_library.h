#pragma once

#include "cloud/library/viewer_cloud_archive_item.h"
#include "cloud/library/viewer_cloud_load_issue.h"
#include "cloud/library/viewer_cloud_project.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <optional>

namespace korvane {

// What a library load returns: the owner's projects split by the archive, the archived photos
// and folders per project, the projects not yet usable, and whether it came from the cache.
struct ViewerCloudLibrary
{
    QList<ViewerCloudProject> projects{};
    QList<ViewerCloudProject> archivedProjects{};
    QHash<QString, QSet<QString>> archivedPhotoIdsByProject{};
    QHash<QString, QSet<QString>> archivedFolderIdsByProject{};
    QList<ViewerCloudUnavailableProject> unavailableProjects{};
    bool fromCache = false;
    std::optional<ViewerCloudLoadIssue> loadIssue{};

    bool operator==(const ViewerCloudLibrary &) const = default;

    ViewerCloudLibrary withLoadIssue(ViewerCloudLoadIssue issue) const
    {
        ViewerCloudLibrary copy = *this;
        copy.loadIssue = issue;
        return copy;
    }
};

// Row limits of one library: more are refused rather than cut.
inline constexpr int kMaxLibraryBackupRows = 2000;
inline constexpr int kMaxLibraryArchiveRows = 5000;
inline constexpr int kMaxCardImageSelectionRows = 2000;

// The readers of whole lists: all or nothing, in row order, every row checked against the
// owner. Elements must be JSON objects (else JsonTypeError).
QList<ViewerCloudBackup> decodeBackups(const QList<Json> &rows, const QString &ownerId);
QList<ViewerCloudArchiveItem> decodeArchiveItems(const QList<Json> &rows, const QString &ownerId);
QList<ViewerCloudProjectHead> decodeHeads(const QList<Json> &rows, const QString &ownerId);
QHash<QString, ViewerCloudProjectCardImageSelection> decodeProjectCardImageSelections(
    const QList<Json> &rows, const QList<ViewerCloudBackup> &backups, const QString &ownerId,
    bool allowMissingSourceBackup);

// Revisions with their published previews attached: at most 2,000 preview rows, each naming
// one decoded revision, at most one per revision.
QList<ViewerCloudBackup> decodeBackupsWithPreviews(
    const QList<Json> &backupRows, const QList<Json> &previewRows, const QString &ownerId);
// The revisions given the previews a cached library knows for them: all or nothing.
QList<ViewerCloudBackup> attachCachedPreviews(const QList<ViewerCloudBackup> &backups,
    const std::optional<ViewerCloudLibrary> &cached, const QString &ownerId);
// The card-image selections a cached library holds for the given projects.
QHash<QString, ViewerCloudProjectCardImageSelection> cachedCardImageSelections(
    const std::optional<ViewerCloudLibrary> &cached, const QSet<QString> &projectIds);

// Assembles a library from decoded rows (see ViewerCloudLibrary).
ViewerCloudLibrary buildLibrary(const QList<ViewerCloudArchiveItem> &archiveItems,
    const QList<ViewerCloudBackup> &backups, const QList<ViewerCloudProjectHead> &heads,
    const QHash<QString, ViewerCloudProjectCardImageSelection> &cardImageSelectionsByProject,
    bool authoritativeHeads, bool fromCache = false);

// The elements of a JSON array (a non-array is a JsonTypeError).
QList<Json> jsonArrayElements(const Json &array);

} // namespace korvane
