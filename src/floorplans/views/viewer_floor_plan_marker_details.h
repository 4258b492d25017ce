#pragma once

#include "base/json.h"
#include "model/viewer_project_package.h"
#include "model/viewer_tarnel_door_plan.h"

#include <QList>
#include <QString>

#include <optional>

namespace korvane {

// One reading of a survey's width or height list.
struct ViewerMarkerReading
{
    QString id;
    QString position; // the row title
    double value = 0; // millimetres, in (0, 100000]
    std::optional<QString> captureId;
    std::optional<QString> lineId;
    bool sourceMissing = false;
    bool approximate = false;

    bool operator==(const ViewerMarkerReading &) const = default;
};

// What the marker dialog opens: a photo and, for a reading, its measurement line.
struct ViewerMarkerDialogResult
{
    QString captureId;
    std::optional<QString> lineId;

    bool operator==(const ViewerMarkerDialogResult &) const = default;
};

struct ViewerMarkerDetailRow
{
    QString label;
    QString value;

    bool operator==(const ViewerMarkerDetailRow &) const = default;
};

struct ViewerMarkerReadingRow
{
    QString id;
    QString title;
    QString subtitle;
    std::optional<ViewerMarkerDialogResult> opens; // a chevron, and what a tap gives

    bool operator==(const ViewerMarkerReadingRow &) const = default;
};

struct ViewerMarkerReadingGroup
{
    QString title; // "Širina odprtine" or "Višina odprtine"
    QString policyLabel;
    QList<ViewerMarkerReadingRow> rows;

    bool operator==(const ViewerMarkerReadingGroup &) const = default;
};

// Everything the marker dialog shows, read from the marker's merged JSON (description,
// stairs, survey) and its door record (label, kind, rotation, type, door symbol).
struct ViewerMarkerDetails
{
    QString title;
    ViewerTarnelAnchorKind kind = ViewerTarnelAnchorKind::door;
    QList<ViewerMarkerDetailRow> rows;
    QList<ViewerMarkerReadingGroup> groups;

    bool operator==(const ViewerMarkerDetails &) const = default;
};

// A number as the dialog writes it: whole numbers without decimals, others as the shortest
// text that reads back the same, with a decimal comma.
QString viewerMarkerNumberText(double value);

// The readings of "widthReadings" or "heightReadings" (`kind` "width" or "height"): none for a
// list of more than 100; entries without id or with a value outside (0, 100000] are left out,
// and so are later entries with an id already taken.
QList<ViewerMarkerReading> viewerMarkerReadings(const Json &survey, const QString &kind);

// The value that counts for `kind`: none with fewer than 3 usable width or 2 usable height
// readings; else by the stored policy: the selected reading, the largest, or the smallest.
std::optional<double> viewerMarkerValueThatCounts(const Json &survey, const QString &kind);

// The height above the finished floor, from the height that counts and the floor reference.
std::optional<double> viewerMarkerFinishedFloorHeight(const Json &survey);

ViewerMarkerDetails viewerMarkerDetails(
    const Json &markerJson, const ViewerTarnelDoor &door, const QList<ViewerCapture> &photos);

} // namespace korvane
