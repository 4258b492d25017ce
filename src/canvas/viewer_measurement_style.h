#pragma once

#include "look/color_scheme.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace korvane {

struct KorvaneCapture;
struct KorvaneSpace;
struct ViewerTarnelDoor;

// The colour identity of one numbered measurement ("M1", "M2", ...): a photo and the floor-plan
// marker it was taken for show the same hue. The hue follows the number by the golden angle,
// so consecutive numbers are far apart.
struct ViewerMeasurementStyle
{
    QString label; // the trimmed label in its own letter case, e.g. "M12"
    qint64 number = 0; // sets the hue

    bool operator==(const ViewerMeasurementStyle &) const = default;

    double hue() const; // degrees, 0 up to 360
    QColor accent(Brightness brightness) const;
    QColor background(Brightness brightness) const;

    // Always a style: "M" and a decimal integer (at most 2147483647) gives that number;
    // any other label a hash of the label in lower case.
    static ViewerMeasurementStyle fromLabel(const QString &label);
    // A style for names that begin with "m" and a number, followed by the end or a separator
    // ("m 07 · kuhinja" gives M7); none otherwise ("M12a", "Mera 4").
    static std::optional<ViewerMeasurementStyle> fromName(const QString &name);
};

// What the measurement styles need of a project's floor plans, handed in by the caller so that
// this library stays below the floor-plan and marker code that knows the answers.
struct FloorPlanMarkerLinks
{
    // The door, measure and stairs markers of a floor plan after its own edits.
    std::function<QList<ViewerTarnelDoor>(const KorvaneCapture &floorPlan)> projectedMarkers;
    // For each marker of a floor plan, the photos among `captures` linked to it.
    std::function<QHash<QString, QStringList>(
        const QList<KorvaneCapture> &captures, const KorvaneCapture &floorPlan)>
        anchorPhotoCaptureIds;
};

// The style of every photo of an open project that has one, by capture id: from the single
// floor-plan marker it is linked to, else from its floor-plan context's label, else from its
// names (display name, room name, its space's name). Photos linked to several markers, or to
// a marker without a style, get none; so do captures whose id is not unique.
QHash<QString, ViewerMeasurementStyle> viewerMeasurementStyles(
    const QList<KorvaneCapture> &captures, const QList<KorvaneSpace> &spaces,
    const FloorPlanMarkerLinks &links);

} // namespace korvane
