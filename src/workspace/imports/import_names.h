#pragma once

#include "model/korvane_project.h"
#include "model/viewer_project_package.h"

#include <QString>

#include <optional>

namespace korvane {

// The longest capture name an import gives, in UTF-16 units.
constexpr qsizetype importedCaptureNameUnits = 80;

// The name of an imported floor plan: the file name without its last extension, trimmed;
// "Tloris" when nothing is left; at most 80 units.
QString floorPlanCaptureName(const QString &fileName);

// The name of a photo linked from a floor plan: "<plan> · detajl N", N one more than the
// plan's photo-link markers; at most 80 units.
QString linkedPhotoName(const KorvaneCapture &floorPlan);

// Whether the project has a floor level of this name (trimmed, letter case ignored).
bool hasFloorLevelNamed(const KorvaneProject &project, const QString &name);

// A new floor level after the project's levels: id "floor-" and the time in microseconds since
// the epoch, the trimmed name, sort order the number of levels there are.
KorvaneFloorLevel newFloorLevel(
    const KorvaneProject &project, const QString &name, qint64 nowMicros);

} // namespace korvane
