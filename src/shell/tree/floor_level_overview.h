#pragma once

#include "model/viewer_project_package.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace korvane {

// The capture that stands for a floor level when the user picks it: the earliest floor plan of
// the level; else the earliest photo that links to other photos without being linked to
// itself (a hub), else the earliest hub, else the earliest capture of the level. Earliest is
// the smallest sort order, then list order. Excluded captures are never chosen but still
// count as link targets.
std::optional<ViewerCapture> selectFloorLevelOverviewCapture(const QList<ViewerCapture> &captures,
    const QString &floorLevelId, const QSet<QString> &excludedCaptureIds = {});

} // namespace korvane
