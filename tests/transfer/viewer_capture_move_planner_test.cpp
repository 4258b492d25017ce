/*
 * Exercises the planning of photo moves from one project package to another, with no files or
 * network involved. Small builders make a source and a target package, each test bends them as
 * needed, and the planner returns either a plan holding both resulting structures or a
 * FormatException whose message is compared. Builders stamp everything with an older time than the
 * planner's fixed clock, so a test can tell carried-over values from newly written ones. Derived
 * ids and media names are recomputed here from the same digests, which pins their exact format.
 */
#include "transfer/viewer_capture_move_planner.h"

#include "base/failure.h"
#include "base/sha256.h"

#include <gtest/gtest.h>

#include <functional>

namespace korvane::viewer_capture_move_planner_test {

using namespace Qt::StringLiterals;

const Instant kPlanNow = Instant::fromMilliseconds(1767225600000); // 2026-01-01T00:00:00Z
// One year before kPlanNow, so a timestamp equal to kPlanNow in a plan can only have come from the
// planner's clock.
const Instant kBefore = Instant::fromMilliseconds(1735689600000, false);

KorvaneFolder folderOf(const QString &id, const QString &projectId, bool root)
{
    KorvaneFolder folder;
    folder.id = id;
    folder.projectId = projectId;
    folder.name = id;
    folder.isProjectRoot = root;
    folder.createdAt = kBefore;
    folder.updatedAt = kBefore;
    return folder;
}

// The cloud id is derived from the id, "s2" giving "cloud-s2", so the split test can check that a
// whole space keeps it and a split one loses it.
KorvaneSpace spaceOf(const QString &id, const QString &projectId, const QString &folderId)
{
    KorvaneSpace space;
    space.id = id;
    space.cloudSpaceId = u"cloud-"_s + id;
    space.projectId = projectId;
    space.folderId = folderId;
    space.name = u"Prostor "_s + id;
    space.notes = u"opombe"_s;
    space.tags = { u"a"_s };
    space.sortOrder = 3;
    space.createdAt = kBefore;
    space.updatedAt = kBefore;
    return space;
}

ViewerCapture captureOf(const QString &id, const QString &projectId,
    const std::optional<QString> &spaceId, const QStringList &linksTo = {})
{
    ViewerCapture capture;
    KorvaneCapture &record = capture.capture;
    record.id = id;
    record.projectId = projectId;
    // Follows the "<project>-root" naming of the two package builders. It is not looked up, so a
    // test that clears or replaces the folders leaves captures naming a folder that is absent.
    record.folderId = projectId + u"-root"_s;
    record.spaceId = spaceId;
    // Set on each capture so that the cleared floor level after a move is a visible change.
    record.floorLevelId = u"floor-1"_s;
    record.imageAssetName = u"captures/"_s + id + u"/source.jpg"_s;
    record.createdAt = kBefore;
    record.updatedAt = kBefore;
    // One photoLink marker per target. The target id is not checked here, which lets a case point
    // at a capture that does not exist.
    for (const QString &target : linksTo) {
        SketchMarker marker;
        marker.id = id + u"-to-"_s + target;
        marker.symbol = SketchMarkerSymbol::photoLink;
        marker.targetCaptureId = target;
        record.document.markers.push_back(marker);
    }
    capture.sourcePath = u"/photos/"_s + id;
    capture.mediaType = u"image/jpeg"_s;
    capture.byteLength = 10;
    // A digest of the id instead of image bytes: distinct per capture, and easy for the rename
    // test to recompute.
    capture.sha256 = sha256Hex(id);
    return capture;
}

// Source "src": captures c1..c4 in space s1 and s2; target "dst" with one root and d1.
ViewerProjectPackage sourcePackage()
{
    // The layout gives each kind of space handling: c1 and c2 share s1, so moving one of them
    // splits it; c3 is alone in s2, so the space goes with it; c4 has no space at all.
    ViewerProjectPackage package;
    package.sha256 = sha256Hex(u"source file"_s);
    package.project.id = u"src"_s;
    package.project.name = u"Izvor"_s;
    package.folders = { folderOf(u"src-root"_s, u"src"_s, true) };
    package.spaces = { spaceOf(u"s1"_s, u"src"_s, u"src-root"_s),
        spaceOf(u"s2"_s, u"src"_s, u"src-root"_s) };
    package.captures = { captureOf(u"c1"_s, u"src"_s, u"s1"_s),
        captureOf(u"c2"_s, u"src"_s, u"s1"_s), captureOf(u"c3"_s, u"src"_s, u"s2"_s),
        captureOf(u"c4"_s, u"src"_s, std::nullopt) };
    return package;
}

ViewerProjectPackage targetPackage()
{
    // Starts with one folder, one space and one capture, and the limit cases count from there. The
    // blanks around the name matter to the root folder test, which expects them to survive.
    ViewerProjectPackage package;
    package.sha256 = sha256Hex(u"target file"_s);
    package.project.id = u"dst"_s;
    package.project.name = u" Cilj "_s;
    package.folders = { folderOf(u"dst-root"_s, u"dst"_s, true) };
    package.spaces = { spaceOf(u"t1"_s, u"dst"_s, u"dst-root"_s) };
    package.captures = { captureOf(u"d1"_s, u"dst"_s, u"t1"_s) };
    return package;
}

ViewerCaptureMovePlanner planner()
{
    // A fixed clock makes repeated plans comparable as whole values, timestamps included.
    return ViewerCaptureMovePlanner([] { return kPlanNow; });
}

// Turns a refusal into its message and a normal return into an empty string, so an empty expected
// message means "accepted". Exceptions of other types are not caught and fail the test.
QString refusalOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const FormatException &failure) {
        return failure.message();
    }
    return {};
}

