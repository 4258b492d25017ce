/*
 * Moves lifecycle rows between JSON and ViewerProjectLifecycle values, merges a fresh list into a
 * cached one and applies rows to a library. Reading is strict: decodeViewerLifecycle checks the
 * snapshot's owner and row count, then hands each row to ViewerProjectLifecycle::decode, and the
 * first broken rule throws FormatException, so a caller gets the whole list or nothing. Encoding
 * writes the same field names that decoding looks up. Filtering and merging work on copies of
 * their arguments and match rows by project id.
 */
#include "cloud/library/viewer_project_lifecycle.h"

#include "base/text.h"
#include "cloud/library/cloud_row_reading_p.h"
#include "cloud/library/viewer_cloud_library.h"

#include <QRegularExpression>

#include <algorithm>

namespace korvane {

namespace {

[[noreturn]] void failRow()
{
    throw FormatException(QStringLiteral("Project lifecycle metadata is invalid or foreign."));
}

// A number with a fraction or exponent is stored as a float and gives none, even 3.0. An unsigned
// value above INT64_MAX also gives none, because reading it as qint64 would turn it negative.
std::optional<qint64> jsonInteger(const Json &value)
{
    if (!value.is_number_integer()
        || (value.is_number_unsigned() && value.get<quint64>() > quint64(INT64_MAX))) {
        return std::nullopt;
    }
    return value.get<qint64>();
}

// Absent or null: none; a text that parses: its instant; anything else fails the row.
std::optional<Instant> optionalInstant(const Json &row, const char *key)
{
    const Json &value = memberOrNull(row, key);
    if (value.is_null()) {
        return std::nullopt;
    }
    // A value that is not a string takes the same path as a text that does not parse, so both fail
    // the row.
    const std::optional<Instant> parsed =
        value.is_string() ? parseIso8601(qStringFromJson(value)) : std::nullopt;
    if (!parsed) {
        failRow();
    }
    return parsed;
}

// None and an empty set mean different things: without the member, filterViewerLifecycle leaves
// the library's folders for the project alone, while an empty array on the current revision
// replaces them with no folders.
std::optional<QSet<QString>> folderIds(const Json &row)
{
    const Json &value = memberOrNull(row, "archivedFolderIds");
    if (value.is_null()) {
        return std::nullopt;
    }
    if (!value.is_array() || value.size() > size_t(ViewerProjectLifecycle::kMaxArchivedFolderIds)) {
        failRow();
    }
    QSet<QString> ids;
    for (const Json &entry : value) {
        if (!entry.is_string()) {
            failRow();
        }
        const QString id = qStringFromJson(entry);
        // The length is counted in UTF-16 units. A repeated id fails the row instead of being
        // folded into the set, so the set holds as many ids as the array.
        if (isBlank(id) || id.size() > 160 || ids.contains(id)) {
            failRow();
        }
        ids.insert(id);
    }
    return ids;
}

Json optionalInstantJson(const std::optional<Instant> &instant)
{
    return instant ? jsonInstant(*instant) : Json(nullptr);
}

} // namespace

ViewerProjectLifecycle ViewerProjectLifecycle::decode(const Json &row, const QString &ownerId)
{
    if (!row.is_object()) {
        failRow();
    }
    const Json &owner = memberOrNull(row, "ownerId");
    const Json &project = memberOrNull(row, "projectId");
    const Json &revision = memberOrNull(row, "revisionKey");
    const std::optional<qint64> head = jsonInteger(memberOrNull(row, "headGeneration"));
    const std::optional<qint64> lifecycle = jsonInteger(memberOrNull(row, "lifecycleGeneration"));
    const Json &archived = memberOrNull(row, "archived");
    static const QRegularExpression sha(QStringLiteral("^[a-f0-9]{64}$"));
    // The order of the tests matters: each value's type is checked before it is read, and both
    // generations are checked for presence before they are dereferenced. A head generation starts
    // at 1, a lifecycle generation at 0.
    if (!owner.is_string() || qStringFromJson(owner) != ownerId || !project.is_string()
        || !isSafeCloudId(qStringFromJson(project), 100) || !revision.is_string()
        || !sha.match(qStringFromJson(revision)).hasMatch() || !head || *head < 1 || !lifecycle
        || *lifecycle < 0 || !archived.is_boolean()) {
        failRow();
    }
    ViewerProjectLifecycle result;
    result.ownerId = ownerId;
    result.projectId = qStringFromJson(project);
    result.revisionKey = qStringFromJson(revision);
    result.headGeneration = *head;
    result.lifecycleGeneration = *lifecycle;
    result.archived = archived.get<bool>();
    result.archivedFolderIds = folderIds(row);
    const Json &name = memberOrNull(row, "projectName");
    if (!name.is_null()) {
        if (!name.is_string() || isBlank(qStringFromJson(name))
            || qStringFromJson(name).size() > 240) {
            failRow();
        }
        result.projectName = qStringFromJson(name);
    }
    result.trashedAt = optionalInstant(row, "trashedAt");
    result.restoreBefore = optionalInstant(row, "restoreBefore");
    // The two instants come together or not at all, and the deadline must be strictly later:
    // trashed at 5 with a deadline of 5 fails, with 6 it passes. isTrashed can therefore look at
    // trashedAt alone.
    if (result.trashedAt.has_value() != result.restoreBefore.has_value()
        || (result.trashedAt
            && result.restoreBefore->microsecondsSinceEpoch
                <= result.trashedAt->microsecondsSinceEpoch)) {
        failRow();
    }
    return result;
}

Json ViewerProjectLifecycle::toJson() const
{
    Json row = Json::object();
    row["ownerId"] = jsonString(ownerId);
    row["projectId"] = jsonString(projectId);
    row["revisionKey"] = jsonString(revisionKey);
    row["headGeneration"] = headGeneration;
    row["lifecycleGeneration"] = lifecycleGeneration;
    row["archived"] = archived;
    // Without a set the key is left out, whereas missing instants are written as null; decoding
    // reads both forms as none.
    if (archivedFolderIds) {
        // A QSet has no fixed iteration order, so the ids are sorted to give equal sets the same
        // JSON.
        QList<QString> sorted(archivedFolderIds->cbegin(), archivedFolderIds->cend());
        std::sort(sorted.begin(), sorted.end());
        Json ids = Json::array();
        for (const QString &id : sorted) {
            ids.push_back(jsonString(id));
        }
        row["archivedFolderIds"] = ids;
    }
    row["trashedAt"] = optionalInstantJson(trashedAt);
    row["restoreBefore"] = optionalInstantJson(restoreBefore);
    row["projectName"] = jsonOptionalText(projectName);
    return row;
}

QList<ViewerProjectLifecycle> decodeViewerLifecycle(const Json &snapshot, const QString &ownerId)
{
    const Json &rows = memberOrNull(snapshot, "rows");
    // The string test on "ownerId" also proves that the key exists, which indexing a const object
    // below relies on.
    if (!snapshot.is_object() || !memberOrNull(snapshot, "ownerId").is_string()
        || qStringFromJson(snapshot["ownerId"]) != ownerId || !rows.is_array()
        || rows.size() > size_t(ViewerProjectLifecycle::kMaxSnapshotRows)) {
        throw FormatException(QStringLiteral("Project lifecycle snapshot is invalid or foreign."));
    }
    QList<ViewerProjectLifecycle> result;
    QSet<QString> projects;
    for (const Json &row : rows) {
        if (!row.is_object()) {
            throw FormatException(QStringLiteral("Invalid lifecycle row."));
        }
        ViewerProjectLifecycle lifecycle = ViewerProjectLifecycle::decode(row, ownerId);
        // Filtering and merging look rows up by project id, so a second row for one project would
        // make their results depend on row order. The whole snapshot is refused instead.
        if (projects.contains(lifecycle.projectId)) {
            throw FormatException(QStringLiteral("Duplicate lifecycle project."));
        }
        projects.insert(lifecycle.projectId);
        result.append(std::move(lifecycle));
    }
    return result;
}

// Each row should carry this same owner id: the rows are written with their own, and
// decodeViewerLifecycle refuses a snapshot holding a row of another owner.
Json encodeViewerLifecycle(const QList<ViewerProjectLifecycle> &rows, const QString &ownerId)
{
    Json snapshot = Json::object();
    snapshot["ownerId"] = jsonString(ownerId);
    snapshot["rows"] = Json::array();
    for (const ViewerProjectLifecycle &row : rows) {
        snapshot["rows"].push_back(row.toJson());
    }
    return snapshot;
}

ViewerCloudLibrary filterViewerLifecycle(
    const ViewerCloudLibrary &library, const QList<ViewerProjectLifecycle> &rows)
{
    QSet<QString> trashed;
    // The archived flag of a project's lifecycle row decides where its card goes; a project
    // without a row keeps the place its archive item gave it.
    QHash<QString, bool> archivedByRow;
    for (const ViewerProjectLifecycle &row : rows) {
        // Trash wins over the archived flag: a trashed project gets no entry in archivedByRow, and
        // its card is dropped whatever the flag says.
        if (row.isTrashed()) {
            trashed.insert(row.projectId);
        } else {
            archivedByRow.insert(row.projectId, row.archived);
        }
    }
    // The latest revision of each project, active or archived. It is taken from the unfiltered
    // library, so it does not depend on where the cards go later.
    QHash<QString, QString> currentKeys;
    for (const auto *list : { &library.projects, &library.archivedProjects }) {
        for (const ViewerCloudProject &project : *list) {
            currentKeys.insert(project.projectId, project.latestBackup.revisionKey);
        }
    }
    QHash<QString, QSet<QString>> folders = library.archivedFolderIdsByProject;
    for (const ViewerProjectLifecycle &row : rows) {
        // A row's folders describe the revision it names. If the library's latest backup has
        // another key, the row is out of step with it and the library's own entry stays.
        if (row.archivedFolderIds && !row.isTrashed()
            && currentKeys.value(row.projectId) == row.revisionKey) {
            folders.insert(row.projectId, *row.archivedFolderIds);
        }
    }
    // Starting from a full copy keeps the members not rebuilt here; only the two project lists are
    // emptied and filled again.
    ViewerCloudLibrary filtered = library;
    filtered.projects.clear();
    filtered.archivedProjects.clear();
    for (const auto *list : { &library.projects, &library.archivedProjects }) {
        for (const ViewerCloudProject &project : *list) {
            if (trashed.contains(project.projectId)) {
                continue;
            }
            // The list a card came from is the fallback for a project without a row. A card from
            // `projects` whose row says archived moves to `archivedProjects`. Active cards are
            // visited first, so such a card lands ahead of those that were archived already.
            const bool archived =
                archivedByRow.value(project.projectId, list == &library.archivedProjects);
            (archived ? filtered.archivedProjects : filtered.projects).append(project);
        }
    }
    const auto keep = [&](const auto &entry) { return !trashed.contains(entry.projectId); };
    filtered.unavailableProjects.removeIf([&](const auto &p) { return !keep(p); });
    filtered.archivedFolderIdsByProject = folders;
    return filtered;
}

QList<ViewerProjectLifecycle> mergeViewerLifecycleRows(
    const QList<ViewerProjectLifecycle> &cached, const QList<ViewerProjectLifecycle> &fresh)
{
    QList<ViewerProjectLifecycle> merged = cached;
    QHash<QString, qsizetype> indexByProject;
    for (qsizetype index = 0; index < merged.size(); ++index) {
        indexByProject.insert(merged[index].projectId, index);
    }
    for (const ViewerProjectLifecycle &row : fresh) {
        const auto found = indexByProject.constFind(row.projectId);
        if (found == indexByProject.cend()) {
            // The size before the append is the index the new row is about to get. Recording it
            // lets a later fresh row for the same project be compared with this one instead of
            // being appended again.
            indexByProject.insert(row.projectId, merged.size());
            merged.append(row);
            continue;
        }
        const ViewerProjectLifecycle &old = merged[*found];
        // The lifecycle generation decides first, the head generation only on a tie. A cached 4/9
        // gives way to a fresh 5/1 but stays against a fresh 4/8; when both are equal the fresh
        // row replaces the cached one.
        const bool cachedNewer = old.lifecycleGeneration > row.lifecycleGeneration
            || (old.lifecycleGeneration == row.lifecycleGeneration
                && old.headGeneration > row.headGeneration);
        if (!cachedNewer) {
            merged[*found] = row;
        }
    }
    return merged;
}

} // namespace korvane
