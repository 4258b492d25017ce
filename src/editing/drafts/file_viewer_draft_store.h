#pragma once

#include "editing/drafts/viewer_draft_store.h"
#include "platform/file_lock.h"

#include <QSet>
#include <QString>

#include <map>
#include <memory>

namespace korvane {

class AppPaths;

// The draft journal on disk, one per window, under "Ostrel/KorvaneViewerDev/edit-drafts" in
// the user's local application-data folder. Each scope has its own folder, named by the
// scope's key, holding a lease file, the two newest generations (each a whole draft or a
// removal record, with a checksum) and the photos and packages as blobs named by their
// SHA-256. A generation appears only by an atomic rename of a file flushed to disk, so a
// crash or a power cut leaves the previous state readable; readers verify every checksum and
// fall back to the older generation. The store owns the leases it took until release() or
// close(); the operating system drops them when the process ends. Beside the scope folders the
// root keeps the journal's write sequence, shared by every window under a lock of its own, so
// that drafts of different folders list in the order they were written whatever the clock did.
//
// What nothing needs any more goes, always under the scope's lease: after each write the
// blobs that neither a kept generation nor a file in use (setFilesInUse) names; on release()
// the scope's folder once it holds no draft; and on the first write of the store, the folders
// without a draft that windows which are gone left behind. A scope whose lease another window
// holds is never touched, so a window keeps the lease of a scope one of its tabs still reads
// a file of after release(), until no tab does. A folder that cannot be listed is unknown and
// keeps all it holds.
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
    // listed: what it holds is unknown then.
    std::optional<ViewerEditDraft> load(const ViewerDraftScope &scope) override;
    // Throws FileException "Osnutek uporablja drugo okno Vovirovu." when another window holds
    // the lease; FormatException "Osnutek ne pripada projektu.", "Neveljaven SHA-256
    // osnutka." or "Vir osnutka ni prestal SHA-256 preverjanja." for a draft that does not
    // hold together (no generation is written then); FileException when writing fails.
    void save(const ViewerEditDraft &draft) override;
    // Writes a removal record; the blobs the older kept generation names stay with it.
    // Throws like save().
    void remove(const ViewerDraftScope &scope) override;
    // Newest first, by the journal's write sequence (drafts written before the journal kept
    // one come after those, by the stamps of their names); a folder that cannot be listed is
    // left out, and pendingDraftsOf() says so.
    QList<ViewerEditDraft> pendingForOwner(const QString &ownerId) override;
    PendingDrafts pendingDraftsOf(const QString &ownerId) override;
    // Lists the root and each scope folder's names, and nothing more.
    bool someFolderUnread() override;
    bool claim(const ViewerDraftScope &scope) override;
    // Gives the lease back, dropping the scope's folder first when it holds no draft; while a
    // tab still reads a file of it, only once no tab does (at a later release or write).
    void release(const ViewerDraftScope &scope) override;
    // Gives the leases back and leaves the folders, whose files the next start may still open.
    void close() override;
    void setFilesInUse(FilesInUse filesInUse) override { m_filesInUse = std::move(filesInUse); }

private:
    FileViewerDraftStore(QString root, QString writerId);

    QString scopeFolder(const ViewerDraftScope &scope) const;
    void requireLease(const ViewerDraftScope &scope);
    // Writes the payload, with the journal's next write sequence when it can be taken.
    void writeGeneration(const ViewerDraftScope &scope, Json payload);
    QString storeBlob(const QString &scopeFolder, const QString &sourcePath, const QString &sha256,
        qint64 byteLength, const QString &ending);
    QString readBlob(const QString &scopeFolder, const Json &entry);
    struct StampedDraft
    {
        ViewerEditDraft draft;
        qint64 writtenAt = 0; // the stamp of the generation it was read from
        std::optional<qint64> sequence; // the journal's write sequence it was written with
    };
    // What load() gives, with when it was written.
    std::optional<StampedDraft> newestDraft(const ViewerDraftScope &scope);
    std::optional<StampedDraft> draftOfGeneration(
        const QString &generationPath, const ViewerDraftScope &scope, bool &isRemoval);
    // The files in use as the journal compares paths; none when the page's answer failed.
    std::optional<QSet<QString>> filesInUse() const;
    void reclaim(const QString &scopeFolder);
    // The leases released while a tab read a file of their scope, once no tab does.
    void giveBackLeasesNoTabNeeds();
    void dropDeadScopesOfWindowsGone();

    QString m_root;
    QString m_writerId;
    quint64 m_generationCounter = 0;
    // Blobs this store wrote or checked: saving again skips hashing them while their size
    // still matches.
    QSet<QString> m_verifiedBlobPaths;
    std::map<QString, FileLock> m_leasesByKey;
    QSet<QString> m_releasedKeys; // released, but held while a tab reads a file of them
    FilesInUse m_filesInUse;
    bool m_droppedDeadScopes = false; // once per store, at its first write
};

} // namespace korvane
