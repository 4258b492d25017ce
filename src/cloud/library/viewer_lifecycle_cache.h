#pragma once

#include "cloud/library/viewer_project_lifecycle.h"

#include <QFuture>

#include <memory>

namespace korvane {

class ViewerCloudLibraryLoadScope;

// The lifecycle cache of one account: "lifecycle-v1.json" (a snapshot object) beside the lock
// file "lifecycle-v1.json.lock", whose exclusive lock orders the read-merge-write between the
// app's windows. The cache only grows: rows of projects the backend no longer names stay.
inline constexpr qint64 kMaxLifecycleCacheBytes = 5242880;

QString lifecycleCacheFile(const QString &cacheRoot, const QString &accountId);

// The cached rows, none without a file. A damaged file (unreadable JSON, a broken rule, above
// 5 MiB) would otherwise fail every load for good, so it is renamed aside to
// "lifecycle-v1.json.damaged" and read as no rows. Throws FileException when the file cannot
// be looked at.
QList<ViewerProjectLifecycle> readLifecycleCache(
    const QString &cacheRoot, const QString &accountId);

// Merges `fresh` into the cache under the lock (waiting for it on a worker) and gives the
// merged rows; the scope is checked once the lock is held, before the write and afterwards.
QFuture<QList<ViewerProjectLifecycle>> mergeLifecycleCache(const QString &cacheRoot,
    const QString &accountId, std::shared_ptr<ViewerCloudLibraryLoadScope> scope,
    const QList<ViewerProjectLifecycle> &fresh);

} // namespace korvane
