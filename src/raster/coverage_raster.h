#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>

#include <memory>
#include <span>
#include <vector>

class QColor;
class QImage;

namespace korvane {

class CoatBlendTable;
struct RasterCoat;

// Antialiased shapes drawn straight into a 32-bit premultiplied image (or an opaque 32-bit
// one), a row at a time: each pixel's coverage comes from its centre's signed distance to the
// shape's outline, and the shape's colour is blended over the pixel as QPainter's SourceOver
// does. Several coats of one shape (a halo, a core and a highlight of one line; the fill and
// the border of a box) share one distance per pixel; blended in order they add up to one
// colour for that distance, worked out once per set of coats, so one pass over the pixels
// draws them all with one blend a pixel.
//
// QPainter's raster engine hands large translucent fills to worker threads and waits for
// them, which on a busy machine costs many times the pixels; this stays on the calling
// thread. Coordinates are device pixels; nothing outside `clip` is touched.
class CoverageRaster
{
public:
    // The image formats this draws into.
    static bool supports(const QImage &image);

    // `image` must stay alive and unshared while this draws into it.
    CoverageRaster(QImage &image, const QRect &clip);
    ~CoverageRaster();

    // Device pixels outside this rectangle are left alone.
    void setClip(const QRect &clip);

    // One coat of a stroked segment: its colour and full width.
    struct SegmentCoat
    {
        const QColor *color;
        double width;
    };
    // Coats drawn one over the other along the segment from `a` to `b`, with round caps or
    // square caps (reaching half the coat's width beyond the ends).
    void strokeSegment(QPointF a, QPointF b, std::span<const SegmentCoat> coats, bool squareCaps);
    // Segments stroked as one shape, the outline of a path of straight lines: where they
    // overlap, each pixel takes its distance to the nearest and is blended once, as QPainter
    // fills a stroked path's outline once.
    struct Segment
    {
        QPointF a;
        QPointF b;
    };
    void strokeSegments(
        std::span<const Segment> segments, std::span<const SegmentCoat> coats, bool squareCaps);

    void fillCircle(QPointF center, double radius, const QColor &color);
    // A ring of `width` centred on the circle of `radius`.
    void strokeCircle(QPointF center, double radius, double width, const QColor &color);
    // A stretch of that ring with round ends: from `startDegrees` over `sweepDegrees`, angles
    // running counter-clockwise on the screen from the positive x axis (as QPainterPath's
    // arcTo takes them); a sweep of 360 degrees or more is the whole ring.
    void strokeArc(QPointF center, double radius, double startDegrees, double sweepDegrees,
        double width, const QColor &color);
    // A convex polygon (corners in either turning direction).
    void fillConvexPolygon(std::span<const QPointF> corners, const QColor &color);
    // A box with rounded corners, filled with `fill` and then outlined by a border of
    // `borderWidth` centred on its edge; either colour may be fully transparent.
    void drawRoundedRect(const QRectF &rect, double radius, const QColor &fill,
        const QColor &border, double borderWidth);

private:
    // Blends `coats` over the rows between `above` and `below` (within the clip), each row
    // where the shape says it may cover pixels, with the shape's distance of every pixel centre.
    template <typename Shape>
    void paintRows(
        const Shape &shape, double above, double below, std::span<const RasterCoat> coats);

    // The blend of each set of coats drawn so far, worked out once.
    const CoatBlendTable &blendTableFor(std::span<const RasterCoat> coats);

    QImage &m_image;
    QRect m_clip;
    std::vector<float> m_distances; // one row
    std::vector<float> m_memberDistances; // one row, of one segment of several
    std::vector<std::unique_ptr<CoatBlendTable>> m_tables;
};

} // namespace korvane
