#pragma once

#include "cloud/cloud_future.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <functional>

namespace korvane {

// The atomic writes that every cache file of the cloud service goes through. Writes of one
// file (its absolute path, lower-cased) run one after another in the order they were queued,
// on a `MutationQueue` of that file's own, and a failed write does not stop the next; the
// queues' workers come from the background pool. Between processes the rename keeps each file
// whole.

namespace cache_writes_detail {
// Runs `job` after the write queued last for `file`; `job` returns the step that hands its
// outcome to its caller, which runs once the queue has let go of the file.
void enqueue(const QString &file, std::function<std::function<void()>()> job);
} // namespace cache_writes_detail

// Waits, inside a queued write, for a queued write of another file (a backup beside the file,
// the file a lock file guards); rethrows its failure.
void waitForOtherWrite(QFuture<void> write);

// Runs `action` in the queue of `file`; its result or failure is the future's.
template <typename T>
QFuture<T> serializeAtomicCacheWrite(const QString &file, std::function<T()> action)
{
    SharedPromise<T> promise;
    cache_writes_detail::enqueue(
        file, [promise, action = std::move(action)]() -> std::function<void()> {
            try {
                if constexpr (std::is_void_v<T>) {
                    action();
                    return [promise] { promise.resolve(); };
                } else {
                    T value = action();
                    return [promise, value = std::move(value)]() mutable {
                        promise.resolve(std::move(value));
                    };
                }
            } catch (...) {
                return [promise, failure = std::current_exception()] { promise.fail(failure); };
            }
        });
    return promise.future();
}

// "<file>.partial.<pid>.<32 lower-case hex digits from the secure generator>".
QString atomicCacheTemporary(const QString &file);

// Write the whole file through its queue: the folder is created, the content goes to a
// temporary sibling that is flushed and renamed over the file. A rename that fails while the
// file already holds exactly this content counts as done. The temporary never stays.
QFuture<void> writeStringAtomically(const QString &file, const QString &text);
QFuture<void> writeBytesAtomically(const QString &file, const QByteArray &bytes);

// The same steps for callers already inside the file's queue; throw FileException.
void writeBytesAtomicallyNow(
    const QString &file, const QByteArray &bytes, const std::function<bool()> &alreadyInPlace);
// Deletes the file when it exists; every failure is ignored.
void deleteFileBestEffort(const QString &file);

// Small synchronous steps shared by the cache writers; all throw FileException.
void createCacheFolder(const QString &folder);
void writeFlushedFile(const QString &file, const QByteArray &bytes);
void renameOver(const QString &from, const QString &to);

} // namespace korvane
