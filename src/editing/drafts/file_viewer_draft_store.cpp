#include "editing/drafts/file_viewer_draft_store.h"

#include "base/files.h"
#include "base/instant.h"
#include "base/os_error.h"
#include "base/sha256.h"
#include "editing/drafts/draft_files_p.h"
#include "editing/drafts/draft_folder_names_p.h"
#include "editing/drafts/draft_payload_p.h"
#include "editing/drafts/draft_reclaim_p.h"
#include "editing/drafts/draft_sequence_p.h"
#include "editing/drafts/viewer_draft_messages.h"
#include "platform/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>

namespace korvane {

using namespace drafts;

namespace {

QString newWriterId()
{
    return QStringLiteral("window-%1-%2-%3")
        .arg(QCoreApplication::applicationPid())
        .arg(Instant::now().microsecondsSinceEpoch)
        .arg(QRandomGenerator::system()->bounded(kRandomBound));
}

bool isDraftBlobDigest(const QString &text)
{
    return isSha256Hex(text); // exactly 64 lower-case hexadecimal digits
}

[[noreturn]] void failVerification()
{
    throw FormatException(draftMessages::sourceFailedVerification());
}

[[noreturn]] void throwUnread(const QString &path, const std::error_code &error)
{
    throw FileException(FileFailure::readFailed,
        QStringLiteral("Could not read %1: %2")
            .arg(QDir::toNativeSeparators(path), QString::fromStdString(error.message())),
        osErrorOf(error));
}

// A generation listed but gone when opened was replaced meanwhile by the window that holds the
// scope: the folder is listed again, this many times at most.
constexpr int kListingsOfAChangingFolder = 3;

// Newest first: by the write sequence (drafts without one last), then by the stamp of the
// generation's name, then by the folder's name, so that no tie falls to the order the system
// lists folders in.
template <typename Stamped>
bool writtenLater(const Stamped &a, const Stamped &b)
{
    if (a.sequence.has_value() != b.sequence.has_value()) {
        return a.sequence.has_value();
    }
    if (a.sequence != b.sequence) {
        return *a.sequence > *b.sequence;
    }
    if (a.writtenAt != b.writtenAt) {
        return a.writtenAt > b.writtenAt;
    }
    return a.folderName > b.folderName;
}

QByteArray readVerifiedSource(const QString &sourcePath, const QString &sha256, qint64 byteLength)
{
    // The size first, so that a wrong file is not read whole.
    if (QFileInfo(sourcePath).size() != byteLength) {
        failVerification();
    }
    QFile source(sourcePath); // the tab's file, not the journal's
    if (!source.open(QIODevice::ReadOnly)) {
        failVerification();
    }
    const QByteArray bytes = source.readAll();
    if (bytes.size() != byteLength || sha256Hex(bytes) != sha256) {
        failVerification();
    }
    return bytes;
}

} // namespace

std::unique_ptr<FileViewerDraftStore> FileViewerDraftStore::forCurrentChannel(const AppPaths &paths)
{
    const std::optional<QString> userData = paths.userDataDir();
    if (!userData) {
        throw FileException(FileFailure::createFailed, draftMessages::localStorageUnavailable());
    }
    const QString root = paths.pathPolicy().join(*userData, QStringLiteral("edit-drafts"));
    return std::unique_ptr<FileViewerDraftStore>(new FileViewerDraftStore(root, newWriterId()));
}

FileViewerDraftStore::FileViewerDraftStore(QString root, QString writerId)
    : m_root(QDir::fromNativeSeparators(root))
    , m_writerId(std::move(writerId))
{
}

FileViewerDraftStore::~FileViewerDraftStore() = default;

QString FileViewerDraftStore::scopeFolder(const ViewerDraftScope &scope) const
{
    const auto leased = m_leasesByKey.find(scope.key());
    if (leased != m_leasesByKey.end()) {
        return leased->second.folder;
    }
    std::error_code error;
    const QStringList folderNames = listFolder(m_root, EntryKind::folder, error);
    if (error) {
        throwUnread(m_root, error);
    }
    const QString tagged = scopeFolderName(scope);
    if (!folderNames.contains(tagged) && folderNames.contains(scope.key())) {
        return m_root + u'/' + scope.key(); // named by an earlier journal
    }
    return m_root + u'/' + tagged;
}

bool FileViewerDraftStore::isFolderOfScope(
    const QString &folderName, const ViewerDraftScope &scope) const
{
    return folderName == scopeFolderName(scope) || folderName == scope.key();
}

std::optional<ViewerDraftScope> FileViewerDraftStore::knownScopeOf(const QString &folderName) const
{
    const auto known = m_scopeOfFolder.constFind(folderName);
    return known == m_scopeOfFolder.constEnd() ? std::nullopt
                                               : std::optional<ViewerDraftScope>(*known);
}

bool FileViewerDraftStore::holdsLeaseOfFolder(const QString &folderName) const
{
    const QString folder = m_root + u'/' + folderName;
    return std::any_of(m_leasesByKey.cbegin(), m_leasesByKey.cend(),
        [&](const auto &lease) { return lease.second.folder == folder; });
}

bool FileViewerDraftStore::claim(const ViewerDraftScope &scope)
{
    const QString key = scope.key();
    if (m_leasesByKey.contains(key)) {
        m_releasedKeys.remove(key); // a tab writes it again
        return true;
    }
    const QString folder = scopeFolder(scope);
    const QString lease = leasePath(folder);
    // Twice at most: a window that dropped the dead folder deleted the lease file this one
    // had opened just before, and a lock on a deleted file guards nothing.
    for (int attempt = 0; attempt < 2; ++attempt) {
        Lease held{ FileLock(), folder };
        // Only a folder that is not there is made: one that is may hold a draft, and a failure
        // to make it again must not pass for a folder without one.
        if (!QFileInfo(folder).isDir()) {
            createFolder(folder);
        }
        std::error_code error;
        const FileLock::Outcome outcome = tryLockJournalFile(held.lock, lease, error);
        if (outcome == FileLock::Outcome::heldElsewhere) {
            return false; // another window's lease; the file was closed again
        }
        if (outcome != FileLock::Outcome::locked) {
            throw FileException(FileFailure::writeFailed,
                QStringLiteral("Could not lock %1: %2")
                    .arg(QDir::toNativeSeparators(lease), QString::fromStdString(error.message())),
                osErrorOf(error));
        }
        if (QFileInfo::exists(lease)) {
            m_leasesByKey.emplace(key, std::move(held));
            return true;
        }
    }
    return false;
}

void FileViewerDraftStore::release(const ViewerDraftScope &scope)
{
    const QString key = scope.key();
    if (m_leasesByKey.contains(key)) {
        m_releasedKeys.insert(key);
    }
    giveBackLeasesNoTabNeeds();
}

void FileViewerDraftStore::giveBackLeasesNoTabNeeds()
{
    if (m_releasedKeys.isEmpty()) {
        return;
    }
    const std::optional<QSet<QString>> inUse = filesInUse();
    if (!inUse) {
        return; // unknown: every lease stays
    }
    for (const QString &key : QSet<QString>(m_releasedKeys)) {
        const auto leased = m_leasesByKey.find(key);
        if (leased == m_leasesByKey.end()) {
            m_releasedKeys.remove(key);
            continue;
        }
        const QString folder = leased->second.folder;
        // The lease shows other windows that this one lives and reads the folder's files:
        // without it, the first write of another window would take the folder for one a
        // window that is gone left behind and delete them.
        if (holdsFileInUse(folder, *inUse)) {
            continue;
        }
        const bool emptied = isDeadScope(folder) && emptyDeadScope(folder);
        m_leasesByKey.erase(leased);
        m_releasedKeys.remove(key);
        m_lastSequenceOfFolder.remove(folder);
        if (emptied) {
            removeEmptyScopeFolder(folder);
        }
    }
}

void FileViewerDraftStore::close()
{
    m_releasedKeys.clear();
    m_leasesByKey.clear();
    m_lastSequenceOfFolder.clear();
}

void FileViewerDraftStore::requireLease(const ViewerDraftScope &scope)
{
    if (!claim(scope)) {
        throw FileException(FileFailure::writeFailed, draftMessages::usedByAnotherWindow());
    }
}

void FileViewerDraftStore::writeGeneration(const ViewerDraftScope &scope, Json payload)
{
    requireLease(scope);
    const QString folder = scopeFolder(scope);
    createFolder(folder);
    const QString name =
        nextGenerationName(folder, Instant::now().microsecondsSinceEpoch, m_generationCounter++);
    const qint64 sequence =
        nextSequence(highestSequenceOfFile(scope, folder), Instant::now().microsecondsSinceEpoch);
    payload["sequence"] = sequence;
    commitGeneration(folder, name, payload);
    m_lastSequenceOfFolder.insert(folder, sequence);
    pruneGenerations(folder);
    reclaim(folder);
    giveBackLeasesNoTabNeeds();
    dropDeadScopesOfWindowsGone();
}

qint64 FileViewerDraftStore::highestSequenceOfFile(
    const ViewerDraftScope &scope, const QString &ownFolder)
{
    const auto newestSequenceIn = [](const QString &folder) -> qint64 {
        for (const QString &generation : generationsNewestFirst(folder).value_or(QStringList())) {
            if (const std::optional<Json> payload = readVerifiedPayload(generation)) {
                return sequenceOfPayload(*payload).value_or(0);
            }
        }
        return 0;
    };
    // Only this store writes a folder whose lease it holds.
    qint64 highest = m_lastSequenceOfFolder.contains(ownFolder)
        ? m_lastSequenceOfFolder.value(ownFolder)
        : newestSequenceIn(ownFolder);
    const FolderSelection file =
        FolderSelection::ofFile(scope.ownerId, scope.projectId, scope.origin);
    // A folder that cannot be read now is passed over: the clock orders this write after it.
    for (const QString &name : listFolder(m_root, EntryKind::folder).value_or(QStringList())) {
        const QString folder = m_root + u'/' + name;
        if (folder == ownFolder || !mayHold(name, file, knownScopeOf(name))) {
            continue;
        }
        try {
            const std::optional<ViewerDraftScope> other = scopeOfFolder(name);
            if (other && other->ownerId == scope.ownerId && other->projectId == scope.projectId
                && other->origin == scope.origin) {
                highest = std::max(highest, newestSequenceIn(folder));
            }
        } catch (const FileException &) {
        }
    }
    return highest;
}

std::optional<ViewerDraftScope> FileViewerDraftStore::scopeOfFolder(const QString &folderName)
{
    if (std::optional<ViewerDraftScope> known = knownScopeOf(folderName)) {
        return known;
    }
    const QString folder = m_root + u'/' + folderName;
    std::error_code error;
    const std::optional<QStringList> generations = generationsNewestFirst(folder, error);
    if (!generations) {
        throwUnread(folder, error);
    }
    for (const QString &generation : *generations) {
        const GenerationRead read = readGeneration(generation);
        if (read.outcome == GenerationRead::Outcome::unread) {
            throwUnread(generation, read.error);
        }
        if (read.outcome == GenerationRead::Outcome::damaged) {
            continue; // an older one may still say
        }
        std::optional<ViewerDraftScope> scope = scopeOfPayload(read.payload);
        if (!scope || !isFolderOfScope(folderName, *scope)) {
            return std::nullopt; // renamed by hand, or not a scope's: left alone
        }
        m_scopeOfFolder.insert(folderName, *scope);
        return scope;
    }
    return std::nullopt;
}

void FileViewerDraftStore::dropDeadScopesOfWindowsGone()
{
    const std::optional<QSet<QString>> inUse = filesInUse();
    if (m_droppedDeadScopes || !inUse) {
        return;
    }
    m_droppedDeadScopes = true;
    for (const QString &name : listFolder(m_root, EntryKind::folder).value_or(QStringList())) {
        if (holdsLeaseOfFolder(name)) {
            continue; // this window's own
        }
        const QString folder = m_root + u'/' + name;
        // Only a folder that looks dead is locked, so that no other window finds the lease of
        // a draft it may adopt held for a moment.
        if (!isDeadScope(folder) || holdsFileInUse(folder, *inUse)) {
            continue;
        }
        bool emptied = false;
        {
            FileLock lease;
            std::error_code error;
            // A lease another window holds marks a scope that is alive.
            if (tryLockJournalFile(lease, leasePath(folder), error) != FileLock::Outcome::locked) {
                continue;
            }
            // Again, now that no other window writes it.
            emptied = isDeadScope(folder) && emptyDeadScope(folder);
        }
        if (emptied) {
            removeEmptyScopeFolder(folder);
        }
    }
}

void FileViewerDraftStore::save(const ViewerEditDraft &draft)
{
    requireLease(draft.scope);
    checkDraftForSave(draft);
    const QString folder = scopeFolder(draft.scope);
    const Json payload = draftPayload(draft,
        [&](const QString &source, const QString &sha256, qint64 byteLength,
            const QString &ending) {
            return storeBlob(folder, source, sha256, byteLength, ending);
        });
    writeGeneration(draft.scope, payload);
}

void FileViewerDraftStore::remove(const ViewerDraftScope &scope)
{
    writeGeneration(scope, removalPayload(scope));
}

QString FileViewerDraftStore::storeBlob(const QString &scopeFolder, const QString &sourcePath,
    const QString &sha256, qint64 byteLength, const QString &ending)
{
    if (!isDraftBlobDigest(sha256)) {
        throw FormatException(draftMessages::invalidSha256());
    }
    const QString folder = blobFolder(scopeFolder);
    createFolder(folder);
    const QString name = sha256 + ending;
    const QString path = folder + u'/' + name;
    const QFileInfo stored(path);
    const bool sizeMatches = stored.exists() && stored.size() == byteLength;
    if (sizeMatches && m_verifiedBlobPaths.contains(path)) {
        return name; // written or checked by this store: not hashed again
    }
    if (!sizeMatches || journalFault(JournalOperation::open, path)
        || sha256HexOfFile(path) != sha256) {
        writeBlobFile(path, readVerifiedSource(sourcePath, sha256, byteLength));
    }
    m_verifiedBlobPaths.insert(path);
    return name;
}

std::optional<QSet<QString>> FileViewerDraftStore::filesInUse() const
{
    QSet<QString> comparable;
    try {
        if (m_filesInUse) {
            for (const QString &path : m_filesInUse()) {
                comparable.insert(comparablePath(path));
            }
        }
    } catch (...) {
        return std::nullopt; // unknown: nothing is reclaimed
    }
    return comparable;
}

void FileViewerDraftStore::reclaim(const QString &scopeFolder)
{
    if (const std::optional<QSet<QString>> inUse = filesInUse()) {
        reclaimScope(scopeFolder, *inUse);
    }
}

QString FileViewerDraftStore::readBlob(const QString &scopeFolder, const Json &entry)
{
    const auto text = [&](const char *key) {
        const auto found = entry.find(key);
        if (found == entry.end() || !found->is_string()) {
            throw FormatException(QStringLiteral("A draft blob entry is malformed."));
        }
        return qStringFromJson(*found);
    };
    const QString name = text("blob");
    QString digest = name;
    const QString packageEnding = QString::fromUtf16(kPackageBlobEnding);
    if (digest.endsWith(packageEnding)) {
        digest.chop(packageEnding.size());
    }
    if (!isDraftBlobDigest(digest)) {
        throw FormatException(draftMessages::invalidSha256());
    }
    if (digest != text("sha256")) {
        throw FormatException(draftMessages::invalidSource());
    }
    const auto byteLength = entry.find("byteLength");
    if (byteLength == entry.end() || !byteLength->is_number_integer()) {
        throw FormatException(QStringLiteral("A draft blob entry is malformed."));
    }
    const QString path = blobFolder(scopeFolder) + u'/' + name;
    const QFileInfo stored(path);
    if (!stored.exists() || stored.size() != byteLength->get<qint64>()) {
        failVerification(); // gone or cut short: damaged
    }
    // A blob that is there but cannot be opened now is unknown, not damaged.
    std::error_code error = journalFault(JournalOperation::open, path);
    if (QFile probe(path); !error && !probe.open(QIODevice::ReadOnly)) {
        error = std::make_error_code(std::errc::permission_denied);
    }
    if (error) {
        throwUnread(path, error);
    }
    if (sha256HexOfFile(path) != digest) {
        failVerification();
    }
    m_verifiedBlobPaths.insert(path);
    return path;
}

std::optional<FileViewerDraftStore::StampedDraft> FileViewerDraftStore::draftOfGeneration(
    const QString &generationPath, const ViewerDraftScope &scope, const QString &folder,
    bool &isRemoval)
{
    isRemoval = false;
    const GenerationRead read = readGeneration(generationPath);
    if (read.outcome == GenerationRead::Outcome::unread) {
        throwUnread(generationPath, read.error);
    }
    if (read.outcome == GenerationRead::Outcome::damaged) {
        return std::nullopt;
    }
    const Json &payload = read.payload;
    const auto version = payload.find("schemaVersion");
    if (version == payload.end() || !version->is_number_integer()
        || version->get<qint64>() != kSchemaVersion || scopeOfPayload(payload) != scope) {
        return std::nullopt;
    }
    const auto removed = payload.find("removed");
    if (removed != payload.end() && *removed == true) {
        isRemoval = true;
        return std::nullopt;
    }
    try {
        return StampedDraft{ draftFromPayload(payload, scope,
                                 [&](const Json &entry) { return readBlob(folder, entry); }),
            generationStamp(generationPath), sequenceOfPayload(payload),
            QFileInfo(folder).fileName() };
    } catch (const FileException &failure) {
        if (failure.kind() == FileFailure::readFailed) {
            throw; // a blob that cannot be opened now
        }
        return std::nullopt;
    } catch (const std::exception &) {
        return std::nullopt; // damaged: the next older generation is tried
    }
}

std::optional<FileViewerDraftStore::StampedDraft> FileViewerDraftStore::newestDraft(
    const ViewerDraftScope &scope, const QString &folder)
{
    for (int listing = 1;; ++listing) {
        std::error_code error;
        const std::optional<QStringList> generations = generationsNewestFirst(folder, error);
        if (!generations) {
            // Unknown, never "none": a restore that took it for none would let the tab's next
            // writes roll the draft out of the kept generations.
            throwUnread(folder, error);
        }
        try {
            for (const QString &generation : *generations) {
                bool isRemoval = false;
                if (std::optional<StampedDraft> draft =
                        draftOfGeneration(generation, scope, folder, isRemoval)) {
                    return draft;
                }
                if (isRemoval) {
                    return std::nullopt; // a removal hides every older generation
                }
            }
            return std::nullopt;
        } catch (const FileException &unread) {
            const bool replaced =
                unread.osError() == OsError::posix(ENOENT) && listing < kListingsOfAChangingFolder;
            if (!replaced) {
                throw;
            }
        }
    }
}

std::optional<ViewerEditDraft> FileViewerDraftStore::load(const ViewerDraftScope &scope)
{
    if (std::optional<StampedDraft> newest = newestDraft(scope, scopeFolder(scope))) {
        return std::move(newest->draft);
    }
    return std::nullopt;
}

QList<ViewerEditDraft> FileViewerDraftStore::pendingForOwner(const QString &ownerId)
{
    return pendingDraftsOf(ownerId, std::nullopt).drafts;
}

namespace {

FolderSelection selectionOf(
    const QString &ownerId, const std::optional<ViewerDraftStore::DraftFile> &file)
{
    return file ? FolderSelection::ofFile(ownerId, file->projectId, file->origin)
                : FolderSelection::ofOwner(ownerId);
}

} // namespace

bool FileViewerDraftStore::someFolderUnread(
    const QString &ownerId, const std::optional<DraftFile> &file)
{
    const std::optional<QStringList> folderNames = listFolder(m_root, EntryKind::folder);
    if (!folderNames) {
        return true;
    }
    const FolderSelection selection = selectionOf(ownerId, file);
    return std::any_of(folderNames->cbegin(), folderNames->cend(), [&](const QString &name) {
        return mayHold(name, selection, knownScopeOf(name))
            && !listFolder(m_root + u'/' + name, EntryKind::file).has_value();
    });
}

ViewerDraftStore::PendingDrafts FileViewerDraftStore::pendingDraftsOf(
    const QString &ownerId, const std::optional<DraftFile> &file)
{
    PendingDrafts pending;
    QList<StampedDraft> found;
    const FolderSelection selection = selectionOf(ownerId, file);
    // A root or a folder that cannot be read shows no draft now and keeps what it holds, and
    // the answer says that one may wait there.
    const std::optional<QStringList> folderNames = listFolder(m_root, EntryKind::folder);
    pending.someUnread = !folderNames;
    for (const QString &folderName : folderNames.value_or(QStringList())) {
        if (!mayHold(folderName, selection, knownScopeOf(folderName))) {
            continue;
        }
        try {
            const std::optional<ViewerDraftScope> scope = scopeOfFolder(folderName);
            if (!scope || scope->ownerId != ownerId
                || (file
                    && (scope->projectId != file->projectId || scope->origin != file->origin))) {
                continue;
            }
            if (std::optional<StampedDraft> newest =
                    newestDraft(*scope, m_root + u'/' + folderName)) {
                found.append(std::move(*newest));
            }
        } catch (const FileException &) {
            pending.someUnread = true; // unknown, not none
        }
    }
    // Newest first, so that a page which takes the first draft of a file takes its latest
    // edits, whatever order the system lists the folders in and whatever the clock did.
    std::sort(found.begin(), found.end(), writtenLater<StampedDraft>);
    for (StampedDraft &stamped : found) {
        pending.drafts.append(std::move(stamped.draft));
    }
    return pending;
}

} // namespace korvane
