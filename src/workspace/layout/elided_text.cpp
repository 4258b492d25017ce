/*
 * Draws one line of text fitted to the widget's width and keeps the full text in the tooltip and
 * the accessible name. The fitting is done anew at each paint, so it follows the current width.
 */
#include "workspace/layout/elided_text.h"

#include "look/measured_text.h"

#include <QPainter>

namespace korvane {

ElidedText::ElidedText(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void ElidedText::setText(const QString &text)
{
    if (text == m_text) {
        return;
    }
    m_text = text;
    setToolTip(text);
    setAccessibleName(text);
    // The size hint depends on the text, so the layout has to ask again.
    updateGeometry();
    update();
}

QString ElidedText::shownText() const
{
    return fittedLine(font(), m_text, width());
}

void ElidedText::setColor(std::optional<QColor> color)
{
    m_color = color;
    update();
}

QSize ElidedText::sizeHint() const
{
    return { lineWidth(font(), m_text), fontMetrics().height() };
}

QSize ElidedText::minimumSizeHint() const
{
    // A minimum width of 0 lets a layout make the widget narrower than its text.
    return { 0, fontMetrics().height() };
}

void ElidedText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(m_color.value_or(palette().color(QPalette::WindowText)));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

} // namespace korvane
