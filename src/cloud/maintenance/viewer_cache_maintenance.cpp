/*
 * Walks the cache folder, adds up the size of its regular files and picks out abandoned partial
 * transfer files, which it deletes when asked. Each file passes through a chain of tests, from its
 * folder, name and age to its writer process and real location, and failing one leaves it counted
 * in the total only. In doubt a file is kept, for instance when the probe throws or the path
 * cannot be resolved. The two free functions run this on a background worker, differing only in
 * whether they clean.
 */
#include "cloud/maintenance/viewer_cache_maintenance.h"

#include "base/async.h"
#include "base/files.h"
#include "base/os_error.h"
#include "platform/path_policy.h"
#include "platform/process_probe.h"

#include <QFile>
#include <QHash>
#include <QPromise>
#include <QRegularExpression>

#include <chrono>
#include <filesystem>
#include <system_error>

namespace korvane {

namespace fs = std::filesystem;

namespace {

QString maintenancePathText(const fs::path &path)
{
#ifdef _WIN32
    return QString::fromStdWString(path.native());
#else
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
#endif
}

fs::path maintenanceNativePath(const QString &text)
{
#ifdef _WIN32
    return fs::path(text.toStdWString());
#else
    return fs::path(QFile::encodeName(text).toStdString());
#endif
}

// Only codes of the system and generic categories are operating system numbers that OsError can
// carry; for other categories the exception goes out without one.
[[noreturn]] void throwMaintenanceFailure(
    const QString &what, const fs::path &path, const std::error_code &error)
{
    std::optional<OsError> osError;
    if (error.category() == std::system_category() || error.category() == std::generic_category()) {
#ifdef _WIN32
        osError = OsError::windows(error.value());
#else
        osError = OsError::posix(error.value());
#endif
    }
    throw FileException(FileFailure::readFailed, what + maintenancePathText(path), osError);
}

// The folders whose files are never transfer remains, whatever their names.
bool liesInKeptFolder(const QString &relativePath)
{
    // Whole folder names are compared, ignoring case and with both kinds of separator: "Blobs/x"
    // is kept, "myblobs/x" is not. The file's own name is among the parts compared.
    QString parts = relativePath;
    parts.replace(u'\\', u'/');
    const QStringList names = parts.toLower().split(u'/');
    for (const QString &name : names) {
        if (name == u"edit-drafts" || name == u"blobs" || name == u"generated") {
            return true;
        }
    }
    return false;
}

// Group 1 is the id of the writing process: "a.jpg.partial.1234.x7" gives 1234. The pattern is
// tied to the end and admits no separator, so a folder with such a name does not make its files
// match.
const QRegularExpression &partialName()
{
    static const QRegularExpression pattern(
        QStringLiteral("\\.partial\\.(\\d+)\\.[A-Za-z0-9_-]+$"));
    return pattern;
}

Instant modificationInstant(fs::file_time_type time)
{
    // The file clock may count from another epoch than the system clock, so the time is converted
    // before it can be compared with an Instant.
    const auto system = std::chrono::file_clock::to_sys(time);
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(system.time_since_epoch());
    return { static_cast<qint64>(micros.count()), true };
}

// The real path lies under the real root.
bool isInsideRoot(const QString &realFile, const QString &realRoot)
{
    return PathPolicy::native().isInside(realFile, realRoot);
}

} // namespace

ViewerCacheMaintenance::ViewerCacheMaintenance(
    QString root, Instant startTime, ProcessProbe processAlive)
    : m_root(std::move(root))
    , m_startTime(startTime)
    , m_processAlive(std::move(processAlive))
{
}

// A probe that fails cannot show the writer gone.
bool ViewerCacheMaintenance::mayBeRunning(qint64 processId) const
{
    try {
        // An empty probe counts as "may be running", so without one no file is ever treated as
        // abandoned.
        return !m_processAlive || m_processAlive(processId);
    } catch (...) {
        return true;
    }
}

ViewerCacheUsage ViewerCacheMaintenance::run(bool clean) const
{
    const fs::path root = maintenanceNativePath(m_root);
    std::error_code error;
    // A cache that has not been created yet is an empty one, not a failure.
    if (!fs::exists(root, error)) {
        return {};
    }
    const fs::path realRoot = fs::canonical(root, error);
    if (error) {
        throwMaintenanceFailure(QStringLiteral("Cannot resolve the cache folder "), root, error);
    }
    // Two forms of the root are needed: walked paths begin with the root as given, which is cut
    // off by length, while resolved file paths can only be compared with the resolved root.
    const QString realRootText = maintenancePathText(realRoot);
    const QString rootText = maintenancePathText(root);

    qint64 total = 0;
    qint64 abandoned = 0;
    qint64 removed = 0;
    int deleted = 0;
    // Each process id is probed at most once per run, so files of one writer share one answer.
    QHash<qint64, bool> aliveByProcess;

    fs::recursive_directory_iterator walk(root, fs::directory_options::none, error);
    const fs::recursive_directory_iterator end;
    // A failed step ends the loop with `error` set; the check after the loop turns that into an
    // exception, so a partial sum is never returned.
    for (; !error && walk != end; walk.increment(error)) {
        const fs::directory_entry &entry = *walk;
        std::error_code statusError;
        const fs::file_status status = entry.symlink_status(statusError);
        if (statusError) {
            throwMaintenanceFailure(QStringLiteral("Cannot read "), entry.path(), statusError);
        }
        if (!fs::is_regular_file(status)) {
            continue; // folders are walked, links are never followed
        }
        const qint64 size = static_cast<qint64>(entry.file_size(statusError));
        const fs::file_time_type modified = entry.last_write_time(statusError);
        if (statusError) {
            throwMaintenanceFailure(QStringLiteral("Cannot read "), entry.path(), statusError);
        }
        total += size;

        const QString path = maintenancePathText(entry.path());
        // Only the part below the root is tested; a root that itself lies under a folder named
        // "generated" does not make everything kept.
        if (liesInKeptFolder(path.mid(rootText.size()))) {
            continue;
        }
        const QRegularExpressionMatch match = partialName().match(path);
        if (!match.hasMatch()) {
            continue;
        }
        // Age is measured against the start time, not the current time. A file 47 hours old stays,
        // one of exactly 48 hours goes on, and one modified after the start has a negative age and
        // stays.
        if (m_startTime.microsecondsSinceEpoch
                - modificationInstant(modified).microsecondsSinceEpoch
            < kMinimumAgeMicroseconds) {
            continue;
        }
        bool parsed = false;
        const qint64 processId = match.captured(1).toLongLong(&parsed);
        if (!parsed) {
            continue; // an id beyond any process id: its writer cannot be shown to be gone
        }
        auto known = aliveByProcess.constFind(processId);
        if (known == aliveByProcess.constEnd()) {
            known = aliveByProcess.insert(processId, mayBeRunning(processId));
        }
        if (*known) {
            continue;
        }
        std::error_code realError;
        // Links in the path are resolved before the file can be counted or removed, so one whose
        // real place is outside the root is left alone.
        const fs::path realFile = fs::canonical(entry.path(), realError);
        if (realError || !isInsideRoot(maintenancePathText(realFile), realRootText)) {
            continue;
        }
        abandoned += size;
        // Past the limit, files are still counted but no longer deleted. Only successful removals
        // use up the limit.
        if (clean && deleted < kDeletionLimit) {
            std::error_code removeError;
            if (fs::remove(entry.path(), removeError) && !removeError) {
                removed += size;
                deleted += 1;
            } // else the file stays and stays counted as abandoned
        }
    }
    if (error) {
        throwMaintenanceFailure(QStringLiteral("Cannot walk the cache folder "), root, error);
    }
    // Sizes were added before deletion, so the removed bytes are taken off both sums: 1000 in
    // total, 300 abandoned and 200 removed give 800, 100 and 200.
    return { total - removed, abandoned - removed, removed };
}

namespace {

// The start time is captured in the calling thread, before the worker begins, so waiting for a
// free worker does not make files count as older.
QFuture<ViewerCacheUsage> maintainInBackground(const QString &root, bool clean)
{
    // The future fails with the maintenance's own failure, not wrapped by QtConcurrent.
    return runInBackground([root, clean, start = Instant::now()](
                               QPromise<ViewerCacheUsage> &promise) {
        try {
            promise.addResult(ViewerCacheMaintenance(root, start, processMayBeRunning).run(clean));
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
}

} // namespace

QFuture<ViewerCacheUsage> inspectViewerCloudCache(const QString &root)
{
    return maintainInBackground(root, false);
}

QFuture<ViewerCacheUsage> cleanViewerCloudCache(const QString &root)
{
    return maintainInBackground(root, true);
}

} // namespace korvane
