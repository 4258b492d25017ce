/*
 * Keeps one widget filling a layout without margins, and takes it back if another parent has
 * claimed it in the meantime.
 */
#include "workspace/layout/part_slot.h"

#include <QVBoxLayout>

namespace korvane {

PartSlot::PartSlot(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void PartSlot::place(QWidget *widget)
{
    if (widget == m_widget && (!widget || widget->parentWidget() == this)) {
        return;
    }
    // A widget that has since moved to another parent is left visible there.
    if (m_widget && m_widget->parentWidget() == this) {
        layout()->removeWidget(m_widget);
        m_widget->hide();
    }
    m_widget = widget;
    if (widget) {
        widget->setParent(this);
        layout()->addWidget(widget);
        widget->show();
    }
}

} // namespace korvane
