/*
 * Tests moving a photo to another measurement on a floor plan with moveCaptureToMeasurement.
 * measurementPackage builds one plan with two doors and the photos around them, and the tests move
 * p1 from d-old to d-new. The move touches several records at once: the photo and its detail get a
 * new name and place, while the plan's markers and the doors' photo lists are brought in line. The
 * first two tests check those two sides, and the last one checks which inputs are refused.
 */
#include "floorplans/structure/structure_texts.h"
#include "structure_fixture.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace korvane::testing;
using namespace Qt::StringLiterals;

// Both doors get the same position, 0.2 and 0.4. The photo ids sit inside the survey object, and
// the tests read them back through photoCaptureIds().
Json doorJson(const QString &id, const QString &label, const QStringList &photoIds)
{
    Json ids = Json::array();
    for (const QString &photoId : photoIds) {
        ids.push_back(photoId.toStdString());
    }
    return Json{ { "id", id.toStdString() }, { "label", label.toStdString() }, { "kind", "door" },
        { "x", 0.2 }, { "y", 0.4 },
        { "survey", { { "schemaVersion", 1 }, { "photoCaptureIds", ids } } } };
}

// The position 0.1, 0.1 differs from the doors' 0.2, 0.4, so a moved photo that kept its old
// position would be caught.
KorvaneFloorPlanContext contextOn(const QString &anchorId, const QString &label)
{
    return { u"plan"_s, { 0.1, 0.1 }, anchorId, label };
}

ViewerCapture namedPhoto(const QString &id, const QString &folderId, const QString &spaceId,
    const QString &name, const std::optional<KorvaneFloorPlanContext> &context)
{
    ViewerCapture opened = captureRecord(id, folderId, spaceId);
    opened.capture.photoName = name;
    opened.capture.floorPlanContext = context;
    return opened;
}

// The plan lies in the space s-plan of folder f-plan with the doors "d-old" (photos p1, p2)
// and "d-new" (photo q1, named with number 2 under the new label); p1 with its detail photo
// p1d moves from d-old to d-new; p9, a detail of p1 on another measurement, stays.
ViewerProjectPackage measurementPackage(const QString &oldLabel, const QString &newLabel)
{
    ViewerCapture plan =
        captureRecord(u"plan"_s, u"f-plan"_s, u"s-plan"_s, KorvaneCaptureKind::floorPlan);
    plan.capture.floorLevelId = u"floor-1"_s;
    ViewerTarnelDoorPlan doors;
    doors.sourceCompanyId = u"c"_s;
    doors.sourceProjectId = u"p"_s;
    doors.floorId = u"f"_s;
    doors.planSha256 = QString(64, u'a');
    doors.planRevision = u"1"_s;
    doors.doors << ViewerTarnelDoor::fromJson(doorJson(u"d-old"_s, oldLabel, { u"p1"_s, u"p2"_s }))
                << ViewerTarnelDoor::fromJson(doorJson(u"d-new"_s, newLabel, { u"q1"_s }));
    plan.capture.tarnelDoorPlan = doors;
    // mk-a points at p1 and mk-b at its detail p1d, both of which leave. p2 names mk-a as its
    // anchor, though no marker points at p2 yet, so mk-a has a photo left to take over and mk-b
    // has none.
    addMarker(plan, photoLink(u"mk-a"_s, u"p1"_s));
    addMarker(plan, photoLink(u"mk-b"_s, u"p1d"_s));

    ViewerCapture q1 = namedPhoto(u"q1"_s, u"f-plan"_s, u"s-plan"_s,
        newLabel + u" · fotografija 2"_s, contextOn(u"d-new"_s, newLabel));
    // q1 is the one photo at d-new and has order 4, so p1 must get 5 and p1d 6.
    q1.capture.sortOrder = 4;
    ViewerCapture p1 = namedPhoto(u"p1"_s, u"f-old"_s, u"s-old"_s, oldLabel + u" · fotografija 2"_s,
        contextOn(u"d-old"_s, oldLabel));
    // p1 links to two photos. p1d has no context of its own and follows p1; p9 has one on d-x and
    // stays where it is.
    addMarker(p1, photoLink(u"to-p9"_s, u"p9"_s));
    addMarker(p1, photoLink(u"to-p1d"_s, u"p1d"_s));
    ViewerCapture p1d = namedPhoto(u"p1d"_s, u"f-old"_s, u"s-old"_s,
        oldLabel + u" · fotografija 2 · detajl 1"_s, std::nullopt);
    ViewerCapture p9 =
        namedPhoto(u"p9"_s, u"f-old"_s, u"s-old"_s, u"Drugo"_s, contextOn(u"d-x"_s, u"Drugo"_s));
    ViewerCapture p2 = namedPhoto(u"p2"_s, u"f-old"_s, u"s-old"_s, oldLabel + u" · fotografija 1"_s,
        contextOn(u"mk-a"_s, oldLabel));

    return packageOf(
        { folderRecord(u"f-plan"_s, u"Pritličje"_s), folderRecord(u"f-old"_s, u"Klet"_s) },
        { spaceRecord(u"s-plan"_s, u"f-plan"_s, u"Tloris"_s), spaceRecord(u"s-old"_s, u"f-old"_s) },
        { plan, q1, p1, p9, p1d, p2 });
}

// Returns a reference into the draft, so the draft must outlive it. An unknown id throws, which
// ends the test instead of letting the checks read a wrong record.
const KorvaneCapture &captureIn(const ViewerProjectStructureDraft &draft, const QString &id)
{
    for (const ViewerCapture &opened : draft.captures) {
        if (opened.capture.id == id) {
            return opened.capture;
        }
    }
    throw std::runtime_error("no such capture");
}

