#pragma once

#include "cloud/library/viewer_cloud_backup.h"
#include "cloud/library/viewer_cloud_project.h"
#include "transfer/viewer_prepared_capture_move.h"

#include <QFuture>
#include <QStringList>

#include <optional>

namespace korvane {

// One prepared move as it is published: the moved photos, the request id that names the
// move in every resend, and both sides. `target` is none for a project the move creates.
struct ViewerCloudCaptureMoveRequest
{
    QStringList captureIds;
    QString requestId;
    ViewerCloudProject source;
    ViewerCloudCaptureMoveRevision sourceRevision;
    std::optional<ViewerCloudProject> target;
    QString targetProjectId;
    QString targetProjectName;
    ViewerCloudCaptureMoveRevision targetRevision;
};

// Both revisions as the server committed them.
struct ViewerCloudCaptureMoveResult
{
    ViewerCloudBackup sourceRevision;
    ViewerCloudBackup targetRevision;

    bool operator==(const ViewerCloudCaptureMoveResult &) const = default;
};

// Anything that publishes photo moves; the page moves photos only through one of these.
class ViewerCloudCaptureMovePublisher
{
public:
    virtual ~ViewerCloudCaptureMovePublisher() = default;

    // Fails with the move's failures (viewer_capture_move_exceptions.h), FormatException for
    // a request or package that is not what was prepared, the missing-account failure, and
    // storage failures.
    virtual QFuture<ViewerCloudCaptureMoveResult> publishCaptureMove(
        const ViewerCloudCaptureMoveRequest &request) = 0;
};

} // namespace korvane
