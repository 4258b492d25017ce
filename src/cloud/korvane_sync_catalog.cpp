/*
 * Reads the sync catalog reply for one account and refuses it whole at the first rule it breaks.
 * decode checks the reply's owner and generation, then readRows takes each list within its limit
 * and checks the rows by kind. Backups and heads come first because they are matched against each
 * other: a head names its project's current revision, and a changed catalog may hold no revision
 * without a head. The three other lists are only checked row by row.
 */
#include "cloud/korvane_sync_catalog.h"

#include "base/failure.h"
#include "base/instant.h"
#include "cloud/library/cloud_row_reading_p.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace korvane {

namespace {

// backup and head rows get extra checks in readRows; other rows need just the owner and a project
// id.
enum class RowKind { backup, head, other };

[[noreturn]] void fail(const char *text)
{
    throw FormatException(QString::fromUtf8(text));
}

// A missing or non-text member gives none, which compares unequal to any text, an empty one
// included.
std::optional<QString> textMember(const Json &row, const char *key)
{
    const Json &value = memberOrNull(row, key);
    return value.is_string() ? std::optional(qStringFromJson(value)) : std::nullopt;
}

// A JSON integer; reals are not integers here.
std::optional<qint64> integerMember(const Json &row, const char *key)
{
    const Json &value = memberOrNull(row, key);
    if (!value.is_number_integer()
        || (value.is_number_unsigned() && value.get<quint64>() > quint64(INT64_MAX))) {
        return std::nullopt;
    }
    return value.get<qint64>();
}

bool parsesAsInstant(const Json &row, const char *key)
{
    const std::optional<QString> text = textMember(row, key);
    return text && parseIso8601(*text);
}

// readRows must have checked project_id before this runs, since it is dereferenced here without a
// test.
bool isValidRevisionRow(const Json &row, const QString &accountId)
{
    const std::optional<QString> id = textMember(row, "id");
    if (!id || id->isEmpty() || id->size() > 160) {
        return false;
    }
    const std::optional<QString> key = textMember(row, "revision_key");
    static const QRegularExpression sha(QStringLiteral("^[a-f0-9]{64}$"));
    if (!key || !sha.match(*key).hasMatch() || textMember(row, "sha256") != key) {
        return false;
    }
    const std::optional<qint64> length = integerMember(row, "byte_length");
    if (!length || *length < 1 || *length > 1073741824) {
        return false;
    }
    // The path is rebuilt from the row's own identity, so a row cannot name a file of another
    // account or project. For account a, project p and key k it is a/p/k.korvane or
    // a/p/k/manifest.json.
    const QString prefix = accountId + u'/' + *textMember(row, "project_id") + u'/' + *key;
    const std::optional<QString> path = textMember(row, "storage_path");
    if (!path
        || (*path != prefix + QStringLiteral(".korvane")
            && *path != prefix + QStringLiteral("/manifest.json"))) {
        return false;
    }
    return textMember(row, "project_name") && parsesAsInstant(row, "created_at")
        && parsesAsInstant(row, "project_updated_at");
}

QList<Json> readRows(const Json &reply, const char *key, int limit, bool unchanged, RowKind kind,
    const QString &accountId)
{
    // An unchanged reply must leave the key out; even an empty array fails.
    if (unchanged) {
        if (reply.contains(key)) {
            fail("Unchanged catalog contains rows.");
        }
        return {};
    }
    // Too many rows fail the catalog instead of being cut off; exactly limit rows pass.
    const auto found = reply.find(key);
    if (found == reply.end() || !found->is_array() || found->size() > size_t(limit)) {
        fail("Korvane sync catalog exceeds its bounds.");
    }
    QList<Json> rows;
    rows.reserve(qsizetype(found->size()));
    for (const Json &row : *found) {
        if (!row.is_object() || textMember(row, "user_id") != accountId) {
            fail("Korvane sync catalog contains foreign rows.");
        }
        const std::optional<QString> projectId = textMember(row, "project_id");
        if (!projectId || !isSafeCloudId(*projectId, 100)) {
            fail("Invalid catalog project identity.");
        }
        if (kind == RowKind::backup && !isValidRevisionRow(row, accountId)) {
            fail("Invalid catalog revision identity.");
        }
        if (kind == RowKind::head) {
            const std::optional<qint64> generation = integerMember(row, "generation");
            if (!generation || *generation < 1 || !parsesAsInstant(row, "updated_at")) {
                fail("Invalid catalog head generation.");
            }
        }
        rows.append(row);
    }
    return rows;
}

} // namespace

KorvaneSyncCatalog KorvaneSyncCatalog::decode(const Json &reply, const QString &accountId)
{
    // A missing generation becomes -1 and fails, while 0 passes. The reads below rely on this
    // check for their dereference and lookup.
    const bool identity = reply.is_object() && textMember(reply, "ownerId") == accountId
        && integerMember(reply, "generation").value_or(-1) >= 0
        && memberOrNull(reply, "unchanged").is_boolean();
    if (!identity) {
        fail("Invalid or foreign Korvane sync catalog.");
    }
    KorvaneSyncCatalog catalog;
    catalog.generation = *integerMember(reply, "generation");
    catalog.unchanged = reply["unchanged"].get<bool>();
    catalog.backups =
        readRows(reply, "backups", kMaxBackups, catalog.unchanged, RowKind::backup, accountId);
    catalog.heads =
        readRows(reply, "heads", kMaxHeads, catalog.unchanged, RowKind::head, accountId);

    // The map points into catalog.backups, so that list must stay unaltered until the heads are
    // matched.
    QHash<QString, const Json *> backupsById;
    for (const Json &row : catalog.backups) {
        const QString id = *textMember(row, "id");
        if (backupsById.contains(id)) {
            fail("Duplicate current revision.");
        }
        backupsById.insert(id, &row);
    }
    QSet<QString> headProjects;
    for (const Json &head : catalog.heads) {
        const QString projectId = *textMember(head, "project_id");
        const std::optional<QString> backupId = textMember(head, "backup_id");
        // An unknown backup_id gives a null pointer here, refused below together with a second
        // head for the same project.
        const Json *revision = backupId ? backupsById.value(*backupId) : nullptr;
        if (headProjects.contains(projectId) || !revision
            || textMember(*revision, "project_id") != projectId
            || textMember(*revision, "revision_key") != textMember(head, "revision_key")) {
            fail("Current project head and revision do not match.");
        }
        headProjects.insert(projectId);
    }
    if (!catalog.unchanged) {
        // Heads are unique per project by now, so equal counts leave no spare revision: one
        // project with two revisions and one head gives 1 against 2 and fails.
        bool referenced = catalog.heads.size() == catalog.backups.size();
        for (const Json &row : catalog.backups) {
            referenced = referenced && headProjects.contains(*textMember(row, "project_id"));
        }
        if (!referenced) {
            fail("Current catalog contains unreferenced revisions.");
        }
    }
    catalog.archives =
        readRows(reply, "archives", kMaxArchives, catalog.unchanged, RowKind::other, accountId);
    catalog.previews =
        readRows(reply, "previews", kMaxPreviews, catalog.unchanged, RowKind::other, accountId);
    catalog.cardImages =
        readRows(reply, "cardImages", kMaxCardImages, catalog.unchanged, RowKind::other, accountId);
    return catalog;
}

} // namespace korvane
