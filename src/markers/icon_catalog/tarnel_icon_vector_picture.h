#pragma once

#include <QColor>
#include <QPicture>
#include <QSizeF>

#include <memory>

class QPainter;
class QImage;
class QRectF;
class QString;

namespace korvane {

// Catalog artwork recorded as a vector picture, with its intrinsic size in logical pixels.
struct TarnelIconVectorPicture
{
    QPicture picture;
    QSizeF size;
};

// Checks the SVG text with the icon whitelist and records it. Throws FormatException when the
// whitelist or the renderer refuses it. No SVG reaches the renderer unchecked.
std::shared_ptr<const TarnelIconVectorPicture> decodeTarnelIconPicture(const QString &svg);

// The picture in one colour: its coverage painted in `color` (source-in), scaled uniformly to
// fit `pixelSize` and centred; `mirrored` flips it left to right.
QImage tintedTarnelIconImage(const TarnelIconVectorPicture &picture, QSize pixelSize,
    const QColor &color, bool mirrored = false);

// Draws the tinted picture fitted into `rect` at the painter's device pixel ratio.
void paintTintedTarnelIcon(QPainter &painter, const TarnelIconVectorPicture &picture,
    const QRectF &rect, const QColor &color, bool mirrored = false);

} // namespace korvane
