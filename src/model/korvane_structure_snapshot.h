#pragma once

#include "base/instant.h"
#include "base/json.h"
#include "model/korvane_floor_level.h"
#include "model/korvane_tarnel_floor_plan.h"
#include "model/viewer_tarnel_door_plan.h"

#include <QList>
#include <QString>

#include <optional>

namespace korvane {

// One room of a linked project's structure, as the sibling program owns it.
struct KorvaneStructureRoom
{
    QString id;
    QString name;
    qint64 sortOrder = 0;
    std::optional<QString> floorLevelId;
    std::optional<QString> iconKey;
    std::optional<QString> iconSvg;
    std::optional<QString> spaceId; // the space that stands for the room, when linked

    bool operator==(const KorvaneStructureRoom &) const = default;

    // The space id the structure overlay matches rooms and spaces by.
    QString effectiveSpaceId() const;

    // Throws FormatException "Invalid room structure." unless the room is valid.
    void validate() const;

    // Reads and validates.
    static KorvaneStructureRoom fromJson(const Json &value);
    Json toJson() const;
};

// The structure of a cloud project linked to the sibling program: floors, rooms, published
// floor plans and prepared door plans, as the backend hands it out. Read strictly: one bad
// member rejects the whole snapshot.
struct KorvaneStructureSnapshot
{
    qint64 version = 1;
    QString projectId;
    QString projectName;
    Instant updatedAt; // as parsed, not converted
    QList<KorvaneFloorLevel> floors;
    QList<KorvaneStructureRoom> rooms;
    QList<KorvaneTarnelFloorPlan> floorPlans; // at most one per floor
    std::optional<QList<ViewerTarnelDoorPlan>> doorPlans;

    bool operator==(const KorvaneStructureSnapshot &) const = default;

    // Reads every member with its own checks, then the snapshot's own ("Invalid project
    // structure.").
    static KorvaneStructureSnapshot fromJson(const Json &value);
};

} // namespace korvane
