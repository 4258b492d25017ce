#pragma once

#include "base/json.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <optional>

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

// Committed generations (names ending in ".json"), newest first by full path.
QStringList generationsNewestFirst(const QString &scopeFolder);

// The next generation's name: the stamp is the later of now (microseconds since the epoch)
// and the newest generation's stamp plus 1, so names keep growing when the clock steps back.
QString nextGenerationName(const QString &scopeFolder, qint64 nowMicroseconds, quint64 counter);

// Writes {"payload", "sha256"} as "<name>.pending", flushed, and renames it to "<name>.json",
// flushing the folder. Throws FileException(writeFailed).
void commitGeneration(const QString &scopeFolder, const QString &name, const Json &payload);

// Deletes all but the newest generations; failures are ignored.
void pruneGenerations(const QString &scopeFolder);

// The payload of a generation whose file parses, whose checksum matches and whose payload
// is a JSON object; none otherwise.
std::optional<Json> readVerifiedPayload(const QString &generationPath);

// Writes bytes to `path` + ".pending-<random>", flushed, and renames them onto `path`.
// Throws FileException(writeFailed).
void writeBlobFile(const QString &path, const QByteArray &bytes);

} // namespace korvane::drafts
