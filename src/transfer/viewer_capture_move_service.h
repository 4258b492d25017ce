#pragma once

#include "model/viewer_edited_package_service.h"
#include "model/viewer_project_package.h"
#include "transfer/viewer_capture_move_planner.h"
#include "transfer/viewer_prepared_capture_move.h"

#include <QFuture>
#include <QStringList>

#include <functional>
#include <optional>

namespace korvane {

// Turns a planned photo move into the two revision packages that the move publishes: both
// are written at once from the opened packages, then each is read back and checked, one at
// a time. A failed preparation leaves no package behind.
class ViewerCaptureMoveService
{
public:
    // Writes one side's revision (the package writer by default).
    using RevisionWriter =
        std::function<QFuture<ViewerCloudRevisionArtifact>(const ViewerProjectPackage &base,
            const QString &selectedCaptureId, const ViewerRevisionOverrides &overrides)>;

    explicit ViewerCaptureMoveService(
        ViewerCaptureMovePlanner planner = ViewerCaptureMovePlanner(), RevisionWriter writer = {});

    // A new random version-4 UUID in 36 lower-case characters; it names the move in its
    // commit and every resend.
    static QString createRequestId();

    // Call on the UI thread. Fails with the planner's refusals (nothing written), the
    // writer's or reader's failures, or "Izvorna revizija premika ni veljavna." /
    // "Ciljna revizija premika ni veljavna." for a package that does not read back as planned.
    QFuture<ViewerPreparedCaptureMove> prepare(const QStringList &selection,
        const ViewerProjectPackage &source, const ViewerProjectPackage &target,
        const std::optional<QString> &targetFolderId) const;

private:
    ViewerCaptureMovePlanner m_planner;
    RevisionWriter m_writer;
};

} // namespace korvane
