/*
 * Holds the destructors of the workspace's interfaces, whose other virtual functions are pure or
 * defined inline in the headers. A further interface that only declares its destructor needs a
 * definition in a source file too, or whatever derives from it fails to link.
 */
#include "workspace/workspace_seams.h"

#include "workspace/workspace_floor_plan_destination_picker.h"
#include "workspace/workspace_floor_plan_marker_dialog.h"
#include "workspace/workspace_floor_plan_targets.h"
#include "workspace/workspace_page.h"
#include "workspace/workspace_structure_edits.h"

namespace korvane {

// Out of line, so that each interface's table of virtual functions has one home.
WorkspacePage::~WorkspacePage() = default;
WorkspaceArchiveProjection::~WorkspaceArchiveProjection() = default;
WorkspaceReviewActivation::~WorkspaceReviewActivation() = default;
WorkspaceHomeSections::~WorkspaceHomeSections() = default;
WorkspaceMeasuredAnchors::~WorkspaceMeasuredAnchors() = default;
WorkspaceStructureEdits::~WorkspaceStructureEdits() = default;
WorkspaceFloorPlanTargets::~WorkspaceFloorPlanTargets() = default;
WorkspaceFloorPlanMarkerDialog::~WorkspaceFloorPlanMarkerDialog() = default;
WorkspaceFloorPlanDestinationPicker::~WorkspaceFloorPlanDestinationPicker() = default;

} // namespace korvane
