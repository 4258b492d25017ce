/*
 * Checks the structure editor's edits of captures: moving them between folders, deleting them and
 * linking them to a floor plan. The tests build a small package, hand it to an editor with
 * predictable ids and a fixed time, and compare the returned draft with the package. The main rule
 * checked is how a photo's space follows it: it moves along whole, is split, or stays behind. A
 * draft is a result of its own; to edit further, its captures are put into a new package, as the
 * link test does.
 */
#include "floorplans/structure/structure_texts.h"
#include "structure_fixture.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace korvane::testing;
using namespace Qt::StringLiterals;
namespace texts = structureTexts;

// Folder A holds the room s1 with three photos, folder B is empty; the root is "root".
ViewerProjectPackage roomPackage(bool withRoot = true)
{
    QList<KorvaneFolder> folders{ folderRecord(u"A"_s, u"A"_s), folderRecord(u"B"_s, u"B"_s) };
    if (withRoot) {
        // Prepending puts the root first, so the folders are root, A, B; without it the package
        // has only A and B.
        folders.prepend(folderRecord(u"root"_s, u"Hiša Novak"_s, std::nullopt, true));
    }
    KorvaneSpace room = spaceRecord(u"s1"_s, u"A"_s, u"Dnevna soba"_s);
    // The cloud id and the notes are there for the split test, where a copied space keeps the
    // notes but not the cloud id.
    room.cloudSpaceId = u"cloud-s1"_s;
    room.notes = u"Parket"_s;
    return packageOf(folders, { room },
        { captureRecord(u"p1"_s, u"A"_s, u"s1"_s), captureRecord(u"p2"_s, u"A"_s, u"s1"_s),
            captureRecord(u"p3"_s, u"A"_s, u"s1"_s) });
}

QStringList folderIdsOf(const QList<ViewerCapture> &captures)
{
    QStringList ids;
    for (const ViewerCapture &opened : captures) {
        // A dash stands for a capture without a folder, so it still takes its place in the
        // compared list.
        ids << opened.capture.folderId.value_or(u"-"_s);
    }
    return ids;
}

TEST(StructureCaptureEditsTest, WholeSpaceMoveAgainstSplit)
{
    const ViewerProjectPackage package = roomPackage();
    const ViewerProjectStructureEditor editor = scriptedEditor();

    // Moving by a single id takes the whole space along: only p2 is named, yet p1 and p3 go to B
    // too, and no second space is made.
    const ViewerProjectStructureDraft whole = editor.moveCaptureToFolder(package, u"p2"_s, u"B"_s);
    EXPECT_EQ(whole.focusId, u"p2"_s);
    EXPECT_EQ(folderIdsOf(whole.captures), QStringList({ u"B"_s, u"B"_s, u"B"_s }));
    ASSERT_EQ(whole.spaces.size(), 1);
    EXPECT_EQ(whole.spaces[0].folderId, u"B"_s);
    EXPECT_EQ(whole.spaces[0].updatedAt, fixedTime().toUtc());

    // The same photo given as a list moves alone. Its space would then lie in two folders, so it
    // is split: s1 stays in A with p1 and p3, and a copy in B takes p2.
    const ViewerProjectStructureDraft split =
        editor.moveCapturesToFolder(package, { u"p2"_s }, u"B"_s);
    EXPECT_EQ(split.focusId, u"p2"_s);
    EXPECT_EQ(folderIdsOf(split.captures), QStringList({ u"A"_s, u"B"_s, u"A"_s }));
    ASSERT_EQ(split.spaces.size(), 2);
    // Full equality: the space that stays behind is not touched, not even its time of change.
    EXPECT_EQ(split.spaces[0], package.spaces[0]);
    const KorvaneSpace &copy = split.spaces[1];
    EXPECT_EQ(copy.id, u"id-1"_s);
    EXPECT_EQ(copy.name, u"Dnevna soba"_s);
    EXPECT_EQ(copy.notes, u"Parket"_s);
    // The cloud id stays with the original space alone, so the two never share it.
    EXPECT_FALSE(copy.cloudSpaceId.has_value());
    EXPECT_EQ(copy.folderId, u"B"_s);
    // The moved photo must point to the copy; with s1 it would sit in B while its space is in A.
    EXPECT_EQ(split.captures[1].capture.spaceId, u"id-1"_s);
    EXPECT_EQ(split.captures[1].sourcePath, package.captures[1].sourcePath);

    // All of a space's photos chosen: the space itself moves.
    const ViewerProjectStructureDraft all =
        editor.moveCapturesToFolder(package, { u"p1"_s, u"p2"_s, u"p3"_s }, u"B"_s);
    ASSERT_EQ(all.spaces.size(), 1);
    EXPECT_EQ(all.spaces[0].id, u"s1"_s);
    EXPECT_EQ(all.spaces[0].folderId, u"B"_s);
}

