/*
 * Drives the navigation of a workspace over a fake page, archive, tree and photo reader. The
 * reader holds each read until the test finishes it by its index, counted from 0; f.show() uses up
 * the first one, so the next photo selected has index 1. A navigation that loads a photo therefore
 * needs its read finished and the event loop run before its result is checked, while refusals and
 * grid changes are checked at once. The page's view state, the back stack and the selection ticket
 * are the shared state that the steps of a test pass on to each other.
 */
#include "workspace/capture_navigation_controller.h"
#include "workspace/capture_selection_controller.h"

#include "workspace/fake_workspace_page.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;

namespace {

// Keeps the order, so comparing the result with a list checks the sequence and also that no
// further capture is there.
QStringList idsOf(const QList<ViewerCapture> &captures)
{
    QStringList ids;
    for (const ViewerCapture &capture : captures) {
        ids.append(capture.capture.id);
    }
    return ids;
}

// Builds a capture with the fields the sort orders read. The order is the place in the package,
// the minute the time of capture.
ViewerCapture timedCapture(const QString &id, const QString &name, qint64 order, int minute,
    std::optional<QString> folderId = std::nullopt,
    KorvaneCaptureKind kind = KorvaneCaptureKind::photo)
{
    ViewerCapture capture = captureOf(id);
    capture.capture.photoName = name;
    capture.capture.sortOrder = order;
    // Minutes become milliseconds: minute 5 is stored as 300,000.
    capture.capture.createdAt = Instant::fromMilliseconds(qint64(minute) * 60'000);
    capture.capture.folderId = std::move(folderId);
    capture.capture.kind = kind;
    return capture;
}

// The sort works inside groups: floor plans first, then photos of the root folder, then the other
// folders. The plan leads although its order is 2, and root-a comes before room-b although 1
// follows 0. Just the two kitchen photos change places between the sorts.
TEST(CaptureNavigation, ArrowOrderFollowsPlansRootAndSort)
{
    WorkspaceFixture f;
    f.open({ timedCapture(u"room-b"_s, u"Soba 10"_s, 0, 5, u"kitchen"_s),
        timedCapture(u"root-a"_s, u"Zunaj"_s, 1, 1, u"root"_s),
        timedCapture(u"plan"_s, u"Tloris"_s, 2, 9, u"kitchen"_s, KorvaneCaptureKind::floorPlan),
        timedCapture(u"room-a"_s, u"Soba 2"_s, 3, 7, u"kitchen"_s),
        timedCapture(u"archived"_s, u"Arhiv"_s, 4, 2) });
    // The package is copied, given its folders and put back whole, so other holders of the old
    // pointer do not see it change.
    auto package = std::make_shared<ViewerProjectPackage>(*f.page->viewState.package);
    KorvaneFolder root;
    root.id = u"root"_s;
    root.isProjectRoot = true;
    KorvaneFolder kitchen;
    kitchen.id = u"kitchen"_s;
    package->folders = { root, kitchen };
    f.page->viewState.package = package;
    // Archived in the workspace but still part of the package; it must be absent from each
    // expected list.
    f.archive->archived.insert(u"archived"_s);

    struct Case
    {
        ViewerCaptureSort sort;
        QStringList expected;
    };
    // By name, Soba 2 comes before Soba 10, so digits compare as numbers; letter by letter, 10
    // would come first. By time, room-a at minute 7 is newer than room-b at minute 5.
    const Case cases[] = {
        { ViewerCaptureSort::packageOrder, { u"plan"_s, u"root-a"_s, u"room-b"_s, u"room-a"_s } },
        { ViewerCaptureSort::capturedNewestFirst,
            { u"plan"_s, u"root-a"_s, u"room-a"_s, u"room-b"_s } },
        { ViewerCaptureSort::capturedOldestFirst,
            { u"plan"_s, u"root-a"_s, u"room-b"_s, u"room-a"_s } },
        { ViewerCaptureSort::nameAscending, { u"plan"_s, u"root-a"_s, u"room-a"_s, u"room-b"_s } },
        { ViewerCaptureSort::nameDescending, { u"plan"_s, u"root-a"_s, u"room-b"_s, u"room-a"_s } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(viewerEnumName(c.sort).toStdString());
        // Changed directly in the settings, so the order has to be worked out from them at each
        // call.
        f.page->settingsValue.captureSort = c.sort;
        EXPECT_EQ(idsOf(f.workspace->navigation().photoNavigationCaptures()), c.expected);
    }
}

// Picking a space without photos opens the grid and drops the shown photo; picking one with a
// photo selects it and closes the grid.
TEST(CaptureNavigation, AnEmptySpaceShowsTheGridWithItsText)
{
    WorkspaceFixture f;
    ViewerCapture inSpace = captureOf(u"in-space"_s);
    inSpace.capture.spaceId = u"full"_s;
    f.open({ inSpace });
    auto package = std::make_shared<ViewerProjectPackage>(*f.page->viewState.package);
    KorvaneSpace empty{ .id = u"empty"_s, .projectId = u"project"_s, .name = u"Kopalnica"_s };
    KorvaneSpace full{ .id = u"full"_s, .projectId = u"project"_s, .name = u"Kuhinja"_s };
    package->spaces = { empty, full };
    f.page->viewState.package = package;
    f.show(inSpace);
    // Kept to show below that choosing an empty space counts as a new selection, although it
    // selects no capture.
    const quint64 ticket = f.workspace->state().selection.current();

    f.workspace->navigation().selectSpaceFromTree(empty);
    EXPECT_TRUE(f.page->viewState.projectGridOpen);
    EXPECT_EQ(f.page->viewState.selectedSpaceId, u"empty"_s);
    EXPECT_FALSE(f.page->viewState.selectedCapture);
    EXPECT_FALSE(f.page->viewState.photoBytes);
    EXPECT_EQ(f.page->statusObject.text(),
        u"Prostor Kopalnica je pripravljen za fotografije in meritve."_s);
    EXPECT_FALSE(f.page->statusObject.isError());
    EXPECT_GT(f.workspace->state().selection.current(), ticket);

    QFuture<void> done = f.workspace->navigation().selectSpaceFromTree(full);
    // Index 1 follows the read of f.show(), which also shows that the empty space started no read.
    f.reader->finish(1, pngOfSize(40, 30));
    ASSERT_TRUE(runUntil([&] { return done.isFinished(); }));
    EXPECT_EQ(f.selectedId(), u"in-space"_s);
    EXPECT_EQ(f.page->viewState.selectedSpaceId, u"full"_s);
    EXPECT_FALSE(f.page->viewState.projectGridOpen);
}

// The name is compared whole, after trimming: the spaces around the first name do not matter, but
// the longer name of the second project does not match.
TEST(CaptureNavigation, AProjectNamedNeurejenoIsUnorganized)
{
    WorkspaceFixture f;
    f.open({ captureOf(u"c"_s) }, u" Neurejeno "_s);
    EXPECT_TRUE(f.workspace->isUnorganizedPackage());
    // True before showUnorganizedGrid() is called, so the project's name is enough for the grid to
    // count as shown.
    EXPECT_TRUE(f.workspace->navigation().showingProjectGrid());
    f.workspace->showUnorganizedGrid();
    EXPECT_TRUE(f.page->viewState.projectGridOpen);
    EXPECT_EQ(f.page->statusObject.text(), u"Fotografije projekta so prikazane v mreži."_s);

    WorkspaceFixture other;
    other.open({ captureOf(u"c"_s) }, u"Neurejeno hiša"_s);
    EXPECT_FALSE(other.workspace->isUnorganizedPackage());
}

// The stack is traced step by step: the link to room stores plan, the link to detail stores room.
// Each step back takes the last entry and stores nothing, so two steps empty it.
TEST(CaptureNavigation, BackReturnsThroughEveryLinkAndATreePickEmptiesIt)
{
    WorkspaceFixture f;
    const ViewerCapture plan = captureOf(u"plan"_s);
    const ViewerCapture room = captureOf(u"room"_s);
    const ViewerCapture detail = captureOf(u"detail"_s);
    f.open({ plan, room, detail });
    CaptureNavigationController &navigation = f.workspace->navigation();
    f.show(plan);

    // The navigation call is the argument and runs before this body, so its read is already the
    // last in the list. The assertion inside leaves the lambda alone, not the test.
    const auto follow = [&](QFuture<void> selecting) {
        f.reader->finish(f.reader->reads.size() - 1, pngOfSize(40, 30));
        ASSERT_TRUE(runUntil([&] { return selecting.isFinished(); }));
    };
    follow(navigation.openPhotoLink(u"room"_s));
    follow(navigation.openPhotoLink(u"detail"_s));
    EXPECT_EQ(f.workspace->state().backStack, (QStringList{ u"plan"_s, u"room"_s }));
    follow(navigation.navigateToPreviousCapture());
    EXPECT_EQ(f.selectedId(), u"room"_s);
    follow(navigation.navigateToPreviousCapture());
    EXPECT_EQ(f.selectedId(), u"plan"_s);
    EXPECT_TRUE(f.workspace->state().backStack.isEmpty());

    follow(navigation.openPhotoLink(u"room"_s));
    // The link just before has stored plan again, so there is an entry for the tree pick to drop.
    follow(navigation.selectCaptureFromTree(detail));
    EXPECT_TRUE(f.workspace->state().backStack.isEmpty());
    // Holds detail alone: the links and steps back before it left no reveal in the tree.
    EXPECT_EQ(f.tree.revealed, QStringList{ u"detail"_s });
}

// Covers both ways a capture can be hidden, by its archived folder and by the shared tab. In
// either case the link must not store plan, or going back would lead to the photo already shown.
TEST(CaptureNavigation, ALinkToAHiddenTargetLeavesNothingToGoBackTo)
{
    WorkspaceFixture f;
    const ViewerCapture plan = captureOf(u"plan"_s);
    ViewerCapture hidden = captureOf(u"hidden"_s);
    hidden.capture.folderId = u"archived-folder"_s;
    const ViewerCapture shared = captureOf(u"shared"_s);
    f.open({ plan, hidden, shared });
    f.show(plan);
    // Hidden after the package was opened, so the links have to check at the moment they are
    // followed.
    f.archive->hiddenFolders.insert(u"archived-folder"_s);
    f.page->sync.hiddenCaptureIds.insert(u"shared"_s);

    f.workspace->navigation().openPhotoLink(u"hidden"_s);
    f.workspace->navigation().openPhotoLink(u"shared"_s);
    EXPECT_TRUE(f.workspace->state().backStack.isEmpty());
    EXPECT_EQ(f.selectedId(), u"plan"_s);
}

// The back stack keeps ids, and an id may outlive its capture. Such an entry is used up without a
// selection.
TEST(CaptureNavigation, BackToAVanishedCaptureSelectsNothing)
{
    WorkspaceFixture f;
    const ViewerCapture plan = captureOf(u"plan"_s);
    const ViewerCapture room = captureOf(u"room"_s);
    f.open({ plan, room });
    f.show(plan);
    QFuture<void> linked = f.workspace->navigation().openPhotoLink(u"room"_s);
    f.reader->finish(1, pngOfSize(40, 30));
    ASSERT_TRUE(runUntil([&] { return linked.isFinished(); }));
    // The new package lacks plan, while the stack still names it from the link above.
    auto without = std::make_shared<ViewerProjectPackage>(*f.page->viewState.package);
    without->captures = { room };
    f.page->viewState.package = without;

    f.workspace->navigation().navigateToPreviousCapture();
    // The two reads are those of plan and room; the step back started no third one.
    EXPECT_EQ(f.reader->reads.size(), 2u);
    EXPECT_EQ(f.selectedId(), u"room"_s);
    EXPECT_TRUE(f.workspace->state().backStack.isEmpty());
}

// An id the package does not contain is reported to the user, and neither the selection nor the
// back stack changes.
TEST(CaptureNavigation, ALinkWithoutTargetIsAnError)
{
    WorkspaceFixture f;
    const ViewerCapture plan = captureOf(u"plan"_s);
    f.open({ plan });
    f.show(plan);
    f.workspace->navigation().openPhotoLink(u"gone"_s);
    EXPECT_EQ(f.page->statusObject.text(), u"Povezana fotografija v tem projektu ne obstaja."_s);
    EXPECT_TRUE(f.page->statusObject.isError());
    EXPECT_EQ(f.selectedId(), u"plan"_s);
    EXPECT_TRUE(f.workspace->state().backStack.isEmpty());
}

// Leaving the grid queues the reveal of the shown photo for the next frame. It must be dropped if
// another selection starts in between, or the tree would jump to a photo that is no longer wanted.
TEST(CaptureNavigation, TheGridRevealsItsPhotoAfterTheNextFrameUnlessReplaced)
{
    WorkspaceFixture f;
    const ViewerCapture first = captureOf(u"first"_s);
    const ViewerCapture second = captureOf(u"second"_s);
    f.open({ first, second });
    f.show(first);
    CaptureNavigationController &navigation = f.workspace->navigation();

    navigation.showProjectGrid();
    navigation.toggleProjectGrid(); // back to the shown photo
    EXPECT_FALSE(f.page->viewState.projectGridOpen);
    f.page->livenessObject.runFrameActions();
    EXPECT_EQ(f.tree.revealed, QStringList{ u"first"_s });

    // Emptied so that the check at the end sees just the second round.
    f.tree.revealed.clear();
    navigation.showProjectGrid();
    navigation.toggleProjectGrid();
    // Its read is never finished: starting the selection is enough to cancel the queued reveal.
    f.workspace->selectCapture(second); // a newer selection before the frame
    f.page->livenessObject.runFrameActions();
    EXPECT_TRUE(f.tree.revealed.isEmpty());
}

// A link hover belongs to the shown photo, so it replaces the rail hover, reveals its target in
// the tree and stops applying once the grid covers the photo.
TEST(CaptureNavigation, ThePhotoLinkHoverAppliesOnlyToTheCaptureItWasHoveredOn)
{
    WorkspaceFixture f;
    const ViewerCapture plan = captureOf(u"plan"_s);
    f.open({ plan, captureOf(u"room"_s) });
    f.show(plan);
    CaptureNavigationController &navigation = f.workspace->navigation();
    const PhotoLinkHoverData hover{ .targetCaptureId = u"room"_s, .markerId = u"m"_s };
    // Sets the tree hover first, so that its absence below is the work of the link hover.
    navigation.handleRailHover(plan, QPointF(3, 4));
    navigation.handlePhotoLinkHover(hover);
    settle();
    EXPECT_EQ(navigation.activePhotoLinkHover(), hover);
    EXPECT_FALSE(f.workspace->state().treeHoverCapture);
    EXPECT_EQ(f.tree.revealed, QStringList{ u"room"_s });
    navigation.showProjectGrid();
    EXPECT_FALSE(navigation.activePhotoLinkHover());
}

TEST(CaptureNavigation, PreferencesAreAppliedOnlyWhenChanged)
{
    WorkspaceFixture f;
    f.open({ captureOf(u"c"_s) });
    CaptureNavigationController &navigation = f.workspace->navigation();
    navigation.setCaptureSort(ViewerCaptureSort::packageOrder);
    EXPECT_EQ(f.page->settingsValue.captureSort, ViewerCaptureSort::packageOrder);
    ViewerFloorPlanPreferences preferences;
    preferences.collapsed = true;
    navigation.saveFloorPlanPreferences(preferences);
    // One quiet save in all after the two calls; if setting the sort had added one too, there
    // would be two.
    ASSERT_EQ(f.page->quietSaves.size(), 1);
    EXPECT_TRUE(f.page->settingsValue.floorPlan.collapsed);
    EXPECT_TRUE(navigation.measuredTarnelAnchorsFor(captureOf(u"c"_s).capture).isEmpty());
    EXPECT_EQ(navigation.availableTarnelMarkerCaptures().size(), 1);
}

} // namespace
