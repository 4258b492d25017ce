#pragma once

namespace korvane {

struct KorvaneWorkspaceSeams;

// Shows the project grid in the main window in place of the plain stand-in: the grid opens
// captures through the layout's page operations and keeps the capture sort and folder layout
// in the page's settings. Folder and photo edits, moves, exports and archiving stay off until
// the page offers them.
void useViewerProjectGrid(KorvaneWorkspaceSeams &seams);

} // namespace korvane
