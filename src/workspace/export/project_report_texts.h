#pragma once

#include "base/instant.h"
#include "model/measurement_line.h"
#include "model/photo_metadata.h"
#include "workspace/export/viewer_project_export_types.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace korvane {

// The texts of the project report, as pure functions.

// Texts longer than 600 UTF-16 units become their first 599 units and "…".
QString boundedReportText(const QString &text);
// The present texts trimmed, empty and repeated ones (exactly) dropped, joined with " / ";
// "Ni zabeleženo" when none is left.
QString joinPresent(const QList<std::optional<QString>> &texts);
// Local day.month.year hour:minute, as 05.03.2025 14:07.
QString reportTime(const Instant &instant);
QString reportTime(const QDateTime &localTime);
// The lines drawn on the photo: on a layer of the document that is visible, and not hidden.
std::vector<MeasurementLine> visibleReportLines(const ViewerProjectExportItem &item);
// The recorded location (coordinates, accuracy, altitude), else the photo's own coordinates,
// else "Ni zabeleženo".
QString reportLocation(const KorvaneCapture &capture, const ViewerPhotoMetadata &metadata);

// One photo's rows of the data table, label and value.
QList<QStringList> reportPhotoRows(const ViewerProjectExportItem &item,
    const ViewerPhotoMetadata &metadata, const ViewerProjectPackage &package);
// The header and the rows of the visible lines' table.
QStringList reportLineHeader();
QList<QStringList> reportLineRows(
    const ViewerProjectExportItem &item, const std::vector<MeasurementLine> &lines, bool showUnits);

} // namespace korvane
