#pragma once

namespace korvane {

// The editing tools, in the order the toolbar shows them. In `pan` the canvas pans and
// zooms and never calls the edit controller.
enum class ViewerEditorTool { pan, select, line, area, marker, text };

} // namespace korvane
