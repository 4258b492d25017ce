#include "editing/drafts/draft_reclaim_p.h"

#include "editing/drafts/draft_files_p.h"

#include <QDir>

#include <algorithm>

namespace korvane::drafts {

namespace {

void collectBlobNames(const Json &value, QSet<QString> &names)
{
    if (value.is_object()) {
        for (auto member = value.begin(); member != value.end(); ++member) {
            if (member.key() == "blob" && member->is_string()) {
                names.insert(qStringFromJson(*member));
            } else {
                collectBlobNames(*member, names);
            }
        }
    } else if (value.is_array()) {
        for (const Json &element : value) {
            collectBlobNames(element, names);
        }
    }
}

// The files of `folder` whose names end in `ending`; none when it cannot be listed.
std::optional<QStringList> filesEndingIn(const QString &folder, const QString &ending = {})
{
    std::optional<QStringList> names = listFolder(folder, EntryKind::file);
    if (names) {
        names->removeIf([&](const QString &name) { return !name.endsWith(ending); });
    }
    return names;
}

// Deletes the named files of `folder`; false when the folder cannot be listed.
bool removeFilesEndingIn(const QString &folder, const QString &ending = {})
{
    const std::optional<QStringList> names = filesEndingIn(folder, ending);
    for (const QString &name : names.value_or(QStringList())) {
        removeJournalEntry(folder + u'/' + name);
    }
    return names.has_value();
}

} // namespace

QSet<QString> blobNamesOf(const Json &payload)
{
    QSet<QString> names;
    collectBlobNames(payload, names);
    return names;
}

QString comparablePath(const QString &path)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(path));
}

bool holdsFileInUse(const QString &folder, const QSet<QString> &inUse)
{
    const QString prefix = comparablePath(folder) + u'/';
    return std::any_of(
        inUse.cbegin(), inUse.cend(), [&](const QString &path) { return path.startsWith(prefix); });
}

void reclaimScope(const QString &scopeFolder, const QSet<QString> &inUse)
{
    const QString pending = QStringLiteral(".pending");
    // Unknown generations name unknown blobs: a folder that cannot be listed keeps them all.
    const std::optional<QStringList> generations = generationsNewestFirst(scopeFolder);
    if (!generations || !removeFilesEndingIn(scopeFolder, pending)) {
        return;
    }
    QSet<QString> kept;
    for (const QString &generation : *generations) {
        const std::optional<Json> payload = readVerifiedPayload(generation);
        if (!payload) {
            return;
        }
        kept.unite(blobNamesOf(*payload));
    }
    const QString blobs = blobFolder(scopeFolder);
    for (const QString &name : filesEndingIn(blobs).value_or(QStringList())) {
        const QString path = blobs + u'/' + name;
        if (name.contains(QStringLiteral(".pending-"))
            || (!kept.contains(name) && !inUse.contains(comparablePath(path)))) {
            removeJournalEntry(path);
        }
    }
}

bool isDeadScope(const QString &scopeFolder)
{
    const std::optional<QStringList> generations = generationsNewestFirst(scopeFolder);
    if (!generations) {
        return false; // a folder that cannot be listed may hold a draft
    }
    if (generations->isEmpty()) {
        return true;
    }
    const std::optional<Json> newest = readVerifiedPayload(generations->first());
    if (!newest) {
        return false; // damaged: left as it is, like every damaged generation
    }
    const auto removed = newest->find("removed");
    return removed != newest->end() && *removed == true;
}

bool emptyDeadScope(const QString &scopeFolder)
{
    std::optional<QStringList> generations = generationsNewestFirst(scopeFolder);
    if (!generations || !removeFilesEndingIn(scopeFolder, QStringLiteral(".pending"))) {
        return false;
    }
    std::reverse(generations->begin(), generations->end());
    for (const QString &generation : std::as_const(*generations)) {
        if (!removeJournalEntry(generation)) {
            return false; // the removal record stays last, so no older draft comes back
        }
    }
    const QString blobs = blobFolder(scopeFolder);
    if (!removeFilesEndingIn(blobs)) {
        return false;
    }
    removeJournalEntry(blobs);
    return removeJournalEntry(leasePath(scopeFolder));
}

void removeEmptyScopeFolder(const QString &scopeFolder)
{
    removeJournalEntry(scopeFolder); // not empty once another window claimed it again
}

} // namespace korvane::drafts
