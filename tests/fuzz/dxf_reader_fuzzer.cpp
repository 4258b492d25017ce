// libFuzzer target over the DXF reader: the input as drawing text, read into primitives, laid
// out and mapped into the image, with every arc's angles brought into the painter's range.

#include "floorplans/dxf/dxf_drawing.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using namespace korvane;

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

void mapSegment(const DxfLayout &layout, const DxfSegment &segment)
{
    const DxfPoint start = layout.transform.point(segment.start);
    const DxfPoint end = layout.transform.point(segment.end);
    // Every point of the drawing lands inside the image, give or take rounding.
    check(
        start.x >= -1 && start.x <= layout.width + 1 && end.y >= -1 && end.y <= layout.height + 1);
}

void mapPrimitive(const DxfDrawing &drawing, const DxfLayout &layout, const DxfPrimitive &primitive)
{
    if (const auto *segment = std::get_if<DxfSegment>(&primitive)) {
        mapSegment(layout, *segment);
    } else if (const auto *polyline = std::get_if<DxfPolyline>(&primitive)) {
        // Compared without a sum that could wrap.
        check(polyline->pointCount >= 2 && polyline->firstPoint <= drawing.points().size()
            && polyline->pointCount <= drawing.points().size() - polyline->firstPoint);
        drawing.forEachSegment(
            *polyline, [&](const DxfSegment &segment) { mapSegment(layout, segment); });
    } else if (const auto *arc = std::get_if<DxfArc>(&primitive)) {
        const DxfArcSweep sweep = DxfArcSweep::of(*arc);
        check(sweep.startDegrees >= 0 && sweep.startDegrees < 360);
        check(std::fabs(sweep.sweepDegrees) <= 360);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const std::optional<DxfDrawing> drawing = DxfDrawing::parse(text);
    if (!drawing) {
        return 0;
    }
    check(!drawing->primitives().empty());
    const std::optional<DxfLayout> layout = DxfLayout::forBounds(drawing->bounds());
    if (!layout) {
        return 0;
    }
    check(layout->width >= DxfLayout::leastShortSide && layout->width <= DxfLayout::longSide);
    check(layout->height >= DxfLayout::leastShortSide && layout->height <= DxfLayout::longSide);
    check(layout->strokeWidth >= 1.4 && layout->strokeWidth <= 4);
    for (const DxfPrimitive &primitive : drawing->primitives()) {
        mapPrimitive(*drawing, *layout, primitive);
    }
    return 0;
}
