/*
 * Keeps one guest identity and one versioned review document per project as JSON files, and
 * replaces a document only when the caller names the generation it is based on. A public call
 * picks a lock path and hands locked() a function that prepares the folder and an action to run
 * there; the result arrives through a future. Reading and storing both go through newestIn, so the
 * comparison and the write after it happen under one lock. Snapshots are never edited in place: a
 * new one is renamed from a pending file, and only then are old ones removed. Helpers report
 * trouble by throwing, and locked() turns that into a failed future.
 */
#include "review/local/viewer_file_local_review_store.h"

#include "base/files.h"
#include "base/sha256.h"
#include "base/shared_future.h"
#include "base/uuid_v4.h"
#include "platform/durable_file.h"
#include "platform/file_lock.h"
#include "platform/regular_file.h"
#include "review/local/local_review_lock_queue.h"
#include "review/review_validation.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace korvane {

namespace fs = std::filesystem;
namespace V = ReviewValidation;
using namespace Qt::StringLiterals;

LocalReviewStore::~LocalReviewStore() = default;

namespace {

// The envelope's limit: a project's whole review with its 20,000 rows fits many times over.
constexpr std::uint64_t kMaxSnapshotBytes = 33554432;
// The three short identity fields with a 36-character id need roughly 100 bytes, so a larger file
// cannot be one written here.
constexpr std::uint64_t kMaxIdentityBytes = 1024;
// More snapshot files than interrupted clean-ups can leave mean a folder not written by us.
constexpr std::size_t kMaxSnapshotFiles = 8;
constexpr const char *kSnapshotFormat = "com.ostrel.korvane.local-review.snapshot";
constexpr const char *kIdentityLock = ".identity.lock";
constexpr const char *kStoreLock = ".store.lock";

[[noreturn]] void fail(ReviewFailure failure)
{
    throw ReviewException(failure);
}

// Does nothing for a clear error code, so calls that return one can be wrapped directly.
void throwIf(const std::error_code &error, FileFailure kind, const QString &what)
{
    if (error) {
        throw FileException(kind, what, osErrorOf(error));
    }
}

// Goes through UTF-16 because a narrow string may be read in the local code page on Windows, which
// would spoil folder names with non-ASCII letters.
fs::path pathOf(const QString &path)
{
    return fs::path(path.toStdU16String());
}

QString nameOf(const fs::path &path)
{
    return QString::fromStdU16String(path.filename().u16string());
}

// The root as the file system resolves it, created with any missing parents first.
fs::path resolvedRoot(const QString &root)
{
    throwIf(createFoldersDurably(pathOf(root)), FileFailure::createFailed,
        u"Cannot create the review folder"_s);
    fs::path resolved;
    throwIf(resolvePath(pathOf(root), resolved), FileFailure::readFailed,
        u"Cannot resolve the review folder"_s);
    return resolved;
}

// The entries of a folder, links not followed.
std::vector<fs::directory_entry> entriesOf(const fs::path &folder)
{
    // The error-code overloads keep failures in the FileException family; a range-based for would
    // throw filesystem_error, which cleanUp does not catch.
    std::error_code error;
    std::vector<fs::directory_entry> entries;
    fs::directory_iterator it(folder, error);
    throwIf(error, FileFailure::readFailed, u"Cannot list the review folder"_s);
    for (; it != fs::directory_iterator(); it.increment(error)) {
        throwIf(error, FileFailure::readFailed, u"Cannot list the review folder"_s);
        entries.push_back(*it);
    }
    // A failed increment can turn the iterator into the end iterator, which leaves the loop before
    // the check inside it. Without this check a partial listing would pass as complete and could
    // hide the newest snapshot.
    throwIf(error, FileFailure::readFailed, u"Cannot list the review folder"_s);
    return entries;
}

// symlink_status describes the entry itself, so a link to a regular file does not count as
// regular.
bool isRegularEntry(const fs::directory_entry &entry)
{
    std::error_code error;
    const fs::file_status status = entry.symlink_status(error);
    throwIf(error, FileFailure::readFailed, u"Cannot inspect the review folder"_s);
    return fs::is_regular_file(status);
}

// Reads a whole regular file of at most `limit` bytes (and at least one); invalidData for one
// of another size or a link, the file system's error for a failed read.
QByteArray readWholeFile(const fs::path &path, std::uint64_t limit)
{
    RegularFile file;
    const RegularFile::Outcome outcome = file.open(path);
    // If the open failed but left no error code, throwIf returns and the next check refuses the
    // file as invalidData.
    if (outcome == RegularFile::Outcome::failed) {
        throwIf(file.error(), FileFailure::readFailed, u"Cannot read the review file"_s);
    }
    // The size is tested before the read, so an oversized file is refused without allocating
    // memory for it.
    if (outcome != RegularFile::Outcome::opened || file.size() == 0 || file.size() > limit) {
        fail(ReviewFailure::invalidData);
    }
    std::string bytes;
    throwIf(file.read(static_cast<std::size_t>(file.size()), bytes), FileFailure::readFailed,
        u"Cannot read the review file"_s);
    if (bytes.size() != file.size()) {
        fail(ReviewFailure::invalidData); // shortened while read
    }
    return QByteArray::fromStdString(bytes);
}

// Gives two characters per byte: 16 bytes become the 32 hex digits that snapshotPattern expects.
QString randomHex(int bytes)
{
    QByteArray random(bytes, '\0');
    openSslRandomBytes(reinterpret_cast<unsigned char *>(random.data()), bytes);
    return QString::fromLatin1(random.toHex());
}

// Writes durably under the pending name and renames it into place; the pending file never
// outlives a failure.
void writeThroughPending(const fs::path &pending, const fs::path &target, const QByteArray &bytes)
{
    // The contents go to disk before the final name exists; in the other order a crash could leave
    // a .json name over incomplete data, which readers refuse.
    std::error_code error = writeFileDurably(pending, bytes.constData(), bytes.size());
    if (!error) {
        error = renameDurably(pending, target);
    }
    if (error) {
        // The removal has its own error code, so the first failure is the one reported.
        std::error_code ignored;
        fs::remove(pending, ignored);
        throwIf(error, FileFailure::writeFailed, u"Cannot write the review file"_s);
    }
}

// Takes the operating system's lock of `lockName` in `folder` (never through a link there) and
// runs `action` while holding it; the lock is given back before the caller learns the outcome.
template <typename Action>
void underFileLock(const fs::path &folder, const char *lockName, Action &&action)
{
    const fs::path lockPath = folder / lockName;
    FileEntryType type = FileEntryType::missing;
    throwIf(fileEntryTypeOf(lockPath, type), FileFailure::readFailed,
        u"Cannot inspect the review lock"_s);
    // A missing entry passes, as on the first use of a folder; only something other than a regular
    // file is refused.
    if (type == FileEntryType::other) {
        fail(ReviewFailure::invalidData);
    }
    // Lives until the function ends, so the lock covers the whole action and is also given back
    // when the action throws.
    FileLock lock;
    if (lock.lock(lockPath) != FileLock::Outcome::locked) {
        // A failure without an error code is reported as io_error, because throwIf would return on
        // a clear code and the action would then run without the lock.
        throwIf(lock.error() ? lock.error() : std::make_error_code(std::errc::io_error),
            FileFailure::writeFailed, u"Cannot lock the review folder"_s);
    }
    action();
}

// Runs `action` on a worker after the process's earlier tasks of the lock, holding the
// operating system's lock of `lockName` in the folder `prepare` makes.
template <typename T>
QFuture<T> locked(const QString &queueKey, std::function<fs::path()> prepare, const char *lockName,
    std::function<T(const fs::path &folder)> action)
{
    SharedPromise<T> promise;
    // Everything is captured by value, since the job can run after locked() has returned.
    // `lockName` is copied only as a pointer and must therefore point to static storage, as the
    // two lock constants do.
    LocalReviewLockQueue::enqueue(queueKey.toStdString(), [=] {
        std::exception_ptr failure;
        // An optional cannot hold void, so a bool takes its place for actions without a result.
        std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> outcome;
        try {
            const fs::path folder = prepare();
            underFileLock(folder, lockName, [&] {
                if constexpr (std::is_void_v<T>) {
                    action(folder);
                    outcome = true;
                } else {
                    outcome = action(folder);
                }
            });
        } catch (...) {
            // Catches everything, file system errors and failures of `prepare` included, because a
            // queued job must not throw.
            failure = std::current_exception();
        }
        if (failure) {
            promise.fail(failure);
        } else if constexpr (std::is_void_v<T>) {
            promise.resolve();
        } else {
            // For a read, T is itself an optional: a project without snapshots leaves `outcome`
            // set, holding an empty inner value, so the dereference is valid.
            promise.resolve(std::move(*outcome));
        }
    });
    return promise.future();
}

// --- the guest identity ---

Json identityJson(const QString &actorId)
{
    // readIdentity compares the first two fields with these exact values; a change here without
    // one there makes new identities unreadable.
    Json json;
    json["schema_version"] = 1;
    json["storage_kind"] = "local_guest_only";
    json["local_actor_id"] = jsonString(actorId);
    return json;
}

QString readIdentity(const fs::directory_entry &entry)
{
    const QByteArray bytes = readWholeFile(entry.path(), kMaxIdentityBytes);
    QString actorId;
    try {
        const Json json = parseJson(bytes);
        // Accepts lowercase hex only, in groups of 8, 4, 4, 4 and 12 digits, and does not check
        // the UUID's version digit.
        static const QRegularExpression uuidPattern(
            u"^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"_s);
        const Json &id = V::field(json, "local_actor_id");
        if (!json.is_object() || V::field(json, "schema_version") != Json(1)
            || V::field(json, "storage_kind") != Json("local_guest_only") || !id.is_string()
            || !uuidPattern.match(qStringFromJson(id)).hasMatch()) {
            fail(ReviewFailure::invalidData);
        }
        actorId = qStringFromJson(id);
    } catch (const FormatException &) {
        fail(ReviewFailure::invalidData);
    } catch (const Json::exception &) {
        fail(ReviewFailure::invalidData);
    }
    // The id must also be the one in the file name, so an identity file that was renamed, or
    // edited to another id, is refused.
    if (nameOf(entry.path()) != u"guest-"_s + actorId + u".json"_s) {
        fail(ReviewFailure::invalidData);
    }
    return actorId;
}

// Returns the one stored guest id or creates it. It must run under the identity lock: otherwise
// two processes starting together could both find none and each write one, and every later call
// would fail on the pair.
QString identityIn(const fs::path &root)
{
    std::vector<fs::directory_entry> identities;
    for (const fs::directory_entry &entry : entriesOf(root)) {
        const QString name = nameOf(entry.path());
        if (name.startsWith(u"guest-"_s) && name.endsWith(u".json"_s)) {
            // Refused rather than skipped, because skipping it would look like a first use and
            // create a second guest.
            if (!isRegularEntry(entry)) {
                fail(ReviewFailure::invalidData);
            }
            identities.push_back(entry);
        }
    }
    // Picking one of several would be a guess, and project folder names depend on the actor id, so
    // a wrong pick would make existing reviews seem to be gone.
    if (identities.size() > 1) {
        fail(ReviewFailure::invalidData);
    }
    if (identities.size() == 1) {
        return readIdentity(identities.front());
    }
    // A process killed before the rename leaves only a .pending file, which the search above
    // ignores; the next call then makes a fresh id.
    const QString actorId = makeUuidV4();
    const QString stem = u"guest-"_s + actorId;
    writeThroughPending(root / pathOf(stem + u".pending"_s), root / pathOf(stem + u".json"_s),
        writeJsonBytes(identityJson(actorId)));
    return actorId;
}

// --- snapshots ---

struct SnapshotFile
{
    fs::path path;
    qint64 generation = 0;
};

// Sixteen digits reach at most 9,999,999,999,999,999, well inside qint64, so converting the
// captured generation cannot overflow.
const QRegularExpression &snapshotPattern()
{
    static const QRegularExpression pattern(u"^(\\d{16})-([0-9a-f]{32})\\.json$"_s);
    return pattern;
}

const QRegularExpression &pendingPattern()
{
    static const QRegularExpression pattern(u"^\\d{16}-[0-9a-f]{32}\\.pending$"_s);
    return pattern;
}

// The snapshot files, newest first.
std::vector<SnapshotFile> snapshotsIn(const fs::path &folder)
{
    std::vector<SnapshotFile> snapshots;
    for (const fs::directory_entry &entry : entriesOf(folder)) {
        const QRegularExpressionMatch match = snapshotPattern().match(nameOf(entry.path()));
        if (!match.hasMatch()) {
            continue;
        }
        // The count is tested before adding, so eight snapshots are accepted and the ninth
        // matching entry fails the call.
        if (!isRegularEntry(entry) || snapshots.size() == kMaxSnapshotFiles) {
            fail(ReviewFailure::invalidData);
        }
        snapshots.push_back({ entry.path(), match.captured(1).toLongLong() });
    }
    std::sort(snapshots.begin(), snapshots.end(),
        [](const SnapshotFile &a, const SnapshotFile &b) { return a.generation > b.generation; });
    return snapshots;
}

std::optional<LocalReviewDocument> newestIn(
    const fs::path &folder, const QString &actorId, const QString &projectId)
{
    const std::vector<SnapshotFile> snapshots = snapshotsIn(folder);
    if (snapshots.empty()) {
        return std::nullopt;
    }
    // The random suffix lets two files carry the same generation, such as 5, and nothing tells
    // which is right. After sorting, a tie for the newest sits in the first two places; ties among
    // older files are not looked at.
    if (snapshots.size() > 1 && snapshots[0].generation == snapshots[1].generation) {
        fail(ReviewFailure::invalidData);
    }
    const QByteArray bytes = readWholeFile(snapshots[0].path, kMaxSnapshotBytes);
    try {
        const Json envelope = parseJson(bytes);
        if (!envelope.is_object() || V::field(envelope, "format") != Json(kSnapshotFormat)) {
            fail(ReviewFailure::invalidData);
        }
        const Json &document = V::field(envelope, "document");
        // The hash covers the document as writeJsonBytes writes it again after parsing, not the
        // raw bytes of the file. Its output must therefore stay stable: a change in key order or
        // number format would make stored snapshots fail here.
        if (!document.is_object()
            || V::field(envelope, "sha256") != jsonString(sha256Hex(writeJsonBytes(document)))) {
            fail(ReviewFailure::invalidData);
        }
        const LocalReviewDocument read = LocalReviewDocument::fromJson(document);
        // Ties the contents to the file name and the folder: a snapshot copied in from another
        // project, or renamed to a higher generation, is refused even though its hash fits.
        if (read.generation() != snapshots[0].generation || read.localActorId() != actorId
            || read.scope().projectId() != projectId) {
            fail(ReviewFailure::invalidData);
        }
        return read;
    } catch (const ReviewException &) {
        // Keeps the kind of a ReviewException; the handler below would turn it into invalidData
        // like any other failure.
        throw;
    } catch (...) {
        fail(ReviewFailure::invalidData);
    }
}

QByteArray envelopeBytes(const LocalReviewDocument &document)
{
    const Json json = document.toJson();
    Json envelope;
    envelope["format"] = kSnapshotFormat;
    envelope["sha256"] = jsonString(sha256Hex(writeJsonBytes(json)));
    envelope["document"] = json;
    QByteArray bytes = writeJsonBytes(envelope);
    // The same limit as in newestIn, applied before anything is written, so that no snapshot is
    // stored that could not be read back.
    if (static_cast<std::uint64_t>(bytes.size()) > kMaxSnapshotBytes) {
        fail(ReviewFailure::invalidInput);
    }
    return bytes;
}

// Older generations and left-over pending files go; failures to remove them change nothing.
void cleanUp(const fs::path &folder, qint64 generation)
{
    // The new snapshot is already in place here. Letting a file error out would report a completed
    // swap as failed, and a retry would then end in conflict.
    try {
        for (const fs::directory_entry &entry : entriesOf(folder)) {
            const QString name = nameOf(entry.path());
            const QRegularExpressionMatch match = snapshotPattern().match(name);
            // After storing generation 7 this removes 5 and below and keeps 6 and 7.
            const bool old = match.hasMatch() && match.captured(1).toLongLong() < generation - 1;
            // Under the store lock a pending file can only be a leftover, since the current writer
            // has already renamed its own.
            if ((old || pendingPattern().match(name).hasMatch()) && isRegularEntry(entry)) {
                std::error_code ignored;
                fs::remove(entry.path(), ignored);
            }
        }
    } catch (const FileException &) {
    }
}

void storeNext(const fs::path &folder, const LocalReviewDocument &document,
    qint64 expectedGeneration, const QString &actorId, const QString &projectId)
{
    const std::optional<LocalReviewDocument> stored = newestIn(folder, actorId, projectId);
    // No stored document counts as generation 0, so a first store expects 0. If another window has
    // stored 5 while the caller still expects 4, nothing is written.
    if ((stored ? stored->generation() : 0) != expectedGeneration) {
        fail(ReviewFailure::conflict);
    }
    const QByteArray bytes = envelopeBytes(document);
    // Generation 42 gives "0000000000000042-" and 32 hex digits, the form both name patterns look
    // for.
    const QString stem =
        u"%1-%2"_s.arg(document.generation(), 16, 10, QLatin1Char('0')).arg(randomHex(16));
    writeThroughPending(
        folder / pathOf(stem + u".pending"_s), folder / pathOf(stem + u".json"_s), bytes);
    cleanUp(folder, document.generation());
}

} // namespace

