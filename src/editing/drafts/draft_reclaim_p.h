#pragma once

#include "base/json.h"

#include <QSet>
#include <QString>

namespace korvane::drafts {

// What the journal deletes again, so that it never grows with every publish. Everything here
// runs only under the scope's lease, so no other window writes the folder meanwhile. A folder
// that cannot be listed is unknown and keeps everything; a delete the system refuses is logged
// and leaves the file, which is only kept longer.
//
// A blob is needed while one of the kept generations names it (a load falls back to the
// older one when the newer is damaged) or while a tab still reads it: a load hands out blob
// paths as the photos and packages of what it restores, and an acknowledged upload stays the
// tab's package file. A scope is dead once it holds no draft: no committed generation at all,
// or a newest generation that reads as a removal record.

// The blob names a payload refers to: every "blob" text in it, wherever it stands.
QSet<QString> blobNamesOf(const Json &payload);

// `path` as the journal compares paths: forward slashes, no "." or ".." parts.
QString comparablePath(const QString &path);

// Whether a file of `inUse` (comparable paths) lies in `folder`.
bool holdsFileInUse(const QString &folder, const QSet<QString> &inUse);

// Deletes what crashed writes left (".pending" generations, ".pending-" blobs) and the blobs
// that neither a kept generation nor `inUse` names. Deletes no blob while a kept generation
// cannot be read, since its names are unknown then.
void reclaimScope(const QString &scopeFolder, const QSet<QString> &inUse);

// False too when the folder cannot be listed: it may hold a draft.
bool isDeadScope(const QString &scopeFolder);

// Deletes every file of a dead scope: the older generations first and the newest (the
// removal record) last, so that an interrupted drop never brings an older draft back; then
// the blobs and the lease file. The folder itself goes once its lease is given back
// (removeEmptyScopeFolder): Windows deletes a file only when its last handle closes. Stops,
// false, at a listing that fails or a generation that stays; true once the lease file is gone.
bool emptyDeadScope(const QString &scopeFolder);
void removeEmptyScopeFolder(const QString &scopeFolder);

} // namespace korvane::drafts
