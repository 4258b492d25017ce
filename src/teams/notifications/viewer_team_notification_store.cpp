/*
 * Keeps a small JSON map per account and derives from it which shared projects stand out as new or
 * updated. Observing rebuilds the map from the projects given, acknowledging copies the current
 * fingerprint into the read field, and both answer with a snapshot of the marks. Their work runs
 * in the queue on entries cached from the secure store. An acknowledgement counts only for a
 * fingerprint that an observation has recorded before.
 */
#include "teams/notifications/viewer_team_notification_store.h"

#include "base/sha256.h"
#include "cloud/windows_dpapi_secure_key_value_store.h"

#include <QRegularExpression>

#include <algorithm>

namespace korvane {

namespace {

// Lowercase digits only; a digest in capitals is refused.
bool isHexDigest(const Json &value)
{
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{64}$"));
    return value.is_string() && form.match(qStringFromJson(value)).hasMatch();
}

// A missing or null "read" is allowed and means never acknowledged, while "revision" and "new"
// must be there. The operations take these fields with at(), which throws on a missing key, so an
// entry has to pass here before it reaches the cache.
bool isStoredEntry(const std::string &key, const Json &entry)
{
    if (!isHexDigest(Json(key)) || !entry.is_object()) {
        return false;
    }
    const Json read = entry.value("read", Json());
    return entry.contains("revision") && isHexDigest(entry.at("revision"))
        && (read.is_null() || isHexDigest(read)) && entry.contains("new")
        && entry.at("new").is_boolean();
}

// The entries of a stored document; damaged entries are left out, a damaged document is none.
Json readEntries(const std::optional<QString> &stored)
{
    Json entries = Json::object();
    if (!stored) {
        return entries;
    }
    try {
        const Json document = parseJson(stored->toUtf8());
        // A document without a version yields null here, which differs from 1 and is refused too.
        if (!document.is_object() || document.value("version", Json()) != 1) {
            return entries;
        }
        const Json kept = document.value("entries", Json());
        // Too large a document is not cut down but dropped whole: 10000 entries are read, 10001
        // give none.
        if (!kept.is_object() || kept.size() > size_t(ViewerTeamNotificationStore::kMaxEntries)) {
            return entries;
        }
        for (const auto &[key, entry] : kept.items()) {
            if (isStoredEntry(key, entry)) {
                // Rebuilt from the three known fields, so that "read" is present even where the
                // stored entry lacked it; snapshot() relies on that.
                entries[key] = Json{ { "revision", entry.at("revision") },
                    { "read", entry.value("read", Json()) }, { "new", entry.at("new") } };
            }
        }
    } catch (...) {
        // What was taken so far stays.
    }
    return entries;
}

QString documentText(const Json &entries)
{
    return QString::fromUtf8(writeJsonBytes(Json{ { "version", 1 }, { "entries", entries } }));
}

// The given projects by project key; a later project of the same owner and project wins.
QHash<std::string, const ViewerTeamSharedProject *> indexByKey(
    const QList<ViewerTeamSharedProject> &projects)
{
    // The values point into the caller's list, which must stay unchanged for as long as the index
    // is used.
    QHash<std::string, const ViewerTeamSharedProject *> index;
    for (const ViewerTeamSharedProject &project : projects) {
        index.insert(ViewerTeamNotificationStore::projectKey(project).toStdString(), &project);
    }
    return index;
}

} // namespace

std::unique_ptr<ViewerTeamNotificationStore> ViewerTeamNotificationStore::windows(
    const QString &folder)
{
    return std::make_unique<ViewerTeamNotificationStore>(
        std::make_unique<WindowsDpapiSecureKeyValueStore>(folder));
}

ViewerTeamNotificationStore::ViewerTeamNotificationStore(
    std::unique_ptr<ViewerSecureKeyValueStore> store)
    : m_store(std::move(store))
{
}

ViewerTeamNotificationStore::~ViewerTeamNotificationStore() = default;

QString ViewerTeamNotificationStore::accountKey(const QString &accountId)
{
    return QStringLiteral("viewer.team-notifications.v1.") + sha256Hex(accountId.toUtf8());
}

QString ViewerTeamNotificationStore::projectKey(const ViewerTeamSharedProject &project)
{
    return sha256Hex(project.project.projectKey().toUtf8());
}

QString ViewerTeamNotificationStore::fingerprint(const ViewerTeamSharedProject &project)
{
    // Sorted so that the same ids give the same fingerprint in whatever order they arrive. With
    // revision r1, digest ab and the photos p2 and p1, the hashed text is "r1|ab|p1,p2"; archiving
    // one more photo changes it.
    QStringList archived(project.archivedPhotoIds.cbegin(), project.archivedPhotoIds.cend());
    std::sort(archived.begin(), archived.end()); // code-unit order
    return sha256Hex(
        (project.backup.id + u'|' + project.backup.sha256 + u'|' + archived.join(u',')).toUtf8());
}

// The reference leads into m_cache, and inserting another account may invalidate it. That is why
// it is used only within one queued operation.
Json &ViewerTeamNotificationStore::entriesOf(const QString &accountKey)
{
    auto cached = m_cache.find(accountKey);
    if (cached == m_cache.end()) {
        std::optional<QString> stored;
        // A read that throws leaves `stored` empty; the empty result is cached as well, so the
        // account is not read a second time.
        try {
            stored = m_store->read(accountKey);
        } catch (...) {
        }
        cached = m_cache.insert(accountKey, readEntries(stored));
    }
    return *cached;
}

void ViewerTeamNotificationStore::save(const QString &accountKey)
{
    try {
        // value() inserts nothing, which keeps the reference valid that the calling operation
        // still holds.
        m_store->write(accountKey, documentText(m_cache.value(accountKey)));
    } catch (...) {
        // The marks stay in memory for the rest of the process.
    }
}

ViewerTeamProjectNotifications ViewerTeamNotificationStore::snapshot(
    const Json &entries, const QList<ViewerTeamSharedProject> &projects) const
{
    ViewerTeamProjectNotifications notifications;
    for (const ViewerTeamSharedProject &project : projects) {
        const auto entry = entries.find(projectKey(project).toStdString());
        // Observed at fingerprint A for the first time, "read" is null and "new" true: a new
        // project. Acknowledged at A, "read" equals the fingerprint and there is no mark. Observed
        // later at B, "read" is still A and "new" false: an updated project. A project without an
        // entry gets no mark.
        if (entry == entries.end()
            || entry->at("read") == Json(fingerprint(project).toStdString())) {
            continue;
        }
        const QString path = project.project.projectKey();
        if (entry->at("new").get<bool>()) {
            notifications.newProjects.insert(path);
        } else {
            notifications.updatedProjects.insert(path);
        }
    }
    return notifications;
}

QFuture<ViewerTeamProjectNotifications> ViewerTeamNotificationStore::observe(
    const QString &accountId, const QList<ViewerTeamSharedProject> &projects)
{
    // The list is captured by value, since the work may run after the caller's list has gone.
    return m_queue.enqueue([this, key = accountKey(accountId), projects] {
        Json &entries = entriesOf(key);
        const QString before = documentText(entries);
        const QHash<std::string, const ViewerTeamSharedProject *> given = indexByKey(projects);
        // Starting from an empty object drops the entries of projects that are not in the list;
        // such a project counts as new again when it comes back.
        Json merged = Json::object();
        // Entries of projects still shared keep their place; new ones follow.
        for (const auto &[projectKey, entry] : entries.items()) {
            if (given.contains(projectKey)) {
                merged[projectKey] = entry;
            }
        }
        for (const ViewerTeamSharedProject &project : projects) {
            const std::string projectKey =
                ViewerTeamNotificationStore::projectKey(project).toStdString();
            // The index points into this same captured list, so the address tells the winning
            // element from an earlier one with the same key.
            if (given.value(projectKey) != &project) {
                continue; // a later project of the same owner and project wins
            }
            const auto old = merged.find(projectKey);
            const bool known = old != merged.end();
            // Only "revision" moves on. "read" keeps the acknowledged fingerprint, and the
            // difference between the two is what marks a project as updated.
            merged[projectKey] = Json{ { "revision", fingerprint(project).toStdString() },
                { "read", known ? old->at("read") : Json() },
                { "new", known ? old->at("new") : Json(true) } };
        }
        entries = std::move(merged);
        // An observation that changes nothing, as with repeated refreshes, costs no write.
        if (documentText(entries) != before) {
            save(key);
        }
        return snapshot(entries, projects);
    });
}

QFuture<ViewerTeamProjectNotifications> ViewerTeamNotificationStore::acknowledge(
    const QString &accountId, const QList<ViewerTeamSharedProject> &projects)
{
    return m_queue.enqueue([this, key = accountKey(accountId), projects] {
        Json &entries = entriesOf(key);
        const QHash<std::string, const ViewerTeamSharedProject *> given = indexByKey(projects);
        for (auto project = given.cbegin(); project != given.cend(); ++project) {
            // A project that was never observed has no entry, and none is made for it here.
            const auto entry = entries.find(project.key());
            const Json current(fingerprint(**project).toStdString());
            // Only a project observed in its current state is marked seen.
            if (entry != entries.end() && entry->at("revision") == current) {
                *entry = Json{ { "revision", current }, { "read", current }, { "new", false } };
            }
        }
        save(key);
        return snapshot(entries, projects);
    });
}

} // namespace korvane
