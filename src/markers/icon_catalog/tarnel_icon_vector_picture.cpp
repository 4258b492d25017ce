/*
 * Turns SVG text into a recorded drawing and replays that drawing as a one-colour image. Decoding
 * records at the artwork's own size; tinting rasterizes the record afresh at the pixel size asked
 * for, so edges are not stretched from a bitmap. Painting picks that pixel size from the target
 * device.
 */
#include "markers/icon_catalog/tarnel_icon_vector_picture.h"

#include "base/failure.h"
#include "model/tarnel_icon_svg.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace korvane {

std::shared_ptr<const TarnelIconVectorPicture> decodeTarnelIconPicture(const QString &svg)
{
    validateTarnelIconSvg(svg);
    QSvgRenderer renderer(svg.toUtf8());
    if (!renderer.isValid()) {
        throw FormatException(QStringLiteral("Invalid icon SVG."));
    }
    auto decoded = std::make_shared<TarnelIconVectorPicture>();
    const QRectF box = renderer.viewBoxF();
    // Without a usable view box the renderer's default size stands in; tinting later divides by
    // this size.
    decoded->size = box.isEmpty() ? QSizeF(renderer.defaultSize()) : box.size();
    QPainter painter(&decoded->picture);
    renderer.render(&painter, QRectF(QPointF(0, 0), decoded->size));
    painter.end();
    return decoded;
}

QImage tintedTarnelIconImage(
    const TarnelIconVectorPicture &picture, QSize pixelSize, const QColor &color, bool mirrored)
{
    QImage layer(pixelSize, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    if (pixelSize.isEmpty() || picture.size.isEmpty()) {
        return layer;
    }
    // The smaller ratio keeps the whole picture inside: 24 x 24 artwork in 48 x 30 pixels gets
    // min(2, 1.25) = 1.25 and covers 30 x 30.
    const qreal scale = std::min(
        pixelSize.width() / picture.size.width(), pixelSize.height() / picture.size.height());
    QPainter painter(&layer);
    painter.setRenderHint(QPainter::Antialiasing);
    // These steps reach the picture in reverse order: its centre moves to the origin, is scaled or
    // flipped there, then moves to the layer's centre, so mirroring does not shift it.
    painter.translate(pixelSize.width() / 2.0, pixelSize.height() / 2.0);
    painter.scale(mirrored ? -scale : scale, scale);
    painter.translate(-picture.size.width() / 2, -picture.size.height() / 2);
    painter.drawPicture(0, 0, picture.picture);
    // The fill has to cover the layer in pixel coordinates, not in the picture's scaled ones.
    painter.resetTransform();
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(layer.rect(), color);
    return layer;
}

void paintTintedTarnelIcon(QPainter &painter, const TarnelIconVectorPicture &picture,
    const QRectF &rect, const QColor &color, bool mirrored)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Rounded up, so 23 units at ratio 1.25 (28.75) get 29 pixels; the minimum of 1 keeps the
    // layer from being empty.
    const QSize pixels(std::max(1, int(std::ceil(rect.width() * ratio))),
        std::max(1, int(std::ceil(rect.height() * ratio))));
    painter.drawImage(rect, tintedTarnelIconImage(picture, pixels, color, mirrored));
}

} // namespace korvane
