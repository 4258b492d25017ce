#pragma once

namespace korvane {

// Keeps the second click of a double click from reaching what the first click opened. A card
// opens its project on the first click's release; the second click then arrives as a
// double-click press and a release at whatever lies under the pointer by then, often a photo of
// the screen that just opened, which such a press and release would open. Called on that first
// release, this swallows the double-click press and its release, wherever they go. Any other
// press ends the guard first, so a click of its own always goes through.
void swallowSecondClickOfDoubleClick();

} // namespace korvane
