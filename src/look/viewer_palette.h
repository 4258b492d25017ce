#pragma once

#include <QPalette>

namespace korvane {

struct ThemeData;

// The Qt palette of a theme: window and text from the scheme, fields and buttons from the
// component defaults, tooltips from the tooltip theme.
QPalette viewerPalette(const ThemeData &theme);

} // namespace korvane
