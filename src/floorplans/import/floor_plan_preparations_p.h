#pragma once

#include "floorplans/import/prepared_floor_plan.h"

#include <QByteArray>

namespace korvane {

// The three preparations behind FloorPlanImportService::prepareNow, each throwing
// FloorPlanImportException with its own texts.
PreparedFloorPlan prepareImageFloorPlan(const QByteArray &bytes);
PreparedFloorPlan preparePdfFloorPlan(const QByteArray &bytes, int pdfPageNumber);
PreparedFloorPlan prepareDxfFloorPlan(const QByteArray &bytes);

} // namespace korvane
