#include "seasonal/seasonal_layer.h"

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

void SeasonalLayer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_paint(painter, size());
}

} // namespace korvane
