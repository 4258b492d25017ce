#pragma once

#include "base/files.h"
#include "editing/drafts/viewer_draft_store.h"
#include "platform/file_lock.h"

#include <QHash>

#include <QSet>
#include <QString>

#include <map>
#include <memory>

namespace korvane {

class AppPaths;

// The draft journal on disk, one per window, under "Ostrel/KorvaneViewerDev/edit-drafts" in
// the user's local application-data folder. Each scope has its own folder, named by its owner,
// its file and itself (draft_folder_names_p.h; journals written before named it by the scope's
// key, and such folders are still read and written), holding a lease file, the two newest
// generations (each a whole draft or a removal record, with a checksum) and the photos and
// packages as blobs named by their SHA-256. A generation appears only by an atomic rename of a
// file flushed to disk, so a crash or a power cut leaves the previous state readable; readers
// verify every checksum and fall back to the older generation when the newer is damaged, but
// never when it cannot be opened: what it holds is unknown then, and the scope reads as
// unknown until it can be opened. Each generation carries its write sequence
// (draft_sequence_p.h), so that the drafts of a file list in the order they were written
// whatever the clock did. The store owns the leases it took until release() or close(); the
// operating system drops them when the process ends.
//
// What nothing needs any more goes, always under the scope's lease: after each write the
// blobs that neither a kept generation nor a file in use (setFilesInUse) names; on release()
// the scope's folder once it holds no draft; and on the first write of the store, the folders
// without a draft that windows which are gone left behind. A scope whose lease another window
// holds is never touched, so a window keeps the lease of a scope one of its tabs still reads
// a file of after release(), until no tab does. A folder that cannot be listed is unknown and
// keeps all it holds. Every file operation passes one seam (journalFault) that tests fail.
class FileViewerDraftStore : public ViewerDraftStore
{
public:
    // This window's store. Throws FileException "Lokalna shramba ni na voljo." when there is
    // no local application-data folder: drafts are never kept anywhere else.
    static std::unique_ptr<FileViewerDraftStore> forCurrentChannel(const AppPaths &paths);

    ~FileViewerDraftStore() override;

    const QString &rootFolder() const { return m_root; }

    QString writerId() const override { return m_writerId; }
    // The newest generation that reads, verifies and matches the scope decides; a removal
    // record means none. Throws FileException (readFailed) when the scope's folder cannot be
    // listed, or a generation or a blob it names cannot be opened: what it holds is unknown
    // then.
    std::optional<ViewerEditDraft> load(const ViewerDraftScope &scope) override;
    // Throws FileException "Osnutek uporablja drugo okno Vovirovu." when another window holds
    // the lease; FormatException "Osnutek ne pripada projektu.", "Neveljaven SHA-256
    // osnutka." or "Vir osnutka ni prestal SHA-256 preverjanja." for a draft that does not
    // hold together (no generation is written then); FileException, with the system's error,
    // when the lease cannot be taken for another reason or writing fails.
    void save(const ViewerEditDraft &draft) override;
    // Writes a removal record; the blobs the older kept generation names stay with it.
    // Throws like save().
    void remove(const ViewerDraftScope &scope) override;
    // Newest first, by the write sequence, then by the stamps of the generations' names and
    // last by the folders' names (drafts written before the journal kept a sequence come after
    // those); a folder that cannot be read is left out, and pendingDraftsOf() says so.
    QList<ViewerEditDraft> pendingForOwner(const QString &ownerId) override;
    PendingDrafts pendingDraftsOf(
        const QString &ownerId, const std::optional<DraftFile> &file) override;
    // Lists the root and the names of each folder that may hold such a draft, and nothing more.
    bool someFolderUnread(const QString &ownerId, const std::optional<DraftFile> &file) override;
    // Throws FileException when the root cannot be listed, or the folder or the lease file
    // cannot be made or locked for another reason than another window's lease.
    bool claim(const ViewerDraftScope &scope) override;
    // Gives the lease back, dropping the scope's folder first when it holds no draft; while a
    // tab still reads a file of it, only once no tab does (at a later release or write).
    void release(const ViewerDraftScope &scope) override;
    // Gives the leases back and leaves the folders, whose files the next start may still open.
    void close() override;
    void setFilesInUse(FilesInUse filesInUse) override { m_filesInUse = std::move(filesInUse); }

private:
    FileViewerDraftStore(QString root, QString writerId);

