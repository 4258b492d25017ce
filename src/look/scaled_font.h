#pragma once

#include <QFont>

namespace korvane {

// `font` made `factor` times as large in the unit its size is set in. The theme sizes its fonts
// in pixels, and then a font's point size reads -1: scaling that would ask Qt for a size below
// zero, which it refuses with a warning, and leave the size as it was.
QFont scaledFont(QFont font, qreal factor);

} // namespace korvane
