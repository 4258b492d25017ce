#pragma once

class QWidget;

namespace korvane {

// Takes a replaced widget out of sight and deletes it on the next turn, since the replacement
// may come from inside one of its own handlers (a press that rebuilds the page). Keyboard focus
// inside it moves to `focusHolder`, so that the window keeps its keys (the page's shortcuts).
void retireWidget(QWidget *widget, QWidget *focusHolder);

} // namespace korvane
