#include "seasonal/seasonal_layer.h"

#include "seasonal/seasonal_paint.h"
#include "seasonal/seasonal_underlay.h"

#include <QPaintEvent>
#include <QPainter>

namespace korvane {

SeasonalLayer::SeasonalLayer(const QString &key, Paint paint, QWidget *parent)
    : QWidget(parent)
    , m_paint(std::move(paint))
{
    setObjectName(key);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void SeasonalLayer::lookChanged(const QRect &area)
{
    m_changed = true;
    m_picture = {};
    if (area.isEmpty()) {
        update();
    } else {
        update(area);
    }
}

void SeasonalLayer::lookShown()
{
    m_changed = true;
    m_picture = {};
}

const QImage &SeasonalLayer::picture()
{
    const qreal ratio = devicePixelRatioF();
    if (m_picture.isNull() || m_picture.size() != size() * ratio
        || m_picture.devicePixelRatio() != ratio) {
        m_picture = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        m_picture.setDevicePixelRatio(ratio);
        m_picture.fill(Qt::transparent);
        QPainter painter(&m_picture);
        m_paint(painter, size());
    }
    return m_picture;
}

void SeasonalLayer::paintEvent(QPaintEvent *event)
{
    if (m_underlay) {
        m_underlay->keep(event->region());
    }
    QPainter painter(this);
    // Right after a change the layer is likely to change again on the next frame: drawn
    // directly. Repainted again unchanged, it is still: from now on its picture stands in.
    m_paintedFromPicture = !m_changed;
    if (m_changed) {
        m_changed = false;
        m_paint(painter, size());
        return;
    }
    drawImageInBands(painter, QPointF(0, 0), picture());
}

} // namespace korvane
