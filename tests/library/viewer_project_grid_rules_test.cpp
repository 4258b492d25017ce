/*
 * Checks the rules behind the project grid as plain functions and values, without making a widget.
 * A builder makes a package of folders and photos; indexing it gives the folder tree, from which
 * visible ids and branch counts follow. The selection keeps its ids, its range anchor and its
 * active state across calls, so its tests depend on the order of clicks. Drop rules and menu
 * entries are worked out from the package plus permission flags, and named cases pin down what is
 * accepted or refused.
 */
#include "library/viewer_grid_drag_controller.h"
#include "library/viewer_grid_drop_rules.h"
#include "library/viewer_grid_folder_index.h"
#include "library/viewer_photo_selection.h"
#include "library/viewer_project_grid_menus.h"
#include "project_grid_fixtures.h"

#include <gtest/gtest.h>

using namespace korvane;
using korvane::testing::GridPackageBuilder;
using namespace Qt::StringLiterals;

namespace {

QStringList captureIds(const QList<ViewerCapture> &captures)
{
    QStringList ids;
    for (const ViewerCapture &capture : captures) {
        ids.append(capture.capture.id);
    }
    return ids;
}

QStringList folderIds(const QList<ViewerGridFolder> &folders)
{
    QStringList ids;
    for (const ViewerGridFolder &node : folders) {
        ids.append(node.folder.id);
    }
    return ids;
}

} // namespace

// The index lists no entry for the root folder itself. p1 names the root, p2 a folder that does
// not exist and p4 no folder, and all three land in rootCaptures in package order.
TEST(ProjectGridIndex, RootAndUnknownFolderCapturesAreRootCaptures)
{
    const ViewerProjectPackage package = GridPackageBuilder()
                                             .root()
                                             .folder(u"a"_s, u"Kuhinja"_s)
                                             .photo(u"p1"_s, u"root"_s)
                                             .photo(u"p2"_s, u"gone"_s)
                                             .photo(u"p3"_s, u"a"_s)
                                             .photo(u"p4"_s)
                                             .package();
    const ViewerGridFolderIndex index =
        indexViewerGridPackage(package, ViewerCaptureSort::packageOrder);
    EXPECT_EQ(captureIds(index.rootCaptures), (QStringList{ u"p1"_s, u"p2"_s, u"p4"_s }));
    ASSERT_EQ(index.folders.size(), 1);
    EXPECT_EQ(captureIds(index.folders[0].captures), QStringList{ u"p3"_s });
}

// x and y name each other as parent, so no path from the top level reaches them and p5 is missing
// from the branch counts. Counts cover the whole branch: c has 2, b has 1 + 2 = 3 and a has 1 + 3
// = 4. The folder a is top level although its parent is the root folder.
TEST(ProjectGridIndex, FolderLoopIsHiddenAndBranchesCount)
{
    const ViewerProjectPackage package = GridPackageBuilder()
                                             .root()
                                             .folder(u"a"_s, u"Pritličje"_s, u"root"_s)
                                             .folder(u"b"_s, u"Kuhinja"_s, u"a"_s)
                                             .folder(u"c"_s, u"Shramba"_s, u"b"_s)
                                             .folder(u"x"_s, u"Zanka 1"_s, u"y"_s)
                                             .folder(u"y"_s, u"Zanka 2"_s, u"x"_s)
                                             .photo(u"p1"_s, u"a"_s)
                                             .photo(u"p2"_s, u"b"_s)
                                             .photo(u"p3"_s, u"c"_s)
                                             .photo(u"p4"_s, u"c"_s)
                                             .photo(u"p5"_s, u"x"_s)
                                             .package();
    const ViewerGridFolderIndex index =
        indexViewerGridPackage(package, ViewerCaptureSort::packageOrder);
    EXPECT_EQ(folderIds(index.folders), QStringList{ u"a"_s });
    EXPECT_FALSE(index.find(u"x"_s));
    EXPECT_EQ(index.folders[0].count, 4);
    EXPECT_EQ(index.find(u"b"_s)->count, 3);
    EXPECT_EQ(index.find(u"c"_s)->count, 2);
    EXPECT_EQ(viewerGridFolderCaptureIds(index.folders[0]),
        (QStringList{ u"p1"_s, u"p2"_s, u"p3"_s, u"p4"_s }));
}

