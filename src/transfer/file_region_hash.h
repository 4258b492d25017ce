#pragma once

#include "base/mutation_queue.h"

#include <QFuture>
#include <QString>

#include <memory>

namespace korvane {

// The SHA-256 of a file that is written stretch by stretch: each region added is read back
// from the file (the system's cache holds it) and joins the hash on one worker, off the calling
// thread, exactly once and in the order added, so that the hash is of what the file holds.
// The first region that cannot be read is the hash's failure; the regions added after it are
// skipped.
//
// One worker empties a guarded queue rather than each region being chained on the one before:
// a continuation added to a future that another thread is finishing can run twice in Qt 6.4,
// which would hash a region twice. The queued work holds only the hash's own state, so this
// object goes without waiting for it, on any thread (its own worker included, where a release
// by a continuation of `result()` may happen); the work then ends unheard.
class FileRegionHash
{
public:
    explicit FileRegionHash(QString file);
    Q_DISABLE_COPY_MOVE(FileRegionHash)

    void addRegion(qint64 offset, qint64 length);
    // Once every region added so far has joined: the hexadecimal digest of them all, or the
    // first failure (FileException readFailed "Could not read <file>."). This closes the hash:
    // regions added afterwards are skipped, and later calls give the same answer.
    QFuture<QString> result();

private:
    struct State;
    std::shared_ptr<State> m_state;
    MutationQueue m_queue{ MutationQueue::OnDestruction::leaveWorkRunning };
};

} // namespace korvane
