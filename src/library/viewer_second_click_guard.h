#pragma once

namespace korvane {

// Keeps the rest of a multi-click from reaching what its first click opened. A card opens its
// project on the first click's release; the clicks that follow then land at whatever lies under
// the pointer by then, often a photo of the screen that just opened, which such a click would
// open. Called on that first release, this swallows the double-click press that follows and
// every press after it that comes within the system's double-click interval of the press before,
// with their releases, wherever they go. Qt reports a third quick press as a plain press, so the
// interval is measured here, from press to press as Qt measures a double click. Any press before
// the double click, or after the interval, ends the guard first, so a click of its own always
// goes through.
void swallowRestOfMultiClick();

} // namespace korvane
