#pragma once

#include "floorplans/structure/viewer_project_structure_draft.h"

#include <QStringList>

namespace korvane {

// What two cloud projects look like after photos move from one (the source) to the other
// (the target). Made by ViewerCaptureMovePlanner without touching any file.
struct ViewerCaptureMovePlan
{
    // Insertion order and no repeats: the selection first, then the linked photos in the
    // order they were found.
    QStringList movedCaptureIds;
    ViewerProjectStructureDraft sourceStructure;
    ViewerProjectStructureDraft targetStructure;

    bool operator==(const ViewerCaptureMovePlan &) const = default;
};

} // namespace korvane
