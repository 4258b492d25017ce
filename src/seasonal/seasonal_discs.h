#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QTransform>

#include <optional>
#include <vector>

class QPainter;
class QPainterPath;
class QPolygonF;

namespace korvane {

// Smoothed discs of a few radii put down at ever new places (the sky's snow, hundreds a
// frame). Filling a disc costs QPainter an outline, its curves flattened, and a pass of its
// rasterizer. Here the coverage of a disc of each radius is kept for each place within a device
// pixel, to 1/32 of a pixel, and put down in the disc's colour, blended as the raster engine
// blends a solid fill of that coverage: the same pixels as filling the disc 1/64 of a pixel or
// less from its place, the step at which the engine places the points of the outlines it fills.
//
// The pixels a painter paints into, for blending into them directly as its raster engine
// would: found where it paints on a raster image of four bytes a pixel whose clip (the
// system's and its own, which must fall on whole device pixels) is one rectangle.
struct SeasonalPixels
{
    uchar *bits = nullptr;
    qsizetype stride = 0;
    QRect clip; // in device pixels
};
std::optional<SeasonalPixels> seasonalPixelsOf(QPainter &painter);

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
    // Asks for the memory that filling the disc of `radius` around `centre` reads to be
    // fetched into the cache, where its coverage is kept already: called a disc ahead, the
    // fill then need not wait for it. Draws nothing.
    void prefetchDisc(QPointF centre, double radius) const;
    // Gives the painter back as it was, for drawing anything else; the next disc takes it
    // again.
    void release();

    // Whether outlines can be filled here (`fillOutline`): where the painter paints straight
    // into an image of four bytes a pixel, clipped to one rectangle, and discs are put down.
    bool fillsOutlines() const { return m_target != nullptr; }
    // The device's scale, in device pixels a unit.
    double deviceScale() const { return m_scale; }
    // Fills `outline` (closed polygons of device pixels around an origin, nonzero winding, as
    // flattened by `flattenedOutline`) with its origin on `centre` (in the painter's units),
    // with `colour`: each pixel's coverage is the area of it that the polygons cover, as the
    // raster engine's filler works it out from their corners on its 1/64 of a pixel, and the
    // colour is blended as a fill of that coverage. Filling an outline costs QPainter its
    // flattening, its rasterizer's set-up and a blend call for each run of pixels: for the
    // snow's small crystals, several times the pixels. Only where `fillsOutlines`.
    void fillOutline(const std::vector<QPolygonF> &outline, QPointF centre, const QColor &colour);
    // The same for an outline whose `outlineBounds` are kept with it.
    void fillOutline(const std::vector<QPolygonF> &outline, const QRectF &bounds, QPointF centre,
        const QColor &colour);
    static QRectF outlineBounds(const std::vector<QPolygonF> &outline);
    // `path` (around the origin, in the painter's units) as polygons of device pixels on a
    // device of `scale`, its curves flattened a little more finely than the raster engine
    // flattens them.
    static std::vector<QPolygonF> flattenedOutline(const QPainterPath &path, double scale);

private:
    void findTarget();
    // `m_device.map(point)` where it only moves and scales, without the call: the same sums.
    QPointF onDeviceOf(QPointF point) const
    {
        return { m_device.m11() * point.x() + m_device.dx(),
            m_device.m22() * point.y() + m_device.dy() };
    }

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
