#include "floorplans/import/dxf_rendering.h"
#include "floorplans/import/floor_plan_import_exception.h"
#include "floorplans/import/floor_plan_preparations_p.h"

#include <exception>

namespace korvane {

PreparedFloorPlan prepareDxfFloorPlan(const QByteArray &bytes)
{
    // The reader works on the bytes: malformed UTF-8 never forms a group code, a number or an
    // entity name, so it reads as text with replacement characters would.
    if (bytes.startsWith("AutoCAD Binary DXF")) {
        throw FloorPlanImportException(FloorPlanImportFailure::unsupportedDxf,
            QStringLiteral("Binarni DXF ni podprt. Izvozi ga kot ASCII DXF ali PDF."));
    }
    try {
        const PngImage png = renderDxfDrawing(parseDxfDrawing(bytes));
        return { png.bytes, png.width, png.height, FloorPlanSourceFormat::dxf, 1, 1 };
    } catch (const FloorPlanImportException &) {
        throw;
    } catch (const std::exception &failure) {
        throw FloorPlanImportException(FloorPlanImportFailure::unsupportedDxf,
            QStringLiteral("DXF-ja ni bilo mogoče pretvoriti. Uporabi ASCII DXF z 2D LINE, "
                           "POLYLINE, CIRCLE ali ARC elementi: ")
                + QString::fromStdString(failure.what()));
    }
}

} // namespace korvane
