/*
 * Checks what ViewerWorkspaceFloorPlans gives the rest of the workspace: canvas markers and
 * overlays for a plan, plan contexts for a photo, the floating card over a photo, and the
 * functions that link markers to photos. The captures are built in memory by floorPlan() and
 * photoAt(), and a photo belongs to the plan through the context it records. The card tests feed
 * those contexts into the overlay and then check its mask and callbacks, while the last test reads
 * a plan whose edits change its markers.
 */
#include "floorplans/workspace/viewer_workspace_floor_plans.h"

#include "canvas/floor_plan_overlay_layer.h"
#include "model/floor_plan_edits.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

using namespace korvane;
using namespace Qt::StringLiterals;

namespace {

// The same JSON form serves the plan's stored markers and the additions in its edits, so both can
// be built here.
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
    // The doors list also holds markers of kind "measure": m1 is one, and the tests for linked
    // measurements and styles rely on it.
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
    // The position is m1's whatever markerId says. A photo placed on m2 therefore still records
    // 0.75, 0.3, and the tests that link it to m2 show that the id decides, not the position.
    photo.floorPlanContext =
        KorvaneFloorPlanContext{ u"plan"_s, NormalizedPoint{ 0.75, 0.3 }, markerId, std::nullopt };
    return photo;
}

TEST(WorkspaceFloorPlans, APlanGivesThePhotoViewItsMarkersLinkedPhotosAndOverlays)
{
    const KorvaneCapture plan = floorPlan();
    const KorvaneCapture photo = photoAt(u"photo"_s, u"m1"_s);
    const ViewerWorkspaceFloorPlans plans;

    const WorkspaceCanvasMarkers markers = plans.canvasMarkers(plan, { plan, photo }, { u"m1"_s });
    QStringList ids;
    for (const FloorPlanLinkMarker &marker : markers.markers) {
        ids.append(marker.id);
    }
    EXPECT_EQ(ids, QStringList({ u"d1"_s, u"m1"_s }));
    EXPECT_EQ(markers.anchorPhotoCaptureIds.value(u"m1"_s), QSet<QString>{ u"photo"_s });
    // A marker without photos has no entry at all, as opposed to an entry with an empty set.
    EXPECT_FALSE(markers.anchorPhotoCaptureIds.contains(u"d1"_s));
    EXPECT_NE(markers.overlays, nullptr);
    EXPECT_EQ(
        plans.photoCaptureIds({ plan, photo }, plan).value(u"m1"_s), QStringList{ u"photo"_s });

    // A photo draws no floor-plan values; it lies on the plan its recorded link names.
    const WorkspaceCanvasMarkers none = plans.canvasMarkers(photo, { plan, photo }, {});
    EXPECT_TRUE(none.markers.isEmpty());
    EXPECT_TRUE(none.anchorPhotoCaptureIds.isEmpty());
    EXPECT_EQ(none.overlays, nullptr);
    const QList<WorkspaceFloorPlanContext> contexts = plans.contexts(photo, { plan, photo }, {});
    // Must stop the test on failure, because front() on an empty list is undefined.
    ASSERT_EQ(contexts.size(), 1);
    EXPECT_EQ(contexts.front().floorPlan, plan);
    EXPECT_EQ(contexts.front().anchors,
        QList<WorkspaceFloorPlanAnchor>({ { u"m1"_s, QString(), NormalizedPoint{ 0.75, 0.3 } } }));
    EXPECT_TRUE(contexts.front().linksMeasurement);
    // The label is Slovenian for "linked measurement", which fits the measure marker m1.
    EXPECT_EQ(contexts.front().connectionLabel, u"Povezana meritev"_s);
    EXPECT_TRUE(plans.contexts(plan, { plan, photo }, {}).isEmpty());
}

} // namespace

namespace {

// The floating card over a capture view of `size` that shows the fixture photo on its plan.
struct FloatingCard
{
    explicit FloatingCard(QSize size)
    {
        view.resize(size);
        // No layout manages the overlay, so it is given the view's size by hand. The inputs are
        // prepared but not applied, which lets a test add callbacks or flags before it calls
        // setInputs.
        overlay.reset(plans.makeOverlay(&view));
        overlay->resize(size);
        inputs.contexts = plans.contexts(photo, { floorPlan(), photo }, {});
        inputs.shownCaptureId = photo.id;
    }