struct LinkCase
{
    const char *name;
    QList<QStringList> links; // per capture c1..c4: the ids its markers point at
    QStringList selection;
    QStringList expected; // empty: refused with `message`
    QString message;
};

// Covers how a selection grows to all photos linked to it, directly or through others, in either
// direction. The selected ids come first in the result and the ones found through links follow.
TEST(ViewerCaptureMovePlannerTest, ConnectedCaptureIdsFollowPhotoLinksBothWays)
{
    const QString pick = u"Izberi fotografije iz odprtega projekta."_s;
    // Expected even when the bad link has nothing to do with the selection: in the last case c4
    // points at "gone" while only c1 is selected, so links are validated across the whole source.
    const QString broken = u"Projekt ima neveljavno povezavo fotografij."_s;
    const QList<LinkCase> cases = {
        { "chain of three behind one photo", { { u"c2"_s }, { u"c3"_s }, { u"c4"_s }, {} },
            { u"c1"_s }, { u"c1"_s, u"c2"_s, u"c3"_s, u"c4"_s }, {} },
        { "links followed backwards", { { u"c3"_s }, {}, {}, { u"c3"_s } }, { u"c3"_s },
            { u"c3"_s, u"c1"_s, u"c4"_s }, {} },
        { "selection order kept, repeats dropped", { {}, {}, {}, {} },
            { u"c3"_s, u"c1"_s, u"c3"_s }, { u"c3"_s, u"c1"_s }, {} },
        { "empty selection", { {}, {}, {}, {} }, {}, {}, pick },
        { "selected id not in the source", { {}, {}, {}, {} }, { u"d1"_s }, {}, pick },
        { "unrelated photo links outside", { {}, {}, {}, { u"gone"_s } }, { u"c1"_s }, {}, broken },
    };
    for (const LinkCase &linkCase : cases) {
        SCOPED_TRACE(linkCase.name);
        ViewerProjectPackage source = sourcePackage();
        for (qsizetype i = 0; i < source.captures.size(); ++i) {
            const ViewerCapture &old = source.captures.at(i);
            // Rebuilds each capture with the same id and space, adding only the markers of the
            // case. The list position ties links to captures: entry 0 is c1, entry 3 is c4.
            source.captures[i] =
                captureOf(old.capture.id, u"src"_s, old.capture.spaceId, linkCase.links.value(i));
        }
        // An empty expected list selects the refusal branch, so a case expecting ids must name at
        // least one.
        if (linkCase.expected.isEmpty()) {
            EXPECT_EQ(refusalOf([&] { planner().connectedCaptureIds(linkCase.selection, source); }),
                linkCase.message);
            // plan() has to refuse with the same message as connectedCaptureIds, so neither entry
            // point accepts a selection the other rejects.
            EXPECT_EQ(refusalOf([&] {
                planner().plan(linkCase.selection, source, targetPackage(), std::nullopt);
            }),
                linkCase.message);
        } else {
            EXPECT_EQ(planner().connectedCaptureIds(linkCase.selection, source), linkCase.expected);
        }
    }
}

