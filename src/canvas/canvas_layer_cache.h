#pragma once

#include <QImage>
#include <QRectF>

#include <functional>

class QColor;
class QPainter;

namespace korvane {

struct CanvasViewGeometry;

// The photo view's photo and document layer, drawn at the view's scale and turn over a
// margin around the visible part, so a pan only blits it; a zoom, a turn or a change of what
// the layer shows draws it again. An image rather than a pixmap, so the document's shapes
// are drawn straight into it.
class CanvasLayerCache
{
public:
    // Draws the layer for `canvasArea` (canvas frame) into a painter scaled to the view.
    using PaintLayer = std::function<void(QPainter &painter, const QRectF &canvasArea)>;

    void invalidate() { m_valid = false; }
    // Draws the layer again unless the cached one covers `visibleRect` at the view's scale
    // and turn.
    void ensure(const CanvasViewGeometry &view, const QRectF &visibleRect, qreal devicePixelRatio,
        const QColor &background, const PaintLayer &paintLayer);
    // Blits the layer where the view's transform puts it.
    void paint(QPainter &painter, const CanvasViewGeometry &view) const;

private:
    QImage m_image;
    QRectF m_rect; // canvas frame
    double m_scale = 0;
    int m_turns = -1;
    bool m_valid = false;
};

} // namespace korvane
