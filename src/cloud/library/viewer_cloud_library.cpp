/*
 * Decodes lists of JSON rows into checked records and joins them into one library. The list
 * decoders throw at the first bad row, so a caller receives a complete result or none. Revisions
 * have to be decoded first, because previews and card-image selections are matched against them by
 * id. buildLibrary then groups everything by project, sets aside projects without a head where the
 * heads are authoritative, and splits the rest by the archive entries. Two helpers carry previews
 * and card-image selections over from an earlier cached library instead of reading rows. No state
 * is kept between calls.
 */
#include "cloud/library/viewer_cloud_library.h"

#include "model/json_type_error.h"

#include <algorithm>

namespace korvane {

namespace {

[[noreturn]] void failLibraryRecord(const char *text)
{
    throw FormatException(QString::fromUtf8(text));
}

// Hands back the reference it was given, so it can wrap the argument of a fromJson call and stop a
// non-object before its fields are looked up.
const Json &requireObject(const Json &row)
{
    if (!row.is_object()) {
        throw JsonTypeError(QStringLiteral("A cloud row is not an object."));
    }
    return row;
}

} // namespace

QList<Json> jsonArrayElements(const Json &array)
{
    if (!array.is_array()) {
        throw JsonTypeError(QStringLiteral("A cloud row list is not an array."));
    }
    return QList<Json>(array.begin(), array.end());
}

QList<ViewerCloudBackup> decodeBackups(const QList<Json> &rows, const QString &ownerId)
{
    // The limit is tested before any row is decoded: 2000 rows pass, 2001 fail the whole call.
    if (rows.size() > kMaxLibraryBackupRows) {
        failLibraryRecord("Cloud backup catalog is too large.");
    }
    QList<ViewerCloudBackup> backups;
    backups.reserve(rows.size());
    for (const Json &row : rows) {
        backups.append(ViewerCloudBackup::fromJson(requireObject(row), ownerId));
    }
    return backups;
}

QList<ViewerCloudArchiveItem> decodeArchiveItems(const QList<Json> &rows, const QString &ownerId)
{
    if (rows.size() > kMaxLibraryArchiveRows) {
        failLibraryRecord("Cloud archive catalog is too large.");
    }
    QList<ViewerCloudArchiveItem> items;
    items.reserve(rows.size());
    for (const Json &row : rows) {
        items.append(ViewerCloudArchiveItem::fromJson(requireObject(row), ownerId));
    }
    return items;
}

// A project id that occurs twice passes here; buildLibrary rejects it when it indexes the heads.
QList<ViewerCloudProjectHead> decodeHeads(const QList<Json> &rows, const QString &ownerId)
{
    QList<ViewerCloudProjectHead> heads;
    heads.reserve(rows.size());
    for (const Json &row : rows) {
        heads.append(ViewerCloudProjectHead::fromJson(requireObject(row), ownerId));
    }
    return heads;
}

QHash<QString, ViewerCloudProjectCardImageSelection> decodeProjectCardImageSelections(
    const QList<Json> &rows, const QList<ViewerCloudBackup> &backups, const QString &ownerId,
    bool allowMissingSourceBackup)
{
    if (rows.size() > kMaxCardImageSelectionRows) {
        failLibraryRecord("Cloud project card image catalog is too large.");
    }
    // These pointers refer to elements of the caller's list, which stays unchanged for the whole
    // call, so they remain valid until the return.
    QHash<QString, const ViewerCloudBackup *> backupsById;
    QSet<QString> projectIds;
    for (const ViewerCloudBackup &backup : backups) {
        backupsById.insert(backup.id, &backup);
        projectIds.insert(backup.projectId);
    }
    QHash<QString, ViewerCloudProjectCardImageSelection> selections;
    for (const Json &row : rows) {
        const ViewerCloudProjectCardImageSelection selection =
            ViewerCloudProjectCardImageSelection::fromJson(requireObject(row), ownerId);
        // The result has one selection per project, and a second row for the same project fails
        // the decode instead of replacing the first. The project also needs at least one revision
        // in `backups`.
        if (!projectIds.contains(selection.projectId) || selections.contains(selection.projectId)) {
            failLibraryRecord(
                "Cloud project card image references a missing or duplicate project.");
        }
        // A tombstone has no image, and an image may come without a source revision; neither has a
        // source to compare, so both are accepted as they are.
        if (selection.image && selection.image->sourceBackupId) {
            // For an id that is not in the hash, value() gives a null pointer, which leads to the
            // missing-revision branch.
            const ViewerCloudBackup *source = backupsById.value(*selection.image->sourceBackupId);
            if (source) {
                if (source->userId != selection.image->userId
                    || source->projectId != selection.image->projectId
                    || source->revisionKey != selection.image->sourceRevisionKey) {
                    failLibraryRecord("Cloud project card image source identity is inconsistent.");
                }
            } else if (!allowMissingSourceBackup) {
                // decodeLibraryCache passes true and so keeps an image whose source revision is
                // not in the cached list; with false the same row fails here.
                failLibraryRecord("Cloud project card image references a missing revision.");
            }
        }
        selections.insert(selection.projectId, selection);
    }
    return selections;
}

QList<ViewerCloudBackup> decodeBackupsWithPreviews(
    const QList<Json> &backupRows, const QList<Json> &previewRows, const QString &ownerId)
{
    if (previewRows.size() > kMaxLibraryBackupRows) {
        failLibraryRecord("Cloud preview catalog is too large.");
    }
    QList<ViewerCloudBackup> backups = decodeBackups(backupRows, ownerId);
    // Positions are stored instead of pointers, so they stay usable even if writing to the list
    // makes it detach from shared storage.
    QHash<QString, qsizetype> indexById;
    for (qsizetype index = 0; index < backups.size(); ++index) {
        indexById.insert(backups[index].id, index);
    }
    for (const Json &row : previewRows) {
        // A row without the key gives a null value. Null and other non-strings take the cend()
        // branch below and are reported as a missing revision, without reaching the string
        // conversion.
        const Json &backupId = requireObject(row).contains("backup_id") ? row["backup_id"] : Json();
        const auto found = backupId.is_string() ? indexById.constFind(qStringFromJson(backupId))
                                                : indexById.cend();
        if (found == indexById.cend()) {
            failLibraryRecord("Cloud preview references a missing revision.");
        }
        ViewerCloudBackup &backup = backups[*found];
        // A second preview for one revision fails the whole call; otherwise the later row would
        // silently win.
        if (backup.preview) {
            failLibraryRecord("Cloud preview is duplicated.");
        }
        backup.preview = ViewerCloudPreviewMetadata::fromJson(row, ownerId, backup);
    }
    return backups;
}

QList<ViewerCloudBackup> attachCachedPreviews(const QList<ViewerCloudBackup> &backups,
    const std::optional<ViewerCloudLibrary> &cached, const QString &ownerId)
{
    if (!cached) {
        return backups;
    }
    // Previews are gathered from active and archived projects alike, since a project may have
    // changed sides after the cached library was built.
    QHash<QString, ViewerCloudPreviewMetadata> previews;
    for (const auto *list : { &cached->projects, &cached->archivedProjects }) {
        for (const ViewerCloudProject &project : *list) {
            for (const ViewerCloudBackup &backup : project.backups) {
                if (backup.preview) {
                    previews.insert(backup.id, *backup.preview);
                }
            }
        }
    }
    // The previews go onto a copy. If the third of five cannot be decoded, the catch returns the
    // untouched input and the first two are dropped as well.
    try {
        QList<ViewerCloudBackup> attached = backups;
        for (ViewerCloudBackup &backup : attached) {
            const auto found = previews.constFind(backup.id);
            if (found != previews.cend()) {
                // The cached preview is decoded again from its JSON form rather than assigned, so
                // fromJson sees it together with the revision as it is now.
                backup.preview =
                    ViewerCloudPreviewMetadata::fromJson(found->toCacheJson(), ownerId, backup);
            }
        }
        return attached;
    } catch (...) {
        return backups;
    }
}

QHash<QString, ViewerCloudProjectCardImageSelection> cachedCardImageSelections(
    const std::optional<ViewerCloudLibrary> &cached, const QSet<QString> &projectIds)
{
    QHash<QString, ViewerCloudProjectCardImageSelection> selections;
    if (!cached) {
        return selections;
    }
    for (const auto *list : { &cached->projects, &cached->archivedProjects }) {
        for (const ViewerCloudProject &project : *list) {
            // The test is for a selection, not for an image, so tombstones are carried over too
            // and a removed card image stays removed.
            if (project.cardImageSelection && projectIds.contains(project.projectId)) {
                selections.insert(project.projectId, *project.cardImageSelection);
            }
        }
    }
    return selections;
}

ViewerCloudLibrary buildLibrary(const QList<ViewerCloudArchiveItem> &archiveItems,
    const QList<ViewerCloudBackup> &backups, const QList<ViewerCloudProjectHead> &heads,
    const QHash<QString, ViewerCloudProjectCardImageSelection> &cardImageSelectionsByProject,
    bool authoritativeHeads, bool fromCache)
{
    QHash<QString, ViewerCloudProjectHead> headsByProject;
    for (const ViewerCloudProjectHead &head : heads) {
        if (headsByProject.contains(head.projectId)) {
            failLibraryRecord("Cloud project head is duplicated.");
        }
        headsByProject.insert(head.projectId, head);
    }
    QHash<QString, const ViewerCloudBackup *> newestByProject;
    for (const ViewerCloudBackup &backup : backups) {
        // A reference to the slot in the hash: operator[] creates a null pointer for a project
        // seen for the first time, and the assignment below writes straight into the hash.
        const ViewerCloudBackup *&newest = newestByProject[backup.projectId];
        // The comparison is strict, so of equally new revisions the one earlier in the list stays.
        // With times 5, 9, 9 the second is kept.
        if (!newest
            || backup.createdAt.microsecondsSinceEpoch > newest->createdAt.microsecondsSinceEpoch) {
            newest = &backup;
        }
    }
    // This check applies whether or not the heads are authoritative.
    for (const ViewerCloudProjectHead &head : heads) {
        if (!newestByProject.contains(head.projectId)) {
            failLibraryRecord("Cloud project head references a project without revisions.");
        }
    }
    ViewerCloudLibrary library;
    QSet<QString> unavailableIds;
    // Only authoritative heads give a missing head a meaning. With revisions of A and B but a head
    // for A alone, B becomes unavailable under the name in its newest revision; without authority
    // both stay listed.
    if (authoritativeHeads) {
        for (auto it = newestByProject.cbegin(); it != newestByProject.cend(); ++it) {
            if (!headsByProject.contains(it.key())) {
                unavailableIds.insert(it.key());
                library.unavailableProjects.append({ it.key(), it.value()->projectName });
            }
        }
        // Lower-cased names, code unit by code unit; ids break ties so the order is stable.
        std::sort(library.unavailableProjects.begin(), library.unavailableProjects.end(),
            [](const auto &a, const auto &b) {
                const int byName =
                    QString::compare(a.projectName.toLower(), b.projectName.toLower());
                return byName != 0 ? byName < 0 : a.projectId < b.projectId;
            });
    }
    // Dropping the revisions before the projects are built keeps an unavailable project out of
    // both the active and the archived list.
    QList<ViewerCloudBackup> listed;
    for (const ViewerCloudBackup &backup : backups) {
        if (!unavailableIds.contains(backup.projectId)) {
            listed.append(backup);
        }
    }
    QSet<QString> archivedProjectIds;
    for (const ViewerCloudArchiveItem &item : archiveItems) {
        if (item.itemType == ViewerCloudArchiveItemType::project) {
            // For a project entry the item id is the project id itself, which is how
            // setProjectArchived writes it.
            archivedProjectIds.insert(item.itemId);
        } else {
            library.archivedPhotoIdsByProject[item.projectId].insert(item.itemId);
        }
    }
    const QList<ViewerCloudProject> projects =
        ViewerCloudProject::fromBackups(listed, headsByProject, cardImageSelectionsByProject);
    // The archive entry decides only which list receives the project; its contents are the same
    // either way.
    for (const ViewerCloudProject &project : projects) {
        (archivedProjectIds.contains(project.projectId) ? library.archivedProjects
                                                        : library.projects)
            .append(project);
    }
    library.fromCache = fromCache;
    return library;
}

} // namespace korvane