struct RefusalCase
{
    const char *name;
    std::function<void(ViewerProjectPackage &source, ViewerProjectPackage &target)> arrange;
    QStringList selection;
    std::optional<QString> folderId;
    QString message; // empty: accepted
};

// Adds captures x0, x1 and so on without a space, so only the photo count changes. With d1 already
// there and c1 moving in, 498 gives 1 + 498 + 1 = 500, which is accepted, and 499 gives 501, which
// is refused.
void addTargetCaptures(ViewerProjectPackage &target, int count)
{
    for (int i = 0; i < count; ++i) {
        target.captures.append(captureOf(u"x%1"_s.arg(i), u"dst"_s, std::nullopt));
    }
}

// The added folders are never roots, so the number of roots in the target stays as the case set
// it.
void addTargetFolders(ViewerProjectPackage &target, int count)
{
    for (int i = 0; i < count; ++i) {
        target.folders.append(folderOf(u"f%1"_s.arg(i), u"dst"_s, false));
    }
}

// Used with c3, whose space s2 moves whole and adds one. With t1 already present, 998 gives 1 +
// 998 + 1 = 1,000, the last accepted count, and 999 goes one over.
void addTargetSpaces(ViewerProjectPackage &target, int count)
{
    for (int i = 0; i < count; ++i) {
        target.spaces.append(spaceOf(u"ts%1"_s.arg(i), u"dst"_s, u"dst-root"_s));
    }
}

