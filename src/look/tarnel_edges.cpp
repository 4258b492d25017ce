#include "look/tarnel_edges.h"

#include "look/box_shadow.h"
#include "look/colors.h"
#include "look/tarnel_decoration.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace korvane {

namespace {

struct EdgeStroke
{
    qreal width;
    qreal sigma;
    QGradientStops stops;
    qreal accentWidth;
    qreal accentOpacity;
};

QPainterPath roundedInset(const QSizeF &size, qreal inset, qreal radius)
{
    QPainterPath path;
    const qreal r = qMax(0.0, radius - inset);
    path.addRoundedRect(QRectF(QPointF(0, 0), size).adjusted(inset, inset, -inset, -inset), r, r);
    return path;
}

void paintEdge(
    QPainter &painter, const QSizeF &size, qreal radius, bool highlighted, const EdgeStroke &edge)
{
    if (size.width() <= 0 || size.height() <= 0) {
        return;
    }
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The blurred stroke is drawn into its own image first: QPainter has no mask blur.
    QImage layer(qMax(1, int(std::ceil(size.width() * dpr))),
        qMax(1, int(std::ceil(size.height() * dpr))), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        QLinearGradient gradient(QPointF(0, 0), QPointF(size.width(), size.height()));
        gradient.setStops(edge.stops);
        p.setPen(QPen(QBrush(gradient), edge.width));
        p.setBrush(Qt::NoBrush);
        p.drawPath(roundedInset(size, 1.4, radius));
    }
    gaussianBlur(layer, edge.sigma * dpr);
    layer.setDevicePixelRatio(dpr);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), size), radius, radius);
    painter.setClipPath(clip, Qt::IntersectClip);
    painter.drawImage(QRectF(QPointF(0, 0), size), layer);
    if (highlighted) {
        painter.setPen(QPen(withOpacity(rgb(0x5D5FEF), edge.accentOpacity), edge.accentWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(roundedInset(size, edge.accentWidth, radius));
    }
    painter.restore();
}

} // namespace

void paintReliefEdge(
    QPainter &painter, const QSizeF &size, qreal radius, qreal depth, bool highlighted)
{
    const qreal k =
        qBound(ViewerTarnelNeumorphism::minDepth, depth, ViewerTarnelNeumorphism::maxDepth);
    const QColor light = rgb(0xFFFDF8);
    const QColor shade = rgb(0x66656A);
    paintEdge(painter, size, radius, highlighted,
        { 1.4 * k, 0.35,
            { { 0, withOpacity(light, 0.6) }, { 0.38, withOpacity(light, 0.14) },
                { 0.64, withOpacity(shade, 0.035) }, { 1, withOpacity(shade, 0.12) } },
            1.1, 0.32 });
}

void paintInsetEdge(QPainter &painter, const QSizeF &size, qreal radius, bool highlighted)
{
    const QColor light = rgb(0xFFFDF8);
    const QColor shade = rgb(0x66656A);
    paintEdge(painter, size, radius, highlighted,
        { 2.2, 1.1,
            { { 0, withOpacity(shade, 0.16) }, { 0.34, withOpacity(shade, 0.035) },
                { 0.64, withOpacity(light, 0.06) }, { 1, withOpacity(light, 0.6) } },
            1.2, 0.34 });
}

} // namespace korvane
