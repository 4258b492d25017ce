#include "seasonal/tarnel_christmas_card_snow.h"

#include <QVBoxLayout>

namespace korvane {

TarnelChristmasCardSnow::TarnelChristmasCardSnow(
    QWidget *child, qreal cornerRadius, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
    , m_cornerRadius(cornerRadius)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
}

} // namespace korvane
