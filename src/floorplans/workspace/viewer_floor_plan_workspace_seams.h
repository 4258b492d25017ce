#pragma once

namespace korvane {

struct KorvaneWorkspaceSeams;

// Gives the workspace the floor plans beside its photos: contexts, markers and the floating
// card (ViewerWorkspaceFloorPlans), the interactive plan's targets and the projected markers,
// the marker dialog and the destination picker.
void useViewerFloorPlans(KorvaneWorkspaceSeams &seams);

} // namespace korvane