// The chosen sort touches only ordinary folders. Managed ones come first by ascending number, 2
// before 9, and then the names run down from Žitnica through Cesta to Atrij.
TEST(ProjectGridIndex, ManagedFoldersLeadBySortOrderUnderNameDescending)
{
    const ViewerProjectPackage package = GridPackageBuilder()
                                             .folder(u"f1"_s, u"Atrij"_s)
                                             .managed(u"m1"_s, u"Zadnja"_s, 9)
                                             .folder(u"f2"_s, u"Žitnica"_s)
                                             .managed(u"m2"_s, u"Prva"_s, 2)
                                             .folder(u"f3"_s, u"Cesta"_s)
                                             .package();
    const ViewerGridFolderIndex index =
        indexViewerGridPackage(package, ViewerCaptureSort::nameDescending);
    EXPECT_EQ(
        folderIds(index.folders), (QStringList{ u"m2"_s, u"m1"_s, u"f2"_s, u"f3"_s, u"f1"_s }));
}

TEST(ProjectGridIndex, VisibleIdsFollowExpansionInSectionsAndTheOpenFolderInCards)
{
    const ViewerProjectPackage package = GridPackageBuilder()
                                             .folder(u"a"_s, u"A"_s)
                                             .folder(u"b"_s, u"B"_s, u"a"_s)
                                             .photo(u"r1"_s)
                                             .photo(u"a1"_s, u"a"_s)
                                             .photo(u"b1"_s, u"b"_s)
                                             .package();
    const ViewerGridFolderIndex index =
        indexViewerGridPackage(package, ViewerCaptureSort::packageOrder);
    EXPECT_EQ(viewerGridVisibleIds(index, ViewerFolderLayout::sections, nullptr, {}),
        QStringList{ u"r1"_s });
    EXPECT_EQ(viewerGridVisibleIds(index, ViewerFolderLayout::sections, nullptr, { u"b"_s }),
        QStringList{ u"r1"_s }); // a collapsed parent hides its expanded child
    EXPECT_EQ(
        viewerGridVisibleIds(index, ViewerFolderLayout::sections, nullptr, { u"a"_s, u"b"_s }),
        (QStringList{ u"r1"_s, u"a1"_s, u"b1"_s }));
    // An open card shows only its own photos: b1 lies in a subfolder and r1 outside, so neither
    // counts as visible.
    EXPECT_EQ(viewerGridVisibleIds(index, ViewerFolderLayout::cards, index.find(u"a"_s), {}),
        QStringList{ u"a1"_s });
}

