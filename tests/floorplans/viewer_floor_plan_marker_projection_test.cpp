/*
 * Exercises the merge of a floor plan's stored doors and room anchors with the edits held in its
 * measurement document. The helpers build a capture from JSON, and the tests read the resulting
 * projection: doors, room anchors, merged JSON by marker id and the set of edited ids.
 * projectViewerFloorPlanMarkers() works from the capture's own document and shares results through
 * a cache, while projectFloorPlanMarkers() takes the document as an argument. The cache count
 * belongs to no object of a test, so it is compared with a value taken beforehand.
 */
#include "floorplans/viewer_floor_plan_marker_projection.h"

#include "model/floor_plan_edits.h"
#include "model/korvane_capture.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

Json doorJson(const char *id, const char *kind = "door", double rotation = 0)
{
    return Json{ { "id", id }, { "label", id }, { "kind", kind }, { "x", 0.25 }, { "y", 0.75 },
        { "rotation", rotation } };
}

Json roomJson(const char *id, int number)
{
    return Json{ { "id", id }, { "label", "P" + std::to_string(number) }, { "kind", "room" },
        { "number", number }, { "x", 0.5 }, { "y", 0.5 }, { "sizeFraction", 0.1 },
        { "roomName", "Kuhinja" }, { "roomIconKey", "kitchen" } };
}

KorvaneCapture floorPlan(std::vector<Json> doors, const Json &edits = nullptr)
{
    KorvaneCapture plan;
    plan.id = QStringLiteral("plan");
    plan.projectId = QStringLiteral("project-1");
    plan.kind = KorvaneCaptureKind::floorPlan;
    plan.document = MeasurementDocument::createEmpty(plan.id, Instant{});
    // Null leaves the document as createEmpty() made it. An edits object with empty lists is a
    // different input, since it still goes through FloorPlanEdits::fromJson().
    if (!edits.is_null()) {
        plan.document =
            plan.document.copyWith({ .floorPlanEdits = FloorPlanEdits::fromJson(edits) });
    }
    ViewerTarnelDoorPlan doorPlan;
    doorPlan.sourceCompanyId = QStringLiteral("c");
    doorPlan.sourceProjectId = QStringLiteral("p");
    doorPlan.floorId = QStringLiteral("f");
    // 256 bits at 4 bits per hex digit make 64 characters.
    doorPlan.planSha256 = QString(64, QLatin1Char('a'));
    doorPlan.planRevision = QStringLiteral("1");
    for (const Json &door : doors) {
        doorPlan.doors << ViewerTarnelDoor::fromJson(door);
    }
    plan.tarnelDoorPlan = doorPlan;
    return plan;
}

// Additions and sources are arrays of whole marker objects; patches is an object keyed by marker
// id that names just the fields to change.
Json edits(Json additions, Json patches, Json sources = Json::array())
{
    return Json{ { "schemaVersion", 1 }, { "additions", std::move(additions) },
        { "patches", std::move(patches) }, { "sources", std::move(sources) } };
}

// Keeps the order of the doors, so comparing with a list also checks where added markers land.
QStringList doorIds(const ViewerFloorPlanMarkerProjection &projection)
{
    QStringList ids;
    for (const ViewerTarnelDoor &door : projection.doors) {
        ids << door.id();
    }
    return ids;
}

TEST(FloorPlanMarkerProjectionTest, PhotosProjectNothing)
{
    // Doors and a room anchor are both present, so the empty projection can come from the kind
    // alone.
    KorvaneCapture photo = floorPlan({ doorJson("d1") });
    photo.kind = KorvaneCaptureKind::photo;
    photo.tarnelRoomAnchors =
        QList<TarnelRoomAnchor>{ TarnelRoomAnchor::fromJson(roomJson("r1", 1)) };
    EXPECT_EQ(*projectViewerFloorPlanMarkers(photo), ViewerFloorPlanMarkerProjection());
}

TEST(FloorPlanMarkerProjectionTest, PlanWithoutEditsKeepsItsStoredMarkers)
{
    const KorvaneCapture plan =
        floorPlan({ doorJson("d1", "door", -90), doorJson("m1", "measure") });
    const ViewerFloorPlanMarkerProjection projection = *projectViewerFloorPlanMarkers(plan);
    EXPECT_EQ(projection.doors, plan.tarnelDoorPlan->doors);
    // Without edits -90 is kept as stored, whereas the merge in the next test turns 725 into 5.
    EXPECT_EQ(projection.doors[0].json["rotation"], -90.0);
    EXPECT_FALSE(projection.roomAnchors.has_value());
    EXPECT_TRUE(projection.markerJsonById.isEmpty());
    EXPECT_TRUE(projection.editedMarkerIds.isEmpty());
}

