#pragma once

#include "model/korvane_project.h"
#include "model/viewer_project_package.h"

#include <optional>

namespace korvane::package {

// What makes a project record unfit to replace an open package's, in the order checked.
enum class FloorLevelProblem {
    foreignProject, // another project id, or more than 40 floor levels
    invalidLevel, // a blank or long id, a bad name or sort order, a repeated id or name
    levelInUse, // a capture of the package names a level the record lacks
};

// The first problem of `project` against `base`, or none; each writer words it its own way.
std::optional<FloorLevelProblem> floorLevelProblem(
    const ViewerProjectPackage &base, const KorvaneProject &project);

} // namespace korvane::package
