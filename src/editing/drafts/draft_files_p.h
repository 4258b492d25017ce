#pragma once

#include "base/json.h"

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

// Makes every listing of a folder that `refuses` names fail, as the system's listing fails
// for a folder its user may not read; empty: none. For tests, which cannot make the system
// refuse when they run as the administrator, who reads every folder.
void setFolderListingRefusal(std::function<bool(const QString &folder)> refuses);

// Committed generations (names ending in ".json"), newest first by full path; none when the
// folder cannot be listed.
std::optional<QStringList> generationsNewestFirst(const QString &scopeFolder);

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

// The payload of a generation whose file parses, whose checksum matches and whose payload
// is a JSON object; none otherwise.
std::optional<Json> readVerifiedPayload(const QString &generationPath);

// Writes bytes to `path` + ".pending-<random>", flushed, and renames them onto `path`.
// Throws FileException(writeFailed).
void writeBlobFile(const QString &path, const QByteArray &bytes);

} // namespace korvane::drafts
