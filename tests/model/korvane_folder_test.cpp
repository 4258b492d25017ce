/*
 * Reads, checks, copies and writes project folders, starting from one minimal valid folder. The
 * origin gets the most care: it is worked out from the ids while none is stored, and becomes a
 * stored value on writing or copying. Reading and validate() share one message for broken
 * metadata, whereas an unknown kind or origin has its own.
 */
#include "model/korvane_folder.h"

#include "record_test_helpers.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;

namespace {

// 36 characters with its hyphens; a test below cuts it to 35 to make it invalid.
const QString kUuid = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

// Has only the required keys, so kind, origin and the flags take their defaults unless a test adds
// them.
Json folderJson()
{
    return json(
        R"({"id":"f1","projectId":"p1","name":"Kuhinja","createdAt":"2024-03-01T10:00:00.000Z",
                    "updatedAt":"2024-03-01T10:00:00.000Z"})");
}

KorvaneFolder validFolder()
{
    return KorvaneFolder::fromJson(folderJson());
}

} // namespace

// The prefix must match exactly in lower case and be followed by a whole UUID, whose letters may
// be upper case. When there is a cloud id it alone decides: c1 gives korvane even though the local
// id has the sibling form.
TEST(KorvaneFolder, DerivesTheOriginFromTheIdsUntilItIsStored)
{
    const struct
    {
        const char *name;
        QString id;
        std::optional<QString> cloudId;
        KorvaneFolderOrigin origin;
    } cases[] = {
        { "sibling id", QStringLiteral("tarnel-folder-") + kUuid, std::nullopt,
            KorvaneFolderOrigin::tarnel },
        { "cloud id wins", QStringLiteral("tarnel-folder-") + kUuid, QStringLiteral("c1"),
            KorvaneFolderOrigin::korvane },
        { "sibling cloud id", QStringLiteral("f1"),
            QStringLiteral("tarnel-folder-") + kUuid.toUpper(), KorvaneFolderOrigin::tarnel },
        { "35 characters", QStringLiteral("tarnel-folder-") + kUuid.left(35), std::nullopt,
            KorvaneFolderOrigin::korvane },
        { "upper-case prefix", QStringLiteral("Tarnel-folder-") + kUuid, std::nullopt,
            KorvaneFolderOrigin::korvane },
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Json source = folderJson();
        source["id"] = jsonString(testCase.id);
        if (testCase.cloudId) {
            source["cloudFolderId"] = jsonString(*testCase.cloudId);
        }
        const KorvaneFolder folder = KorvaneFolder::fromJson(source);
        // Reading must not fill in the stored origin, or nothing could tell a derived origin from
        // one that was in the file. Writing and copying do settle it, as the next lines check.
        EXPECT_FALSE(folder.storedOrigin.has_value());
        EXPECT_EQ(folder.origin(), testCase.origin);
        EXPECT_EQ(qStringFromJson(folder.toJson()["origin"]), folderOriginName(testCase.origin));
        EXPECT_EQ(folder.copyWith({}).storedOrigin, testCase.origin);
    }

    // The id alone would give tarnel, so korvane can only come from the stored key.
    Json stored = folderJson();
    stored["id"] = jsonString(QStringLiteral("tarnel-folder-") + kUuid);
    stored["origin"] = "korvane";
    EXPECT_EQ(KorvaneFolder::fromJson(stored).origin(), KorvaneFolderOrigin::korvane);
}

// Kind and origin must match in case or reading fails, though a null kind is read as if it were
// missing. The flags are lenient: a value of the wrong type is no error.
TEST(KorvaneFolder, ReadsKindOriginAndFlags)
{
    const struct
    {
        const char *key;
        Json value;
        const char *message; // nullptr: read
    } cases[] = {
        { "kind", "door", nullptr },
        { "kind", nullptr, nullptr },
        { "kind", "Door", "Folder kind is invalid." },
        { "kind", 1, "Folder kind is invalid." },
        { "origin", "tarnel", nullptr },
        { "origin", "Tarnel", "Folder origin is invalid." },
        { "isProjectRoot", "true", nullptr },
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.key);
        Json source = folderJson();
        source[testCase.key] = testCase.value;
        if (testCase.message) {
            EXPECT_EQ(messageOf([&] { KorvaneFolder::fromJson(source); }), testCase.message);
        } else {
            EXPECT_FALSE(failureOf([&] { KorvaneFolder::fromJson(source); }));
        }
    }
    Json door = folderJson();
    door["kind"] = "door";
    // The text "true" is not a JSON boolean, so the flag stays false; structureManaged on the next
    // line is a real boolean and is taken.
    door["isProjectRoot"] = "true";
    door["structureManaged"] = true;
    const KorvaneFolder folder = KorvaneFolder::fromJson(door);
    EXPECT_EQ(folder.kind, KorvaneFolderKind::door);
    EXPECT_FALSE(folder.isProjectRoot);
    EXPECT_TRUE(folder.structureManaged);
}