TEST(FloorPlanMarkerProjectionTest, EditsDeletePatchAddAndNormalise)
{
    Json addition = doorJson("m9", "measure", 725);
    Json source = doorJson("d1");
    source["sizeFractionOverride"] = 2.5;
    // Each door meets a different case: d1 has a source but no patch, d2 is deleted although it
    // has a source too, and d3 gets a new label. The additions are split by kind, m9 going to the
    // doors and r7 to the room anchors.
    const KorvaneCapture plan = floorPlan({ doorJson("d1"), doorJson("d2"), doorJson("d3") },
        edits(Json::array({ addition, roomJson("r7", 7) }),
            Json{ { "d2", Json{ { "deleted", true } } }, { "d3", Json{ { "label", "Glavna" } } } },
            Json::array({ source, doorJson("d2") })));
    const ViewerFloorPlanMarkerProjection projection = *projectViewerFloorPlanMarkers(plan);
    EXPECT_EQ(doorIds(projection),
        QStringList({ QStringLiteral("d1"), QStringLiteral("d3"), QStringLiteral("m9") }));
    // The override of 2.5 from the source reaches both places, but the door record holds it at 1.0
    // while the merged JSON keeps 2.5.
    EXPECT_EQ(projection.doors[0].json["sizeFraction"], 1.0);
    EXPECT_EQ(projection.markerJsonById.value(QStringLiteral("d1"))["sizeFraction"], 2.5);
    EXPECT_EQ(projection.doors[1].json["label"], "Glavna");
    // 725 less two full turns of 360 leaves 5.
    EXPECT_EQ(projection.doors[2].json["rotation"], 5.0);
    EXPECT_FALSE(projection.markerJsonById.contains(QStringLiteral("d2")));
    ASSERT_TRUE(projection.roomAnchors.has_value());
    ASSERT_EQ(projection.roomAnchors->size(), 1);
    EXPECT_EQ(projection.roomAnchors->front().id, QStringLiteral("r7"));
    // A patch or an addition puts an id in this set. d1 took its size from a source and is not in
    // it, nor is the deleted d2.
    EXPECT_EQ(projection.editedMarkerIds,
        QSet<QString>({ QStringLiteral("d3"), QStringLiteral("m9"), QStringLiteral("r7") }));
}

TEST(FloorPlanMarkerProjectionTest, RejectedMergedMarkerIsLeftOutEverywhere)
{
    // The edits accept a survey photo id of any length; the door record takes at most 120.
    Json rejected = doorJson("m2", "measure");
    rejected["survey"] = Json{ { "schemaVersion", 1 },
        { "photoCaptureIds", Json::array({ std::string(121, 'p') }) } };
    const KorvaneCapture plan = floorPlan({ doorJson("d1") },
        edits(Json::array({ doorJson("m1", "measure"), rejected }), Json::object()));
    const ViewerFloorPlanMarkerProjection projection = *projectViewerFloorPlanMarkers(plan);
    // Dropping m2 costs neither the stored d1 nor m1, which came in the same additions.
    EXPECT_EQ(doorIds(projection), QStringList({ QStringLiteral("d1"), QStringLiteral("m1") }));
    EXPECT_FALSE(projection.markerJsonById.contains(QStringLiteral("m2")));
    EXPECT_EQ(projection.editedMarkerIds, QSet<QString>{ QStringLiteral("m1") });
}

TEST(FloorPlanMarkerProjectionTest, RecordAndItsCopiesShareOneProjectionWhileTheyLive)
{
    const int before = cachedFloorPlanMarkerProjectionCount();
    {
        const KorvaneCapture plan = floorPlan(
            { doorJson("d1") }, edits(Json::array({ doorJson("m1", "measure") }), Json::object()));
        // Changes neither the doors nor the document, so the copy must find the original's entry
        // and the count rises by one for both together.
        const KorvaneCapture renamed = plan.copyWith({ .photoName = QStringLiteral("Tloris") });
        const SharedFloorPlanMarkerProjection first = projectViewerFloorPlanMarkers(plan);
        EXPECT_EQ(projectViewerFloorPlanMarkers(plan), first);
        EXPECT_EQ(projectViewerFloorPlanMarkers(renamed), first);
        EXPECT_EQ(cachedFloorPlanMarkerProjectionCount(), before + 1);

        // A changed record is a new record with a projection of its own.
        KorvaneCapture moved = plan;
        // The id stays "plan" and just the rotation differs, so the id alone cannot decide which
        // projection is returned.
        moved.tarnelDoorPlan->doors[0] = ViewerTarnelDoor::fromJson(doorJson("d1", "door", 45));
        const SharedFloorPlanMarkerProjection other = projectViewerFloorPlanMarkers(moved);
        EXPECT_NE(other, first);
        EXPECT_EQ(other->doors[0].json["rotation"], 45.0);
        // The stored doors are the same as in the first record; the new document alone has to lead
        // to another projection.
        const KorvaneCapture reedited = plan.copyWith(
            { .document = plan.document.copyWith(
                  { .floorPlanEdits = FloorPlanEdits::fromJson(edits(Json::array(),
                        Json::object({ { "d1", Json{ { "label", "Vhod" } } } }))) }) });
        EXPECT_NE(projectViewerFloorPlanMarkers(reedited), first);
        EXPECT_EQ(projectViewerFloorPlanMarkers(reedited)->doors[0].json["label"], "Vhod");
    }
    // Released records leave the cache; the projection handed out stays valid on its own.
    EXPECT_EQ(cachedFloorPlanMarkerProjectionCount(), before);
}

TEST(FloorPlanMarkerProjectionTest, UncachedMergeTakesTheGivenDocument)
{
    const KorvaneCapture plan = floorPlan({ doorJson("d1") });
    const MeasurementDocument edited = plan.document.copyWith(
        { .floorPlanEdits = FloorPlanEdits::fromJson(
              edits(Json::array(), Json{ { "d1", Json{ { "deleted", true } } } })) });
    // The passed document decides here, although the plan's own has no edits; the cached call
    // below still sees d1.
    EXPECT_TRUE(projectFloorPlanMarkers(plan, edited).doors.isEmpty());
    EXPECT_EQ(projectViewerFloorPlanMarkers(plan)->doors.size(), 1);
}

} // namespace
