#pragma once

#include <QMargins>

class QWidget;

namespace korvane {

class ViewerTarnelSurface;

// Lays `content` over `surface` rather than inside it, with `padding` around the content. The
// surface paints through a graphics effect, and a widget with an effect of its own (a relief
// tile, a glowing layer swatch) cannot paint inside another effect: it would be left blank.
// Returns the widget holding both.
QWidget *overSurface(ViewerTarnelSurface *surface, QWidget *content, const QMargins &padding);

} // namespace korvane