TEST(StructureCaptureEditsTest, MoveWithoutTargetMakesTheRootFolder)
{
    const ViewerProjectPackage package = roomPackage(false);
    // Without a target the photos go to the project's root folder. The package has none, so the
    // edit has to make it first.
    const ViewerProjectStructureDraft draft =
        scriptedEditor().moveCapturesToFolder(package, { u"p1"_s }, std::nullopt);
    ASSERT_EQ(draft.folders.size(), 3);
    // The new root is added behind A and B, so it is looked up as the last folder.
    const KorvaneFolder &root = draft.folders.last();
    EXPECT_TRUE(root.isProjectRoot);
    EXPECT_EQ(root.id, u"id-1"_s);
    // No folder of this package has that name, so it cannot have been copied from one.
    EXPECT_EQ(root.name, u"Hiša Novak"_s);
    EXPECT_EQ(root.sortOrder, 0);
    EXPECT_EQ(root.createdAt, fixedTime().toUtc());
    EXPECT_EQ(draft.captures[0].capture.folderId, u"id-1"_s);
    // Ids are handed out in the order they are needed: the root takes id-1, then the split space
    // id-2. The split is due because p2 and p3 stay in A.
    EXPECT_EQ(draft.captures[0].capture.spaceId, u"id-2"_s); // the room was split
}

TEST(StructureCaptureEditsTest, Refusals)
{
    const ViewerProjectPackage package = roomPackage();
    // Copies with one broken capture each; the package itself stays intact for the other cases.
    ViewerProjectPackage noSpace = package;
    noSpace.captures[0].capture.spaceId.reset();
    ViewerProjectPackage unknownSpace = package;
    unknownSpace.captures[0].capture.spaceId = u"gone"_s;
    const ViewerProjectStructureEditor editor = scriptedEditor();
    // The edits are stored as functions and run only in the loop below. They hold the packages and
    // the editor by reference, which works because these live until the test ends.
    const struct
    {
        const char *name;
        std::function<void()> edit;
        QString text;
    } cases[] = {
        { "missing capture", [&] { editor.moveCaptureToFolder(package, u"x"_s, u"B"_s); },
            texts::captureOrFolderMissing },
        { "missing folder", [&] { editor.moveCaptureToFolder(package, u"p1"_s, u"x"_s); },
            texts::captureOrFolderMissing },
        { "no space", [&] { editor.moveCaptureToFolder(noSpace, u"p1"_s, u"B"_s); },
            texts::captureWithoutSpace },
        { "same folder", [&] { editor.moveCaptureToFolder(package, u"p1"_s, u"A"_s); },
            texts::captureInFolder },
        { "empty choice", [&] { editor.moveCapturesToFolder(package, {}, u"B"_s); },
            texts::chooseCaptures },
        { "foreign id",
            [&] {
                // One unknown id refuses the whole choice, though p1 alone could be moved.
                editor.moveCapturesToFolder(package, { u"p1"_s, u"x"_s }, u"B"_s);
            },
            texts::chooseCaptures },
        { "missing target", [&] { editor.moveCapturesToFolder(package, { u"p1"_s }, u"x"_s); },
            texts::targetMissing },
        { "all already there",
            [&] {
                // Refused because both photos are already in A; a choice with at least one photo
                // from elsewhere goes through, as the mixed choice test shows.
                editor.moveCapturesToFolder(package, { u"p1"_s, u"p2"_s }, u"A"_s);
            },
            texts::capturesInFolder },
        { "unknown space", [&] { editor.moveCapturesToFolder(unknownSpace, { u"p1"_s }, u"B"_s); },
            texts::captureSpace },
        { "delete nothing", [&] { editor.deleteCaptures(package, {}); }, texts::capturesGone },
        { "delete a foreign id", [&] { editor.deleteCaptures(package, { u"x"_s }); },
            texts::capturesGone },
        { "link a photo to a photo",
            [&] {
                // The first id must name a floor plan, and p1 is a photo.
                editor.linkCaptureToFloorPlan(package, u"p1"_s, u"p2"_s, { 0.5, 0.5 });
            },
            texts::invalidLink },
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(refusalOf(item.edit), item.text);
    }
}

TEST(StructureCaptureEditsTest, MixedChoiceMovesOnlyTheOthers)
{
    // b1 is already in the target folder and has no space, which must not matter, as it needs no
    // move.
    ViewerProjectPackage package = roomPackage();
    package.captures << captureRecord(u"b1"_s, u"B"_s, std::nullopt);
    const ViewerProjectStructureDraft draft =
        scriptedEditor().moveCapturesToFolder(package, { u"b1"_s, u"p3"_s }, u"B"_s);
    // The focus goes to the first photo that really moves, not to b1, the first one chosen.
    EXPECT_EQ(draft.focusId, u"p3"_s);
    // The captures are p1, p2, p3, b1, so index 3 is b1, which comes back unchanged.
    EXPECT_EQ(draft.captures[3], package.captures[3]);
    EXPECT_EQ(draft.captures[2].capture.folderId, u"B"_s);
}

