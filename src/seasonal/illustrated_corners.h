#pragma once

#include <QSizeF>

class QPainter;

namespace korvane {

// The fir garlands of the page's two top corners, the right one the mirror of the left; they
// lean with `wind` (-1 to 1, 0 when still). Nothing for an empty or non-finite size.
void paintIllustratedCorners(QPainter &painter, QSizeF size, bool dark, double wind);

// The garlands' scale on a page `width` wide: full size from about 554.
double illustratedCornersScale(double width);

} // namespace korvane
