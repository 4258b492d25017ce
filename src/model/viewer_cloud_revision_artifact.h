#pragma once

#include "base/instant.h"

#include <QFuture>
#include <QString>

namespace korvane {

// A finished revision package, alone in its own temporary folder, ready to be uploaded or
// copied. The artifact owns the folder; its owner disposes it afterwards, also when the
// upload or copy failed. Immutable; may cross threads.
struct ViewerCloudRevisionArtifact
{
    // ".../korvane-viewer-edited-revision-XXXXXX/revision.korvane", or a new photo's revision
    // in ".../korvane-viewer-cloud-revision-XXXXXX/<capture id>.korvane"
    QString file{};
    qint64 byteLength = 0;
    QString sha256{};
    Instant exportedAt; // UTC; equal to the manifest's exportedAt
    QString selectedCaptureId;

    bool operator==(const ViewerCloudRevisionArtifact &) const = default;

    // Deletes the folder that holds the file off the calling thread; file-system failures are
    // ignored.
    QFuture<void> dispose() const;
    // The same, on the calling thread.
    void disposeNow() const;
};

} // namespace korvane
