#include "floorplans/viewer_workspace_floor_plans.h"

#include "canvas/floor_plan_overlay_layer.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace Qt::StringLiterals;

namespace {

Json markerJson(const char *id, const char *kind, double x, double y)
{
    return Json{ { "id", id }, { "label", id }, { "kind", kind }, { "x", x }, { "y", y },
        { "sizeFraction", 0.12 }, { "rotation", 0 } };
}

KorvaneCapture floorPlan()
{
    KorvaneCapture plan;
    plan.id = u"plan"_s;
    plan.projectId = u"project-1"_s;
    plan.kind = KorvaneCaptureKind::floorPlan;
    plan.imageWidth = 800;
    plan.imageHeight = 600;
    plan.document = MeasurementDocument::createEmpty(plan.id, Instant{});
    ViewerTarnelDoorPlan doorPlan;
    doorPlan.sourceCompanyId = u"c"_s;
    doorPlan.sourceProjectId = u"p"_s;
    doorPlan.floorId = u"f"_s;
    doorPlan.planSha256 = QString(64, u'a');
    doorPlan.planRevision = u"1"_s;
    doorPlan.doors << ViewerTarnelDoor::fromJson(markerJson("d1", "door", 0.25, 0.3))
                   << ViewerTarnelDoor::fromJson(markerJson("m1", "measure", 0.75, 0.3));
    plan.tarnelDoorPlan = doorPlan;
    return plan;
}

KorvaneCapture photoAt(const QString &id, const QString &markerId)
{
    KorvaneCapture photo;
    photo.id = id;
    photo.projectId = u"project-1"_s;
    photo.imageWidth = 40;
    photo.imageHeight = 30;
    photo.document = MeasurementDocument::createEmpty(id, Instant{});
    photo.floorPlanContext =
        KorvaneFloorPlanContext{ u"plan"_s, NormalizedPoint{ 0.75, 0.3 }, markerId, std::nullopt };
    return photo;
}

TEST(WorkspaceFloorPlans, APlanGivesThePhotoViewItsMarkersLinkedPhotosAndOverlays)
{
    const KorvaneCapture plan = floorPlan();
    const KorvaneCapture photo = photoAt(u"photo"_s, u"m1"_s);
    const ViewerWorkspaceFloorPlans plans;

    const WorkspaceCanvasMarkers markers =
        plans.canvasMarkers(plan, { plan, photo }, { u"m1"_s });
    QStringList ids;
    for (const FloorPlanLinkMarker &marker : markers.markers) {
        ids.append(marker.id);
    }
    EXPECT_EQ(ids, QStringList({ u"d1"_s, u"m1"_s }));
    EXPECT_EQ(markers.anchorPhotoCaptureIds.value(u"m1"_s), QSet<QString>{ u"photo"_s });
    EXPECT_FALSE(markers.anchorPhotoCaptureIds.contains(u"d1"_s));
    EXPECT_NE(markers.overlays, nullptr);
    EXPECT_EQ(plans.photoCaptureIds({ plan, photo }, plan).value(u"m1"_s),
        QStringList{ u"photo"_s });

    // A photo draws no floor-plan values, and the plans stay silent about contexts.
    const WorkspaceCanvasMarkers none = plans.canvasMarkers(photo, { plan, photo }, {});
    EXPECT_TRUE(none.markers.isEmpty());
    EXPECT_TRUE(none.anchorPhotoCaptureIds.isEmpty());
    EXPECT_EQ(none.overlays, nullptr);
    EXPECT_TRUE(plans.contexts(photo, { plan, photo }, {}).isEmpty());
}

} // namespace
