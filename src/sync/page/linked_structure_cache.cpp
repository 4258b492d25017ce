/*
 * Keeps the last structure snapshot of each linked project together with the package stored with
 * it, so that both are replaced and removed as one entry.
 */
#include "sync/page/linked_structure_cache.h"

namespace korvane {

QString LinkedStructureCache::keyOf(const QString &accountId, const QString &ownerId,
    const QString &projectId, const QString &teamId)
{
    // Account "a", owner "o", project "p" and team "t" give "a/o/p/t", so two accounts viewing one
    // project have separate entries.
    return accountId + u'/' + ownerId + u'/' + projectId + u'/' + teamId;
}

std::optional<KorvaneStructureSnapshot> LinkedStructureCache::snapshot(const QString &key) const
{
    const auto found = m_entries.constFind(key);
    return found == m_entries.cend() ? std::nullopt : std::optional(found->snapshot);
}

qint64 LinkedStructureCache::knownVersion(const QString &key) const
{
    const auto found = m_entries.constFind(key);
    // Zero stands for no entry.
    return found == m_entries.cend() ? 0 : found->snapshot.version;
}

PagePackage LinkedStructureCache::package(const QString &key) const
{
    // An unknown key gives a default-constructed package.
    return m_entries.value(key).package;
}

void LinkedStructureCache::store(
    const QString &key, const KorvaneStructureSnapshot &snapshot, PagePackage package)
{
    m_entries.insert(key, { snapshot, std::move(package) });
}

void LinkedStructureCache::remove(const QString &key)
{
    m_entries.remove(key);
}

void LinkedStructureCache::clear()
{
    m_entries.clear();
}

} // namespace korvane
