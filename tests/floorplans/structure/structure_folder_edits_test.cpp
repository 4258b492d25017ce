/*
 * Tests creating, renaming, moving and deleting folders through ViewerProjectStructureEditor, plus
 * its static branch, depth and id helpers. Edits take a package and return a draft, so the tests
 * compare the draft with the package they passed in. One table runs edits that must be refused, or
 * accepted right at a limit, and checks the exact text; the other tests look at what a successful
 * edit changes and leaves alone. Several of them read the tree from sampleFolders by position, so
 * its order must stay fixed.
 */
#include "floorplans/structure/structure_texts.h"
#include "structure_fixture.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <functional>

namespace korvane {
namespace {

using namespace korvane::testing;
using namespace Qt::StringLiterals;
namespace texts = structureTexts;

// root; a "Pritličje" > a1 "Kuhinja" > a11 "Omara" > a111 "Polica" (depth 4);
// b "Klet" directly under the root; c "Podstrešje" > c1 "Soba", c2 (the sibling's room).
QList<KorvaneFolder> sampleFolders()
{
    // c2 is flagged as managed, which blocks moving or deleting a branch that contains it, here c.
    // Renaming c2 itself is still accepted.
    KorvaneFolder managed = folderRecord(u"c2"_s, u"Spalnica"_s, u"c"_s);
    managed.structureManaged = true;
    // Positions matter to the tests below: 2 is a1, 3 is a11, 4 is a111 and 5 is b. a and c have
    // no parent while b names the root as its parent; both forms count as the top level, so "KLET"
    // at the top clashes with b.
    return { folderRecord(u"root"_s, u"Hiša Novak"_s, std::nullopt, true),
        folderRecord(u"a"_s, u"Pritličje"_s), folderRecord(u"a1"_s, u"Kuhinja"_s, u"a"_s),
        folderRecord(u"a11"_s, u"Omara"_s, u"a1"_s), folderRecord(u"a111"_s, u"Polica"_s, u"a11"_s),
        folderRecord(u"b"_s, u"Klet"_s, u"root"_s), folderRecord(u"c"_s, u"Podstrešje"_s),
        folderRecord(u"c1"_s, u"Soba"_s, u"c"_s), managed };
}

// Ids and names differ by index, so the limit cases meet the folder count and not a duplicate
// name.
ViewerProjectPackage manyFolders(int count)
{
    QList<KorvaneFolder> folders;
    for (int index = 0; index < count; ++index) {
        folders << folderRecord(
            QStringLiteral("f%1").arg(index), QStringLiteral("Mapa %1").arg(index));
    }
    return packageOf(folders);
}

struct RefusalCase
{
    const char *name;
    std::function<void(const ViewerProjectStructureEditor &)> edit;
    QString text; // empty: accepted
};

// Some cases break two rules at once to pin the order of the checks: 200 folders with an empty
// name must give the limit text, not the name text. Names are trimmed before their length counts,
// so 80 characters with spaces around pass and 81 fail.
TEST(StructureFolderEditsTest, ChecksRunInOrderAndRefuseWithTheirTexts)
{
    const ViewerProjectPackage package = packageOf(sampleFolders());
    const QString eighty = QString(80, QLatin1Char('x'));
    const std::optional<QString> none;
    // Depth counts from 1 at the top level: a is 1, a1 is 2, a11 is 3 and a111 is 4, the deepest
    // allowed. A moved branch counts with its deepest folder: a1 under c1 (depth 2) would put a1
    // at 3, a11 at 4 and a111 at 5, so it is refused, while a1 at the top puts a111 at 3.
    const QList<RefusalCase> cases{
        { "200 folders refuse before the name is read",
            [](auto &e) { e.createFolder(manyFolders(200), QString(), std::nullopt); },
            texts::folderLimit },
        { "199 folders leave room for one",
            [](auto &e) { e.createFolder(manyFolders(199), u"Nova"_s, std::nullopt); }, {} },
        { "a blank name", [&](auto &e) { e.createFolder(package, u"   "_s, none); },
            texts::folderName },
        { "80 characters with spaces around",
            [&](auto &e) { e.createFolder(package, u"  "_s + eighty + u" "_s, none); }, {} },
        { "81 characters", [&](auto &e) { e.createFolder(package, eighty + u"y"_s, none); },
            texts::folderName },
        { "a missing parent", [&](auto &e) { e.createFolder(package, u"N"_s, u"zz"_s); },
            texts::invalidParent },
        { "the root as parent", [&](auto &e) { e.createFolder(package, u"N"_s, u"root"_s); },
            texts::invalidParent },
        { "under depth 3 gives depth 4",
            [&](auto &e) { e.createFolder(package, u"N"_s, u"a11"_s); }, {} },
        { "under depth 4", [&](auto &e) { e.createFolder(package, u"N"_s, u"a111"_s); },
            texts::folderDepth },
        { "a name of the level in other case",
            [&](auto &e) { e.createFolder(package, u" kuhinja "_s, u"a"_s); },
            texts::duplicateName },
        { "a top-level name held by a folder under the root",
            [&](auto &e) { e.createFolder(package, u"KLET"_s, none); }, texts::duplicateName },
        { "rename a missing folder", [&](auto &e) { e.renameFolder(package, u"zz"_s, u"N"_s); },
            texts::cannotRename },
        { "rename the root", [&](auto &e) { e.renameFolder(package, u"root"_s, u"N"_s); },
            texts::cannotRename },
        { "rename to blank", [&](auto &e) { e.renameFolder(package, u"a"_s, u" "_s); },
            texts::folderName },
        { "rename in other case only",
            [&](auto &e) { e.renameFolder(package, u"a"_s, u"PRITLIČJE"_s); }, {} },
        { "rename to a sibling's name",
            [&](auto &e) { e.renameFolder(package, u"a"_s, u"podstrešje"_s); },
            texts::duplicateName },
        { "rename next to a folder under the root",
            [&](auto &e) { e.renameFolder(package, u"a"_s, u"klet"_s); }, texts::duplicateName },
        { "rename the sibling's folder", [&](auto &e) { e.renameFolder(package, u"c2"_s, u"X"_s); },
            {} },
        { "move a missing folder", [&](auto &e) { e.moveFolder(package, u"zz"_s, none); },
            texts::invalidMove },
        { "move the root", [&](auto &e) { e.moveFolder(package, u"root"_s, u"a"_s); },
            texts::invalidMove },
        { "move to a missing target", [&](auto &e) { e.moveFolder(package, u"b"_s, u"zz"_s); },
            texts::invalidMove },
        { "move a top-level folder to the top",
            [&](auto &e) { e.moveFolder(package, u"a"_s, none); }, texts::sameLevel },
        { "move a top-level folder to the root",
            [&](auto &e) { e.moveFolder(package, u"a"_s, u"root"_s); }, texts::sameLevel },
        { "move a folder under the root to the top",
            [&](auto &e) { e.moveFolder(package, u"b"_s, none); }, texts::sameLevel },
        { "move a branch holding the sibling's folder",
            [&](auto &e) { e.moveFolder(package, u"c"_s, u"a"_s); }, texts::siblingManaged },
        { "move into itself", [&](auto &e) { e.moveFolder(package, u"a1"_s, u"a1"_s); },
            texts::intoItself },
        { "move into a grandchild", [&](auto &e) { e.moveFolder(package, u"a1"_s, u"a111"_s); },
            texts::intoItself },
        { "two levels below reach depth 5",
            [&](auto &e) { e.moveFolder(package, u"a1"_s, u"c1"_s); }, texts::folderDepth },
        { "two levels below reach depth 4 from the top",
            [&](auto &e) { e.moveFolder(package, u"a1"_s, none); }, {} },
        { "move next to a folder of the same name",
            [&](auto &e) {
                // The sample tree has one "Kuhinja", so this case adds k at the top level with the
                // same name in capitals. Moving it into a meets a1, and the comparison ignores
                // case.
                e.moveFolder(packageOf(sampleFolders() << folderRecord(u"k"_s, u"KUHINJA"_s)),
                    u"k"_s, u"a"_s);
            },
            texts::duplicateName },
        { "delete the root", [&](auto &e) { e.deleteFolder(package, u"root"_s); },
            texts::rootDelete },
        { "delete a missing folder", [&](auto &e) { e.deleteFolder(package, u"zz"_s); },
            texts::rootDelete },
        { "delete a branch holding the sibling's folder",
            [&](auto &e) { e.deleteFolder(package, u"c"_s); }, texts::siblingManaged },
        { "a looping parent chain",
            [](auto &e) {
                // x and y name one another as parent, so following parents from x goes to y and
                // back to x without reaching the top. The edit must end with a refusal instead of
                // looping.
                e.createFolder(packageOf({ folderRecord(u"x"_s, u"X"_s, u"y"_s),
                                   folderRecord(u"y"_s, u"Y"_s, u"x"_s) }),
                    u"N"_s, u"x"_s);
            },
            texts::brokenTree },
    };
    const ViewerProjectStructureEditor editor = scriptedEditor();
    for (const RefusalCase &item : cases) {
        SCOPED_TRACE(item.name);
        // An empty expected text stands for success, which refusalOf reports as "<accepted>".
        const QString expected = item.text.isEmpty() ? u"<accepted>"_s : item.text;
        EXPECT_EQ(refusalOf([&] { item.edit(editor); }), expected);
    }
}

TEST(StructureFolderEditsTest, CreatedFolderTakesInjectedIdTimeAndNextSortOrder)
{
    // a1 is the child of a, so with its order raised to 7 the new folder under a must get 7 + 1 =
    // 8.
    ViewerProjectPackage package = packageOf(sampleFolders());
    package.folders[2].sortOrder = 7; // a1 under a
    const ViewerProjectStructureDraft draft =
        scriptedEditor().createFolder(package, u"  Shramba "_s, u"a"_s);
    ASSERT_EQ(draft.folders.size(), package.folders.size() + 1);
    const KorvaneFolder &created = draft.folders.last();
    EXPECT_EQ(created.id, u"id-1"_s);
    EXPECT_EQ(draft.focusId, u"id-1"_s);
    EXPECT_EQ(created.name, u"Shramba"_s);
    EXPECT_EQ(created.parentFolderId, u"a"_s);
    EXPECT_EQ(created.sortOrder, 8);
    EXPECT_EQ(created.projectId, kProjectId);
    EXPECT_FALSE(created.storedOrigin.has_value());
    // The scripted clock returns a time not marked as UTC, so these two checks show that the
    // editor converts it before storing.
    EXPECT_EQ(created.createdAt, fixedTime().toUtc());
    EXPECT_TRUE(created.updatedAt.isUtc);
    EXPECT_EQ(draft.spaces, package.spaces);
    // isSharedWith holds while both lists use the same data block. An equal but detached copy of
    // the captures would fail here.
    EXPECT_TRUE(draft.captures.isSharedWith(package.captures));
}

TEST(StructureFolderEditsTest, RenameAndMoveChangeOnlyTheirFolder)
{
    const ViewerProjectPackage package = packageOf(sampleFolders());
    const ViewerProjectStructureEditor editor = scriptedEditor();

    const ViewerProjectStructureDraft renamed = editor.renameFolder(package, u"b"_s, u" Garaža "_s);
    EXPECT_EQ(renamed.focusId, u"b"_s);
    EXPECT_EQ(renamed.folders[5].name, u"Garaža"_s);
    EXPECT_EQ(renamed.folders[5].updatedAt, fixedTime().toUtc());
    EXPECT_EQ(renamed.folders[5].parentFolderId, u"root"_s);

    // a1 with its two levels moves to the top: its children keep their parent.
    const ViewerProjectStructureDraft moved = editor.moveFolder(package, u"a1"_s, u"root"_s);
    EXPECT_EQ(moved.focusId, u"a1"_s);
    // Passing the root's id as the target stores no parent at all, the same form a and c have.
    EXPECT_FALSE(moved.folders[2].parentFolderId.has_value());
    EXPECT_EQ(moved.folders[2].sortOrder, 1); // after a, b and c, all at 0
    EXPECT_EQ(moved.folders[3], package.folders[3]);
    EXPECT_EQ(ViewerProjectStructureEditor::folderDepth(moved.folders[4], moved.folders), 3);
}

// Deleting a1 takes a11 and a111 with it, then the spaces in those folders and the photos p1 and
// p2. The plan in b survives, but its two markers point at removed photos and must lose their
// links.
TEST(StructureFolderEditsTest, DeleteRemovesBranchAndPinsLinksOnceARevision)
{
    QList<KorvaneSpace> spaces{ spaceRecord(u"s-a1"_s, u"a1"_s), spaceRecord(u"s-a11"_s, u"a11"_s),
        spaceRecord(u"s-b"_s, u"b"_s) };
    ViewerCapture kitchen = captureRecord(u"p1"_s, u"a1"_s, u"s-a1"_s);
    ViewerCapture shelf = captureRecord(u"p2"_s, u"a11"_s, u"s-a11"_s);
    ViewerCapture plan = captureRecord(u"plan"_s, u"b"_s, u"s-b"_s, KorvaneCaptureKind::floorPlan);
    // Starting from 4 makes the count visible: two markers change in one edit, and the revision
    // goes to 5, not to 6.
    plan.capture.document.revision = 4;
    addMarker(plan, photoLink(u"m1"_s, u"p1"_s));
    addMarker(plan, photoLink(u"m2"_s, u"p2"_s));
    ViewerCapture untouched = captureRecord(u"p3"_s, u"b"_s, u"s-b"_s);
    const ViewerProjectPackage package =
        packageOf(sampleFolders(), spaces, { kitchen, plan, shelf, untouched });

    const ViewerProjectStructureDraft draft = scriptedEditor().deleteFolder(package, u"a1"_s);
    // The deleted folder can no longer take the focus, so it falls back to the project.
    EXPECT_EQ(draft.focusId, kProjectId);
    QStringList folderIds;
    for (const KorvaneFolder &folder : draft.folders) {
        folderIds << folder.id;
    }
    EXPECT_EQ(folderIds, QStringList({ u"root"_s, u"a"_s, u"b"_s, u"c"_s, u"c1"_s, u"c2"_s }));
    ASSERT_EQ(draft.spaces.size(), 1);
    EXPECT_EQ(draft.spaces[0].id, u"s-b"_s);
    ASSERT_EQ(draft.captures.size(), 2);
    const KorvaneCapture &pinned = draft.captures[0].capture;
    EXPECT_EQ(pinned.id, u"plan"_s);
    EXPECT_EQ(pinned.document.revision, 5);
    EXPECT_EQ(pinned.updatedAt, fixedTime().toUtc());
    for (const SketchMarker &marker : pinned.document.markers) {
        EXPECT_EQ(marker.symbol, SketchMarkerSymbol::pin);
        EXPECT_FALSE(marker.targetCaptureId.has_value());
    }
    EXPECT_EQ(draft.captures[0].sourcePath, plan.sourcePath);
    EXPECT_EQ(draft.captures[1], untouched);
}

TEST(StructureFolderEditsTest, BranchAndUuidForm)
{
    // Children come before their parents here. A single pass for p would meet g before c is known
    // to belong to the branch, so the search must not depend on the list's order. o has no link to
    // p and stays out.
    QList<KorvaneFolder> shuffled{ folderRecord(u"g"_s, u"G"_s, u"c"_s),
        folderRecord(u"c"_s, u"C"_s, u"p"_s), folderRecord(u"p"_s, u"P"_s),
        folderRecord(u"o"_s, u"O"_s) };
    EXPECT_EQ(ViewerProjectStructureEditor::folderBranch(u"p"_s, shuffled),
        QSet<QString>({ u"p"_s, u"c"_s, u"g"_s }));

    // The fixed 4 is the UUID version digit, and the first digit of the fourth group carries the
    // variant bits, which leaves 8, 9, a or b.
    const QRegularExpression form(
        u"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"_s);
    const QString first = ViewerProjectStructureEditor::uuidV4();
    EXPECT_TRUE(form.match(first).hasMatch()) << first.toStdString();
    EXPECT_NE(first, ViewerProjectStructureEditor::uuidV4());
}

} // namespace
} // namespace korvane
