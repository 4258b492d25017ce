/*
 * Wraps one loading canvas in a fixed square without margins, so that the canvas fills it. Colour
 * and label are kept in the canvas and read back from there, while the side is kept here.
 */
#include "shell/viewer_loading_indicator.h"

#include "shell/viewer_loading_canvas.h"

#include <QVBoxLayout>

#include <algorithm>

namespace korvane {

ViewerLoadingIndicator::ViewerLoadingIndicator(
    int side, std::optional<QColor> color, const QString &label, QWidget *parent)
    : QWidget(parent)
    , m_canvas(new ViewerLoadingCanvas)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The canvas was created without a parent; adding it to the layout makes this widget its
    // owner.
    layout->addWidget(m_canvas);
    setSide(side);
    setColor(color);
    setLabel(label);
}

void ViewerLoadingIndicator::setSide(int side)
{
    // A negative side counts as 0: -5 gives a 0 by 0 widget.
    m_side = std::max(side, 0);
    setFixedSize(m_side, m_side);
}

std::optional<QColor> ViewerLoadingIndicator::color() const
{
    return m_canvas->color();
}

void ViewerLoadingIndicator::setColor(std::optional<QColor> color)
{
    m_canvas->setColor(color);
}

QString ViewerLoadingIndicator::label() const
{
    return m_canvas->label();
}

void ViewerLoadingIndicator::setLabel(const QString &label)
{
    m_canvas->setLabel(label);
}

} // namespace korvane
