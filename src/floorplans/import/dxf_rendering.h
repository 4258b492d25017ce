#pragma once

#include "floorplans/dxf/dxf_drawing.h"
#include "floorplans/import/png_image.h"

#include <QByteArray>
#include <QImage>

namespace korvane {

// Reads DXF text into a drawing; fails with FloorPlanImportException (unsupportedDxf,
// "DXF ne vsebuje podprtih 2D elementov.") when nothing in it can be drawn.
DxfDrawing parseDxfDrawing(const QByteArray &text);

// Paints the drawing in dark ink on a warm off-white ground into an image of its layout's
// size. Fails with FloorPlanImportException (unsupportedDxf, "DXF nima veljavnih meja
// tlorisa.") when its bounds give no layout.
QImage paintDxfDrawing(const DxfDrawing &drawing);

// The drawing painted and encoded as PNG; an encoding that yields nothing fails with
// FloorPlanImportException (unreadableFile, "DXF predogleda ni bilo mogoče pripraviti.").
PngImage renderDxfDrawing(const DxfDrawing &drawing);

} // namespace korvane
