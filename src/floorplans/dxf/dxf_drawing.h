#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string_view>
#include <variant>

// The reader of 2D drawings in the ASCII form of the DXF exchange format: text in, a few
// drawing primitives out. Plain C++ without Qt, so that the fuzz target runs it alone; the
// painting lives in dxf_rendering.h.
//
// Format notes: a DXF file is a sequence of groups, each two lines: an integer group code and
// a value. Code 0 starts a section ("SECTION", named by the code 2 group after it), ends one
// ("ENDSEC") or, inside the entities section, starts an entity ("LINE", "ARC", ...), whose
// further groups carry its values (10/20: first point, 11/21: second point, 40: radius, 50/51:
// angles in degrees, 70: flags). Only the entities section is read; layers, colours, blocks,
// text and Z coordinates are not interpreted. Of an entity only the groups its drawing needs
// are looked at, and only the first of each code counts.

namespace korvane {

// Drawing coordinates: the file's own units, Y growing upward.
struct DxfPoint
{
    double x = 0;
    double y = 0;

    bool operator==(const DxfPoint &) const = default;
};

// The smallest rectangle around a set of drawing points.
struct DxfBounds
{
    double minX = 0;
    double minY = 0;
    double maxX = 0;
    double maxY = 0;

    double width() const { return maxX - minX; }
    double height() const { return maxY - minY; }
    DxfBounds united(const DxfBounds &other) const;
    bool operator==(const DxfBounds &) const = default;
};

struct DxfSegment
{
    DxfPoint start;
    DxfPoint end;

    DxfBounds bounds() const;
    bool operator==(const DxfSegment &) const = default;
};

struct DxfCircle
{
    DxfPoint center;
    double radius = 0;

    DxfBounds bounds() const;
    bool operator==(const DxfCircle &) const = default;
};

// A circular arc from `startAngle` counter-clockwise to `endAngle`, in degrees of the drawing.
struct DxfArc
{
    DxfPoint center;
    double radius = 0;
    double startAngle = 0;
    double endAngle = 0;

    // The square around the whole circle, whatever part of it the arc covers.
    DxfBounds bounds() const;
    bool operator==(const DxfArc &) const = default;
};

// The vertices of a polyline (LWPOLYLINE, or POLYLINE with its VERTEX entities), kept in the
// drawing's points: `pointCount` of them from `firstPoint`. It stands for a segment between
// every two consecutive vertices, zero-length ones included, and, when closed with at least
// three vertices, one from the last back to the first; a polyline with fewer than two vertices
// is not kept. Sixteen bytes a vertex rather than a segment's forty-eight, as a polyline's
// vertices take fewer bytes than that in the text.
struct DxfPolyline
{
    size_t firstPoint = 0;
    size_t pointCount = 0;
    bool closed = false;

    size_t segmentCount() const { return pointCount - 1 + (closed && pointCount >= 3 ? 1 : 0); }
    bool operator==(const DxfPolyline &) const = default;
};

using DxfPrimitive = std::variant<DxfSegment, DxfCircle, DxfArc, DxfPolyline>;

// The primitives of a drawing in file order. They and the polylines' points are kept in blocks
// (deques), so a large drawing never moves what it has read.
class DxfDrawing
{
public:
    // Reads the text in one pass over its lines; memory grows with the primitives found, not
    // with the groups. None when the text holds no drawable entity.
    static std::optional<DxfDrawing> parse(std::string_view text);

    const std::deque<DxfPrimitive> &primitives() const { return m_primitives; }
    // The polylines' vertices.
    const std::deque<DxfPoint> &points() const { return m_points; }
    // The smallest rectangle around every primitive's bounds.
    const DxfBounds &bounds() const { return m_bounds; }

    // Calls `visit` with each segment of `polyline`, in order.
    template <typename Visit>
    void forEachSegment(const DxfPolyline &polyline, Visit &&visit) const
    {
        const auto first = m_points.begin() + std::ptrdiff_t(polyline.firstPoint);
        const auto end = first + std::ptrdiff_t(polyline.pointCount);
        for (auto point = first + 1; point < end; ++point) {
            visit(DxfSegment{ *(point - 1), *point });
        }
        if (polyline.segmentCount() == polyline.pointCount) {
            visit(DxfSegment{ *(end - 1), *first });
        }
    }

private:
    friend class DxfPrimitiveCollector;

    std::deque<DxfPrimitive> m_primitives;
    std::deque<DxfPoint> m_points;
    DxfBounds m_bounds;
};

// Reads a decimal literal the way the format writes numbers (optional sign, digits, a point,
// an exponent). Names of special values ("nan", "inf"), hexadecimal and values beyond the
// range of a double are no numbers; values too small for a double read as zero.
std::optional<double> parseDxfDecimal(std::string_view text);

// Maps drawing points to image pixels (Y growing downward), with a margin on every side.
struct DxfTransform
{
    static constexpr double margin = 72;

    DxfBounds bounds;
    double scale = 1;

    // Image x = (x - smallest X) * scale + margin; image y = (largest Y - y) * scale + margin.
    DxfPoint point(const DxfPoint &drawingPoint) const;
};

// The image a drawing is rendered into: its pixel size, the transform and the stroke width.
struct DxfLayout
{
    // The longer side of the image, and the least of the shorter one (a long flat drawing
    // still gets a readable height).
    static constexpr int longSide = 2400;
    static constexpr int leastShortSide = 900;

    int width = 0;
    int height = 0;
    DxfTransform transform;
    double strokeWidth = 0;

    // None when the bounds are not finite, have no area, or give no finite positive scale.
    static std::optional<DxfLayout> forBounds(const DxfBounds &bounds);
};

// How an arc reaches a painter whose angles run counter-clockwise on screen with Y down, in
// degrees: the start within [0, 360) and a sweep within (-360, 360); or the whole circle.
struct DxfArcSweep
{
    double startDegrees = 0;
    double sweepDegrees = 0;
    bool wholeCircle = false;

    static DxfArcSweep of(const DxfArc &arc);
};

} // namespace korvane
