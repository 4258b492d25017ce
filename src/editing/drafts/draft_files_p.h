#pragma once

#include "base/json.h"
#include "platform/file_lock.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>

namespace korvane::drafts {

// Files of one scope folder:
//   writer.lease                     empty; locked while a window owns the scope
//   <generation>.json                committed generations, the two newest kept
//   <generation>.pending             a generation being written
//   blobs/<sha256>[.korvane]         photos and packages, written once
//   blobs/<name>.pending-<random>    a blob being written
// A generation name is "<stamp, 20 digits>-<counter, 8 digits>-<random>", so the names of a
// scope sort by the time they were written. A ".pending" file is what a crash leaves
// behind; no reader looks at one.

inline constexpr int kKeptGenerations = 2;

// Exclusive upper bound of the random parts of names.
inline constexpr quint32 kRandomBound = 2147483647u; // 2^31 - 1

QString leasePath(const QString &scopeFolder);
std::filesystem::path filesystemPath(const QString &path);

// Creates the folder with its parents, each new one flushed into its parent folder. Throws
// FileException(createFailed).
void createFolder(const QString &folder);
QString blobFolder(const QString &scopeFolder);

// The names of the entries of one kind in `folder`; files are every entry but folders. When
// the folder is there but cannot be listed (the system refuses to read it, or reading it
// failed part way) `error` tells why and no names come back: what the folder holds is then
// unknown, never "empty". A folder that does not exist lists as empty.
enum class EntryKind { file, folder };
QStringList listFolder(const QString &folder, EntryKind kind, std::error_code &error);
// The same; none when the folder cannot be listed.
std::optional<QStringList> listFolder(const QString &folder, EntryKind kind);

// Every operation of the journal on a file or folder passes this seam before it reaches the
// system, so that a test can fail any of them as the system does (a refusal, a file gone, a
// file another program holds, a full disk): tests run as the administrator, whom the system
// never refuses, and cannot fill a disk on demand.
enum class JournalOperation { list, create, open, read, write, rename, remove, lock };
// Answers the error an operation on `path` fails with, or none to let it run.
using JournalFault = std::function<std::error_code(JournalOperation, const QString &path)>;
// Installs the fault of every operation from now on; empty: none.
void setJournalFault(JournalFault fault);
// The error the installed fault gives the operation; none when it runs.
std::error_code journalFault(JournalOperation operation, const QString &path);
// A journal fault that refuses every listing of a folder that `refuses` names, as the system
// does for a folder its user may not read; empty: none.
void setFolderListingRefusal(std::function<bool(const QString &folder)> refuses);

// Committed generations (names ending in ".json"), newest first by full path; none when the
// folder cannot be listed.
std::optional<QStringList> generationsNewestFirst(const QString &scopeFolder);
// The same, with the system's reason in `error` when the folder cannot be listed.
std::optional<QStringList> generationsNewestFirst(
    const QString &scopeFolder, std::error_code &error);

// The stamp a generation's name begins with: when it was written, in microseconds since the
// epoch; 0 when the name does not parse.
qint64 generationStamp(const QString &generationPath);

// The next generation's name: the stamp is the later of now (microseconds since the epoch)
// and the newest generation's stamp plus 1, so names keep growing when the clock steps back.
// Throws FileException(readFailed) when the folder cannot be listed: a stamp taken without
// seeing the newest one might sort below it and be hidden by an older record. The journal
// could not be read then, which the page words otherwise than a full disk.
QString nextGenerationName(const QString &scopeFolder, qint64 nowMicroseconds, quint64 counter);

// Writes {"payload", "sha256"} as "<name>.pending", flushed, and renames it to "<name>.json",
// flushing the folder. Throws FileException(writeFailed).
void commitGeneration(const QString &scopeFolder, const QString &name, const Json &payload);

// Deletes a file, or a folder that is empty; true when it is gone. A delete the system refuses
// is logged, so that a journal that keeps growing can be explained; a folder that is not empty
// is not, since a window may have claimed it again meanwhile.
bool removeJournalEntry(const QString &path);

// Deletes all but the newest generations; nothing when the folder cannot be listed. A delete
// that fails is logged and otherwise ignored.
void pruneGenerations(const QString &scopeFolder);

// The bytes of a file of the journal; none, with the system's reason in `error`, when it cannot
// be opened or read.
std::optional<QByteArray> readJournalFile(const QString &path, std::error_code &error);

// What reading a generation found. A file that cannot be opened or read now is not a damaged
// one: what it holds is unknown, and nothing may take its place (an older generation, a new
// draft written over the scope, a prune that rolls it out); only a file that was read and
// fails its checks is damaged.
struct GenerationRead
{
    enum class Outcome { verified, damaged, unread };
    Outcome outcome = Outcome::damaged;
    Json payload; // the verified payload, a JSON object
    std::error_code error; // why it was unread
};
GenerationRead readGeneration(const QString &generationPath);

// The payload of a generation whose file parses, whose checksum matches and whose payload
// is a JSON object; none otherwise, also when it could not be read.
std::optional<Json> readVerifiedPayload(const QString &generationPath);

// Tries the lock of the file at `path` (a lease) through the seam; a fault of a busy resource
// reads as a lock another window holds. `error` tells why it was not taken.
FileLock::Outcome tryLockJournalFile(FileLock &lock, const QString &path, std::error_code &error);

// Writes bytes to `path` + ".pending-<random>", flushed, and renames them onto `path`.
// Throws FileException(writeFailed).
void writeBlobFile(const QString &path, const QByteArray &bytes);

} // namespace korvane::drafts
