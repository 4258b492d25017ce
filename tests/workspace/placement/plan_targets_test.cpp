/*
 * Checks what happens when a target on a floor plan is clicked, and how photos are linked or moved
 * to such targets. Opening is observed through the fake source reader: the last path read tells
 * which capture the workspace went to. Moves are observed through the log of the fake structure
 * edits, and refusals and failures through the status line. The archive, the targets and the
 * structure permission are set up before an action runs, and settle() lets its asynchronous part
 * finish.
 */
#include "workspace/placement/placement_fixture.h"

#include "base/failure.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;
using namespace korvane::testing;

// The fixed id and label return in the expected texts: "K1" in statuses and chooser titles,
// "target" in the move log.
WorkspaceFloorPlanTarget targetLinking(const QStringList &photoIds, bool acceptsPhotos = true)
{
    WorkspaceFloorPlanTarget target;
    target.id = u"target"_s;
    target.label = u"K1"_s;
    target.photoCaptureIds = photoIds;
    target.acceptsPhotos = acceptsPhotos;
    return target;
}

// A floor plan and three photos, the plan shown.
struct PlanFixture : PlacementFixture
{
    ViewerCapture plan = floorPlanOf(u"plan"_s);
    ViewerCapture first = captureOf(u"first"_s);
    ViewerCapture second = captureOf(u"second"_s);
    ViewerCapture archived = captureOf(u"archived"_s);

    explicit PlanFixture(bool structureAllowed = false)
        : PlacementFixture(structureAllowed)
    {
        open({ plan, first, second, archived });
        // The archived photo stays in the package and is only marked here, so a test can tell
        // whether an action filters it out.
        archive->archived = { archived.capture.id };
        show(plan);
    }

    // The capture whose photo was asked for last: the one being opened.
    std::optional<QString> openedId() const
    {
        if (reader->reads.empty()) {
            return std::nullopt;
        }
        // Works because the photo's file is named after the capture id: a path ending in
        // "first.jpg" gives "first".
        return QFileInfo(reader->reads.back().path).completeBaseName();
    }
};

TEST(FloorPlanTargets, APlanActionSkipsArchivedPhotos)
{
    PlanFixture f;
    QStringList ids;
    for (const ViewerCapture &capture : f.actions->accessiblePlanActionCaptures()) {
        ids.append(capture.capture.id);
    }
    // The plan itself stays in the list, and the package order is kept.
    EXPECT_EQ(ids, (QStringList{ u"plan"_s, u"first"_s, u"second"_s }));
}

// A row sets up the target's links, the chooser's answer and the busy state, then names the
// dialogs, the opened capture and the status to expect.
struct TargetCase
{
    const char *name;
    QStringList linked;
    std::optional<QString> chosen; // what the chooser answers
    bool busy = false;
    bool gridOperation = false; // a structure edit or a capture move runs
    QStringList dialogs;
    std::optional<QString> opened; // the capture opened
    std::optional<QString> status;
};

// Links are first reduced to photos that can be reached: "archived" is filtered out and "gone"
// isn't in the package, so that row has none left and gets the message. One remaining photo opens
// directly, and two go through the chooser. Busy work blocks a click unless it is a grid
// operation.
TEST(FloorPlanTargets, ATargetOpensItsPhotoAsTheTableSays)
{
    const QString none = u"Meritev K1 še nima povezane fotografije."_s;
    const QList<TargetCase> cases = {
        { "photos outside the navigation order", { u"archived"_s, u"gone"_s }, {}, false, false, {},
            std::nullopt, none },
        { "one photo opens without a dialog", { u"second"_s }, {}, false, false, {}, u"second"_s,
            {} },
        { "several photos ask", { u"first"_s, u"second"_s }, u"first"_s, false, false,
            { u"choose K1: first,second"_s }, u"first"_s, {} },
        { "a closed chooser selects nothing", { u"first"_s, u"second"_s }, {}, false, false,
            { u"choose K1: first,second"_s }, std::nullopt, {} },
        { "a structure publish lets targets open photos", { u"second"_s }, {}, true, true, {},
            u"second"_s, {} },
        { "other busy work stops them", { u"first"_s, u"second"_s }, u"first"_s, true, false, {},
            std::nullopt, {} },
    };
    for (const TargetCase &c : cases) {
        SCOPED_TRACE(c.name);
        PlanFixture f;
        f.dialogs->chosenPhotoId = c.chosen;
        f.page->statusObject.setBusy(c.busy);
        f.page->gridOperation = c.gridOperation;
        f.actions->openFloorPlanTarget(f.plan.capture, targetLinking(c.linked));
        settle();
        EXPECT_EQ(f.dialogs->log, c.dialogs);
        EXPECT_EQ(f.openedId(), c.opened);
        if (c.status) {
            EXPECT_EQ(f.page->statusObject.text(), *c.status);
            EXPECT_FALSE(f.page->statusObject.isError());
        } else {
            // Rows without a status only rule out the message about missing photos, since opening
            // a photo may write a status of its own.
            EXPECT_NE(f.page->statusObject.text(), none);
        }
    }
}

