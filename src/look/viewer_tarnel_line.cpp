/*
 * Paints a horizontal gradient rule, either as a fixed-height widget filling its own rectangle or
 * through a painter the caller supplies.
 */
#include "look/viewer_tarnel_line.h"

#include "look/colors.h"

#include <QLinearGradient>
#include <QPainter>

namespace korvane {

ViewerTarnelLine::ViewerTarnelLine(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(barHeight);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ViewerTarnelLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintTarnelAccentRule(painter, rect());
}

void paintTarnelAccentRule(QPainter &painter, const QRectF &bar)
{
    QLinearGradient gradient(bar.topLeft(), bar.topRight());
    gradient.setStops({ { 0, rgb(0xD6AA63) }, { 0.25, rgb(0xC87355) }, { 0.5, rgb(0x5D5FEF) },
        { 0.75, rgb(0xC87355) }, { 1, rgb(0xD6AA63) } });
    // Saved so that the caller's pen, brush and render hints survive this call.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    // Radius 99 rounds the ends fully.
    const qreal radius = qMin(99.0, bar.height() / 2);
    // A bar 2 high gets radius min(99, 2 / 2) = 1, making each end a half circle.
    painter.drawRoundedRect(bar, radius, radius);
    painter.restore();
}

} // namespace korvane
