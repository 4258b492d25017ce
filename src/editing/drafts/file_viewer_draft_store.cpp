#include "editing/drafts/file_viewer_draft_store.h"

#include "base/files.h"
#include "base/instant.h"
#include "base/sha256.h"
#include "editing/drafts/draft_files_p.h"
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

QByteArray readVerifiedSource(const QString &sourcePath, const QString &sha256, qint64 byteLength)
{
    // The size first, so that a wrong file is not read whole.
    if (QFileInfo(sourcePath).size() != byteLength) {
        failVerification();
    }
    QFile source(sourcePath);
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
    return m_root + u'/' + scope.key();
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
        FileLock held;
        try {
            createFolder(folder);
        } catch (const FileException &) {
            return false;
        }
        if (held.tryLock(filesystemPath(lease)) != FileLock::Outcome::locked) {
            return false; // typically another window's lease; the file was closed again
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
        const QString folder = m_root + u'/' + key;
        // The lease shows other windows that this one lives and reads the folder's files:
        // without it, the first write of another window would take the folder for one a
        // window that is gone left behind and delete them.
        if (holdsFileInUse(folder, *inUse)) {
            continue;
        }
        const bool emptied = isDeadScope(folder) && emptyDeadScope(folder);
        m_leasesByKey.erase(key);
        m_releasedKeys.remove(key);
        if (emptied) {
            removeEmptyScopeFolder(folder);
        }
    }
}

