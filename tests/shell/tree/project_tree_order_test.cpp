/*
 * Pins down how ProjectTreeOrder sorts and groups the records of a package: captures, spaces,
 * folders and floors, which spaces merge into their folder, and which sections lead to a capture.
 * Each test builds a small package, makes an order object from it and one sort, and compares the
 * resulting ids with a list. The input records are mostly given out of order, so that a result
 * that merely kept the input order would fail. Names are chosen to tell natural order from plain
 * text order, as with "Soba 2" and "Soba 10".
 */
#include "shell/tree/project_tree_order.h"

#include "tree_records.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace korvane::testing;
using namespace Qt::StringLiterals;

// Turns a list of records into its ids, keeping the order, so that a failure prints readable
// names. A ViewerCapture holds its id one level deeper than folders, spaces and floors do. The
// decay is needed because the loop variable is a const reference, which would never compare equal
// to the bare type.
template <typename Records>
QStringList idsOf(const Records &records)
{
    QStringList ids;
    for (const auto &record : records) {
        if constexpr (std::is_same_v<std::decay_t<decltype(record)>, ViewerCapture>) {
            ids.append(record.capture.id);
        } else {
            ids.append(record.id);
        }
    }
    return ids;
}

// One sort and the ids expected under it; the tests loop over such rows with the same package.
struct SortRow
{
    ViewerCaptureSort sort;
    QStringList order;
};

// All three captures have the same creation time, so newest first has to fall back to the names.
// "Soba 2" then comes before "Soba 10" by its number, and the two with equal names go by id, a
// before b. The fallback stays ascending although the time runs downwards. With names descending,
// "Soba 10" moves to the front, but its two captures still stand as a, b: the id is not reversed.
TEST(ProjectTreeOrder, capturesWithEqualKeysFallBackToNaturalNamesThenIds)
{
    ViewerProjectPackage package = treePackage();
    package.captures = {
        treeCapture(u"b"_s, u"Soba 10"_s, { .spaceId = u"s"_s }),
        treeCapture(u"z"_s, u"Soba 2"_s, { .spaceId = u"s"_s }),
        treeCapture(u"a"_s, u"Soba 10"_s, { .spaceId = u"s"_s }),
    };
    const QList<SortRow> rows{
        { ViewerCaptureSort::capturedNewestFirst, { u"z"_s, u"a"_s, u"b"_s } },
        { ViewerCaptureSort::nameDescending, { u"a"_s, u"b"_s, u"z"_s } },
    };
    for (const SortRow &row : rows) {
        SCOPED_TRACE(static_cast<int>(row.sort));
        const ProjectTreeOrder order(package, row.sort);
        EXPECT_EQ(idsOf(order.visibleCapturesInSpace(u"s"_s, {}, {})), row.order);
    }
}

