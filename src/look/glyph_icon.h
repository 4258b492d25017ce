#pragma once

#include <QColor>
#include <QIcon>

namespace korvane {

// A Material Icons glyph as a button icon, drawn sharp at twice its size.
QIcon glyphIcon(char16_t glyph, const QColor &color, int size = 18);

} // namespace korvane