void FileViewerDraftStore::close()
{
    m_releasedKeys.clear();
    m_leasesByKey.clear();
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
    // Taken after the name, so that a folder that cannot be listed uses up no number.
    if (const std::optional<qint64> sequence = takeWriteSequence(m_root)) {
        payload["sequence"] = *sequence;
    }
    commitGeneration(folder, name, payload);
    pruneGenerations(folder);
    reclaim(folder);
    giveBackLeasesNoTabNeeds();
    dropDeadScopesOfWindowsGone();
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

void FileViewerDraftStore::dropDeadScopesOfWindowsGone()
{
    const std::optional<QSet<QString>> inUse = filesInUse();
    if (m_droppedDeadScopes || !inUse) {
        return;
    }
    m_droppedDeadScopes = true;
    for (const QString &name : listFolder(m_root, EntryKind::folder).value_or(QStringList())) {
        if (m_leasesByKey.contains(name)) {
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
            // A lease another window holds marks a scope that is alive.
            if (lease.tryLock(filesystemPath(leasePath(folder))) != FileLock::Outcome::locked) {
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
    if (!sizeMatches || sha256HexOfFile(path) != sha256) {
        writeBlobFile(path, readVerifiedSource(sourcePath, sha256, byteLength));
    }
    m_verifiedBlobPaths.insert(path);
    return name;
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
    if (QFileInfo(path).size() != byteLength->get<qint64>() || sha256HexOfFile(path) != digest) {
        failVerification();
    }
    m_verifiedBlobPaths.insert(path);
    return path;
}

std::optional<FileViewerDraftStore::StampedDraft> FileViewerDraftStore::draftOfGeneration(
    const QString &generationPath, const ViewerDraftScope &scope, bool &isRemoval)
{
    isRemoval = false;
    const std::optional<Json> payload = readVerifiedPayload(generationPath);
    if (!payload) {
        return std::nullopt;
    }
    const auto version = payload->find("schemaVersion");
    if (version == payload->end() || !version->is_number_integer()
        || version->get<qint64>() != kSchemaVersion || scopeOfPayload(*payload) != scope) {
        return std::nullopt;
    }
    const auto removed = payload->find("removed");
    if (removed != payload->end() && *removed == true) {
        isRemoval = true;
        return std::nullopt;
    }
    const QString folder = scopeFolder(scope);
    try {
        return StampedDraft{ draftFromPayload(*payload, scope,
                                 [&](const Json &entry) { return readBlob(folder, entry); }),
            generationStamp(generationPath), sequenceOfPayload(*payload) };
    } catch (const std::exception &) {
        return std::nullopt; // damaged: the next older generation is tried
    }
}

std::optional<FileViewerDraftStore::StampedDraft> FileViewerDraftStore::newestDraft(
    const ViewerDraftScope &scope)
{
    const QString folder = scopeFolder(scope);
    const std::optional<QStringList> generations = generationsNewestFirst(folder);
    if (!generations) {
        // Unknown, never "none": a restore that took it for none would let the tab's next
        // writes roll the draft out of the kept generations.
        throw FileException(FileFailure::readFailed,
            QStringLiteral("Could not list %1").arg(QDir::toNativeSeparators(folder)));
    }
    for (const QString &generation : *generations) {
        bool isRemoval = false;
        if (std::optional<StampedDraft> draft = draftOfGeneration(generation, scope, isRemoval)) {
            return draft;
        }
        if (isRemoval) {
            return std::nullopt; // a removal hides every older generation
        }
    }
    return std::nullopt;
}

std::optional<ViewerEditDraft> FileViewerDraftStore::load(const ViewerDraftScope &scope)
{
    if (std::optional<StampedDraft> newest = newestDraft(scope)) {
        return std::move(newest->draft);
    }
    return std::nullopt;
}

QList<ViewerEditDraft> FileViewerDraftStore::pendingForOwner(const QString &ownerId)
{
    return pendingDraftsOf(ownerId).drafts;
}

bool FileViewerDraftStore::someFolderUnread()
{
    const std::optional<QStringList> folderNames = listFolder(m_root, EntryKind::folder);
    if (!folderNames) {
        return true;
    }
    return std::any_of(folderNames->cbegin(), folderNames->cend(), [this](const QString &name) {
        return !listFolder(m_root + u'/' + name, EntryKind::file).has_value();
    });
}

ViewerDraftStore::PendingDrafts FileViewerDraftStore::pendingDraftsOf(const QString &ownerId)
{
    PendingDrafts pending;
    QList<StampedDraft> found;
    // A root or a folder that cannot be listed shows no draft now and keeps what it holds, and
    // the answer says that one may wait there.
    const std::optional<QStringList> folderNames = listFolder(m_root, EntryKind::folder);
    pending.someUnread = !folderNames;
    for (const QString &folderName : folderNames.value_or(QStringList())) {
        const QString folder = m_root + u'/' + folderName;
        const std::optional<QStringList> generations = generationsNewestFirst(folder);
        if (!generations) {
            pending.someUnread = true;
            continue;
        }
        for (const QString &generation : *generations) {
            const std::optional<Json> payload = readVerifiedPayload(generation);
            if (!payload || !payload->contains("scope") || !payload->at("scope").is_object()) {
                continue;
            }
            const Json &scopeObject = payload->at("scope");
            const auto owner = scopeObject.find("ownerId");
            if (owner == scopeObject.end() || !owner->is_string()
                || qStringFromJson(*owner) != ownerId) {
                break; // another owner's folder
            }
            const std::optional<ViewerDraftScope> scope = scopeOfPayload(*payload);
            if (!scope) {
                continue; // read like an unreadable generation
            }
            // A folder renamed by hand no longer matches its scope and is left alone.
            if (folderName == scope->key()) {
                try {
                    if (std::optional<StampedDraft> newest = newestDraft(*scope)) {
                        found.append(std::move(*newest));
                    }
                } catch (const FileException &) {
                    pending.someUnread = true; // its listing failed since: unknown
                }
            }
            break;
        }
    }
    // Newest first, so that a page which takes the first draft of a file takes its latest
    // edits, whatever order the system lists the folders in and whatever the clock did: by the
    // journal's write sequence, and the drafts written before it kept one after those, by the
    // stamps of their names.
    std::stable_sort(found.begin(), found.end(), [](const StampedDraft &a, const StampedDraft &b) {
        if (a.sequence.has_value() != b.sequence.has_value()) {
            return a.sequence.has_value();
        }
        return a.sequence ? *a.sequence > *b.sequence : a.writtenAt > b.writtenAt;
    });
    for (StampedDraft &stamped : found) {
        pending.drafts.append(std::move(stamped.draft));
    }
    return pending;
}

} // namespace korvane