// The path is made absolute once, so a later change of working directory cannot move the store,
// and it is cleaned so that "a/../b" and "b" share one queue key.
ViewerFileLocalReviewStore::ViewerFileLocalReviewStore(QString rootFolder)
    : m_root(QDir::cleanPath(QDir(rootFolder).absolutePath()))
{
}

QString ViewerFileLocalReviewStore::projectFolderName(
    const QString &actorId, const QString &projectId)
{
    // Built to validate the two ids. The third argument does not enter the name, so all revisions
    // of a project share one folder.
    const ReviewScope scope(actorId, projectId, QString(64, u'0'));
    // The line feed keeps pairs apart: without it, "ab" with "c" and "a" with "bc" would give the
    // same hash.
    return sha256Hex(scope.ownerId() + u'\n' + scope.projectId());
}

QFuture<QString> ViewerFileLocalReviewStore::localActorId()
{
    const QString root = m_root;
    return locked<QString>(
        joinPath(root, QString::fromLatin1(kIdentityLock)), [root] { return resolvedRoot(root); },
        kIdentityLock, [](const fs::path &folder) { return identityIn(folder); });
}

namespace {

// The project folder inside the resolved root, created when missing; invalidData when it
// resolves elsewhere (a link put in its place).
std::function<fs::path()> projectFolderOf(const QString &root, const QString &name)
{
    return [root, name] {
        // Starts from the resolved root so that a root reached through a link still passes the
        // comparison below, which then fails only for a link at the project folder itself.
        const fs::path base = resolvedRoot(root);
        const fs::path folder = base / pathOf(name);
        throwIf(createFoldersDurably(folder), FileFailure::createFailed,
            u"Cannot create the review folder"_s);
        fs::path resolved;
        throwIf(resolvePath(folder, resolved), FileFailure::readFailed,
            u"Cannot resolve the review folder"_s);
        if (resolved != folder) {
            fail(ReviewFailure::invalidData);
        }
        return folder;
    };
}

} // namespace

