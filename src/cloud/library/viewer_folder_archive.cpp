/*
 * Checks the folder archive stored for a project and works out what it hides. A snapshot is
 * accepted whole or not at all: its own fields are tested first, then each record, and one bad or
 * repeated record throws. The archived ids are then spread down the folder tree, and captures in a
 * hidden folder join the photos archived on their own. The given folders and captures are not
 * changed.
 */
#include "cloud/library/viewer_folder_archive.h"

#include "base/text.h"
#include "cloud/library/cloud_row_reading_p.h"

#include <QRegularExpression>

namespace korvane {

namespace {

bool isDigest(const Json &value)
{
    // Built once and reused by later calls. Uppercase hex digits do not match.
    static const QRegularExpression pattern(QStringLiteral("^[a-f0-9]{64}$"));
    return value.is_string() && pattern.match(qStringFromJson(value)).hasMatch();
}

bool isProjectId(const Json &value)
{
    if (!value.is_string()) {
        return false;
    }
    const QString id = qStringFromJson(value);
    // The two dot names are refused because, as path segments, they mean the current and the
    // parent folder.
    return isSafeCloudId(id, 100) && id != u"." && id != u"..";
}

} // namespace

ViewerFolderArchiveRecord ViewerFolderArchiveRecord::fromJson(const Json &value)
{
    const Json &folder = memberOrNull(value, "folderId");
    const Json &archivedAt = memberOrNull(value, "archivedAt");
    // Each type test stands before the conversion of the same value, so text is only taken from a
    // JSON string. The time and the revision key must be valid too, although only the folder id is
    // kept.
    const bool valid = value.is_object() && folder.is_string() && !isBlank(qStringFromJson(folder))
        && qStringFromJson(folder).size() <= 160 && archivedAt.is_string()
        && parseIso8601(qStringFromJson(archivedAt))
        && isDigest(memberOrNull(value, "revisionKey"));
    if (!valid) {
        throw FormatException(QStringLiteral("Invalid folder archive record."));
    }
    return { qStringFromJson(folder) };
}

QSet<QString> ViewerFolderArchiveSnapshot::archivedFolderIds() const
{
    QSet<QString> ids;
    for (const ViewerFolderArchiveRecord &record : records) {
        ids.insert(record.folderId);
    }
    return ids;
}

ViewerFolderArchiveSnapshot ViewerFolderArchiveSnapshot::placeholder(
    const QString &ownerId, const QString &projectId)
{
    // Not available, with no revision key and no records, so its set of archived ids is empty and
    // hides no folder.
    return { false, ownerId, projectId, std::nullopt, {} };
}

ViewerFolderArchiveSnapshot ViewerFolderArchiveSnapshot::fromJson(const Json &value)
{
    const Json &owner = memberOrNull(value, "ownerId");
    const Json &project = memberOrNull(value, "projectId");
    const Json &revision = memberOrNull(value, "revisionKey");
    const Json &records = memberOrNull(value, "records");
    // The number of records is limited before any of them is read: 10000 pass, 10001 fail.
    if (!value.is_object() || !owner.is_string() || !isLowerCaseUuid(qStringFromJson(owner))
        || !isProjectId(project) || !isDigest(revision) || !records.is_array()
        || records.size() > size_t(kMaxRecords)) {
        throw FormatException(QStringLiteral("Invalid folder archive snapshot."));
    }
    ViewerFolderArchiveSnapshot snapshot{ true, qStringFromJson(owner), qStringFromJson(project),
        qStringFromJson(revision), {} };
    QSet<QString> seen;
    for (const Json &entry : records) {
        const ViewerFolderArchiveRecord record = ViewerFolderArchiveRecord::fromJson(entry);
        if (seen.contains(record.folderId)) {
            throw FormatException(QStringLiteral("Duplicate folder archive record."));
        }
        seen.insert(record.folderId);
        snapshot.records.append(record);
    }
    return snapshot;
}

QSet<QString> archivedFolderBranchIds(
    const QList<KorvaneFolder> &folders, const QSet<QString> &archivedFolderIds)
{
    QSet<QString> branch;
    // Starts from archived folders that the package really has; an archived id without a folder is
    // dropped and hides nothing.
    for (const KorvaneFolder &folder : folders) {
        if (!folder.isProjectRoot && archivedFolderIds.contains(folder.id)) {
            branch.insert(folder.id);
        }
    }
    // Full passes until one adds nothing, so the package's folder order does not matter.
    for (bool grew = true; grew;) {
        // With A archived and the list C (in B), B (in A), A, the first pass adds B, the second
        // adds C and the third adds nothing and ends the loop. Each pass but the last adds a
        // folder, so even parents that form a circle cannot keep it running.
        grew = false;
        for (const KorvaneFolder &folder : folders) {
            if (!folder.isProjectRoot && !branch.contains(folder.id) && folder.parentFolderId
                && branch.contains(*folder.parentFolderId)) {
                branch.insert(folder.id);
                grew = true;
            }
        }
    }
    return branch;
}

ViewerProjectArchiveProjection viewerProjectArchiveProjection(const QList<KorvaneFolder> &folders,
    const QList<KorvaneCapture> &captures, const QSet<QString> &archivedFolderIds,
    const QSet<QString> &archivedPhotoIds)
{
    ViewerProjectArchiveProjection projection;
    projection.hiddenFolderIds = archivedFolderBranchIds(folders, archivedFolderIds);
    // Photos archived on their own stay excluded whether or not their folder is hidden. A capture
    // without a folder can be excluded only this way.
    projection.excludedCaptureIds = archivedPhotoIds;
    for (const KorvaneCapture &capture : captures) {
        if (capture.folderId && projection.hiddenFolderIds.contains(*capture.folderId)) {
            projection.excludedCaptureIds.insert(capture.id);
        }
    }
    return projection;
}

} // namespace korvane