    // The folder the scope's draft lives in: the one its lease was taken in, else the one the
    // root holds for it (a folder an earlier journal named by the scope's key is kept), else a
    // new one. Throws FileException (readFailed) when the root cannot be listed.
    QString scopeFolder(const ViewerDraftScope &scope) const;
    void requireLease(const ViewerDraftScope &scope);
    // Writes the payload with the next write sequence of the scope's file.
    void writeGeneration(const ViewerDraftScope &scope, Json payload);
    // The highest valid sequence among the newest generations of the drafts of `scope`'s file
    // that the journal can read now; 0 when none holds one.
    qint64 highestSequenceOfFile(const ViewerDraftScope &scope, const QString &ownFolder);
    QString storeBlob(const QString &scopeFolder, const QString &sourcePath, const QString &sha256,
        qint64 byteLength, const QString &ending);
    QString readBlob(const QString &scopeFolder, const Json &entry);
    struct StampedDraft
    {
        ViewerEditDraft draft;
        qint64 writtenAt = 0; // the stamp of the generation it was read from
        std::optional<qint64> sequence; // the write sequence it was written with
        QString folderName;
    };
    // What load() gives, with when it was written.
    std::optional<StampedDraft> newestDraft(const ViewerDraftScope &scope, const QString &folder);
    // The draft of a generation; none for a damaged one (`isRemoval` for a removal record).
    // Throws FileException (readFailed) when it or a blob it names cannot be opened.
    std::optional<StampedDraft> draftOfGeneration(const QString &generationPath,
        const ViewerDraftScope &scope, const QString &folder, bool &isRemoval);
    // The scope the newest verified generation of a folder names; none when it names none or
    // the folder holds no generation. Throws FileException (readFailed) when that cannot be
    // known now.
    std::optional<ViewerDraftScope> scopeOfFolder(const QString &folderName);
    // The scope a folder's name is made from, for a folder that holds one.
    bool isFolderOfScope(const QString &folderName, const ViewerDraftScope &scope) const;
    // The files in use as the journal compares paths; none when the page's answer failed.
    std::optional<QSet<QString>> filesInUse() const;
    void reclaim(const QString &scopeFolder);
    // The leases released while a tab read a file of their scope, once no tab does.
    void giveBackLeasesNoTabNeeds();
    void dropDeadScopesOfWindowsGone();
    bool holdsLeaseOfFolder(const QString &folderName) const;
    // The scope a reading of the folder found before; none when none did.
    std::optional<ViewerDraftScope> knownScopeOf(const QString &folderName) const;

    struct Lease
    {
        FileLock lock;
        QString folder;
    };

    QString m_root;
    QString m_writerId;
    quint64 m_generationCounter = 0;
    // Blobs this store wrote or checked: saving again skips hashing them while their size
    // still matches.
    QSet<QString> m_verifiedBlobPaths;
    std::map<QString, Lease> m_leasesByKey; // by the scope's key
    QSet<QString> m_releasedKeys; // released, but held while a tab reads a file of them
    // The scopes of the folders read so far: a folder's name is made from its scope, so it
    // never changes, and a folder named before names told its scope is still known when it
    // cannot be read later.
    QHash<QString, ViewerDraftScope> m_scopeOfFolder;
    // The sequence this store last wrote into a folder it holds the lease of.
    QHash<QString, qint64> m_lastSequenceOfFolder;
    FilesInUse m_filesInUse;
    bool m_droppedDeadScopes = false; // once per store, at its first write
};

} // namespace korvane
