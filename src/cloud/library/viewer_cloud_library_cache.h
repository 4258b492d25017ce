#pragma once

#include "base/instant.h"
#include "cloud/library/viewer_cloud_library.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <memory>
#include <optional>

namespace korvane {

class ViewerCloudLibraryLoadScope;

// The library cache of one account: "library-v4.json" in the account's folder of the cloud
// cache root, with "library-v4.json.bak" holding the previous valid file, and the older
// versions 3 and 2 read back but never written. One JSON object of at most 5 MiB.
inline constexpr qint64 kMaxLibraryCacheBytes = 5242880;

// The account's folder: the root and the account id. Ids from the backend become folder
// names, so anything but a UUID is refused (FormatException) before it touches a path.
QString cloudAccountCacheFolder(const QString &cacheRoot, const QString &accountId);
QString libraryCacheFile(const QString &cacheRoot, const QString &accountId);

// What the cache holds, in the file's key order.
struct ViewerCloudLibraryCacheContent
{
    QList<ViewerCloudArchiveItem> archiveItems;
    QList<ViewerCloudBackup> backups;
    QList<ViewerCloudProjectHead> heads;
    QHash<QString, ViewerCloudProjectCardImageSelection> cardImageSelectionsByProject;
    bool authoritativeHeads = true;
};

QByteArray encodeLibraryCache(const ViewerCloudLibraryCacheContent &content,
    const QString &accountId, const Instant &cachedAt);
// The library of a cache text (fromCache true); FormatException or JsonTypeError otherwise.
ViewerCloudLibrary decodeLibraryCache(const QByteArray &text, const QString &accountId);

// Writes "library-v4.json" through its queue: the text is decoded back from the temporary
// file before it replaces the cache, a decodable earlier cache is copied to the backup first,
// and the scope is checked before the first step and before the rename. A text above 5 MiB
// fails with "Cloud library cache is too large." before any file is touched.
QFuture<void> writeLibraryCache(const QString &cacheRoot, const QString &accountId,
    const ViewerCloudLibraryCacheContent &content,
    std::shared_ptr<ViewerCloudLibraryLoadScope> scope);

// The first of v4, v4.bak, v3, v3.bak, v2, v2.bak that decodes for the account, or none.
// A file that cannot be read or decoded is passed over; a failure to test a file's existence
// or size ends the read with that failure.
std::optional<ViewerCloudLibrary> readLibraryCache(
    const QString &cacheRoot, const QString &accountId);

} // namespace korvane
