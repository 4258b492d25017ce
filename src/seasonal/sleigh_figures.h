#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <array>
#include <vector>

class QPainter;

namespace korvane {

// The sleigh group's figures in design units, facing right, shared by the sky's flight and the
// launch's sleigh. Their outlines are built once and reused by every frame.

// One part of a figure, painted in the order of the figure's parts.
struct FigurePart
{
    enum class Kind {
        fill, // `path` filled
        oval, // the oval in `box`
        disc, // the disc of `radius` around `box`'s top left
        roundedRect, // `box` with corners of `radius`
        rect, // `box`
        stroke, // `path` stroked `width` wide with round ends and joins
        line, // the line from `box`'s top left to its bottom right, stroked as `stroke`
    };
    Kind kind = Kind::fill;
    QColor colour;
    QPainterPath path;
    QRectF box;
    double radius = 0;
    double width = 0;
};

// Paints `parts` in their order as the figure's painter does.
void paintFigureParts(QPainter &painter, const std::vector<FigurePart> &parts);
// The area `part` covers, as a path to fill (a stroke's outline for a stroke).
QPainterPath figurePartOutline(const FigurePart &part);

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
std::vector<FigurePart> santaAndSleighParts(const SantaSleighStyle &style);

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
// gait value `gait` (-1 to 1): its two pairs of legs, the far one first, and over them the
// rest of it, the same at every gait.
void paintReindeer(QPainter &painter, double gait, const ReindeerStyle &style);

// A leg: a stroke from the hip through the knee to the hoof.
struct ReindeerLeg
{
    QPointF hip;
    QPointF knee;
    QPointF hoof;
};
// A pair of legs, the hind leg and the foreleg, stroked together in one colour.
struct ReindeerLegs
{
    std::array<ReindeerLeg, 2> legs;
    QColor colour;
};
// The far pair and the near one at the gait value `gait`.
std::array<ReindeerLegs, 2> reindeerLegs(double gait, const ReindeerStyle &style);
// One pair's legs as one path, each leg from the hip through the knee to the hoof.
QPainterPath reindeerLegsPath(const ReindeerLegs &pair);
// All of a reindeer but its legs.
std::vector<FigurePart> reindeerBodyParts(const ReindeerStyle &style);

} // namespace korvane
