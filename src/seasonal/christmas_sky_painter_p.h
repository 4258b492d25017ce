#pragma once

#include "seasonal/seasonal_sprites.h"

#include <QPainterPath>
#include <QPolygonF>
#include <QSizeF>

#include <vector>

class QColor;
class QPainter;

namespace korvane {
class SeasonalDiscs;
}

namespace korvane {

// The sky's parts, shared by its painter files.

// The snow's crystals of one frame: three strokes through the centre with round ends, turned
// by the frame's angle. Each size's strokes are outlined once and filled at each crystal's
// place, as QPainter fills the outline it strokes.
class ChristmasSkyCrystals
{
public:
    explicit ChristmasSkyCrystals(double turn);
    // The crystals of a frame turned by `turn`.
    void turnTo(double turn);

    // A crystal at `centre` with arms of `arm` from it, strokes `width` wide.
    void paint(QPainter &painter, QPointF centre, double arm, double width, const QColor &colour);
    // The same filled straight into the image by `discs` where it can (see
    // `SeasonalDiscs::fillOutline`), else through the painter.
    void paint(QPainter &painter, SeasonalDiscs &discs, QPointF centre, double arm, double width,
        const QColor &colour);
    // Its three strokes, for a painter to stroke.
    static QPainterPath strokes(QPointF centre, double arm, double turn);

private:
    struct Outline
    {
        double arm;
        double width;
        QPainterPath path; // empty until a painter fills it
        double flattenedScale = 0; // the device scale `flattened` is for, 0 before it is made
        std::vector<QPolygonF> flattened;
        QRectF flattenedBounds;
    };

    // The directions from a stroke's end to the corners around it, each end of each stroke
    // in turn, for ends of `pieces` pieces.
    struct Rims
    {
        int pieces;
        bool current; // made for the turn of the moment
        std::vector<QPointF> corners;
    };

    Outline &outline(double arm, double width);
    const std::vector<QPointF> &rims(int pieces);
    // Makes `outline` the outline of its strokes as closed polygons of device pixels around its
    // centre, on a device of `scale`: for each stroke the rectangle along it with a half disc at
    // each end, the round ends flattened finely (see `SeasonalDiscs::fillOutline`).
    void flatten(std::vector<QPolygonF> &outline, double arm, double width, double scale);

    double m_turn;
    std::vector<Outline> m_outlines;
    std::vector<Rims> m_rims;
};

// The glow of the bulbs of colour `colourIndex` (0 to 3 along the string) at full brightness;
// each frame puts it down at the bulb's brightness.
const SeasonalGlow &christmasSkyBulbGlow(int colourIndex, bool dark);
// The light string's wire height at `x`: it sags 8 in the middle of each 138-wide span.
double christmasSkyWireY(double x);
// When in the 180-second cycle the elf's bulb goes dark.
double christmasElfStoryStart(bool preview);
// The elf who mends a bulb, `storyTime` seconds after the bulb went dark.
void paintChristmasElfStory(QPainter &painter, double width, double storyTime);
// The sleigh crossing the band, at the crossing's fraction `p` and the cycle's seconds `t`.
void paintChristmasSkyFlight(QPainter &painter, QSizeF size, double p, double t);

} // namespace korvane
