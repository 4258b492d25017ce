#include "editing/drafts/draft_reclaim_p.h"

#include "editing/drafts/draft_files_p.h"

#include <QDir>
#include <QFile>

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

QStringList filesOf(const QString &folder, const QString &pattern = QStringLiteral("*"))
{
    return QDir(folder).entryList({ pattern }, QDir::Files | QDir::Hidden | QDir::System);
}

void removeAll(const QString &folder, const QStringList &names)
{
    for (const QString &name : names) {
        QFile::remove(folder + u'/' + name);
    }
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
    removeAll(scopeFolder, filesOf(scopeFolder, QStringLiteral("*.pending")));
    QSet<QString> kept;
    for (const QString &generation : generationsNewestFirst(scopeFolder)) {
        const std::optional<Json> payload = readVerifiedPayload(generation);
        if (!payload) {
            return;
        }
        kept.unite(blobNamesOf(*payload));
    }
    const QString blobs = blobFolder(scopeFolder);
    for (const QString &name : filesOf(blobs)) {
        const QString path = blobs + u'/' + name;
        if (name.contains(QStringLiteral(".pending-"))
            || (!kept.contains(name) && !inUse.contains(comparablePath(path)))) {
            QFile::remove(path);
        }
    }
}

bool isDeadScope(const QString &scopeFolder)
{
    const QStringList generations = generationsNewestFirst(scopeFolder);
    if (generations.isEmpty()) {
        return true;
    }
    const std::optional<Json> newest = readVerifiedPayload(generations.first());
    if (!newest) {
        return false; // damaged: left as it is, like every damaged generation
    }
    const auto removed = newest->find("removed");
    return removed != newest->end() && *removed == true;
}

void emptyDeadScope(const QString &scopeFolder)
{
    removeAll(scopeFolder, filesOf(scopeFolder, QStringLiteral("*.pending")));
    QStringList generations = generationsNewestFirst(scopeFolder);
    std::reverse(generations.begin(), generations.end());
    for (const QString &generation : std::as_const(generations)) {
        QFile::remove(generation);
    }
    const QString blobs = blobFolder(scopeFolder);
    removeAll(blobs, filesOf(blobs));
    QDir().rmdir(blobs);
    QFile::remove(leasePath(scopeFolder));
}

void removeEmptyScopeFolder(const QString &scopeFolder)
{
    QDir().rmdir(scopeFolder); // fails, as it should, once another window claimed it again
}

} // namespace korvane::drafts