// Each case puts one obstacle in the way and expects its exact message. The case with an archived
// target and an empty selection has two, and shows that the target is checked before the
// selection. Cases on both sides of a limit fix where it lies.
TEST(ViewerCaptureMovePlannerTest, RefusesInTheOrderOfItsChecks)
{
    // Shared by every reason a target cannot receive photos: it is the source itself, archived, or
    // the inbox, recognised by flag or by name regardless of case and surrounding blanks.
    const QString other = u"Izberi drug aktiven projekt."_s;
    // The folder limit matters when a root has to be added: 199 folders plus the new root make 200
    // and pass, while 200 plus a root do not. A target that already has its root passes with 301
    // folders, since nothing is added.
    const QString folders = u"Ciljni projekt je dosegel omejitev map."_s;
    const QString photos = u"Ciljni projekt je dosegel omejitev 500 fotografij."_s;
    // Covers a whole space whose id is taken in the target and a space the source does not list.
    // An equal id is no obstacle when the space is split, because the split part gets a new id.
    const QString spaces = u"Prostorov fotografij ni mogoče varno premakniti."_s;
    const auto noRoot = [](ViewerProjectPackage &target) { target.folders.clear(); };
    const QList<RefusalCase> cases = {
        { "same project", [](auto &, auto &t) { t.project.id = u"src"_s; }, { u"c1"_s }, {},
            other },
        { "archived", [](auto &, auto &t) { t.project.isArchived = true; }, { u"c1"_s }, {},
            other },
        { "inbox flag", [](auto &, auto &t) { t.project.isInbox = true; }, { u"c1"_s }, {}, other },
        { "inbox name in capitals with blanks",
            [](auto &, auto &t) { t.project.name = u"  NEUREJENO "_s; }, { u"c1"_s }, {}, other },
        { "inactive target wins over a bad selection",
            [](auto &, auto &t) { t.project.isArchived = true; }, {}, {}, other },
        { "chosen folder not in the target", [](auto &, auto &) {}, { u"c1"_s }, u"src-root"_s,
            u"Ciljna mapa ne pripada izbranemu projektu."_s },
        { "two roots, folder chosen",
            [](auto &, auto &t) { t.folders.append(folderOf(u"r2"_s, u"dst"_s, true)); },
            { u"c1"_s }, u"dst-root"_s, u"Ciljni projekt nima veljavne korenske mape."_s },
        { "exactly 500 photos afterwards", [](auto &, auto &t) { addTargetCaptures(t, 498); },
            { u"c1"_s }, {}, {} },
        { "501 photos afterwards", [](auto &, auto &t) { addTargetCaptures(t, 499); }, { u"c1"_s },
            {}, photos },
        { "moved id already in the target",
            [](auto &, auto &t) { t.captures.append(captureOf(u"c1"_s, u"dst"_s, {})); },
            { u"c1"_s }, {}, u"Fotografija s to identiteto že obstaja v ciljnem projektu."_s },
        { "whole space id already in the target",
            [](auto &, auto &t) { t.spaces.append(spaceOf(u"s2"_s, u"dst"_s, u"dst-root"_s)); },
            { u"c3"_s }, {}, spaces },
        { "split space id in the target is no clash",
            [](auto &, auto &t) { t.spaces.append(spaceOf(u"s1"_s, u"dst"_s, u"dst-root"_s)); },
            { u"c1"_s }, {}, {} },
        { "moved space missing from the source", [](auto &s, auto &) { s.spaces.removeLast(); },
            { u"c3"_s }, {}, spaces },
        { "199 folders and no root get a root",
            [&](auto &, auto &t) {
                noRoot(t);
                addTargetFolders(t, 199);
            },
            { u"c1"_s }, {}, {} },
        { "200 folders and no root",
            [&](auto &, auto &t) {
                noRoot(t);
                addTargetFolders(t, 200);
            },
            { u"c1"_s }, {}, folders },
        { "one root and 300 folders", [](auto &, auto &t) { addTargetFolders(t, 300); },
            { u"c1"_s }, {}, {} },
        { "1,000 spaces afterwards", [](auto &, auto &t) { addTargetSpaces(t, 998); }, { u"c3"_s },
            {}, {} },
        { "1,001 spaces afterwards", [](auto &, auto &t) { addTargetSpaces(t, 999); }, { u"c3"_s },
            {}, u"Ciljni projekt je dosegel omejitev prostorov."_s },
    };
    for (const RefusalCase &refusal : cases) {
        SCOPED_TRACE(refusal.name);
        ViewerProjectPackage source = sourcePackage();
        ViewerProjectPackage target = targetPackage();
        // Both packages are built anew for each case, so changes made here do not reach the next
        // one.
        refusal.arrange(source, target);
        EXPECT_EQ(
            refusalOf([&] { planner().plan(refusal.selection, source, target, refusal.folderId); }),
            refusal.message);
    }
}

