#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QTransform>

class QPainter;

namespace korvane {

// Smoothed discs of a few radii put down at ever new places (the sky's snow, hundreds a
// frame). Filling a disc costs QPainter an outline, its curves flattened, and a pass of its
// rasterizer. Here the coverage of a disc of each radius is kept for each place within a device
// pixel, to 1/32 of a pixel, and put down in the disc's colour, blended as the raster engine
// blends a solid fill of that coverage: the same pixels as filling the disc 1/64 of a pixel or
// less from its place, the step at which the engine places the points of the outlines it fills.
//
// Lives for one run of painting on one painter, which it leaves as it found it.
class SeasonalDiscs
{
public:
    explicit SeasonalDiscs(QPainter &painter);
    ~SeasonalDiscs();
    SeasonalDiscs(const SeasonalDiscs &) = delete;
    SeasonalDiscs &operator=(const SeasonalDiscs &) = delete;

    // The disc of `radius` around `centre`, filled with `colour`. Where the painter does more
    // than move and scale evenly by whole device pixels, is not antialiased, has an opacity,
    // blends otherwise than over, or the seasonal sprites are turned off, it is filled
    // directly.
    void fill(QPointF centre, double radius, const QColor &colour);
    // Gives the painter back as it was, for drawing anything else; the next disc takes it
    // again.
    void release();

private:
    void findTarget();

    QPainter &m_painter;
    bool m_usable = false;
    bool m_taken = false;
    QTransform m_world; // the painter's own
    QTransform m_device; // logical to device pixels
    QTransform m_onePixel; // the world transform that puts one unit on one device pixel
    double m_scale = 1;
    QImage m_stamp; // the coloured disc of the moment
    // The pixels of the image the painter paints on, blended into directly within `m_clip`,
    // where they can be.
    uchar *m_target = nullptr;
    qsizetype m_stride = 0;
    QRect m_clip;
};

} // namespace korvane
