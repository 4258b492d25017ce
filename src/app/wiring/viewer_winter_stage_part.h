#pragma once

namespace korvane {

struct KorvaneWorkspaceSeams;

// Lays the seasonal sky over the top band of each window's screen: allowed on the home screen
// and a project's grid, not while a capture is in view, and absent in presentation mode.
void useViewerWinterStage(KorvaneWorkspaceSeams &seams);

} // namespace korvane
