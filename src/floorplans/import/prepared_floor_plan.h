#pragma once

#include <QByteArray>

namespace korvane {

// The kind of file a floor plan came from, in this order.
enum class FloorPlanSourceFormat {
    image,
    pdf,
    dxf,
    dwg,
};

// A floor-plan file turned into one PNG, ready to become a floor-plan capture.
struct PreparedFloorPlan
{
    QByteArray pngBytes;
    int width = 0;
    int height = 0;
    FloorPlanSourceFormat format = FloorPlanSourceFormat::image;
    int pageNumber = 1; // the page rendered, 1-based (1 for images and drawings)
    int pageCount = 1; // pages of the source (1 for images and drawings)

    bool operator==(const PreparedFloorPlan &) const = default;
};

} // namespace korvane
