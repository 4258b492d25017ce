/*
 * Walks a widget tree depth first to collect its tab stops, then links neighbouring stops in Qt's
 * focus chain.
 */
#include "home/home_tab_order.h"

#include <QWidget>

namespace korvane {

namespace {

bool takesTab(const QWidget *widget)
{
    // Qt::StrongFocus contains the tab bit and passes; Qt::ClickFocus alone does not.
    return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

} // namespace

void appendTabStops(QList<QWidget *> &stops, QWidget *block)
{
    if (!block) {
        return;
    }
    if (takesTab(block) && !stops.contains(block)) {
        stops.append(block);
    }
    for (QObject *child : block->children()) {
        // A child that is a window has its own tab chain.
        if (child->isWidgetType() && !static_cast<QWidget *>(child)->isWindow()) {
            appendTabStops(stops, static_cast<QWidget *>(child));
        }
    }
}

void chainTabOrder(const QList<QWidget *> &stops)
{
    for (qsizetype i = 1; i < stops.size(); ++i) {
        QWidget::setTabOrder(stops[i - 1], stops[i]);
    }
}

} // namespace korvane
