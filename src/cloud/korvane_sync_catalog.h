#pragma once

#include "base/json.h"

#include <QList>
#include <QString>

namespace korvane {

// The owner's whole cloud library in one reply of the catalog procedure, stamped with its
// generation, or only the notice that nothing changed since the generation the caller holds.
// The decoder trusts nothing: a reply breaking any rule is refused whole.
struct KorvaneSyncCatalog
{
    static constexpr int kMaxBackups = 10000;
    static constexpr int kMaxHeads = 10000;
    static constexpr int kMaxArchives = 50000;
    static constexpr int kMaxPreviews = 10000;
    static constexpr int kMaxCardImages = 10000;

    qint64 generation = 0;
    bool unchanged = false;
    // Rows as received, in the backend's snake_case keys; the library records read them.
    QList<Json> backups;
    QList<Json> heads;
    QList<Json> archives;
    QList<Json> previews;
    QList<Json> cardImages;

    // Throws FormatException with the rule's English text.
    static KorvaneSyncCatalog decode(const Json &reply, const QString &accountId);
};

} // namespace korvane
