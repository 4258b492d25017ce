#pragma once

#include <QSizeF>

class QPainter;

namespace korvane {

// The ease-in-out cubic curve over (t - start) / (end - start), clamped to 0..1: the phases of
// the launch intro's timeline.
qreal launchPhase(qreal t, qreal start, qreal end);

// The construction drawing of the mark at `progress` (0 to 1 of the intro) in the top-left
// square of `area`: guide lines, the growing measuring line, the outline traced by length and
// the nodes growing one after another.
void paintKorvaneConstruction(QPainter &painter, const QSizeF &area, qreal progress);

} // namespace korvane
