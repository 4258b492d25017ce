/*
 * Names a cached package by its account and content hash, and checks such a file against the
 * expected size and hash on a background worker.
 */
#include "cloud/viewer_cloud_revision_downloads.h"

#include "base/async.h"
#include "base/files.h"
#include "base/sha256.h"

#include <QFileInfo>

namespace korvane {

QString viewerCloudCachedPackagePath(
    const QString &cacheRoot, const QString &accountId, const QString &sha256)
{
    return joinPath(joinPath(cacheRoot, accountId), sha256 + QStringLiteral(".korvane"));
}

QFuture<bool> isVerifiedViewerCloudPath(
    const QString &path, qint64 byteLength, const QString &sha256)
{
    return runInBackground([path, byteLength, sha256] {
        try {
            const QFileInfo info(path);
            // The size is compared first, so a file cut short is rejected without being read
            // through for its hash.
            if (!info.isFile() || info.size() != byteLength) {
                return false;
            }
            const QString digest = sha256HexOfFile(path);
            // An empty digest never counts as a match, even if the expected hash is empty too.
            return !digest.isEmpty() && digest == sha256;
        } catch (...) {
            return false;
        }
    });
}

} // namespace korvane