// A space has no time of its own in the captured sorts but borrows one from its captures: the
// earliest when oldest comes first, the latest when newest comes first. "early" holds minutes 10
// and 40 and "late" holds 30, so "early" leads both ways, by 10 < 30 and by 40 > 30. Spaces
// without captures go last, and here they tie on sort order and are told apart by name, Ana before
// Bala.
TEST(ProjectTreeOrder, spacesFollowTheirRepresentativeCaptureTime)
{
    ViewerProjectPackage package = treePackage();
    package.spaces = {
        treeSpace(u"empty-b"_s, u"Bala"_s, u"f"_s, 1),
        treeSpace(u"empty-a"_s, u"Ana"_s, u"f"_s, 1),
        treeSpace(u"early"_s, u"Zgodnja"_s, u"f"_s, 5),
        treeSpace(u"late"_s, u"Pozna"_s, u"f"_s, 0),
    };
    package.captures = {
        treeCapture(u"e1"_s, u"E1"_s, { .spaceId = u"early"_s, .createdMinute = 10 }),
        treeCapture(u"e2"_s, u"E2"_s, { .spaceId = u"early"_s, .createdMinute = 40 }),
        treeCapture(u"l1"_s, u"L1"_s, { .spaceId = u"late"_s, .createdMinute = 30 }),
    };
    const KorvaneFolder folder = treeFolder(u"f"_s, u"Mapa"_s);
    // In package order the sort orders decide: 0 for "late", 1 for both empty ones, 5 for "early".
    // By name it is Ana, Bala, Pozna, Zgodnja.
    const QList<SortRow> rows{
        { ViewerCaptureSort::capturedOldestFirst,
            { u"early"_s, u"late"_s, u"empty-a"_s, u"empty-b"_s } },
        // The newest capture of "early" (minute 40) is newer than the only one of "late".
        { ViewerCaptureSort::capturedNewestFirst,
            { u"early"_s, u"late"_s, u"empty-a"_s, u"empty-b"_s } },
        { ViewerCaptureSort::packageOrder, { u"late"_s, u"empty-a"_s, u"empty-b"_s, u"early"_s } },
        { ViewerCaptureSort::nameAscending, { u"empty-a"_s, u"empty-b"_s, u"late"_s, u"early"_s } },
    };
    for (const SortRow &row : rows) {
        SCOPED_TRACE(static_cast<int>(row.sort));
        const ProjectTreeOrder order(package, row.sort);
        EXPECT_EQ(idsOf(order.spacesInFolder(folder)), row.order);
    }
    // The same space answers with a different time depending on the sort the order was made with.
    // One without captures gives no value rather than some default time, which is how it can be
    // put last.
    const ProjectTreeOrder oldest(package, ViewerCaptureSort::capturedOldestFirst);
    EXPECT_EQ(oldest.representativeCaptureTime(u"early"_s), minutesAfterStart(10));
    const ProjectTreeOrder newest(package, ViewerCaptureSort::capturedNewestFirst);
    EXPECT_EQ(newest.representativeCaptureTime(u"early"_s), minutesAfterStart(40));
    EXPECT_EQ(newest.representativeCaptureTime(u"empty-a"_s), std::nullopt);
}

// A promoted space is one whose captures belong straight to the folder, without a section of their
// own. Names are compared without regard to case or surrounding blanks, so "  kuhinja " and
// "KUHINJA" both match "Kuhinja", and more than one space can be promoted at once.
TEST(ProjectTreeOrder, promotesSpacesNamedLikeTheirFolder)
{
    const ViewerProjectPackage package = treePackage(u"Hiša Novak"_s);
    KorvaneFolder root = treeFolder(u"root"_s, u"Koren"_s);
    root.isProjectRoot = true;
    const KorvaneFolder kitchen = treeFolder(u"k"_s, u"Kuhinja"_s);
    const KorvaneSpace only = treeSpace(u"only"_s, u"Jedilnica"_s, u"k"_s);
    const KorvaneSpace named = treeSpace(u"named"_s, u"  kuhinja "_s, u"k"_s, 0, 5);
    const KorvaneSpace alsoNamed = treeSpace(u"also"_s, u"KUHINJA"_s, u"k"_s, 0, 1);
    const KorvaneSpace other = treeSpace(u"other"_s, u"Shramba"_s, u"k"_s);
    const KorvaneSpace project = treeSpace(u"project"_s, u"hiša novak"_s, u"root"_s);
    const ProjectTreeOrder order(package, ViewerCaptureSort::packageOrder);

    EXPECT_EQ(idsOf(order.promotedSpacesForFolder(kitchen, {})), QStringList{});
    // A folder's only space is promoted whatever its name. As soon as there are several, as in the
    // next check, only those with the folder's name are, and they come back sorted and not in the
    // order given.
    EXPECT_EQ(idsOf(order.promotedSpacesForFolder(kitchen, { only })), QStringList{ u"only"_s });
    EXPECT_EQ(idsOf(order.promotedSpacesForFolder(kitchen, { named, other, alsoNamed })),
        (QStringList{ u"also"_s, u"named"_s }));
    // The root is treated differently in two ways: a lone space is not promoted, and the name to
    // match is the project's, "Hiša Novak", not the root folder's own "Koren".
    EXPECT_EQ(idsOf(order.promotedSpacesForFolder(root, { other })), QStringList{});
    EXPECT_EQ(idsOf(order.promotedSpacesForFolder(root, { other, project })),
        QStringList{ u"project"_s });
}