TEST(FloorPlanTargets, AnEditedDoorOpensItsMarkerDialogAndThenThePhotoItChose)
{
    PlanFixture f;
    // The door's photos come from here and not from the target, which links "second". Only "first"
    // is offered, so the test shows which list is used and that archived photos are dropped from
    // it.
    f.floorPlans->photoIds = { { u"door"_s, { u"first"_s, u"archived"_s } } };
    ViewerTarnelDoor door;
    door.json = Json{ { "id", "door" } };
    f.targets->projection.markers = { door };
    f.targets->projection.appliedJsonById.insert(u"door"_s, door.json);
    // The door must carry the same id in the projection, the applied JSON, the edited set and the
    // target, because the id ties them together.
    f.targets->projection.editedMarkerIds = { u"door"_s };
    f.markerDialog->choice = WorkspaceFloorPlanMarkerChoice{ u"first"_s, std::nullopt };
    WorkspaceFloorPlanTarget target = targetLinking({ u"second"_s });
    target.id = u"door"_s;
    target.door = true;

    f.actions->openFloorPlanTarget(f.plan.capture, target);
    settle();
    EXPECT_EQ(f.markerDialog->offered, QStringList{ u"first"_s }); // archived photos stay out
    EXPECT_EQ(f.openedId(), u"first"_s);
    // The marker dialog replaces the photo chooser for an edited door, so the scripted dialogs are
    // never asked.
    EXPECT_TRUE(f.dialogs->log.isEmpty());
}

TEST(PhotoMoves, NothingMovesWhileTheStructureEditsRefuse)
{
    // The default fixture has no structure edits at all, and both ways of moving a photo must cope
    // with that and leave the picker closed.
    PlanFixture f;
    EXPECT_FALSE(f.actions->canReassignPhoto());
    f.actions->choosePhotoMeasurement(f.first);
    f.actions->movePhotoToMeasurement(f.first.capture, f.plan.capture, targetLinking({}));
    settle();
    EXPECT_EQ(f.picker->shown, 0);
}

TEST(PhotoMoves, NothingMovesWhileALinkedStructureRevisionPublishes)
{
    PlanFixture f(true);
    // Confirms that moving is possible first, so the later refusal can only come from the
    // publishing flag.
    ASSERT_TRUE(f.actions->canReassignPhoto());
    f.page->sync.publishingStructure = true;
    EXPECT_FALSE(f.actions->canReassignPhoto());
}

TEST(PhotoMoves, ChoosingWithoutAcceptingTargetsIsAFailure)
{
    PlanFixture f(true);
    f.targets->planTargets = { targetLinking({}, false) };
    f.actions->choosePhotoMeasurement(f.first);
    EXPECT_EQ(f.page->statusObject.text(),
        u"Projekt nima tlorisa z ikonami meritev za premik fotografije."_s);
    EXPECT_TRUE(f.page->statusObject.isError());
    EXPECT_EQ(f.picker->shown, 0);
    // The permission is asked before the targets are examined, and no move follows. The failure is
    // reported within the call itself, so no settle() is needed.
    EXPECT_EQ(f.structure->log, QStringList{ u"start Premikanje fotografij (grid)"_s });
}

TEST(PhotoMoves, AChosenDestinationMovesThePhoto)
{
    PlanFixture f(true);
    // At least one target that accepts photos is needed, or the action ends with a failure before
    // it reaches the picker.
    f.targets->planTargets = { targetLinking({}) };
    f.picker->destination = WorkspaceFloorPlanDestination{ f.plan, targetLinking({}) };
    f.actions->choosePhotoMeasurement(f.first);
    settle();
    EXPECT_EQ(f.picker->shown, 1);
    // Only the last entry is compared, as the permission request is logged ahead of the move. The
    // target's label is already filled into the success text.
    EXPECT_EQ(f.structure->log.last(),
        u"move first to target on plan: Fotografija je premaknjena na meritev K1 in sinhronizirana."_s);
}

TEST(PhotoMoves, FailuresEndInTheStatusLineWithTheOperationsPrefix)
{
    using Failure = KindedFailure<int>;
    PlanFixture f(true);
    f.structure->failure =
        std::make_exception_ptr(Failure(1, u"Izbrana meritev na tlorisu ne obstaja."_s));
    // The action gets only a point and a photo; the floor plan in the log is the capture being
    // shown.
    f.actions->linkExistingCaptureToFloorPlan({ 0.5, 0.5 }, f.first);
    settle();
    EXPECT_EQ(
        f.structure->log, (QStringList{ u"start Sidranje fotografij"_s, u"link first on plan"_s }));
    EXPECT_TRUE(f.page->statusObject.isError());
    EXPECT_TRUE(
        f.page->statusObject.text().startsWith(u"Fotografije ni bilo mogoče zasidrati: "_s));

    // The scripted failure is still set, so the same error now has to appear behind the prefix for
    // moving instead of the one for linking.
    f.actions->movePhotoToMeasurement(f.first.capture, f.plan.capture, targetLinking({}));
    settle();
    EXPECT_TRUE(
        f.page->statusObject.text().startsWith(u"Fotografije ni bilo mogoče premakniti: "_s));
}

} // namespace
} // namespace korvane