TEST(ViewerCaptureMovePlannerTest, SplitsSharedSpacesAndKeepsWholeOnes)
{
    const ViewerProjectPackage source = sourcePackage();
    const ViewerProjectPackage target = targetPackage();
    // c1 leaves c2 behind in s1, while c3 is the only capture of s2, so one call shows both a
    // split and a whole move.
    const ViewerCaptureMovePlan plan = planner().plan({ u"c1"_s, u"c3"_s }, source, target, {});

    EXPECT_EQ(plan.movedCaptureIds, (QStringList{ u"c1"_s, u"c3"_s }));
    // s1 stays with c2 and is split; s2 moves whole.
    EXPECT_EQ(plan.sourceStructure.spaces, (QList<KorvaneSpace>{ source.spaces.at(0) }));
    EXPECT_EQ(plan.sourceStructure.folders, source.folders);
    // c2 and c4 remain.
    EXPECT_EQ(plan.sourceStructure.captures.size(), 2);
    EXPECT_EQ(plan.sourceStructure.focusId, u"src"_s);

    // The split id hashes both project ids, both package digests and the old space id, then keeps
    // 24 hex digits. A different revision of either package therefore gives a different id, while
    // repeating the same move gives the same one.
    const QString splitId = u"move-space-"_s
        + sha256Hex(u"src/"_s + source.sha256 + u"/dst/"_s + target.sha256 + u"/s1"_s).left(24);
    // The target's own t1 stays at index 0; the split part of s1 and then s2 follow, in the order
    // of the moved captures.
    ASSERT_EQ(plan.targetStructure.spaces.size(), 3);
    const KorvaneSpace &split = plan.targetStructure.spaces.at(1);
    EXPECT_EQ(split.id, splitId);
    EXPECT_EQ(split.cloudSpaceId, std::nullopt);
    EXPECT_EQ(split.name, source.spaces.at(0).name);
    // The split part keeps the creation time of the space it came from; only the update time is
    // new.
    EXPECT_EQ(split.createdAt, kBefore);
    EXPECT_EQ(split.updatedAt, kPlanNow);
    EXPECT_EQ(split.projectId, u"dst"_s);
    EXPECT_EQ(split.folderId, u"dst-root"_s);
    const KorvaneSpace &whole = plan.targetStructure.spaces.at(2);
    EXPECT_EQ(whole.id, u"s2"_s);
    EXPECT_EQ(whole.cloudSpaceId, u"cloud-s2"_s);

    ASSERT_EQ(plan.targetStructure.captures.size(), 3);
    // Index 0 is the target's own d1, so the moved captures start at 1.
    const KorvaneCapture &moved = plan.targetStructure.captures.at(1).capture;
    EXPECT_EQ(moved.spaceId, splitId);
    EXPECT_EQ(plan.targetStructure.captures.at(2).capture.spaceId, u"s2"_s);
    // The source capture had "floor-1"; the floor level does not go along to the other project.
    EXPECT_EQ(moved.floorLevelId, std::nullopt);
    EXPECT_EQ(moved.projectId, u"dst"_s);
    EXPECT_EQ(moved.folderId, u"dst-root"_s);
    EXPECT_EQ(moved.updatedAt, kPlanNow);
    EXPECT_EQ(moved.document, source.captures.at(0).capture.document);
    EXPECT_EQ(plan.targetStructure.captures.at(1).sourcePath, source.captures.at(0).sourcePath);
    EXPECT_EQ(plan.targetStructure.focusId, u"c1"_s);

    // The same move of the same packages plans the same ids.
    EXPECT_EQ(planner().plan({ u"c1"_s, u"c3"_s }, source, target, {}), plan);

    // A taken derived id moves on to the counted candidates.
    ViewerProjectPackage crowded = target;
    // Only the spaces change and the package digest stays as it was, so the planner derives the
    // same id as before and runs into this one.
    crowded.spaces.append(spaceOf(splitId, u"dst"_s, u"dst-root"_s));
    const ViewerCaptureMovePlan counted = planner().plan({ u"c1"_s }, source, crowded, {});
    // mid(11) drops the 11 characters of "move-space-", leaving the 24 digits that the counted id
    // repeats after "0-".
    EXPECT_EQ(counted.targetStructure.spaces.constLast().id, u"move-space-0-"_s + splitId.mid(11));
}

