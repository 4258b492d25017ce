#pragma once

#include "workspace/composition/workspace_photo_area_model.h"

#include <QString>

#include <optional>

namespace korvane {

// What the empty state depends on.
struct WorkspaceEmptyFacts
{
    bool hasPackage = false;
    bool hasCaptures = true; // also without a package
    std::optional<QString> selectedSpaceName; // the package's space of the selected space id
    bool editMode = false;
    bool canEdit = false;
    bool canMutateCloudProject = false;
};

// The title, hint and whether the two buttons show (actions left empty): the selected space,
// else a package with captures, else an empty project in edit mode, else an empty project.
WorkspaceEmptyState workspaceEmptyStateFor(const WorkspaceEmptyFacts &facts);

} // namespace korvane
