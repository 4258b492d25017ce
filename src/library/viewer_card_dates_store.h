#pragma once

#include "base/instant.h"
#include "base/mutation_queue.h"
#include "shell/page/page_stores.h"

#include <QFuture>
#include <QMap>
#include <QString>
#include <QStringList>

namespace korvane {

// When each home card was first seen, in one JSON file of card key → UTC time. Read once, at
// the first observation, then only written (through "<file>.tmp" and a rename). A file that
// could not be read, too large or damaged, is kept as "<file>.bak" before the dates in memory
// replace it. A failed write is ignored: the dates stay in memory while the app runs.
class ViewerCardDatesStore : public PageCardDatesStore
{
public:
    // A dated key takes under a hundred bytes: tens of thousands of cards fit.
    static constexpr qint64 kMaximumFileBytes = 2 * 1024 * 1024;

    explicit ViewerCardDatesStore(QString file);
    ~ViewerCardDatesStore() override;

    static QString localKey(const QString &path);
    static QString cloudKey(const QString &ownerId, const QString &projectId);

    const QString &file() const { return m_file; }

    // Stores each shown key's known date when it differs, or now when the key is new, writes
    // the whole map when something changed and gives every stored date.
    QFuture<ViewerCardDateMap> observe(
        const QStringList &keys, const ViewerCardDateMap &known) override;

private:
    ViewerCardDateMap observeNow(const QStringList &keys, const ViewerCardDateMap &known);
    void loadOnce();

    QString m_file;
    // Touched only by work of the queue, which runs one piece at a time.
    ViewerCardDateMap m_dates;
    bool m_loaded = false;
    bool m_keepDamaged = false;
    MutationQueue m_mutations;
};

} // namespace korvane
