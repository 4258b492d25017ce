#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>

class QPainter;

namespace korvane {

// Glyphs of the Material Icons font the app embeds (family "MaterialIcons"). The font carries
// the filled style; the rounded and outlined names map to the same code points.
namespace materialIcons {
inline constexpr char16_t close = 0xe5cd;
inline constexpr char16_t moreVert = 0xe5d4;
inline constexpr char16_t keyboardArrowDown = 0xe313;
inline constexpr char16_t check = 0xe5ca;
inline constexpr char16_t info = 0xe88e;
inline constexpr char16_t chevronLeft = 0xe5cb;
inline constexpr char16_t chevronRight = 0xe5cc;
inline constexpr char16_t brokenImage = 0xe3ad;
inline constexpr char16_t photoLibrary = 0xe413;
} // namespace materialIcons

QFont materialIconFont(qreal pixelSize);
// Draws a glyph centred in `box` at `pixelSize`.
void paintMaterialIcon(
    QPainter &painter, const QRectF &box, char16_t glyph, qreal pixelSize, const QColor &color);

} // namespace korvane
