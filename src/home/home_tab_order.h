#pragma once

#include <QList>

class QWidget;

namespace korvane {

// Appends the widgets of `block` that Tab reaches (the block itself first), children before
// their later siblings and each before its own children; widgets already listed stay where
// they are. Hidden widgets are listed too: Tab passes over them until they show.
void appendTabStops(QList<QWidget *> &stops, QWidget *block);

// Makes Tab walk `stops` in their order, from the place of the first one in the window's chain.
void chainTabOrder(const QList<QWidget *> &stops);

} // namespace korvane