// The limits sit between neighbouring cases: a name of 80 characters passes and 81 fails, an icon
// SVG of 32768 passes and 32769 fails. Assigning QString() to an optional field sets it to empty
// text and does not clear it, which is allowed for the floor level but not for the cloud id.
TEST(KorvaneFolder, ChecksEveryRuleWithOneMessage)
{
    using Edit = void (*)(KorvaneFolder &);
    const struct
    {
        const char *name;
        Edit edit;
        bool valid;
    } cases[] = {
        { "80 characters inside blanks",
            [](KorvaneFolder &f) {
                // 83 characters in all, but the blanks at both ends do not count, which leaves the
                // allowed 80.
                f.name = QStringLiteral("  ") + QString(80, u'a') + QStringLiteral(" ");
            },
            true },
        { "81 characters", [](KorvaneFolder &f) { f.name = QString(81, u'a'); }, false },
        { "blank name", [](KorvaneFolder &f) { f.name = QStringLiteral(" \u3000"); }, false },
        { "blank id", [](KorvaneFolder &f) { f.id = QStringLiteral(" "); }, false },
        { "blank cloud id", [](KorvaneFolder &f) { f.cloudFolderId = QString(); }, false },
        { "blank project", [](KorvaneFolder &f) { f.projectId = QString(); }, false },
        { "negative order", [](KorvaneFolder &f) { f.sortOrder = -1; }, false },
        { "empty floor level", [](KorvaneFolder &f) { f.floorLevelId = QString(); }, true },
        { "floor level of 101", [](KorvaneFolder &f) { f.floorLevelId = QString(101, u'x'); },
            false },
        { "icon key of 101", [](KorvaneFolder &f) { f.iconKey = QString(101, u'x'); }, false },
        { "source room of 101", [](KorvaneFolder &f) { f.sourceRoomId = QString(101, u'x'); },
            false },
        { "icon SVG of 32768", [](KorvaneFolder &f) { f.iconSvg = QString(32768, u'x'); }, true },
        { "icon SVG of 32769", [](KorvaneFolder &f) { f.iconSvg = QString(32769, u'x'); }, false },
        { "own parent", [](KorvaneFolder &f) { f.parentFolderId = f.id; }, false },
        { "root with a parent",
            [](KorvaneFolder &f) {
                // Being a root is valid by itself, as the "root" case shows; it is the parent
                // beside it that is refused.
                f.isProjectRoot = true;
                f.parentFolderId = QStringLiteral("f0");
            },
            false },
        { "root", [](KorvaneFolder &f) { f.isProjectRoot = true; }, true },
        { "blank parent", [](KorvaneFolder &f) { f.parentFolderId = QStringLiteral("\t"); },
            false },
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        KorvaneFolder folder = validFolder();
        testCase.edit(folder);
        EXPECT_EQ(messageOf([&] { folder.validate(); }),
            testCase.valid ? "(no failure)" : "Folder metadata is invalid.");
        // Either writing or reading may raise the failure, but an invalid folder must not get
        // through both, and the message stays the same.
        if (!testCase.valid) {
            EXPECT_EQ(messageOf([&] { KorvaneFolder::fromJson(folder.toJson()); }),
                "Folder metadata is invalid.");
        }
    }
}

TEST(KorvaneFolder, WritesOptionalKeysOnlyWhenSetAndCopies)
{
    KorvaneFolder folder = validFolder();
    // parentFolderId is written as null when unset, while cloudFolderId, floorLevelId and the icon
    // keys are left out. The origin is written although none was stored.
    EXPECT_EQ(writeJson(folder.toJson()),
        R"({"id":"f1","projectId":"p1","name":"Kuhinja","kind":"standard","origin":"korvane","parentFolderId":null,)"
        R"("isProjectRoot":false,"sortOrder":0,"createdAt":"2024-03-01T10:00:00.000Z","updatedAt":"2024-03-01T10:00:00.000Z"})");
    folder.cloudFolderId = QStringLiteral("c1");
    folder.parentFolderId = QStringLiteral("f0");
    folder.floorLevelId = QStringLiteral("l1");
    folder.iconKey = QStringLiteral("kitchen");
    folder.iconSvg = QStringLiteral("<svg/>");
    folder.sourceRoomId = QStringLiteral("r1");
    folder.structureManaged = true;
    // Differs from what the cloud id c1 would give, so the comparison fails if the stored origin
    // is lost on the way.
    folder.storedOrigin = KorvaneFolderOrigin::tarnel;
    EXPECT_EQ(KorvaneFolder::fromJson(folder.toJson()), folder);

    // The clear flag wins over the new parent given beside it, so the result has no parent at all.
    const KorvaneFolder moved =
        folder.copyWith({ .parentFolderId = QStringLiteral("f9"), .clearParentFolderId = true });
    EXPECT_FALSE(moved.parentFolderId.has_value());
    const KorvaneFolder renamed =
        folder.copyWith({ .name = QStringLiteral("Jedilnica"), .sortOrder = 3 });
    EXPECT_EQ(renamed.parentFolderId, QStringLiteral("f0"));
    EXPECT_EQ(renamed.floorLevelId, QStringLiteral("l1"));
    EXPECT_EQ(renamed.iconSvg, folder.iconSvg);
    EXPECT_EQ(renamed.sortOrder, 3);
}
