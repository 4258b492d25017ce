#pragma once

#include "base/instant.h"

#include <QString>

#include <QFuture>

#include <functional>

namespace korvane {

// One run of the cache maintenance: the bytes under the cache root after the run, the bytes
// of abandoned transfer files still there, and the bytes this run deleted.
struct ViewerCacheUsage
{
    qint64 totalBytes = 0;
    qint64 abandonedBytes = 0;
    qint64 removedBytes = 0;

    bool operator==(const ViewerCacheUsage &) const = default;
};

// Measures the local cloud cache and, when asked, deletes the remains of interrupted
// transfers: only ".partial.<pid>.<letters>" temporaries, never under "edit-drafts", "blobs"
// or "generated", only when they are 48 hours older than the start of the maintenance, only
// when their writing process is known to be gone, only inside the root (links resolved), at
// most 200 per run. A run reads the disk on the calling thread; callers run it in the
// background.
class ViewerCacheMaintenance
{
public:
    static constexpr int kDeletionLimit = 200; // per run, so one cleanup stays short
    static constexpr qint64 kMinimumAgeMicroseconds = 48LL * 60 * 60 * 1000 * 1000;

    // Whether the process with the id may still be running.
    using ProcessProbe = std::function<bool(qint64 processId)>;

    // `startTime` is the time every age is measured against.
    ViewerCacheMaintenance(QString root, Instant startTime, ProcessProbe processAlive);

    // Throws FileException when the walk or a file's status cannot be read; the files deleted
    // before then stay deleted.
    ViewerCacheUsage run(bool clean = false) const;

private:
    bool mayBeRunning(qint64 processId) const;

    QString m_root;
    Instant m_startTime;
    ProcessProbe m_processAlive;
};

// One maintenance of the cache root on a background worker, started now and asking this
// system whether writers still run: a measurement, or a cleanup that gives the usage after it.
QFuture<ViewerCacheUsage> inspectViewerCloudCache(const QString &root);
QFuture<ViewerCacheUsage> cleanViewerCloudCache(const QString &root);

} // namespace korvane
