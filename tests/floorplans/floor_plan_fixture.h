#pragma once

#include "base/json.h"
#include "model/korvane_capture.h"

namespace korvane::testing {

// One door, measure or stairs marker of the sibling program, as a door plan stores it.
inline Json markerJson(const char *id, const char *kind, double x, double y)
{
    return Json{ { "id", id }, { "label", id }, { "kind", kind }, { "x", x }, { "y", y },
        { "sizeFraction", 0.12 }, { "rotation", 0 } };
}

// An 800 × 600 floor plan with a door "d1", a measure marker "m1", the room "P3" (Kuhinja) and
// one text note shown in this viewer.
inline KorvaneCapture floorPlan()
{
    KorvaneCapture plan;
    plan.id = QStringLiteral("plan");
    plan.projectId = QStringLiteral("project-1");
    plan.kind = KorvaneCaptureKind::floorPlan;
    plan.imageWidth = 800;
    plan.imageHeight = 600;
    plan.document = MeasurementDocument::createEmpty(plan.id, Instant{});
    ViewerTarnelDoorPlan doorPlan;
    doorPlan.sourceCompanyId = QStringLiteral("c");
    doorPlan.sourceProjectId = QStringLiteral("p");
    doorPlan.floorId = QStringLiteral("f");
    doorPlan.planSha256 = QString(64, QLatin1Char('a'));
    doorPlan.planRevision = QStringLiteral("1");
    doorPlan.doors << ViewerTarnelDoor::fromJson(markerJson("d1", "door", 0.25, 0.3))
                   << ViewerTarnelDoor::fromJson(markerJson("m1", "measure", 0.75, 0.3));
    plan.tarnelDoorPlan = doorPlan;
    TarnelRoomAnchor room;
    room.id = QStringLiteral("r1");
    room.label = QStringLiteral("P3");
    room.roomName = QStringLiteral("Kuhinja");
    room.roomIconKey = QStringLiteral("kitchen");
    room.number = 3;
    room.x = 0.5;
    room.y = 0.7;
    room.sizeFraction = 0.12;
    plan.tarnelRoomAnchors = QList<TarnelRoomAnchor>{ room };
    TarnelTextNote note;
    note.id = QStringLiteral("n1");
    note.text = QStringLiteral("Preveri višino parapeta.");
    note.x = 0.05;
    note.y = 0.8;
    note.visibleIn = { QStringLiteral("viewer") };
    TarnelTextNotes notes;
    notes.items = { note };
    plan.tarnelTextNotes = notes;
    return plan;
}

} // namespace korvane::testing