// Reads take the store lock too, since a writer's cleanUp could otherwise delete the file between
// listing and opening it.
QFuture<std::optional<LocalReviewDocument>> ViewerFileLocalReviewStore::read(
    const QString &actorId, const QString &projectId)
{
    // Ids that form no scope throw on the calling thread; the caller gets them as a failed future,
    // like errors from the worker.
    try {
        const QString name = projectFolderName(actorId, projectId);
        return locked<std::optional<LocalReviewDocument>>(
            joinPath(m_root, name, QString::fromLatin1(kStoreLock)), projectFolderOf(m_root, name),
            kStoreLock, [actorId, projectId](const fs::path &folder) {
                return newestIn(folder, actorId, projectId);
            });
    } catch (...) {
        return failedFuture<std::optional<LocalReviewDocument>>(std::current_exception());
    }
}

QFuture<void> ViewerFileLocalReviewStore::compareAndSwap(const LocalReviewDocument &document,
    qint64 expectedGeneration, const QString &actorId, const QString &projectId)
{
    try {
        const QString name = projectFolderName(actorId, projectId);
        // The document must already carry the next generation: 5 when 4 is expected, 1 for the
        // first. Checked before queueing, so a wrong call touches no files.
        if (expectedGeneration < 0 || document.generation() != expectedGeneration + 1
            || document.localActorId() != actorId || document.scope().projectId() != projectId) {
            fail(ReviewFailure::invalidInput);
        }
        return locked<void>(joinPath(m_root, name, QString::fromLatin1(kStoreLock)),
            projectFolderOf(m_root, name), kStoreLock,
            [document, expectedGeneration, actorId, projectId](const fs::path &folder) {
                storeNext(folder, document, expectedGeneration, actorId, projectId);
            });
    } catch (...) {
        return failedFuture<void>(std::current_exception());
    }
}

} // namespace korvane