// The ids name the sections to open to reach a capture, outermost first. The walk starts at the
// capture's folder and follows the parents. "loop-a" and "loop-b" are each other's parent: from
// "loop-a" it goes to "loop-b" and ends on meeting "loop-a" again, which gives loop-b, loop-a.
// Without that stop it would never end.
TEST(ProjectTreeOrder, containerIdsWalkUpFoldersOuterFirstAndStopAtACycle)
{
    ViewerProjectPackage package = treePackage();
    KorvaneFolder root = treeFolder(u"root"_s, u"Koren"_s);
    root.isProjectRoot = true;
    package.folders = {
        root,
        treeFolder(u"outer"_s, u"Zunanja"_s, u"root"_s),
        treeFolder(u"inner"_s, u"Notranja"_s, u"outer"_s),
        treeFolder(u"loop-a"_s, u"A"_s, u"loop-b"_s),
        treeFolder(u"loop-b"_s, u"B"_s, u"loop-a"_s),
    };
    package.spaces = {
        treeSpace(u"merged"_s, u"Notranja"_s, u"inner"_s),
        treeSpace(u"room-1"_s, u"Soba 1"_s, u"outer"_s),
        treeSpace(u"room-2"_s, u"Soba 2"_s, u"outer"_s),
        treeSpace(u"cycle-room"_s, u"C"_s, u"loop-a"_s),
        treeSpace(u"root-room"_s, u"Klet"_s, u"root"_s),
    };
    const ProjectTreeOrder order(package, ViewerCaptureSort::packageOrder);
    // A capture, the ids of the archived captures, and the sections expected for it.
    struct Row
    {
        ViewerCapture capture;
        QSet<QString> archived;
        QStringList ids;
    };
    // For c1 the space "merged" has its folder's name and is promoted, so the folder is the last
    // step. For c2 the folder "outer" holds two spaces with other names, so the space adds a
    // section. For c4 the root folder adds no id, but its lone space does, since its name isn't
    // the project's.
    const QList<Row> rows{
        { treeCapture(u"c1"_s, {}, { .folderId = u"inner"_s, .spaceId = u"merged"_s }), {},
            { u"folder-outer"_s, u"folder-inner"_s } },
        { treeCapture(u"c2"_s, {}, { .folderId = u"outer"_s, .spaceId = u"room-2"_s }), {},
            { u"folder-outer"_s, u"space-room-2"_s } },
        { treeCapture(u"c3"_s, {}, { .folderId = u"loop-a"_s, .spaceId = u"cycle-room"_s }), {},
            { u"folder-loop-b"_s, u"folder-loop-a"_s } },
        { treeCapture(u"c4"_s, {}, { .folderId = u"root"_s, .spaceId = u"root-room"_s }), {},
            { u"space-root-room"_s } },
        { treeCapture(u"c5"_s, {}, { .folderId = u"inner"_s, .spaceId = u"merged"_s }), { u"c5"_s },
            { u"archive"_s } },
        { treeCapture(u"c6"_s, {}, { .folderId = u"gone"_s, .spaceId = u"room-1"_s }), {},
            { u"space-room-1"_s } },
    };
    // Being archived outweighs everything else: c5 sits in the same place as c1 but leads only to
    // the archive. c6 names a folder that the package doesn't have, so no folder ids are given,
    // not even that of the folder its space lies in, while the space itself still counts.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.capture.capture.id.toStdString());
        EXPECT_EQ(order.captureContainerIds(row.capture.capture, row.archived), row.ids);
    }
}

