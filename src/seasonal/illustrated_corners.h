#pragma once

#include <QRectF>
#include <QSizeF>

class QPainter;

namespace korvane {

// The fir garlands of the page's two top corners, the right one the mirror of the left; they
// lean with `wind` (-1 to 1, 0 when still). Nothing for an empty or non-finite size. Each
// garland is put down from a picture drawn once per theme, width, device scale and step of the
// wind, the steps small enough that the picture is the same as drawn in place up to rounding.
void paintIllustratedCorners(QPainter &painter, QSizeF size, bool dark, double wind);

// Where the left or right garland of a page `width` wide stays, whatever the wind.
QRectF illustratedCornerBounds(double width, bool right);

// The step of the wind the garlands of a page `width` wide are drawn at, on a device of
// `deviceScale` pixels to a unit: winds of one step give the same pictures.
int illustratedCornersWindStep(double width, double deviceScale, double wind);

// The garlands' scale on a page `width` wide: full size from about 554.
double illustratedCornersScale(double width);

} // namespace korvane
