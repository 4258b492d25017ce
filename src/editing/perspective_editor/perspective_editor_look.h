#pragma once

#include <QColor>

namespace korvane::perspectiveLook {

// The dialog's accent, for the plane, the chosen options and the apply button.
inline const QColor accent = QColor::fromRgba(0xFF625BFF);
// The canvas behind the photo and inside the loupe.
inline const QColor canvasBackground = QColor::fromRgba(0xFF11181C);

// Material Icons glyphs of the dialog (the font of src/look).
namespace glyphs {
inline constexpr char16_t transform = 0xe428;
inline constexpr char16_t polyline = 0xebbb;
inline constexpr char16_t autoAwesome = 0xe65f;
inline constexpr char16_t touchApp = 0xe913;
inline constexpr char16_t refresh = 0xe5d5;
inline constexpr char16_t photo = 0xe410;
inline constexpr char16_t straighten = 0xe41c;
inline constexpr char16_t restart = 0xf053;
inline constexpr char16_t check = 0xe5ca;
} // namespace glyphs

} // namespace korvane::perspectiveLook
