#pragma once

#include <QtGlobal>

class QWidget;
class QWindow;

namespace korvane {

// Names one view of the app: a main window together with the dialogs it owns, since those
// show over it. 0 names no view.
using ViewerViewId = quint64;

// The view of `widget`'s window; an id is given on first ask and kept for the window's life.
ViewerViewId viewerViewIdOf(const QWidget *widget);
// The view of a native window of the app; 0 for a window no widget of this app shows.
ViewerViewId viewerViewIdOf(const QWindow *window);

} // namespace korvane
