#pragma once

#include "seasonal/winter_scene_painter.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSizeF>

#include <vector>

class QPainter;

namespace korvane {

// The winter scene's still parts kept between its changing items (its bulbs and the smoke's
// plumes), so that a tick paints the items over them instead of the firs' tiers, the house
// and all else that lies over or under a twinkling bulb.
//
// A still part that lies under a pixel's first changing item goes into the base the ticks
// start from (`paintBase`, kept by the caller); those between two changing items that cover
// the pixel are kept here, each stretch of them drawn once into a picture of its own
// (premultiplied) and put down between the items. A stretch's shapes blended first together
// and then over the pixel give the pixel of blending them one by one over it, up to the
// rounding of a pixel where two of its smoothed edges meet.
class WinterSceneStills
{
public:
    // The sky and the ground, and each still part where no changing item lies under it,
    // within `area` of the scene's area of `size`.
    static void paintBase(
        QPainter &painter, QSizeF size, const WinterSceneFrame &frame, const QRect &area);
    // The changing items within `part`, with the still parts between them, over a base that
    // `paintBase` painted for the same size and look. The kept pictures are drawn again for
    // another size, device scale, theme or moment.
    void paintChanges(
        QPainter &painter, QSizeF size, const WinterSceneFrame &frame, const QRect &part);

    // How many times the kept pictures were drawn (for tests).
    int drawings() const { return m_drawings; }

private:
    struct Stretch
    {
        QImage picture; // null where the stretch draws nothing over a changing item
        QPoint at; // its top left, in the area's coordinates
    };
    struct Look
    {
        QSizeF size;
        double scale = 0;
        bool dark = false;
        QDateTime moment;

        bool operator==(const Look &) const = default;
    };

    void keep(const Look &look, const WinterSceneFrame &frame);

    Look m_look;
    std::vector<Stretch> m_stretches; // by stretch, from 0
    int m_drawings = 0;
};

} // namespace korvane
