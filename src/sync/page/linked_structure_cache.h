#pragma once

#include "model/korvane_structure_snapshot.h"
#include "shell/page/page_view_state.h"

#include <QHash>
#include <QString>

#include <optional>

namespace korvane {

// The page's linked structure of cloud projects, by structure key: the sibling program's
// snapshot last applied for the key and the package made from it. The linked-structure
// refresh and the publish run's rebase both read and write it; the page owns one (through its
// cloud synchronisation), and an account change empties it.
//
// A structure key is the signed-in account id, the owner id, the project id and the team id
// (empty for the owner's own project) joined with "/": "ana/ana/hisa/" for Ana's own project.
class LinkedStructureCache
{
public:
    static QString keyOf(const QString &accountId, const QString &ownerId, const QString &projectId,
        const QString &teamId = {});

    // The snapshot last applied for `key`; none before the first.
    std::optional<KorvaneStructureSnapshot> snapshot(const QString &key) const;
    // Its version, the known version of the next load: 0 when none is cached.
    qint64 knownVersion(const QString &key) const;
    // The package the last application made for `key`; compared by identity, never by value.
    PagePackage package(const QString &key) const;

    // Records that `snapshot` was applied for `key`, giving `package`.
    void store(const QString &key, const KorvaneStructureSnapshot &snapshot, PagePackage package);
    void remove(const QString &key);
    void clear();

private:
    struct Entry
    {
        KorvaneStructureSnapshot snapshot;
        PagePackage package;
    };
    QHash<QString, Entry> m_entries;
};

} // namespace korvane
