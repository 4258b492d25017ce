#pragma once

#include "base/mutation_queue.h"
#include "shell/page/page_stores.h"

#include <QFuture>
#include <QList>
#include <QString>

namespace korvane {

// The files the user opened recently, "recent_files.json" in the per-user folder, with the
// cards' thumbnails in "thumbnails" beside it (named by the SHA-256 of the lower-cased path).
// At most 20 entries, favourites first, then the most recently opened; two paths equal but for
// letter case are one entry.
//
// Reading never fails: a missing or damaged file reads as an empty list. A damaged file is
// kept as "recent_files.json.bak" before the next write replaces it, since one field of the
// wrong type makes the whole list unreadable. Writes go through a temporary file and a rename,
// so a write cut short leaves the earlier list. Recordings and favourite toggles run one at a
// time through the store's mutation queue, each starting from a fresh read of the file.
class ViewerRecentFilesStore : public PageRecentFilesStore
{
public:
    static constexpr qsizetype kMaximumEntries = 20;
    // Twenty entries take a few kilobytes; anything near this is not a list this app wrote.
    static constexpr qint64 kMaximumFileBytes = 1024 * 1024;

    explicit ViewerRecentFilesStore(QString folder);
    ~ViewerRecentFilesStore() override;

    QString file() const;
    // The thumbnail file of a path: "thumbnails/<sha256 of the lower-cased path>.png".
    QString thumbnailFile(const QString &absolutePath) const;

    QFuture<QList<ViewerRecentFile>> load() override;
    QFuture<QList<ViewerRecentFile>> record(const ViewerRecentFileEntry &entry) override;
    // Flips the favourite mark of the entry with this path (not made absolute); without one the
    // list comes back as read and nothing is written.
    QFuture<QList<ViewerRecentFile>> toggleFavorite(const QString &path) override;

    // The list in the file, read on the calling thread.
    static QList<ViewerRecentFile> readFile(const QString &path);

private:
    struct ReadResult;
    static ReadResult readList(const QString &path);
    QList<ViewerRecentFile> recordNow(const ViewerRecentFileEntry &entry) const;
    QList<ViewerRecentFile> toggleNow(const QString &path) const;
    void writeList(const QList<ViewerRecentFile> &files, bool keepDamaged) const;

    MutationQueue m_mutations;
};

} // namespace korvane