    const KorvaneCapture photo = photoAt(u"photo"_s, u"m1"_s);
    const ViewerWorkspaceFloorPlans plans;
    QWidget view;
    // Declared after view so that it is destroyed first. In the reverse order a view that owned
    // the overlay as its Qt child would delete it, and the unique_ptr would delete it again.
    std::unique_ptr<WorkspaceFloorPlanOverlay> overlay;
    WorkspaceFloorPlanOverlayInputs inputs;
};

TEST(WorkspaceFloorPlans, TheFloatingCardShowsTheWorkspacesContextsAndReportsBack)
{
    FloatingCard card(QSize(800, 600));
    ASSERT_NE(card.overlay, nullptr);
    auto &overlay = card.overlay;
    auto &inputs = card.inputs;
    QStringList log;
    inputs.onPreferencesChanged = [&log](const ViewerFloorPlanPreferences &saved) {
        log << (saved.collapsed ? u"collapsed"_s : u"expanded"_s);
    };
    inputs.onOpenPlan = [&log](const WorkspaceFloorPlanContext &context) {
        log << u"open "_s + context.floorPlan.id;
    };
    overlay->setInputs(inputs);
    ASSERT_NE(overlay->findChild<QWidget *>(u"viewer-floor-plan-mini-plan"_s), nullptr);
    // Only the card covers the photo view.
    EXPECT_FALSE(overlay->mask().contains(QPoint(10, 590)));
    // (780, 20) is near the top right corner, where the card sits; (10, 590) above is at the
    // bottom left, outside the mask, so the photo view gets the mouse there.
    EXPECT_TRUE(overlay->mask().contains(QPoint(780, 20)));
    // click() runs the connected handlers before it returns, so the log is complete without an
    // event loop. The card starts expanded, and one click on the collapse button must report it as
    // collapsed.
    overlay->findChild<QAbstractButton *>(u"viewer-floor-plan-context-open"_s)->click();
    overlay->findChild<QAbstractButton *>(u"viewer-floor-plan-context-collapse"_s)->click();
    EXPECT_EQ(log, QStringList({ u"open plan"_s, u"collapsed"_s }));
}

// While the photo arrows are shown the card leaves the next arrow free to be clicked.
TEST(WorkspaceFloorPlans, TheFloatingCardLeavesThePhotoArrowsFree)
{
    FloatingCard card(QSize(800, 400));
    // This is (762, 200), at half the view's height. The first round, without arrows, proves that
    // the card covers this point; otherwise the second round would pass even if the card made no
    // room. Both rounds use one overlay, so setInputs has to update an existing mask.
    const QPoint nextArrow(800 - 16 - 22, 200);
    for (const bool arrows : { false, true }) {
        SCOPED_TRACE(arrows);
        card.inputs.photoArrowsShown = arrows;
        card.overlay->setInputs(card.inputs);
        EXPECT_EQ(card.overlay->mask().contains(nextArrow), !arrows);
        EXPECT_TRUE(card.overlay->mask().contains(QPoint(600, 100))); // the card itself
    }
}

TEST(WorkspaceFloorPlans, TheMarkerLinksReadThePlansProjectionWithItsEdits)
{
    // The plan's edits delete door "d1" and add measure marker "m2", to which a photo is
    // placed; another photo lies on the stored marker "m1".
    KorvaneCapture plan = floorPlan();
    const Json edits = Json{ { "schemaVersion", 1 },
        { "additions", Json::array({ markerJson("m2", "measure", 0.5, 0.6) }) },
        { "patches", Json{ { "d1", Json{ { "deleted", true } } } } },
        { "sources", Json::array() } };
    plan.document = plan.document.copyWith({ .floorPlanEdits = FloorPlanEdits::fromJson(edits) });
    const KorvaneCapture first = photoAt(u"first"_s, u"m1"_s);
    const KorvaneCapture second = photoAt(u"second"_s, u"m2"_s);
    // The list holds copies, so the edits must be in the plan before this line.
    const QList<KorvaneCapture> captures = { plan, first, second };

    // The ViewerWorkspaceFloorPlans object is a temporary that is gone after this statement, so
    // the returned functions have to work without it.
    const FloorPlanMarkerLinks links = ViewerWorkspaceFloorPlans().markerLinks();
    ASSERT_TRUE(links.projectedMarkers);
    ASSERT_TRUE(links.anchorPhotoCaptureIds);
    QStringList ids;
    for (const ViewerTarnelDoor &marker : links.projectedMarkers(plan)) {
        ids << marker.id();
    }
    // d1 is gone through its patch, and the added m2 follows the stored m1.
    EXPECT_EQ(ids, QStringList({ u"m1"_s, u"m2"_s }));
    const QHash<QString, QStringList> linked = links.anchorPhotoCaptureIds(captures, plan);
    EXPECT_EQ(linked,
        (QHash<QString, QStringList>{ { u"m1"_s, { u"first"_s } }, { u"m2"_s, { u"second"_s } } }));
    // A photo shows the colour of its measure marker, also of one the edits added.
    const QHash<QString, ViewerMeasurementStyle> styles =
        viewerMeasurementStyles(captures, {}, links);
    // The styles are keyed by photo id, not by marker id: "first" takes its label from m1 and
    // "second" from m2, which exists just in the edits.
    EXPECT_EQ(styles.value(u"first"_s).label, u"M1"_s);
    EXPECT_EQ(styles.value(u"second"_s).label, u"M2"_s);
    // The workspace's default knows no plans.
    const FloorPlanMarkerLinks none = WorkspaceFloorPlans().markerLinks();
    // Code that receives these links must test the functions before calling them, since the base
    // class leaves both empty.
    EXPECT_FALSE(none.projectedMarkers);
    EXPECT_FALSE(none.anchorPhotoCaptureIds);
}

} // namespace
