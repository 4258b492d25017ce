#pragma once

#include <QPointF>

class QPainter;

namespace korvane {

// The sleigh group's figures in design units, facing right, shared by the sky's flight and the
// launch's sleigh. Their outlines are built once and reused by every frame.

struct SantaSleighStyle
{
    QPointF hand{ 66, -21 }; // the mitten's centre, where the reins start
    double cheekRadius = 2.8;
    double trimWidth = 3;
    double runnerWidth = 3.7;
};

// The sack, the gift, Santa and the sleigh, the sleigh's origin at (0, 0): its body runs from
// x 1 to 94, its runner from (1, 17) to (93, 5).
void paintSantaAndSleigh(QPainter &painter, const SantaSleighStyle &style);

struct ReindeerStyle
{
    bool lead = false; // the lead reindeer's nose glows red
    double leadNoseRadius = 3.2;
    double noseRadius = 2.2;
    unsigned antlerRgb = 0x66656A;
    double antlerWidth = 2.5;
    unsigned farLegsRgb = 0x756B7B;
    double legWidth = 2.8;
};

// A reindeer at its origin (the belly), its collar 35 ahead and 14 above, galloping with the
// gait value `gait` (-1 to 1).
void paintReindeer(QPainter &painter, double gait, const ReindeerStyle &style);

} // namespace korvane
