/*
 * Checks how the floor plans that belong to a photo are found. A link recorded on the photo is
 * tried first; if its plan is absent or in another project, the offered plans are scanned for
 * surveys and photo-link markers naming the photo. Each plan found gives one context with its
 * anchors and a connection label, and the contexts come out in a fixed order. The tests build
 * plans with the fixture helpers, wrap them with offered and compare ids, labels and anchors.
 */
#include "floorplans/viewer_floor_plan_context.h"

#include "floor_plan_links_fixture.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;
using namespace Qt::StringLiterals;

namespace {

QStringList planIds(const QList<ViewerFloorPlanContext> &contexts)
{
    QStringList ids;
    for (const ViewerFloorPlanContext &context : contexts) {
        ids << context.floorPlan.capture.id;
    }
    return ids;
}

QList<ViewerCapture> offered(std::initializer_list<KorvaneCapture> captures)
{
    QList<ViewerCapture> list;
    for (const KorvaneCapture &capture : captures) {
        list << viewerCapture(capture);
    }
    return list;
}

// Takes the photo by value, so one base photo can serve several cases. Leaving out anchorId links
// to "m1", whereas passing std::nullopt records a link without an anchor. The point (0.4, 0.6) is
// what RecordedLinkGivesItsOwnAnchor expects back.
KorvaneCapture recordedTo(KorvaneCapture photo, const QString &planId,
    std::optional<QString> label = {}, std::optional<QString> anchorId = u"m1"_s)
{
    photo.floorPlanContext =
        KorvaneFloorPlanContext{ planId, NormalizedPoint{ 0.4, 0.6 }, anchorId, label };
    return photo;
}

struct ContextCase
{
    const char *name;
    KorvaneCapture photo;
    QList<ViewerCapture> captures;
    // Maps a plan id to the layers the workspace shows. An entry overrides the document's own
    // visibility flags, and an empty set hides the plan's layers; a plan without an entry follows
    // its document.
    QHash<QString, QSet<QString>> visibleLayers;
    QStringList expectedPlans;
    QString expectedLabel; // of the first context
    bool linksMeasurement = false;
};

TEST(FloorPlanContextsTest, ResolvesRecordedLinksThenScansPlans)
{
    const KorvaneCapture photo = linkedPhoto(u"photo"_s);
    // This plan also links the photo, yet the case with a recorded link expects plan-c alone. A
    // valid recorded link therefore replaces the scan instead of just coming first.
    const KorvaneCapture linkedByMarker = withMarkers(planWithSurvey(u"plan-b"_s, "d1", {}),
        { photoLinkMarker(u"pl"_s, u"photo"_s, 0.1, 0.1, u"Kopalnica"_s) });
    const KorvaneCapture linkedBySurvey = planWithSurvey(u"plan-a"_s, "d1", { u"photo"_s });
    const KorvaneCapture unlinkedPlan = planWithSurvey(u"plan-c"_s, "d1", {});
    // The marker is found only when the workspace lists the default layer for plan-h. Without an
    // entry the flag cleared below applies, and the plan gives no context.
    KorvaneCapture hiddenLayerPlan = withMarkers(
        planWithSurvey(u"plan-h"_s, "d1", {}), { photoLinkMarker(u"hid"_s, u"photo"_s, 0.5, 0.5) });
    hiddenLayerPlan.document.layers[0].isVisible = false;
    // This copy keeps the survey that names the photo, so an empty result shows that the scan
    // skips other projects' plans too, and not just the recorded link.
    KorvaneCapture foreignPlan = linkedBySurvey;
    foreignPlan.id = u"plan-x"_s;
    foreignPlan.projectId = u"project-2"_s;
    // One marker has no label and the other only spaces. Neither may add a separator or blank text
    // to the connection label.
    const KorvaneCapture emptyLabels = withMarkers(planWithSurvey(u"plan-e"_s, "d1", {}),
        { photoLinkMarker(u"e1"_s, u"photo"_s, 0.1, 0.1),
            photoLinkMarker(u"e2"_s, u"photo"_s, 0.2, 0.2, u"  "_s) });

    // The label opens with "Povezana meritev" when a measurement is linked and with "Povezana
    // fotografija" when only photo links are. Anchor labels follow after " · " if there are any:
    // the label "Vhod" gives "Povezana meritev · Vhod", and no label leaves just the first part.
    const std::vector<ContextCase> cases = {
        { "a floor plan is linked to nothing", linkedBySurvey, offered({ linkedBySurvey }), {}, {},
            {} },
        { "the recorded link wins over markers elsewhere",
            recordedTo(photo, u"plan-c"_s, u"Vhod"_s), offered({ linkedByMarker, unlinkedPlan }),
            {}, { u"plan-c"_s }, u"Povezana meritev · Vhod"_s, true },
        { "a recorded link without a label", recordedTo(photo, u"plan-c"_s),
            offered({ unlinkedPlan }), {}, { u"plan-c"_s }, u"Povezana meritev"_s, true },
        { "a recorded link to an absent plan falls back to the scan",
            recordedTo(photo, u"plan-gone"_s), offered({ linkedBySurvey }), {}, { u"plan-a"_s },
            u"Povezana meritev · d1"_s, true },
        { "a recorded link to another project's plan falls back", recordedTo(photo, u"plan-x"_s),
            offered({ foreignPlan, unlinkedPlan }), {}, {}, {} },
        { "nothing else links a photo whose plan is gone", recordedTo(photo, u"plan-gone"_s),
            offered({ unlinkedPlan }), {}, {}, {} },
        { "the workspace hides a layer the document shows", photo, offered({ linkedByMarker }),
            { { u"plan-b"_s, {} } }, {}, {} },
        { "the workspace shows a layer the document hides", photo, offered({ hiddenLayerPlan }),
            { { u"plan-h"_s, { defaultSketchLayerId() } } }, { u"plan-h"_s },
            u"Povezana fotografija"_s, false },
        { "the document's own flag without an entry", photo, offered({ hiddenLayerPlan }), {}, {},
            {} },
        { "photo links with empty labels", photo, offered({ emptyLabels }), {}, { u"plan-e"_s },
            u"Povezana fotografija"_s, false },
        { "sort order orders plans", photo, offered({ linkedByMarker, linkedBySurvey }), {},
            { u"plan-a"_s, u"plan-b"_s }, u"Povezana meritev · d1"_s, true },
    };
    for (const ContextCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<ViewerFloorPlanContext> contexts =
            resolveViewerFloorPlanContexts(c.photo, c.captures, c.visibleLayers);
        EXPECT_EQ(planIds(contexts), c.expectedPlans);
        // front() needs a non-empty list. Cases that expect no plans are settled by the id
        // comparison above, so their label and flag are not compared.
        if (!contexts.isEmpty()) {
            EXPECT_EQ(contexts.front().connectionLabel(), c.expectedLabel);
            EXPECT_EQ(contexts.front().linksMeasurement, c.linksMeasurement);
        }
    }
}

TEST(FloorPlanContextsTest, RecordedLinkGivesItsOwnAnchor)
{
    const KorvaneCapture plan = planWithSurvey(u"plan-a"_s, "d1", {});
    const auto contexts = resolveViewerFloorPlanContexts(
        recordedTo(linkedPhoto(u"photo"_s), u"plan-a"_s, std::nullopt, std::nullopt),
        offered({ plan }), {});
    ASSERT_EQ(contexts.size(), 1);
    // Even without an anchor id or a label, the recorded link gives one anchor, made of the
    // recorded point, no id and an empty label.
    EXPECT_EQ(contexts.front().anchors,
        QList<ViewerFloorPlanAnchor>({ { std::nullopt, QString(), NormalizedPoint{ 0.4, 0.6 } } }));
}

TEST(FloorPlanContextsTest, SurveyAndPhotoLinkOnOnePlanGiveOneContextWithSortedAnchors)
{
    // The markers are added as b, a2, a, c, d and expected as a, a2, b, c, d, then m1 from the
    // survey. Neither the order of adding nor the position decides: b lies further right than c
    // but comes before it.
    const KorvaneCapture plan = withMarkers(planWithSurvey(u"plan-a"_s, "m1", { u"photo"_s }),
        { photoLinkMarker(u"b"_s, u"photo"_s, 0.9, 0.1, u"B"_s),
            photoLinkMarker(u"a2"_s, u"photo"_s, 0.5, 0.2, u"A"_s),
            photoLinkMarker(u"a"_s, u"photo"_s, 0.5, 0.1, u"A"_s),
            photoLinkMarker(u"c"_s, u"photo"_s, 0.5, 0.1, u"C"_s),
            photoLinkMarker(u"d"_s, u"photo"_s, 0.5, 0.1, u"D"_s) });
    const auto contexts =
        resolveViewerFloorPlanContexts(linkedPhoto(u"photo"_s), offered({ plan }), {});
    ASSERT_EQ(contexts.size(), 1);
    QStringList ids;
    for (const ViewerFloorPlanAnchor &anchor : contexts.front().anchors) {
        ids << anchor.id.value_or(QString());
    }
    EXPECT_EQ(ids, QStringList({ u"a"_s, u"a2"_s, u"b"_s, u"c"_s, u"d"_s, u"m1"_s }));
    EXPECT_TRUE(contexts.front().linksMeasurement);
    // Label A occurs on two markers but is shown once, and the text stops after three different
    // labels, so D does not appear.
    EXPECT_EQ(contexts.front().connectionLabel(), u"Povezana meritev · A, B, C"_s);
}

TEST(FloorPlanContextsTest, PlansOnThePhotosLevelComeFirstThenSortOrderThenId)
{
    // plan-z has the highest sortOrder, 9, yet comes first for a photo on floor-1 because the
    // level is compared before sortOrder. The other two share sortOrder 1, so the id puts plan-a
    // ahead of plan-b although plan-b is offered first. Without a level on the photo, 9 moves
    // plan-z to the end.
    KorvaneCapture level = planWithSurvey(u"plan-z"_s, "d1", { u"photo"_s });
    level.floorLevelId = u"floor-1"_s;
    level.sortOrder = 9;
    KorvaneCapture early = planWithSurvey(u"plan-b"_s, "d1", { u"photo"_s });
    early.sortOrder = 1;
    KorvaneCapture tie = planWithSurvey(u"plan-a"_s, "d1", { u"photo"_s });
    tie.sortOrder = 1;
    const auto onLevel = resolveViewerFloorPlanContexts(
        linkedPhoto(u"photo"_s, u"floor-1"_s), offered({ early, level, tie }), {});
    EXPECT_EQ(planIds(onLevel), QStringList({ u"plan-z"_s, u"plan-a"_s, u"plan-b"_s }));
    const auto noLevel =
        resolveViewerFloorPlanContexts(linkedPhoto(u"photo"_s), offered({ early, level, tie }), {});
    EXPECT_EQ(planIds(noLevel), QStringList({ u"plan-a"_s, u"plan-b"_s, u"plan-z"_s }));
}

} // namespace
