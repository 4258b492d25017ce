#pragma once

#include "base/instant.h"
#include "model/viewer_cloud_revision_artifact.h"
#include "transfer/viewer_capture_move_plan.h"

#include <QFuture>
#include <QString>

namespace korvane {

// One side of a move as the publisher takes it: the package file and what it must be.
struct ViewerCloudCaptureMoveRevision
{
    QString packageFile;
    qint64 byteLength = 0;
    QString sha256; // 64 lower-case hex digits; also the revision key
    Instant projectUpdatedAt; // UTC

    bool operator==(const ViewerCloudCaptureMoveRevision &) const = default;

    static ViewerCloudCaptureMoveRevision fromArtifact(const ViewerCloudRevisionArtifact &artifact)
    {
        return { artifact.file, artifact.byteLength, artifact.sha256, artifact.exportedAt.toUtc() };
    }
};

// A planned move written out as two verified revision packages. It owns both temporary
// package files until dispose().
struct ViewerPreparedCaptureMove
{
    ViewerCaptureMovePlan plan;
    ViewerCloudRevisionArtifact sourcePackage;
    ViewerCloudRevisionArtifact targetPackage;

    bool operator==(const ViewerPreparedCaptureMove &) const = default;

    ViewerCloudCaptureMoveRevision sourceRevision() const
    {
        return ViewerCloudCaptureMoveRevision::fromArtifact(sourcePackage);
    }
    ViewerCloudCaptureMoveRevision targetRevision() const
    {
        return ViewerCloudCaptureMoveRevision::fromArtifact(targetPackage);
    }

    // Deletes both packages, the source's first; file-system failures are ignored.
    QFuture<void> dispose() const;
};

} // namespace korvane
