#pragma once

#include "base/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvane {

enum class ViewerTarnelAnchorKind { door, measure, stairs };

// One prepared anchor of a sibling floor plan: a door, a measure point or stairs. It holds
// the checked anchor object, rebuilt from the known keys only ("id", "label", "kind", "x",
// "y", "rotation", "sizeFraction", and for doors "type", "doorSpec", "glyphSvg"; then
// "survey"); door symbol and survey are kept as opaque copies, unknown keys inside them
// included. Built only by fromJson, never edited.
struct ViewerTarnelDoor
{
    Json json;

    bool operator==(const ViewerTarnelDoor &) const = default;

    QString id() const;
    ViewerTarnelAnchorKind kind() const;
    std::optional<Json> doorSettings() const;
    // The survey's "photoCaptureIds"; empty without survey or list.
    QStringList photoCaptureIds() const;
    Json toJson() const { return json; }

    // Checks the entry and throws FormatException with the door plan messages. A door
    // glyph that fails the icon SVG check is dropped and the door is still read.
    static ViewerTarnelDoor fromJson(const Json &value);
};

// The prepared anchors of one floor of a sibling project, placed on the floor-plan image
// whose SHA-256 is planSha256.
struct ViewerTarnelDoorPlan
{
    QString sourceCompanyId;
    QString sourceProjectId;
    QString floorId;
    QString planSha256;
    QString planRevision;
    QList<ViewerTarnelDoor> doors; // at most 500, ids unique

    bool operator==(const ViewerTarnelDoorPlan &) const = default;

    // The checks every plan passes: identity texts 1..100 characters and not blank
    // ("Invalid prepared door identity."), planSha256 of 64 lower-case hex digits, at most
    // 500 doors with unique ids ("Invalid prepared door plan."). Code that builds a plan
    // with a changed door list calls it.
    void validate() const;

    // The same plan identity with no doors.
    ViewerTarnelDoorPlan withoutDoors() const;

    static ViewerTarnelDoorPlan fromJson(const Json &value);
    Json toJson() const;
};

// A list of at most 40 door plans, one per floor, in input order.
QList<ViewerTarnelDoorPlan> parseViewerTarnelDoorPlans(const Json &value);

QString tarnelAnchorKindName(ViewerTarnelAnchorKind kind);

} // namespace korvane