TEST(StructureCaptureEditsTest, DeletingAPhotoPinsEveryPlansLinkAndKeepsItsSpace)
{
    ViewerProjectPackage package = roomPackage();
    ViewerCapture first =
        captureRecord(u"plan1"_s, u"B"_s, std::nullopt, KorvaneCaptureKind::floorPlan);
    ViewerCapture second =
        captureRecord(u"plan2"_s, u"B"_s, std::nullopt, KorvaneCaptureKind::floorPlan);
    // Both plans point to p1, so the edit has to go through all plans and not stop at the first
    // link it finds.
    addMarker(first, photoLink(u"m1"_s, u"p1"_s));
    addMarker(second, photoLink(u"m2"_s, u"p1"_s));
    package.captures.prepend(second);
    package.captures.prepend(first);
    package.captures.removeLast();
    package.captures.removeLast(); // p1 alone in s1

    // By now the captures are plan1, plan2, p1, and p1 is the last photo of s1.
    const ViewerProjectStructureDraft draft = scriptedEditor().deleteCaptures(package, { u"p1"_s });
    // With the photo gone, the focus falls on the first plan.
    EXPECT_EQ(draft.focusId, u"plan1"_s);
    ASSERT_EQ(draft.captures.size(), 2);
    for (const ViewerCapture &plan : draft.captures) {
        SCOPED_TRACE(plan.capture.id.toStdString());
        // The marker stays on the plan as a plain pin without a target, and the plan's document
        // counts one more revision.
        EXPECT_EQ(plan.capture.document.revision, 1);
        EXPECT_EQ(plan.capture.document.markers[0].symbol, SketchMarkerSymbol::pin);
        EXPECT_FALSE(plan.capture.document.markers[0].targetCaptureId.has_value());
    }
    // s1 has lost its last photo but is kept as it was.
    EXPECT_EQ(draft.spaces, package.spaces);
}

TEST(StructureCaptureEditsTest, LinkPlacesOrMovesThePlansMarker)
{
    ViewerProjectPackage package = roomPackage();
    ViewerCapture plan =
        captureRecord(u"plan"_s, u"B"_s, std::nullopt, KorvaneCaptureKind::floorPlan);
    SketchLayer hidden = plan.capture.document.layers[0];
    hidden.isVisible = false;
    // Copied after the layer was hidden, so both layers are hidden and only the active id tells
    // them apart.
    SketchLayer second = hidden;
    second.id = u"layer-2"_s;
    second.name = u"Povezave"_s;
    plan.capture.document.layers = { hidden, second };
    plan.capture.document.activeLayerId = u"layer-2"_s;
    package.captures << plan;
    // 49 letters and a character outside the basic plane: the cut keeps the pair whole.
    package.captures[0].capture.photoName = u"  "_s + QString(49, u'a') + u"😀"_s + QString(9, u'b');

    const ViewerProjectStructureEditor editor = scriptedEditor();
    const ViewerProjectStructureDraft placed =
        editor.linkCaptureToFloorPlan(package, u"plan"_s, u"p1"_s, { -0.5, 1.5 });
    EXPECT_EQ(placed.focusId, u"plan"_s);
    const MeasurementDocument &document = placed.captures.last().capture.document;
    ASSERT_EQ(document.markers.size(), 1u);
    const SketchMarker &marker = document.markers[0];
    EXPECT_EQ(marker.id, u"id-1"_s);
    // A position outside the plan is brought to its edge: -0.5 becomes 0 and 1.5 becomes 1.
    EXPECT_EQ(marker.position, (NormalizedPoint{ 0, 1 }));
    // The spaces in front are trimmed and the label is held to 50 UTF-16 units. The emoji takes
    // units 50 and 51, so the cut falls before it and leaves 49 letters.
    EXPECT_EQ(marker.label, QString(49, u'a'));
    // The marker goes to the active layer, even though that layer is hidden.
    EXPECT_EQ(marker.layerId, u"layer-2"_s);
    EXPECT_EQ(marker.kind, SketchMarkerKind::detail);
    EXPECT_EQ(document.revision, 1);

    ViewerProjectPackage linked = package;
    linked.captures = placed.captures;
    // The list detaches from the draft on this write, so the first draft keeps its old name.
    linked.captures[0].capture.photoName = QString(60, u'c');
    const ViewerProjectStructureDraft moved =
        editor.linkCaptureToFloorPlan(linked, u"plan"_s, u"p1"_s, { 0.25, 0.75 });
    const MeasurementDocument &again = moved.captures.last().capture.document;
    ASSERT_EQ(again.markers.size(), 1u);
    // Linking the same photo again moves its marker instead of adding one: the id stays, while the
    // position and the label, cut from 60 letters to 50, are taken anew.
    EXPECT_EQ(again.markers[0].id, u"id-1"_s);
    EXPECT_EQ(again.markers[0].label, QString(50, u'c'));
    EXPECT_EQ(again.markers[0].position, (NormalizedPoint{ 0.25, 0.75 }));
    EXPECT_EQ(again.revision, 2);
}

} // namespace
} // namespace korvane
