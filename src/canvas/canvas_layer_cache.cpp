#include "canvas/canvas_layer_cache.h"

#include "canvas/canvas_view_geometry.h"

#include <QPainter>

namespace korvane {

namespace {

// The cached layer covers this much more than the visible part on every side, as a
// fraction of the visible size, so short pans reuse it.
constexpr double kLayerCacheMargin = 0.5;
// The cached layer never exceeds this many pixels on a side.
constexpr int kMaxLayerCacheSide = 8192;

} // namespace

void CanvasLayerCache::ensure(const CanvasViewGeometry &view, const QRectF &visibleRect,
    qreal devicePixelRatio, const QColor &background, const PaintLayer &paintLayer)
{
    const double scale = view.transform.scale;
    const bool sameView = m_valid && m_scale == scale && m_turns == view.quarterTurns;
    if (sameView && m_rect.contains(visibleRect)) {
        return;
    }
    const QRectF canvasRect(QPointF(0, 0), view.canvasSize);
    const double marginX = visibleRect.width() * kLayerCacheMargin;
    const double marginY = visibleRect.height() * kLayerCacheMargin;
    QRectF area =
        visibleRect.adjusted(-marginX, -marginY, marginX, marginY).intersected(canvasRect);
    const double maxCanvasSide = kMaxLayerCacheSide / (scale * devicePixelRatio);
    if (area.width() > maxCanvasSide || area.height() > maxCanvasSide) {
        area = visibleRect;
    }
    const QSize pixels = (area.size() * scale * devicePixelRatio).toSize().expandedTo(QSize(1, 1));
    m_image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_image.setDevicePixelRatio(devicePixelRatio);
    m_image.fill(background);
    QPainter painter(&m_image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    painter.translate(-area.topLeft());
    paintLayer(painter, area);
    m_rect = area;
    m_scale = scale;
    m_turns = view.quarterTurns;
    m_valid = true;
}

void CanvasLayerCache::paint(QPainter &painter, const CanvasViewGeometry &view) const
{
    painter.drawImage(view.transform.mapToViewport(m_rect.topLeft()), m_image);
}

} // namespace korvane