TEST(StructureMeasurementMoveTest, PhotoAndDetailTakeTheMeasurementAndTheNextFreeNumber)
{
    // Labels with pattern characters must match themselves only.
    const struct
    {
        QString oldLabel;
        QString newLabel;
    } labels[] = {
        { u"Vrata 1"_s, u"Okno 2"_s },
        { u"Vrata (1)"_s, u"Okno (2)"_s },
        { u"V+1"_s, u"O+2"_s },
        { u"V.1"_s, u"O.2"_s },
    };
    for (const auto &label : labels) {
        SCOPED_TRACE(label.newLabel.toStdString());
        const ViewerProjectStructureDraft draft = scriptedEditor().moveCaptureToMeasurement(
            measurementPackage(label.oldLabel, label.newLabel), u"p1"_s, u"plan"_s, u"d-new"_s);
        EXPECT_EQ(draft.focusId, u"p1"_s);
        const KorvaneCapture &photo = captureIn(draft, u"p1"_s);
        // q1 already has number 2 at d-new, so p1 gets 3; the unused number 1 isn't filled. A
        // label such as "Okno (2)" read as a pattern would not match its own parentheses, and the
        // 2 on q1 would be missed.
        EXPECT_EQ(photo.photoName, label.newLabel + u" · fotografija 3"_s);
        EXPECT_EQ(photo.folderId, u"f-plan"_s);
        EXPECT_EQ(photo.spaceId, u"s-plan"_s);
        EXPECT_EQ(photo.roomName, u"Tloris"_s);
        EXPECT_EQ(photo.floorLevelId, u"floor-1"_s);
        EXPECT_EQ(photo.sortOrder, 5);
        ASSERT_TRUE(photo.floorPlanContext.has_value());
        EXPECT_EQ(photo.floorPlanContext->anchorId, u"d-new"_s);
        EXPECT_EQ(photo.floorPlanContext->label, label.newLabel);
        EXPECT_EQ(photo.floorPlanContext->position, (NormalizedPoint{ 0.2, 0.4 }));
        const KorvaneCapture &detail = captureIn(draft, u"p1d"_s);
        EXPECT_EQ(detail.photoName, label.newLabel + u" · fotografija 3 · detajl 1"_s);
        EXPECT_EQ(detail.sortOrder, 6);
        EXPECT_EQ(captureIn(draft, u"p9"_s).folderId, u"f-old"_s);
    }
}

TEST(StructureMeasurementMoveTest, PlansLinksFollowTheMove)
{
    const ViewerProjectPackage package = measurementPackage(u"Vrata"_s, u"Okno"_s);
    const ViewerProjectStructureDraft draft =
        scriptedEditor().moveCaptureToMeasurement(package, u"p1"_s, u"plan"_s, u"d-new"_s);
    const KorvaneCapture &plan = captureIn(draft, u"plan"_s);
    // mk-a goes to p2, which lies on it; nobody lies on mk-b, so it goes.
    ASSERT_EQ(plan.document.markers.size(), 1u);
    EXPECT_EQ(plan.document.markers[0].id, u"mk-a"_s);
    EXPECT_EQ(plan.document.markers[0].targetCaptureId, u"p2"_s);
    // One marker is redirected and one removed, but the edit counts as a single revision.
    EXPECT_EQ(plan.document.revision, 1);
    EXPECT_EQ(plan.updatedAt, fixedTime().toUtc());
    ASSERT_TRUE(plan.tarnelDoorPlan.has_value());
    // p1 leaves the old door's list while p2 stays; the new door's list gets p1 and then its
    // detail p1d after q1.
    EXPECT_EQ(plan.tarnelDoorPlan->doors[0].photoCaptureIds(), QStringList({ u"p2"_s }));
    EXPECT_EQ(plan.tarnelDoorPlan->doors[1].photoCaptureIds(),
        QStringList({ u"q1"_s, u"p1"_s, u"p1d"_s }));
    EXPECT_EQ(
        plan.tarnelDoorPlan->planSha256, package.captures[0].capture.tarnelDoorPlan->planSha256);
}

TEST(StructureMeasurementMoveTest, Refusals)
{
    const ViewerProjectPackage package = measurementPackage(u"Vrata"_s, u"Okno"_s);
    ViewerProjectPackage twice = package;
    // The doubled capture is q1, neither the photo being moved nor the plan, so a repeated id
    // elsewhere in the package is enough to refuse.
    twice.captures << package.captures[1];
    ViewerProjectPackage homeless = package;
    // The plan keeps folder f-plan, but s-old lies in f-old, so its folder and space no longer
    // agree.
    homeless.captures[0].capture.spaceId = u"s-old"_s;
    const ViewerProjectStructureEditor editor = scriptedEditor();
    const struct
    {
        const char *name;
        std::function<void()> edit;
        QString text;
    } cases[] = {
        { "a duplicate id",
            [&] { editor.moveCaptureToMeasurement(twice, u"p1"_s, u"plan"_s, u"d-new"_s); },
            structureTexts::invalidMeasurementMove },
        { "a plan as photo",
            [&] { editor.moveCaptureToMeasurement(package, u"plan"_s, u"plan"_s, u"d-new"_s); },
            structureTexts::invalidMeasurementMove },
        { "an unknown anchor",
            [&] { editor.moveCaptureToMeasurement(package, u"p1"_s, u"plan"_s, u"zz"_s); },
            structureTexts::measurementMissing },
        { "a plan outside its space",
            [&] { editor.moveCaptureToMeasurement(homeless, u"p1"_s, u"plan"_s, u"d-new"_s); },
            structureTexts::planSpace },
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(refusalOf(item.edit), item.text);
    }
}

} // namespace
} // namespace korvane