TEST(ViewerCaptureMovePlannerTest, RenamesMediaThatTheTargetAlreadyUses)
{
    ViewerProjectPackage source = sourcePackage();
    // The asset name of c3 still ends in .jpg, so the expected .png shows that a renamed file
    // takes its extension from the media type.
    source.captures[2].mediaType = u"image/png"_s;
    ViewerProjectPackage target = targetPackage();
    // The capture ids differ from the moved ones and only the asset names collide, so the moves
    // are accepted and just the media is renamed. c2 is left out and must keep its name.
    for (const QString &id : { u"c1"_s, u"c3"_s, u"c4"_s }) {
        ViewerCapture clash = captureOf(u"t-"_s + id, u"dst"_s, std::nullopt);
        clash.capture.imageAssetName = u"captures/"_s + id + u"/source.jpg"_s;
        target.captures.append(clash);
    }
    // The first candidate of c4 is taken too.
    const QString c4Digest = sha256Hex(u"c4"_s).left(16);
    ViewerCapture taken = captureOf(u"t-taken"_s, u"dst"_s, std::nullopt);
    // Occupies count 0 for c4, which pushes the expected name on to "moved-1-".
    taken.capture.imageAssetName = u"media/moved-0-"_s + c4Digest + u".jpg"_s;
    target.captures.append(taken);

    const ViewerCaptureMovePlan plan =
        planner().plan({ u"c1"_s, u"c2"_s, u"c3"_s, u"c4"_s }, source, target, {});
    QStringList names;
    // Skips the five captures the target had before, d1, three clashes and the taken one, leaving
    // the four moved ones in selection order.
    for (const ViewerCapture &capture : plan.targetStructure.captures.mid(target.captures.size())) {
        names.append(capture.capture.imageAssetName);
    }
    EXPECT_EQ(names,
        (QStringList{ u"media/moved-0-"_s + sha256Hex(u"c1"_s).left(16) + u".jpg"_s,
            u"captures/c2/source.jpg"_s,
            u"media/moved-0-"_s + sha256Hex(u"c3"_s).left(16) + u".png"_s,
            u"media/moved-1-"_s + c4Digest + u".jpg"_s }));
}

TEST(ViewerCaptureMovePlannerTest, MakesARootFolderWhenTheTargetHasNone)
{
    ViewerProjectPackage target = targetPackage();
    target.folders = { folderOf(u"plain"_s, u"dst"_s, false) };
    // The root id depends on the target project id alone, unlike a split space id, which also
    // depends on the package digests.
    const QString digits = sha256Hex(u"dst"_s).left(24);

    const ViewerCaptureMovePlan plan = planner().plan({ u"c4"_s }, sourcePackage(), target, {});
    ASSERT_EQ(plan.targetStructure.folders.size(), 2);
    const KorvaneFolder &root = plan.targetStructure.folders.at(1);
    EXPECT_EQ(root.id, u"move-root-"_s + digits);
    // The project name is copied with its blanks, although the inbox check ignores them.
    EXPECT_EQ(root.name, u" Cilj "_s);
    EXPECT_TRUE(root.isProjectRoot);
    EXPECT_EQ(root.parentFolderId, std::nullopt);
    EXPECT_EQ(root.storedOrigin, std::nullopt);
    EXPECT_FALSE(root.structureManaged);
    EXPECT_EQ(root.createdAt, kPlanNow);
    EXPECT_EQ(root.updatedAt, kPlanNow);
    EXPECT_EQ(plan.targetStructure.captures.constLast().capture.folderId, root.id);
    EXPECT_EQ(plan.targetStructure.captures.constLast().capture.spaceId, std::nullopt);

    // This folder has the derived id but is not a root, so the target still needs one and the
    // planner has to count on to "move-root-0-".
    target.folders.append(folderOf(u"move-root-"_s + digits, u"dst"_s, false));
    const ViewerCaptureMovePlan counted = planner().plan({ u"c4"_s }, sourcePackage(), target, {});
    EXPECT_EQ(counted.targetStructure.folders.constLast().id, u"move-root-0-"_s + digits);

    // A chosen folder receives the photos even without a root.
    const ViewerCaptureMovePlan chosen =
        planner().plan({ u"c4"_s }, sourcePackage(), target, u"plain"_s);
    // With a destination given, no root is added and the folder list comes back unchanged, even
    // though none of its folders is a root.
    EXPECT_EQ(chosen.targetStructure.folders, target.folders);
    EXPECT_EQ(chosen.targetStructure.captures.constLast().capture.folderId, u"plain"_s);
}

} // namespace korvane::viewer_capture_move_planner_test