TEST(ProjectTreeOrder, foldersPutRootThenManagedBySortOrderThenTheSort)
{
    ViewerProjectPackage package = treePackage();
    // Sort order 99 and a name starting with Ž would put the root last by any other rule, so only
    // its root flag can bring it to the front.
    KorvaneFolder root = treeFolder(u"root"_s, u"Ž koren"_s, std::nullopt, 99);
    root.isProjectRoot = true;
    // The managed folders have names that run against their sort orders, A with 7 and Z with 2.
    // Since Z is expected first under every sort, a name sort that reached them would show.
    KorvaneFolder managedLate = treeFolder(u"managed-late"_s, u"A"_s, std::nullopt, 7);
    managedLate.structureManaged = true;
    KorvaneFolder managedEarly = treeFolder(u"managed-early"_s, u"Z"_s, std::nullopt, 2);
    managedEarly.structureManaged = true;
    KorvaneFolder plainB = treeFolder(u"plain-b"_s, u"Mapa 10"_s, std::nullopt, 1);
    plainB.createdAt = minutesAfterStart(5);
    KorvaneFolder plainA = treeFolder(u"plain-a"_s, u"Mapa 2"_s, std::nullopt, 3);
    plainA.createdAt = minutesAfterStart(1);
    package.folders = { plainB, managedLate, root, plainA, managedEarly };
    // The managed pair is the same in all rows and only the plain folders change places. "plain-b"
    // leads by sort order, 1 against 3, and by being newer, minute 5 against 1. "plain-a" leads by
    // name, as 2 comes before 10.
    const QStringList managed{ u"managed-early"_s, u"managed-late"_s };
    const QStringList aFirst = managed + QStringList{ u"plain-a"_s, u"plain-b"_s };
    const QStringList bFirst = managed + QStringList{ u"plain-b"_s, u"plain-a"_s };
    const QList<SortRow> rows{
        { ViewerCaptureSort::packageOrder, bFirst },
        { ViewerCaptureSort::nameAscending, aFirst },
        { ViewerCaptureSort::nameDescending, bFirst },
        { ViewerCaptureSort::capturedOldestFirst, aFirst },
        { ViewerCaptureSort::capturedNewestFirst, bFirst },
    };
    for (const SortRow &row : rows) {
        SCOPED_TRACE(static_cast<int>(row.sort));
        const ProjectTreeOrder order(package, row.sort);
        // An ASSERT is used because the next line reads through the pointer. The root is handed
        // out separately and does not appear among the top-level folders.
        ASSERT_NE(order.rootFolder(), nullptr);
        EXPECT_EQ(order.rootFolder()->id, u"root"_s);
        EXPECT_EQ(idsOf(order.topLevelFolders()), row.order);
        EXPECT_LT(order.compareFolders(root, managedEarly), 0);
    }
}

// Floors go by sort order and then by name: "Klet" and "pritličje" share 1, so the basement comes
// first and "Nadstropje" with 2 last.
TEST(ProjectTreeOrder, floorFilterAndFloorOrder)
{
    ViewerProjectPackage package = treePackage();
    package.project.floorLevels = { { u"up"_s, u"Nadstropje"_s, 2 },
        { u"ground"_s, u"pritličje"_s, 1 }, { u"basement"_s, u"Klet"_s, 1 } };
    const ViewerCapture onGround = treeCapture(u"g"_s, {}, { .floorLevelId = u"ground"_s });
    const ViewerCapture unknownFloor = treeCapture(u"u"_s, {}, { .floorLevelId = u"gone"_s });
    const ViewerCapture noFloor = treeCapture(u"n"_s, {});
    const ProjectTreeOrder order(package, ViewerCaptureSort::packageOrder);

    EXPECT_EQ(idsOf(order.floorLevels()), (QStringList{ u"basement"_s, u"ground"_s, u"up"_s }));
    // A floor id that the project doesn't define counts as no floor. That is why the capture on
    // "gone" is hidden under the ground floor but shown among the unassigned ones below, and
    // doesn't vanish from both.
    EXPECT_EQ(order.definedFloorId(unknownFloor.capture), std::nullopt);
    EXPECT_EQ(order.definedFloorId(onGround.capture), u"ground"_s);

    const ProjectTreeFloorFilter ground{ u"ground"_s, false };
    const ProjectTreeFloorFilter unassigned{ std::nullopt, false };
    EXPECT_TRUE(order.captureIsVisible(onGround.capture, ground));
    EXPECT_FALSE(order.captureIsVisible(unknownFloor.capture, ground));
    EXPECT_TRUE(order.captureIsVisible(unknownFloor.capture, unassigned));
    EXPECT_TRUE(order.captureIsVisible(noFloor.capture, unassigned));
    // A default filter lets through even a capture without a floor.
    EXPECT_TRUE(order.captureIsVisible(noFloor.capture, ProjectTreeFloorFilter{}));

    // Without any floor levels in the project, a floor filter hides nothing here: the capture
    // shows although "ground" is not defined in this package.
    const ViewerProjectPackage withoutFloors = treePackage();
    const ProjectTreeOrder flat(withoutFloors, ViewerCaptureSort::packageOrder);
    EXPECT_TRUE(flat.captureIsVisible(onGround.capture, ground));
}

} // namespace
} // namespace korvane
