#pragma once

#include "cloud/library/viewer_cloud_project.h"
#include "model/viewer_project_package.h"
#include "transfer/viewer_capture_move_exceptions.h"

#include <QFuture>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace korvane {

class ViewerCaptureMoveTeamAccess;

// Before photos move, registers the review contexts of both projects for the exact revisions
// that are open, and refuses the move when either project already carries review items or
// the account or a project changed meanwhile. Only ViewerCaptureMovePreflightException leaves
// it. A constant value: it holds only its time-out.
class ViewerCaptureMovePreflight
{
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{ 20000 };

    explicit ViewerCaptureMovePreflight(std::chrono::milliseconds timeout = kDefaultTimeout)
        : m_timeout(timeout)
    {
    }

    std::chrono::milliseconds timeout() const { return m_timeout; }

    // Call on the UI thread. The target package and project are both given for an existing
    // cloud project and both absent for a project the move creates (the source alone is
    // registered then). `isCurrent` answers whether the caller still wants the move.
    QFuture<void> registerMove(const QString &ownerId,
        const std::optional<ViewerProjectPackage> &targetPackage, ViewerCaptureMoveTeamAccess *team,
        std::function<bool()> isCurrent, const ViewerProjectPackage &sourcePackage,
        const ViewerCloudProject &sourceProject,
        const std::optional<ViewerCloudProject> &targetProject) const;

private:
    std::chrono::milliseconds m_timeout;
};

} // namespace korvane
