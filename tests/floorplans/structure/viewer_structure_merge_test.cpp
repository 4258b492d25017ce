/*
 * Tests the merge of a structure snapshot, with its rooms and floors, into a local package. The
 * merge gives rooms a folder and a space, moves the photos along, drops rooms and floors that have
 * gone from the snapshot and hold nothing, and refuses input it cannot combine. One table carries
 * the cases: each row has a package, a snapshot, and either a check on the result or the expected
 * refusal text. The small builders above it fill in fixed values, so a row spells out just what
 * matters to it.
 */
#include "floorplans/structure/structure_texts.h"
#include "floorplans/structure/viewer_structure_merge.h"
#include "structure_fixture.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace korvane::testing;
using namespace Qt::StringLiterals;
namespace texts = structureTexts;

// No record in the packages sets this time, so a folder whose createdAt equals it must have taken
// it from the snapshot.
const Instant kSnapshotTime{ 1'700'000'000'000'000, true };

// With no spaceId the merge looks for the room's space by a derived id, "tarnel-" plus the room's
// id, and creates it if absent: r1 gives tarnel-r1.
KorvaneStructureRoom room(const QString &id, const QString &name,
    const std::optional<QString> &spaceId = std::nullopt,
    const std::optional<QString> &floorId = std::nullopt)
{
    KorvaneStructureRoom result;
    result.id = id;
    result.name = name;
    result.spaceId = spaceId;
    result.floorLevelId = floorId;
    result.sortOrder = 3;
    return result;
}

KorvaneStructureSnapshot snapshotOf(
    const QList<KorvaneStructureRoom> &rooms, const QList<KorvaneFloorLevel> &floors = {})
{
    KorvaneStructureSnapshot snapshot;
    snapshot.projectId = kProjectId;
    // packageOf names the project "Hiša Novak", so finding this name afterwards shows that the
    // merge took it from the snapshot.
    snapshot.projectName = u"Hiša Kovač"_s;
    snapshot.updatedAt = kSnapshotTime;
    snapshot.rooms = rooms;
    snapshot.floors = floors;
    return snapshot;
}

KorvaneFloorLevel floor(const QString &id, const QString &name, qint64 order = 0)
{
    return { id, name, order };
}

// The pointer goes into the package's own list, so it holds while that package lives unchanged. A
// missing folder gives null.
const KorvaneFolder *folderIn(const ViewerProjectPackage &package, const QString &id)
{
    for (const KorvaneFolder &folder : package.folders) {
        if (folder.id == id) {
            return &folder;
        }
    }
    return nullptr;
}

QStringList floorNames(const ViewerProjectPackage &package)
{
    QStringList names;
    for (const KorvaneFloorLevel &level : package.project.floorLevels) {
        names << level.name;
    }
    return names;
}

// A managed room folder "tarnel-folder-old" with its space "tarnel-old".
ViewerProjectPackage withRemovedRoom(const std::function<void(ViewerProjectPackage &)> &dress)
{
    KorvaneFolder folder = folderRecord(u"tarnel-folder-old"_s, u"Stara soba"_s);
    folder.structureManaged = true;
    ViewerProjectPackage package =
        packageOf({ folder }, { spaceRecord(u"tarnel-old"_s, u"tarnel-folder-old"_s) });
    // Without the changes made by dress, this room has no photos, notes or tags, which is what
    // lets the merge remove it.
    dress(package);
    return package;
}

// A row sets either check or refusal. Refusal rows leave check empty, and calling an empty
// std::function throws, so the loop must not reach it for them.
struct MergeCase
{
    const char *name;
    ViewerProjectPackage package;
    KorvaneStructureSnapshot snapshot;
    std::function<void(const ViewerProjectPackage &)> check;
    QString refusal; // set: the merge must fail with it
};

TEST(ViewerStructureMergeTest, EdgeCases)
{
    // own has a parent, a kind and a creation time that a new room folder would not get. The merge
    // lifts it to the top level and marks it as managed, but must keep its kind and time, as well
    // as the notes and tags of the space in it.
    KorvaneFolder own = folderRecord(u"f-own"_s, u"Moja mapa"_s, u"f-parent"_s);
    own.kind = KorvaneFolderKind::door;
    own.createdAt = Instant{ 5, true };
    KorvaneSpace kept = spaceRecord(u"s-own"_s, u"f-own"_s);
    kept.notes = u"Opomba"_s;
    kept.tags = QStringList{ u"vlaga"_s };

    // 55 characters fit on their own but not with the suffix: " (ohranjeno)" has 12, and 55 + 12 =
    // 67 exceeds 60. The name is therefore cut to 48, since 48 + 12 = 60.
    const QString longName = QString(55, u'n');
    // Two of the refusal rows turn on a detail. In the row with the taken room folder,
    // tarnel-folder-r1 exists, so the merge turns to tarnel-folder-r1-room, but that holds the
    // unrelated space x. In the duplicate floor row "Klet" and " klet" count as one name, since
    // case and the space in front are ignored.
    const QList<MergeCase> cases{
        { "new rooms become top-level folders with one space",
            packageOf({ folderRecord(u"f1"_s, u"Obstoječa"_s) }),
            snapshotOf({ room(u"r1"_s, u"Kuhinja"_s) }),
            [](const ViewerProjectPackage &merged) {
                ASSERT_EQ(merged.folders.size(), 2);
                EXPECT_EQ(merged.folders[0], folderRecord(u"f1"_s, u"Obstoječa"_s));
                const KorvaneFolder &folder = merged.folders[1];
                EXPECT_EQ(folder.id, u"tarnel-folder-r1"_s);
                EXPECT_EQ(folder.name, u"Kuhinja"_s);
                EXPECT_TRUE(folder.structureManaged);
                EXPECT_EQ(folder.origin(), KorvaneFolderOrigin::tarnel);
                EXPECT_EQ(folder.createdAt, kSnapshotTime);
                ASSERT_EQ(merged.spaces.size(), 1);
                EXPECT_EQ(merged.spaces[0].id, u"tarnel-r1"_s);
                EXPECT_EQ(merged.spaces[0].folderId, u"tarnel-folder-r1"_s);
                EXPECT_EQ(merged.project.name, u"Hiša Kovač"_s);
            } },
        { "a space alone in its folder reuses the folder",
            packageOf({ folderRecord(u"f-parent"_s, u"Zgoraj"_s), own }, { kept }),
            snapshotOf({ room(u"r1"_s, u"Kopalnica"_s, u"s-own"_s) }),
            [own](const ViewerProjectPackage &merged) {
                const KorvaneFolder *folder = folderIn(merged, u"f-own"_s);
                ASSERT_NE(folder, nullptr);
                EXPECT_EQ(merged.folders.size(), 2);
                EXPECT_EQ(folder->name, u"Kopalnica"_s);
                EXPECT_FALSE(folder->parentFolderId.has_value());
                EXPECT_TRUE(folder->structureManaged);
                EXPECT_EQ(folder->kind, KorvaneFolderKind::door);
                EXPECT_EQ(folder->createdAt, own.createdAt);
                // Being managed and the origin are separate: a reused folder becomes managed yet
                // keeps its origin, while a newly made one reports tarnel.
                EXPECT_EQ(folder->origin(), KorvaneFolderOrigin::korvane);
                EXPECT_EQ(merged.spaces[0].notes, u"Opomba"_s);
                EXPECT_EQ(merged.spaces[0].tags, QStringList{ u"vlaga"_s });
            } },
        { "a shared folder gives a new one, ending in -room when taken",
            packageOf({ folderRecord(u"tarnel-folder-r1"_s, u"Skupna"_s) },
                { spaceRecord(u"s-a"_s, u"tarnel-folder-r1"_s),
                    spaceRecord(u"s-b"_s, u"tarnel-folder-r1"_s) }),
            snapshotOf({ room(u"r1"_s, u"Hodnik"_s, u"s-a"_s) }),
            [](const ViewerProjectPackage &merged) {
                // s-a shares its folder with s-b, so renaming that folder would also affect s-b.
                // The room gets a new folder, and because tarnel-folder-r1 is already the shared
                // one's id, the new id takes the -room ending.
                ASSERT_NE(folderIn(merged, u"tarnel-folder-r1-room"_s), nullptr);
                EXPECT_EQ(folderIn(merged, u"tarnel-folder-r1"_s)->name, u"Skupna"_s);
                EXPECT_EQ(merged.spaces[0].folderId, u"tarnel-folder-r1-room"_s);
            } },
        { "a removed empty room goes with its folder",
            withRemovedRoom([](ViewerProjectPackage &) {}), snapshotOf({}),
            [](const ViewerProjectPackage &merged) {
                EXPECT_TRUE(merged.folders.isEmpty());
                EXPECT_TRUE(merged.spaces.isEmpty());
            } },
        { "a removed room with photos stays", withRemovedRoom([](ViewerProjectPackage &package) {
             package.captures << captureRecord(u"p1"_s, u"tarnel-folder-old"_s, u"tarnel-old"_s);
         }),
            snapshotOf({}),
            [](const ViewerProjectPackage &merged) { EXPECT_EQ(merged.spaces.size(), 1); } },
        { "a removed room with notes stays", withRemovedRoom([](ViewerProjectPackage &package) {
             package.spaces[0].notes = u"x"_s;
         }),
            snapshotOf({}),
            [](const ViewerProjectPackage &merged) { EXPECT_EQ(merged.folders.size(), 1); } },
        { "a removed room with tags stays", withRemovedRoom([](ViewerProjectPackage &package) {
             package.spaces[0].tags = { u"t"_s };
         }),
            snapshotOf({}),
            [](const ViewerProjectPackage &merged) { EXPECT_EQ(merged.folders.size(), 1); } },
        { "photos take the room's name, folder and floor; no floor clears theirs",
            [] {
                // The spaces of both rooms share f1, so neither room can reuse it and they get
                // folders of their own. p2 sits on the floor "old" while r2 comes without a floor.
                ViewerProjectPackage package = packageOf({ folderRecord(u"f1"_s, u"F"_s) },
                    { spaceRecord(u"tarnel-r1"_s, u"f1"_s), spaceRecord(u"tarnel-r2"_s, u"f1"_s) },
                    { captureRecord(u"p1"_s, u"f1"_s, u"tarnel-r1"_s),
                        captureRecord(u"p2"_s, u"f1"_s, u"tarnel-r2"_s) });
                package.captures[1].capture.floorLevelId = u"old"_s;
                package.project.floorLevels = { floor(u"old"_s, u"Klet"_s) };
                return package;
            }(),
            snapshotOf(
                { room(u"r1"_s, u"Kuhinja"_s, std::nullopt, u"f-p"_s), room(u"r2"_s, u"Klet"_s) },
                { floor(u"f-p"_s, u"Pritličje"_s) }),
            [](const ViewerProjectPackage &merged) {
                const KorvaneCapture &first = merged.captures[0].capture;
                EXPECT_EQ(first.roomName, u"Kuhinja"_s);
                EXPECT_EQ(first.folderId, u"tarnel-folder-r1"_s);
                EXPECT_EQ(first.floorLevelId, u"f-p"_s);
                EXPECT_FALSE(merged.captures[1].capture.floorLevelId.has_value());
                // The photo held the old floor before the merge, so it stays.
                EXPECT_EQ(floorNames(merged), QStringList({ u"Pritličje"_s, u"Klet"_s }));
            } },
        { "a used floor the sibling removed stays, renamed on a clash",
            [] {
                // Three photos keep the floors a, b and c in use; nothing uses d, so it is
                // dropped.
                ViewerProjectPackage package = packageOf({}, {},
                    { captureRecord(u"p1"_s, {}, {}), captureRecord(u"p2"_s, {}, {}),
                        captureRecord(u"p3"_s, {}, {}) });
                package.captures[0].capture.floorLevelId = u"a"_s;
                package.captures[1].capture.floorLevelId = u"b"_s;
                package.captures[2].capture.floorLevelId = u"c"_s;
                package.project.floorLevels = { floor(u"a"_s, u"KLET"_s, 4),
                    floor(u"b"_s, u"klet"_s), floor(u"c"_s, u"Klet"_s),
                    floor(u"d"_s, u"Unused"_s) };
                return package;
            }(),
            snapshotOf({}, { floor(u"s"_s, u"Klet"_s) }),
            [](const ViewerProjectPackage &merged) {
                // The snapshot's "Klet" keeps its name. Comparison ignores case, so KLET gets the
                // plain suffix, klet with that suffix would clash with it and gets 2, and the last
                // one gets 3.
                EXPECT_EQ(floorNames(merged),
                    QStringList({ u"Klet"_s, u"KLET (ohranjeno)"_s, u"klet (ohranjeno 2)"_s,
                        u"Klet (ohranjeno 3)"_s }));
                EXPECT_EQ(merged.project.floorLevels[1].sortOrder, 4);
            } },
        { "a long clashing name is cut to fit 60",
            [&longName] {
                ViewerProjectPackage package =
                    packageOf({}, {}, { captureRecord(u"p1"_s, {}, {}) });
                package.captures[0].capture.floorLevelId = u"a"_s;
                package.project.floorLevels = { floor(u"a"_s, longName.toUpper()) };
                return package;
            }(),
            snapshotOf({}, { floor(u"s"_s, longName) }),
            [&longName](const ViewerProjectPackage &merged) {
                EXPECT_EQ(merged.project.floorLevels[1].name,
                    longName.toUpper().left(48) + u" (ohranjeno)"_s);
            } },
        { "another project", packageOf({}),
            [] {
                KorvaneStructureSnapshot snapshot = snapshotOf({});
                snapshot.projectId = u"other"_s;
                return snapshot;
            }(),
            {}, texts::otherProject },
        { "a room folder id holding another space",
            packageOf({ folderRecord(u"tarnel-folder-r1"_s, u"A"_s),
                          folderRecord(u"tarnel-folder-r1-room"_s, u"B"_s) },
                { spaceRecord(u"x"_s, u"tarnel-folder-r1-room"_s) }),
            snapshotOf({ room(u"r1"_s, u"Soba"_s) }), {}, texts::roomFolderTaken },
        { "too many folders",
            [] {
                // 200 folders already fill the limit and none of them is the room's, so its new
                // folder would be number 201.
                QList<KorvaneFolder> folders;
                for (int index = 0; index < 200; ++index) {
                    folders << folderRecord(
                        QStringLiteral("f%1").arg(index), QStringLiteral("F%1").arg(index));
                }
                return packageOf(folders);
            }(),
            snapshotOf({ room(u"r1"_s, u"Soba"_s) }), {}, texts::structureLimits },
        { "a bad sibling floor", packageOf({}), snapshotOf({}, { floor(u".."_s, u"Klet"_s) }), {},
            texts::invalidFloors },
        { "a duplicate sibling floor name", packageOf({}),
            snapshotOf({}, { floor(u"a"_s, u"Klet"_s), floor(u"b"_s, u" klet"_s) }), {},
            texts::invalidFloors },
        { "41 floors after preservation",
            [] {
                ViewerProjectPackage package =
                    packageOf({}, {}, { captureRecord(u"p1"_s, {}, {}) });
                package.captures[0].capture.floorLevelId = u"own"_s;
                package.project.floorLevels = { floor(u"own"_s, u"Lastna"_s) };
                return package;
            }(),
            [] {
                // The snapshot's 40 floors pass as a list, but the floor "own" is in use and must
                // be preserved, which makes 41. The refusal is therefore about floors in use, not
                // invalid floors.
                QList<KorvaneFloorLevel> floors;
                for (int index = 0; index < 40; ++index) {
                    floors << floor(
                        QStringLiteral("s%1").arg(index), QStringLiteral("E%1").arg(index));
                }
                return snapshotOf({}, floors);
            }(),
            {}, texts::floorsInUse },
        { "a used floor no list has",
            [] {
                // The photo refers to a floor id found neither in the project nor in the snapshot,
                // so the merge has no record to preserve and refuses.
                ViewerProjectPackage package =
                    packageOf({}, {}, { captureRecord(u"p1"_s, {}, {}) });
                package.captures[0].capture.floorLevelId = u"ghost"_s;
                return package;
            }(),
            snapshotOf({}), {}, texts::floorsInUse },
    };
    for (const MergeCase &item : cases) {
        SCOPED_TRACE(item.name);
        if (!item.refusal.isEmpty()) {
            EXPECT_EQ(refusalOf([&] { applyViewerStructure(item.package, item.snapshot); }),
                item.refusal);
            continue;
        }
        // An unexpected refusal is reported for its row and the loop goes on; uncaught, it would
        // end the test and hide the remaining rows.
        try {
            const ViewerProjectPackage merged = applyViewerStructure(item.package, item.snapshot);
            EXPECT_EQ(merged.path, item.package.path);
            item.check(merged);
        } catch (const FormatException &failure) {
            ADD_FAILURE() << failure.what();
        }
    }
}

} // namespace
} // namespace korvane
