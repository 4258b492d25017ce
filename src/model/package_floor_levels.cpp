/*
 * Tests whether a project record can stand in for the one of an open package, working from the
 * project id through the levels to the captures and stopping at the first problem.
 */
#include "model/package_floor_levels.h"

#include "base/text.h"
#include "model/package_format.h"

#include <QSet>

namespace korvane::package {

std::optional<FloorLevelProblem> floorLevelProblem(
    const ViewerProjectPackage &base, const KorvaneProject &project)
{
    if (project.id != base.project.id || project.floorLevels.size() > kMaxFloorLevels) {
        return FloorLevelProblem::foreignProject;
    }
    QSet<QString> ids;
    QSet<QString> names;
    for (const KorvaneFloorLevel &level : project.floorLevels) {
        const QString name = trimmedText(level.name);
        // "Attic" and "ATTIC" count as one name; the length limit applies to the name before
        // folding.
        const QString folded = name.toLower();
        if (isBlank(level.id) || level.id.size() > kMaxFloorLevelIdLength || name.isEmpty()
            || name.size() > kMaxFloorLevelNameLength || level.sortOrder < 0
            || ids.contains(level.id) || names.contains(folded)) {
            return FloorLevelProblem::invalidLevel;
        }
        ids.insert(level.id);
        names.insert(folded);
    }
    for (const ViewerCapture &capture : base.captures) {
        // A capture without a level passes. `ids` is complete only after the loop above.
        if (capture.capture.floorLevelId && !ids.contains(*capture.capture.floorLevelId)) {
            return FloorLevelProblem::levelInUse;
        }
    }
    return std::nullopt;
}

} // namespace korvane::package