// Each case builds a selection through earlier clicks, makes one more and compares the ids with
// their order, the anchor and the active state. A shift range runs between the anchor and the
// clicked photo and leaves the anchor where it was; a plain or control click sets it.
TEST(PhotoSelection, ClickRules)
{
    const QStringList visible{ u"p1"_s, u"p2"_s, u"p3"_s, u"p4"_s, u"p5"_s, u"p6"_s };
    struct Case
    {
        const char *name;
        std::function<void(ViewerPhotoSelection &)> before;
        QString clicked;
        bool control;
        bool shift;
        QStringList selected;
        std::optional<QString> anchor;
    };
    // An anchor that the visible list lacks gives no range, so only the clicked photo is taken,
    // and the anchor stays.
    const QList<Case> cases{
        { "control click selects", {}, u"p3"_s, true, false, { u"p3"_s }, u"p3"_s },
        { "shift without anchor selects the photo", {}, u"p4"_s, false, true, { u"p4"_s },
            u"p4"_s },
        { "shift range replaces the rest",
            [&](ViewerPhotoSelection &s) {
                // Leaves p1 and p5 selected with the anchor on p5. The shift click on p2 then
                // takes p2 to p5 in visible order and drops p1.
                s.toggle(u"p1"_s, visible, false, false);
                s.toggle(u"p5"_s, visible, true, false);
            },
            u"p2"_s, false, true, { u"p2"_s, u"p3"_s, u"p4"_s, u"p5"_s }, u"p5"_s },
        { "control shift range adds",
            [&](ViewerPhotoSelection &s) {
                // With p6 and p5 selected and the anchor on p5, the range p2 to p5 adds p2, p3 and
                // p4 behind them; p5 is already there and is not repeated.
                s.toggle(u"p6"_s, visible, false, false);
                s.toggle(u"p5"_s, visible, true, false);
            },
            u"p2"_s, true, true, { u"p6"_s, u"p5"_s, u"p2"_s, u"p3"_s, u"p4"_s }, u"p5"_s },
        { "anchor out of view starts at the photo",
            [&](ViewerPhotoSelection &s) { s.toggle(u"hidden"_s, visible, false, false); }, u"p3"_s,
            false, true, { u"p3"_s }, u"hidden"_s },
        { "unticking the last keeps selection mode",
            [&](ViewerPhotoSelection &s) { s.toggle(u"p2"_s, visible, false, false); }, u"p2"_s,
            false, false, {}, u"p2"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ViewerPhotoSelection selection;
        // Calling an empty std::function would throw.
        if (c.before) {
            c.before(selection);
        }
        selection.toggle(c.clicked, visible, c.control, c.shift);
        EXPECT_TRUE(selection.isActive());
        EXPECT_EQ(selection.ids(), c.selected);
        EXPECT_EQ(selection.rangeAnchorId(), c.anchor);
    }
}

// A group toggle completes a partly selected group first and empties it only when it was full: 2
// of 3 becomes 3, then 0. An empty selection remains active until clear() is called.
TEST(PhotoSelection, GroupsRetainAndClear)
{
    ViewerPhotoSelection selection;
    selection.include(u"a1"_s);
    selection.include(u"a2"_s);
    const QStringList group{ u"a1"_s, u"a2"_s, u"a3"_s };
    EXPECT_EQ(viewerGroupValue(selection, group), ViewerGroupValue::some);
    selection.toggleGroup(group);
    EXPECT_EQ(viewerGroupValue(selection, group), ViewerGroupValue::all);
    selection.toggleGroup(group);
    EXPECT_EQ(viewerGroupValue(selection, group), ViewerGroupValue::none);
    EXPECT_TRUE(selection.isActive());
    selection.selectAll(group);
    selection.retain({ u"a1"_s });
    EXPECT_EQ(selection.ids(), QStringList{ u"a1"_s });
    EXPECT_FALSE(selection.rangeAnchorId()); // the anchor a2 is gone
    EXPECT_TRUE(selection.isActive());
    selection.clear();
    EXPECT_FALSE(selection.isActive());
    EXPECT_TRUE(selection.isEmpty());
}

namespace {

// Folders for the drop rules: a top-level branch of height 2 (d, with d1 below) and a chain
// a > a1 > a2 that gives depths 1 to 3, plus a managed folder and one of another project.
ViewerProjectPackage dropPackage()
{
    // The two index writes below rely on the order here: the root is 0, s1 is 7 and other is 8. A
    // folder put in earlier shifts them.
    ViewerProjectPackage package = GridPackageBuilder()
                                       .root()
                                       .folder(u"a"_s, u"A"_s, u"root"_s)
                                       .folder(u"a1"_s, u"A1"_s, u"a"_s)
                                       .folder(u"a2"_s, u"A2"_s, u"a1"_s)
                                       .folder(u"d"_s, u"D"_s)
                                       .folder(u"d1"_s, u"D1"_s, u"d"_s)
                                       .folder(u"s"_s, u"S"_s)
                                       .folder(u"s1"_s, u"S1"_s, u"s"_s)
                                       .folder(u"other"_s, u"Tuja"_s)
                                       .photo(u"p1"_s, u"a"_s)
                                       .photo(u"p2"_s, u"a"_s)
                                       .photo(u"p3"_s, u"d"_s)
                                       .photo(u"p4"_s)
                                       .package();
    package.folders[7].structureManaged = true; // s1: the sibling program keeps the s branch
    package.folders[8].projectId = u"project-2"_s;
    return package;
}

} // namespace

TEST(ProjectGridDropRules, Table)
{
    const ViewerProjectPackage package = dropPackage();
    // Holds a pointer to the package, which must outlive it. It stays non-const so that the checks
    // after the table can switch one flag at a time.
    ViewerGridDropContext context{ .package = &package,
        .scope = u"scope"_s,
        .canMoveCaptures = true,
        .canEditFolders = true,
        .rootCaptureIds = { u"p4"_s } };
    const auto photos = [](QStringList ids, QString scope = u"scope"_s) {
        return ViewerGridDragData(ViewerPhotoDrag{ .scope = scope, .ids = ids });
    };
    const auto folder = [](QString id, QString scope = u"scope"_s) {
        return ViewerGridDragData(ViewerFolderDrag{ .scope = scope, .folderId = id });
    };
    struct Case
    {
        const char *name;
        ViewerGridDragData data;
        std::optional<QString> destination;
        bool accepted;
    };
    // A single unknown photo refuses the whole drag, while a single photo from elsewhere is enough
    // to accept it. s is refused because its child s1 is managed, though s itself is not. The
    // branch d takes two levels, so it fits under a1 at depth 2 but not under a2 at depth 3. No
    // destination and the root folder's id both stand for the top level, which is why a, whose
    // parent is the root, has nowhere to move there.
    const QList<Case> cases{
        { "photos already in the target", photos({ u"p1"_s, u"p2"_s }), u"a"_s, false },
        { "one photo elsewhere is enough", photos({ u"p1"_s, u"p3"_s }), u"a"_s, true },
        { "root photo out of folders", photos({ u"p4"_s }), std::nullopt, false },
        { "folder photo out of folders", photos({ u"p1"_s }), std::nullopt, true },
        { "unknown photo", photos({ u"p1"_s, u"gone"_s }), u"d"_s, false },
        { "no photos", photos({}), u"d"_s, false },
        { "photos of another scope", photos({ u"p1"_s }, u"old"_s), u"d"_s, false },
        { "branch of height 2 onto depth 2", folder(u"d"_s), u"a1"_s, true },
        { "branch of height 2 onto depth 3", folder(u"d"_s), u"a2"_s, false },
        { "onto its own parent", folder(u"d1"_s), u"d"_s, false },
        { "onto itself", folder(u"d"_s), u"d"_s, false },
        { "onto a descendant", folder(u"d"_s), u"d1"_s, false },
        { "a sibling-managed branch", folder(u"s"_s), u"a"_s, false },
        { "another scope", folder(u"d1"_s, u"old"_s), std::nullopt, false },
        { "to the top level", folder(u"d1"_s), std::nullopt, true },
        { "already at the top level", folder(u"d"_s), std::nullopt, false },
        { "root-parented folder to the top level", folder(u"a"_s), std::nullopt, false },
        { "onto the project root", folder(u"d1"_s), u"root"_s, true },
        { "onto another project's folder", folder(u"d1"_s), u"other"_s, false },
        { "nothing dragged", ViewerGridDragData(), u"a"_s, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(viewerGridCanDropContents(context, c.data, c.destination), c.accepted);
    }
    context.busy = true;
    EXPECT_FALSE(viewerGridCanDropContents(context, photos({ u"p1"_s, u"p3"_s }), u"a"_s));
    context.busy = false;
    // Folder editing is still allowed here and this move was accepted above; losing the right to
    // move captures is enough to refuse a folder too.
    context.canMoveCaptures = false;
    EXPECT_FALSE(viewerGridCanDropContents(context, folder(u"d1"_s), std::nullopt));
    EXPECT_EQ(viewerGridFolderDestination(package, u"root"_s), std::nullopt);
    EXPECT_EQ(viewerGridFolderDestination(package, u"a"_s), u"a"_s);
}

TEST(ProjectGridDropRules, AutoScrollStep)
{
    // The numbers fit a zone of 64 pixels at either edge and a top step of 18: at 10 the step is
    // -18 × (1 - 10/64) = -15.1875. A point above the body is held at -18, and 32 pixels from the
    // lower edge give 18 × (1 - 32/64) = 9.
    EXPECT_DOUBLE_EQ(viewerGridAutoScrollStep(10, 600), -15.1875);
    EXPECT_DOUBLE_EQ(viewerGridAutoScrollStep(-20, 600), -18);
    EXPECT_DOUBLE_EQ(viewerGridAutoScrollStep(300, 600), 0);
    EXPECT_DOUBLE_EQ(viewerGridAutoScrollStep(600 - 32, 600), 9);
}

namespace {

struct MenuRow
{
    QString value;
    QString text;
    bool enabled;
    bool operator==(const MenuRow &) const = default;
};

QList<MenuRow> rows(const QList<ViewerMenuEntry> &entries)
{
    QList<MenuRow> out;
    for (const ViewerMenuEntry &entry : entries) {
        out.append({ entry.value.toString(), entry.text, entry.enabled });
    }
    return out;
}

void PrintTo(const MenuRow &row, std::ostream *out)
{
    *out << row.value.toStdString() << " " << row.text.toStdString() << " " << row.enabled;
}

} // namespace

TEST(ProjectGridMenus, PhotoEntries)
{
    EXPECT_EQ(rows(viewerGridPhotoMenuEntries({})),
        (QList<MenuRow>{
            { u"select"_s, u"Označi"_s, true }, { u"export"_s, u"Izvozi vse"_s, true } }));
    EXPECT_EQ(rows(viewerGridPhotoMenuEntries({ .selectionMode = true,
                  .canMoveToProject = true,
                  .selectionEmpty = false,
                  .canArchive = true,
                  .canDelete = true })),
        (QList<MenuRow>{ { u"select"_s, u"Označi"_s, true },
            { u"move"_s, u"Premakni v drug projekt"_s, true },
            { u"export"_s, u"Izvozi vse"_s, true }, { u"archive"_s, u"Arhiviraj"_s, true },
            { u"delete"_s, u"Izbriši"_s, true } }));
    // In selection mode the move row stays in second place and is only disabled; the menu in the
    // first check has no such row.
    EXPECT_FALSE(viewerGridPhotoMenuEntries({ .selectionMode = true, .canMoveToProject = false })
                     .at(1)
                     .enabled);
}

TEST(ProjectGridMenus, FolderEntries)
{
    ViewerProjectPackage package = GridPackageBuilder()
                                       .root()
                                       .folder(u"a"_s, u"A"_s, u"root"_s)
                                       .folder(u"b"_s, u"B"_s, u"a"_s)
                                       .folder(u"c"_s, u"C"_s, u"b"_s)
                                       .folder(u"t"_s, u"Dnevna"_s)
                                       .package();
    package.folders[4].storedOrigin = KorvaneFolderOrigin::tarnel;
    // Reads the package by reference at each call, so folders added later count too. Index 0 is
    // the root, which makes a to c 1 to 3 and t 4.
    const auto entries = [&](int index, bool canEdit = true, bool canArchive = true) {
        return rows(
            viewerGridFolderMenuEntries(package, package.folders[index], canEdit, canArchive));
    };
    const MenuRow exportRow{ u"export"_s, u"Izvozi vse"_s, true };
    const MenuRow archiveRow{ u"archive"_s, u"Arhiviraj"_s, true };
    EXPECT_EQ(entries(2),
        (QList<MenuRow>{ { u"rename"_s, u"Preimenuj prostor"_s, true },
            { u"create"_s, u"Nova podmapa"_s, true }, exportRow, archiveRow,
            { u"delete"_s, u"Izbriši"_s, true } }));
    // c is the third level below the root, where the create row stays but is disabled; b, one
    // level up, still offers it.
    EXPECT_EQ(entries(3).at(1), (MenuRow{ u"create"_s, u"Nova podmapa · meja dosežena"_s, false }));
    // A folder of this origin loses rename and delete and starts with a disabled note whose value
    // is empty, yet subfolders may still be made in it.
    EXPECT_EQ(entries(4),
        (QList<MenuRow>{ { QString(), u"Uredi v Tarnelu"_s, false },
            { u"create"_s, u"Nova podmapa"_s, true }, exportRow, archiveRow }));
    // Without the right to edit, the archive row goes too, even though archiving is allowed.
    EXPECT_EQ(entries(2, false, true), QList<MenuRow>{ exportRow });
    // Fills up to 200 folders with the root counted, so i runs from 5 to 199. The folder a has
    // levels to spare, which leaves the total as the only reason for its disabled row.
    for (int i = package.folders.size(); i < 200; ++i) {
        package.folders.append(package.folders[4]);
        package.folders.last().id = u"extra-%1"_s.arg(i);
    }
    EXPECT_EQ(entries(1).at(1), (MenuRow{ u"create"_s, u"Nova podmapa · meja dosežena"_s, false }));
    EXPECT_FALSE(viewerGridHasRoomForFolders(package));
}
