#pragma once

#include "model/photo_metadata.h"
#include "workspace/export/viewer_project_export_types.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace korvane {

// One photo of a report, kept until the report is written: its rendered PNG (long side at
// most 2200 px, which keeps a report of hundreds of photos in memory) and its EXIF facts.
struct RenderedReportPhoto
{
    ViewerProjectExportItem item;
    QByteArray png;
    ViewerPhotoMetadata metadata;
};

// The PDF report of `photos`: a cover page (logo, title, address, the metrics box, the
// project's notes, the banner) and one section per photo starting on its own page (name and
// number, picture, data table, visible lines), every page after the cover with the footer
// "title - page/total" counting the cover. Tables that continue on the next page repeat their
// header. The title is `reportTitle`, else the project name.
QByteArray renderProjectReport(const QDateTime &runTime, const ViewerProjectPackage &package,
    const QList<RenderedReportPhoto> &photos, bool showMeasurementUnits,
    const std::optional<QString> &reportTitle = std::nullopt);

} // namespace korvane
