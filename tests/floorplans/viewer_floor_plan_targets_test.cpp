/*
 * Checks how a floor plan's markers become an ordered list of targets, which photos belong to a
 * marker, and which target a point of the view hits. viewerFloorPlanTargets makes the list from a
 * plan, and ViewerFloorPlanHitLayout places it in a view of a given size and answers the hit
 * tests, so each layout below is built from a plan together with that same plan's targets. The
 * tests compare ids and need no widget.
 */
#include "floorplans/views/viewer_floor_plan_targets.h"

#include "floor_plan_links_fixture.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;
using namespace Qt::StringLiterals;

namespace {

// A square 1024 × 1024 plan without markers of its own, shown in a view of its size.
KorvaneCapture squarePlan(std::vector<SketchMarker> markers)
{
    // Starting from the photo fixture instead of floorPlan() keeps that fixture's d1 and m1 out,
    // so just the given markers compete for a hit.
    KorvaneCapture plan = linkedPhoto(u"plan"_s);
    plan.kind = KorvaneCaptureKind::floorPlan;
    plan.imageWidth = 1024;
    plan.imageHeight = 1024;
    plan.document.markers = std::move(markers);
    return plan;
}

QStringList targetIds(const QList<ViewerFloorPlanTarget> &targets)
{
    QStringList ids;
    for (const ViewerFloorPlanTarget &target : targets) {
        ids << target.id;
    }
    return ids;
}

// Returns std::nullopt for a miss, so that a test can compare hits and misses with the same kind
// of expected value.
std::optional<QString> hitId(const ViewerFloorPlanHitLayout &layout, QPointF pos, double zoom = 1,
    bool acceptingOnly = false)
{
    const auto target = layout.hitTest(pos, zoom, acceptingOnly);
    return target ? std::optional(target->id) : std::nullopt;
}

TEST(FloorPlanTargetsTest, DoorsFirstThenShownPhotoLinks)
{
    KorvaneCapture plan = withMarkers(floorPlan(),
        { photoLinkMarker(u"p1"_s, u"photo"_s, 0.1, 0.1),
            photoLinkMarker(u"p2"_s, u"photo"_s, 0.2, 0.2) });
    // p2 moves to a layer the plan doesn't show and so is missing from the expected ids, while p1
    // stays. Naming that layer as shown further down doesn't bring p2 back either.
    plan.document.markers[1].layerId = u"missing"_s;
    plan.document = plan.document.copyWith(
        { .floorPlanEdits = FloorPlanEdits::fromJson(Json{ { "schemaVersion", 1 },
              { "additions", Json::array({ markerJson("m9", "measure", 0.5, 0.5) }) },
              { "patches", Json::object() }, { "sources", Json::array() } }) });
    const QList<ViewerFloorPlanTarget> targets = viewerFloorPlanTargets(plan);
    EXPECT_EQ(targetIds(targets), QStringList({ u"d1"_s, u"m1"_s, u"m9"_s, u"p1"_s }));
    EXPECT_TRUE(targets[0].isDoor && targets[0].acceptsPhotos);
    EXPECT_FALSE(targets[2].acceptsPhotos); // only the plan's own edits hold it
    EXPECT_TRUE(!targets[3].isDoor && targets[3].acceptsPhotos);
    EXPECT_EQ(targets[3].photoCaptureIds, QStringList{ u"photo"_s });

    // The workspace's layers decide; a layer of opacity 0 shows nothing.
    EXPECT_EQ(targetIds(viewerFloorPlanTargets(plan, std::nullopt, QSet<QString>{ u"missing"_s })),
        QStringList({ u"d1"_s, u"m1"_s, u"m9"_s }));
    plan.document.layers[0].opacity = 0;
    EXPECT_EQ(targetIds(viewerFloorPlanTargets(plan)), QStringList({ u"d1"_s, u"m1"_s, u"m9"_s }));

    // With a map the photos come from it, without duplicates.
    plan.document.layers[0].opacity = 1;
    // The map replaces p1's own link to "photo" instead of adding to it, and its repeated a is
    // kept once, at its first place, which gives a, b. m1 has no entry and therefore carries no
    // photos.
    const QHash<QString, QStringList> photos{ { u"p1"_s, { u"a"_s, u"b"_s, u"a"_s } },
        { u"d1"_s, { u"c"_s } } };
    const auto mapped = viewerFloorPlanTargets(plan, photos);
    EXPECT_EQ(mapped[0].photoCaptureIds, QStringList{ u"c"_s });
    EXPECT_TRUE(mapped[1].photoCaptureIds.isEmpty());
    EXPECT_EQ(mapped[3].photoCaptureIds, QStringList({ u"a"_s, u"b"_s }));
}

TEST(FloorPlanTargetsTest, PhotosLinkedPerMarker)
{
    // Links come from three sources here: the survey on m1 names s1, the marker p1 names t1, and
    // r1 itself records p1 as its place. r1 stands before t1 in the captures, yet t1 is expected
    // first, so a marker's own link goes ahead of a recorded one.
    KorvaneCapture plan = withMarkers(planWithSurvey(u"plan"_s, "m1", { u"s1"_s }),
        { photoLinkMarker(u"p1"_s, u"t1"_s, 0.1, 0.1) });
    KorvaneCapture recorded = linkedPhoto(u"r1"_s);
    recorded.floorPlanContext =
        KorvaneFloorPlanContext{ u"plan"_s, NormalizedPoint{ 0.1, 0.1 }, u"p1"_s, std::nullopt };
    KorvaneCapture foreign = linkedPhoto(u"t1-foreign"_s);
    foreign.projectId = u"other"_s;
    const auto linked = viewerFloorPlanPhotoCaptureIds(
        { plan, linkedPhoto(u"s1"_s), recorded, linkedPhoto(u"t1"_s), foreign }, plan);
    EXPECT_EQ(linked.value(u"m1"_s), QStringList{ u"s1"_s });
    EXPECT_EQ(linked.value(u"p1"_s), QStringList({ u"t1"_s, u"r1"_s }));
}

TEST(FloorPlanHitTest, CaptionBeatsBody)
{
    const KorvaneCapture plan = floorPlan();
    const ViewerFloorPlanHitLayout doors(plan, viewerFloorPlanTargets(plan), QSizeF(800, 600));
    const auto door = std::find_if(doors.placed().cbegin(), doors.placed().cend(),
        [](const auto &placed) { return placed.target.id == u"d1"_s; });
    ASSERT_TRUE(door->caption.has_value());
    const QPointF inCaption = door->caption->center();
    // A photo link whose body covers the caption's centre.
    const KorvaneCapture linked = withMarkers(
        plan, { photoLinkMarker(u"a"_s, u"photo"_s, inCaption.x() / 800, inCaption.y() / 600) });
    const ViewerFloorPlanHitLayout layout(linked, viewerFloorPlanTargets(linked), QSizeF(800, 600));
    EXPECT_EQ(hitId(layout, inCaption), u"d1"_s);
    EXPECT_EQ(hitId(layout, door->center), u"d1"_s);
}

TEST(FloorPlanHitTest, RanksDistancesIdsAndGrownAreas)
{
    struct Case
    {
        const char *name;
        std::vector<SketchMarker> markers;
        QPointF point;
        double zoom;
        std::optional<QString> expected;
    };
    // Plan pixels: the 1024 wide plan fills the view, so every position is exact.
    const auto link = [](const char16_t *id, double x) {
        return photoLinkMarker(QString::fromUtf16(id), u"x"_s, x / 1024, 0.5);
    };
    // With its 18 pixel body a link at 512 covers 503 up to, but not including, 521. The point 521
    // is 9 away from both a at 512 and b at 530; b wins because its body starts there. The grown
    // area reaches 22 to either side, so 533 hits and 535 misses. At zoom 4 a size of 44 on screen
    // is 11 plan pixels, less than the body, so 520 hits and 522 misses.
    const std::vector<Case> cases = {
        { "the nearer centre wins", { link(u"b", 512), link(u"a", 520) }, { 512, 512 }, 1, u"b"_s },
        { "at equal distance the smaller id wins", { link(u"b", 512), link(u"a", 512) },
            { 512, 512 }, 1, u"a"_s },
        { "the body before the grown area", { link(u"a", 512), link(u"b", 532) }, { 519, 512 }, 1,
            u"a"_s },
        { "a body leaves out its right edge", { link(u"a", 512), link(u"b", 530) }, { 521, 512 }, 1,
            u"b"_s },
        { "grown to 44 at zoom 1", { link(u"a", 512) }, { 533, 512 }, 1, u"a"_s },
        { "nothing beyond 44 at zoom 1", { link(u"a", 512) }, { 535, 512 }, 1, std::nullopt },
        { "the 18 pixel body alone at zoom 4", { link(u"a", 512) }, { 522, 512 }, 4, std::nullopt },
        { "inside the body at zoom 4", { link(u"a", 512) }, { 520, 512 }, 4, u"a"_s },
        { "an empty spot", { link(u"a", 512) }, { 100, 100 }, 1, std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const KorvaneCapture plan = squarePlan(c.markers);
        const ViewerFloorPlanHitLayout layout(
            plan, viewerFloorPlanTargets(plan), QSizeF(1024, 1024));
        EXPECT_EQ(hitId(layout, c.point, c.zoom), c.expected);
    }
}

TEST(FloorPlanHitTest, EditOnlyMarkersCannotBeHitWhenOnlyAcceptingTargets)
{
    KorvaneCapture plan = floorPlan();
    plan.document = plan.document.copyWith(
        { .floorPlanEdits = FloorPlanEdits::fromJson(Json{ { "schemaVersion", 1 },
              { "additions", Json::array({ markerJson("m9", "measure", 0.5, 0.5) }) },
              { "patches", Json::object() }, { "sources", Json::array() } }) });
    const ViewerFloorPlanHitLayout layout(plan, viewerFloorPlanTargets(plan), QSizeF(800, 600));
    // m9 lies at 0.5, 0.5, which is (400, 300) in this view. When just accepting targets count,
    // the point must give nothing instead of falling through to some target further away.
    EXPECT_EQ(hitId(layout, { 400, 300 }), u"m9"_s);
    EXPECT_EQ(hitId(layout, { 400, 300 }, 1, true), std::nullopt);
}

} // namespace
