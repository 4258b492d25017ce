/*
 * Checks the readers that turn cloud rows into backups, heads, archive items and card image
 * selections, and the step that assembles the first three into a library. Most tests start from a
 * row that is accepted, change one thing and compare the exact failure text, so the texts and the
 * order of the rules are part of what is fixed here. Accepted values are also written to their
 * cache form and read back, which must give an equal value. The assembly tests then combine
 * decoded lists and check how projects are sorted into current, archived and unavailable ones.
 */
#include "cloud_library_rows.h"

#include "cloud/library/cloud_row_reading_p.h"
#include "cloud/library/viewer_cloud_library.h"
#include "model/json_type_error.h"

#include <gtest/gtest.h>

#include <functional>

namespace korvane {
namespace {

using namespace korvane::testing;

// The message a reader failed with, "type" for a JsonTypeError, or "" when it passed.
QString failureOf(const std::function<void()> &read)
{
    // Only these two kinds are caught. Any other exception leaves this function and fails the
    // test, so a reader cannot pass by failing in an unexpected way.
    try {
        read();
    } catch (const JsonTypeError &) {
        return QStringLiteral("type");
    } catch (const FormatException &failure) {
        return failure.message();
    }
    return {};
}

// The accepted starting row. The letter 'a' chooses its digest, so a test that needs the matching
// checksum takes digestOf('a').
Json sampleBackup()
{
    return backupRow(revisionId(1), QStringLiteral("p1"), QStringLiteral("Hiša"), 'a',
        QStringLiteral("2026-03-01T10:00:00Z"));
}

TEST(ViewerCloudBackupReader, GivesEachRuleItsText)
{
    // The digest that sampleBackup already carries. Paths built with it are right in that part, so
    // a refusal must come from the part the case changes.
    const QString sha = digestOf('a');
    // Some neighbouring cases show where one rule ends and the next begins. An empty name counts
    // as missing, but three spaces count as invalid metadata. A name of 80 characters passes and
    // one of 81 fails. A length of 1048576.0 is taken as whole, while 1048576.5 and the text "12"
    // are not. The refused length 1073741825 is 2^30 + 1.
    const struct
    {
        const char *name;
        // Changes the row in place, which also allows a field to be erased.
        std::function<void(Json &)> change;
        const char *expected;
    } rows[] = {
        { "valid", [](Json &) {}, "" },
        { "missing id", [](Json &r) { r.erase("id"); }, "Cloud backup is missing id." },
        { "empty name", [](Json &r) { r["project_name"] = ""; },
            "Cloud backup is missing project_name." },
        { "numeric sha", [](Json &r) { r["sha256"] = 5; }, "Cloud backup is missing sha256." },
        { "real length taken", [](Json &r) { r["byte_length"] = 1048576.0; }, "" },
        { "fractional length", [](Json &r) { r["byte_length"] = 1048576.5; },
            "Cloud backup contains invalid byte_length." },
        { "text length", [](Json &r) { r["byte_length"] = "12"; },
            "Cloud backup contains invalid byte_length." },
        { "bad time", [](Json &r) { r["created_at"] = "yesterday"; },
            "Cloud backup contains invalid created_at." },
        { "bad uuid", [](Json &r) { r["id"] = "x"; }, "Cloud backup contains an invalid UUID." },
        { "upper-case uuid", [](Json &r) { r["id"] = jsonString(revisionId(1).toUpper()); }, "" },
        { "foreign owner",
            [&](Json &r) {
                // Builds the whole row anew for the other owner instead of changing user_id alone,
                // so that the row agrees with itself and only the session differs.
                r = backupRow(revisionId(1), QStringLiteral("p1"), QStringLiteral("H"), 'a',
                    QStringLiteral("2026-03-01T10:00:00Z"), kOtherOwnerId);
            },
            "Cloud backup owner does not match session." },
        { "name of 80", [](Json &r) { r["project_name"] = std::string(80, 'n'); }, "" },
        { "name of 81", [](Json &r) { r["project_name"] = std::string(81, 'n'); },
            "Cloud backup project metadata is invalid." },
        { "blank name", [](Json &r) { r["project_name"] = "   "; },
            "Cloud backup project metadata is invalid." },
        { "too large", [](Json &r) { r["byte_length"] = 1073741825; },
            "Cloud backup size is outside safe limits." },
        { "zero length", [](Json &r) { r["byte_length"] = 0; },
            "Cloud backup size is outside safe limits." },
        { "upper-case key", [&](Json &r) { r["revision_key"] = jsonString(sha.toUpper()); },
            "Cloud backup checksum metadata is invalid." },
        { "key differs", [](Json &r) { r["revision_key"] = jsonString(digestOf('b')); },
            "Cloud backup checksum metadata is invalid." },
        { "manifest path",
            [&](Json &r) {
                // The second accepted form of path: a folder named by the digest with a manifest
                // in it, in place of a single .korvane file.
                r["storage_path"] = jsonString(
                    kOwnerId + QStringLiteral("/p1/") + sha + QStringLiteral("/manifest.json"));
            },
            "" },
        { "empty segment",
            [&](Json &r) { r["storage_path"] = jsonString(kOwnerId + QStringLiteral("//p1/x")); },
            "Cloud backup path is unsafe." },
        { "dot-dot segment",
            [&](Json &r) { r["storage_path"] = jsonString(kOwnerId + QStringLiteral("/../x")); },
            "Cloud backup path is unsafe." },
        { "backslash",
            [&](Json &r) { r["storage_path"] = jsonString(kOwnerId + QStringLiteral("\\p1")); },
            "Cloud backup path is unsafe." },
        { "other digest in path",
            [&](Json &r) {
                // The path is well formed, but its digest is not the one in the sha256 field.
                r["storage_path"] = jsonString(
                    kOwnerId + QStringLiteral("/p1/") + digestOf('b') + QStringLiteral(".korvane"));
            },
            "Cloud backup path does not match metadata." },
        { "other project in path",
            [&](Json &r) {
                // The digest is right and the project segment is p2, while the row says p1.
                r["storage_path"] = jsonString(
                    kOwnerId + QStringLiteral("/p2/") + sha + QStringLiteral(".korvane"));
            },
            "Cloud backup path does not match metadata." },
        { "owner segment in other case",
            [&](Json &r) {
                // An upper-case id is accepted above, but the owner segment of a path is compared
                // with regard to case.
                r["storage_path"] = jsonString(
                    kOwnerId.toUpper() + QStringLiteral("/p1/") + sha + QStringLiteral(".korvane"));
            },
            "Cloud backup path does not match metadata." },
        { "preview of wrong type", [](Json &r) { r["preview"] = 3; },
            "Cloud preview cache metadata is invalid." },
        { "null preview", [](Json &r) { r["preview"] = nullptr; }, "" },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A new copy for each case, so changes do not add up.
        Json json = sampleBackup();
        row.change(json);
        EXPECT_EQ(failureOf([&] { ViewerCloudBackup::fromJson(json, kOwnerId); }),
            QString::fromUtf8(row.expected));
    }
}

TEST(ViewerCloudBackupReader, TakesIntegralRealsAndRoundTripsItsCacheForm)
{
    Json row = sampleBackup();
    // The cloud may send a whole number as a real. It must end up as the integer 1048576, also
    // after the round trip through the cache.
    row["byte_length"] = 1048576.0;
    const ViewerCloudBackup backup = ViewerCloudBackup::fromJson(row, kOwnerId);
    EXPECT_EQ(backup.byteLength, 1048576);
    // The text ends in Z, yet the value that is kept is not marked as UTC. Code that compares or
    // prints this time has to allow for that.
    EXPECT_FALSE(backup.createdAt.isUtc);
    EXPECT_FALSE(backup.isMultipart());
    const Json cached = backup.toCacheJson();
    EXPECT_EQ(ViewerCloudBackup::fromJson(cached, kOwnerId), backup);
    std::vector<std::string> keys;
    // Collects the keys in the order of iteration, so the comparison below covers the order of the
    // cache form as well as its content. It also shows that no preview key is written when the
    // backup has none.
    for (auto it = cached.begin(); it != cached.end(); ++it) {
        keys.push_back(it.key());
    }
    EXPECT_EQ(keys,
        (std::vector<std::string>{ "id", "user_id", "project_id", "project_name", "storage_path",
            "revision_key", "byte_length", "sha256", "project_updated_at", "created_at" }));
}

TEST(ViewerCloudBackupReader, ReadsAndKeepsAPreview)
{
    Json row = sampleBackup();
    const QString jpeg = digestOf('c');
    Json preview = Json::object();
    // The preview repeats the identity of its backup. Taking id and revision key from the row
    // keeps the two in agreement, as the reader demands.
    preview["backup_id"] = row["id"];
    preview["user_id"] = jsonString(kOwnerId);
    preview["project_id"] = "p1";
    preview["revision_key"] = row["revision_key"];
    // Two digests meet in this path: the folder is that of the revision and the file name holds
    // that of the JPEG, which must equal the sha256 field below.
    preview["storage_path"] = jsonString(kOwnerId + QStringLiteral("/p1/") + digestOf('a')
        + QStringLiteral("/preview-v1-") + jpeg + QStringLiteral(".jpg"));
    preview["byte_length"] = 2000.0;
    preview["sha256"] = jsonString(jpeg);
    preview["media_type"] = "image/jpeg";
    preview["width"] = 720;
    preview["height"] = 405;
    preview["capture_count"] = 3;
    preview["variant_version"] = 1;
    preview["created_at"] = "2026-03-01T10:00:00Z";
    row["preview"] = preview;
    const ViewerCloudBackup backup = ViewerCloudBackup::fromJson(row, kOwnerId);
    ASSERT_TRUE(backup.preview);
    EXPECT_EQ(backup.preview->captureCount, 3);
    EXPECT_EQ(ViewerCloudBackup::fromJson(backup.toCacheJson(), kOwnerId), backup);
    // One pixel more than the accepted width of 720, with all else unchanged. A bad preview makes
    // the whole backup fail; it is not dropped quietly.
    row["preview"]["width"] = 721;
    EXPECT_EQ(failureOf([&] { ViewerCloudBackup::fromJson(row, kOwnerId); }),
        u"Cloud preview contains invalid or foreign metadata.");
}

TEST(ViewerCloudHeadAndArchiveReaders, GiveEachRuleItsText)
{
    const Json backup = sampleBackup();
    // Heads are stricter about types than backups: a generation of 2.0 is a type failure here,
    // though a backup takes 1048576.0 as its length. A value of the right type but out of range,
    // such as generation 0 or a device id of 161 characters, gives the metadata text instead.
    const struct
    {
        const char *name;
        std::function<void(Json &)> change;
        const char *expected;
    } heads[] = {
        { "valid", [](Json &) {}, "" },
        { "generation 0", [](Json &r) { r["generation"] = 0; },
            "Cloud project head contains invalid or foreign metadata." },
        { "generation 2.0", [](Json &r) { r["generation"] = 2.0; }, "type" },
        { "generation as text", [](Json &r) { r["generation"] = "2"; }, "type" },
        { "missing backup id", [](Json &r) { r.erase("backup_id"); }, "type" },
        { "device of 161", [](Json &r) { r["writer_device_id"] = std::string(161, 'd'); },
            "Cloud project head contains invalid or foreign metadata." },
        { "device as number", [](Json &r) { r["writer_device_id"] = 1; }, "type" },
        { "foreign", [](Json &r) { r["user_id"] = jsonString(kOtherOwnerId); },
            "Cloud project head contains invalid or foreign metadata." },
        { "no time", [](Json &r) { r["updated_at"] = nullptr; },
            "Cloud project head contains invalid or foreign metadata." },
    };
    for (const auto &row : heads) {
        SCOPED_TRACE(row.name);
        Json json = headRow(backup);
        row.change(json);
        EXPECT_EQ(failureOf([&] { ViewerCloudProjectHead::fromJson(json, kOwnerId); }),
            QString::fromUtf8(row.expected));
    }
    const QString archiveFailure =
        QStringLiteral("Cloud archive contains invalid or foreign metadata.");
    // These cases hold whole rows, not changes. An item of type project must name its own project,
    // so p2 under p1 is refused, while a photo may carry any id of its own, such as c-7.
    const struct
    {
        const char *name;
        Json row;
        QString expected;
    } archives[] = {
        { "project", archiveRow(QStringLiteral("p1"), "project", QStringLiteral("p1")), {} },
        { "photo", archiveRow(QStringLiteral("p1"), "photo", QStringLiteral("c-7")), {} },
        { "project item of another id",
            archiveRow(QStringLiteral("p1"), "project", QStringLiteral("p2")), archiveFailure },
        { "unknown type", archiveRow(QStringLiteral("p1"), "folder", QStringLiteral("f")),
            archiveFailure },
        { "item of 161", archiveRow(QStringLiteral("p1"), "photo", QString(161, u'x')),
            archiveFailure },
    };
    for (const auto &row : archives) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(
            failureOf([&] { ViewerCloudArchiveItem::fromJson(row.row, kOwnerId); }), row.expected);
    }
    // A number in place of the item id is a type failure, not the metadata failure that the wrong
    // ids above give.
    Json numeric = archiveRow(QStringLiteral("p1"), "photo", QStringLiteral("c"));
    numeric["item_id"] = 4;
    EXPECT_EQ(failureOf([&] { ViewerCloudArchiveItem::fromJson(numeric, kOwnerId); }), u"type");
    // Generation 3 is passed so that the round trip carries a value chosen here.
    const ViewerCloudProjectHead head =
        ViewerCloudProjectHead::fromJson(headRow(backup, 3), kOwnerId);
    EXPECT_EQ(ViewerCloudProjectHead::fromJson(head.toCacheJson(), kOwnerId), head);
    // Index 1 is the photo row of the table above, and the type text below depends on that order.
    const ViewerCloudArchiveItem item = ViewerCloudArchiveItem::fromJson(archives[1].row, kOwnerId);
    EXPECT_EQ(ViewerCloudArchiveItem::fromJson(item.toCacheJson(), kOwnerId), item);
    EXPECT_EQ(viewerCloudArchiveItemTypeText(item.itemType), u"ViewerCloudArchiveItemType.photo");
}

TEST(ViewerCloudLibraryAssembly, SplitsOrdersAndRefusesInconsistentHeads)
{
    // The oldest of the five backups. It still has to come first in the library, which shows that
    // the inbox is placed ahead of the order by time.
    const Json inbox = backupRow(revisionId(1), QStringLiteral("inbox"),
        QStringLiteral(" Neurejeno "), 'a', QStringLiteral("2026-01-01T00:00:00Z"));
    const Json oldHouse = backupRow(revisionId(2), QStringLiteral("house"), QStringLiteral("Hiša"),
        'b', QStringLiteral("2026-02-01T00:00:00Z"));
    const Json newHouse = backupRow(revisionId(3), QStringLiteral("house"),
        QStringLiteral("Hiša 2"), 'c', QStringLiteral("2026-03-01T00:00:00Z"));
    const Json flat = backupRow(revisionId(4), QStringLiteral("flat"), QStringLiteral("Stanovanje"),
        'd', QStringLiteral("2026-04-01T00:00:00Z"));
    // Gets no head below. Whether this project can be shown depends on the last argument of
    // buildLibrary.
    const Json orphan = backupRow(revisionId(5), QStringLiteral("orphan"),
        QStringLiteral("Brez glave"), 'e', QStringLiteral("2026-05-01T00:00:00Z"));
    const QList<ViewerCloudBackup> backups =
        decodeBackups({ inbox, oldHouse, newHouse, flat, orphan }, kOwnerId);
    // The head keeps the older revision of "house" current.
    const QList<ViewerCloudProjectHead> heads =
        decodeHeads({ headRow(inbox), headRow(oldHouse), headRow(flat) }, kOwnerId);
    // Three kinds of entry: an archived project, an archived photo in a project that stays
    // current, and a photo of a project that has no backups at all.
    const QList<ViewerCloudArchiveItem> archive =
        decodeArchiveItems({ archiveRow(QStringLiteral("flat"), "project", QStringLiteral("flat")),
                               archiveRow(QStringLiteral("house"), "photo", QStringLiteral("c1")),
                               archiveRow(QStringLiteral("gone"), "photo", QStringLiteral("c2")) },
            kOwnerId);

    // With true, a project needs a head to be usable. Of the four projects, inbox and house stay
    // current, flat is archived and orphan is listed as unavailable.
    const ViewerCloudLibrary library = buildLibrary(archive, backups, heads, {}, true);
    ASSERT_EQ(library.projects.size(), 2);
    EXPECT_EQ(library.projects[0].projectId, u"inbox");
    // The name comes from the revision that the head points to, not from the newer "Hiša 2".
    EXPECT_EQ(library.projects[1].projectName, u"Hiša");
    EXPECT_EQ(library.projects[1].backups.size(), 2);
    // The list of revisions runs from newest to oldest whatever the head says, so its first entry
    // need not be the current revision.
    EXPECT_EQ(library.projects[1].backups[0].id, revisionId(3));
    ASSERT_EQ(library.archivedProjects.size(), 1);
    EXPECT_EQ(library.archivedProjects[0].projectId, u"flat");
    EXPECT_EQ(library.unavailableProjects,
        (QList<ViewerCloudUnavailableProject>{
            { QStringLiteral("orphan"), QStringLiteral("Brez glave") } }));
    // Archived photo ids are kept even for a project without revisions; they are not filtered
    // against the backups.
    EXPECT_EQ(library.archivedPhotoIdsByProject.value(QStringLiteral("gone")),
        QSet<QString>{ QStringLiteral("c2") });

    // With false, a project without a head falls back to its newest revision, so orphan moves from
    // the unavailable list to the projects and makes three.
    const ViewerCloudLibrary loose = buildLibrary(archive, backups, heads, {}, false);
    EXPECT_TRUE(loose.unavailableProjects.isEmpty());
    // The order is inbox, then orphan from May, then house, whose revisions date from February and
    // March.
    EXPECT_EQ(loose.projects.size(), 3);
    EXPECT_EQ(loose.projects[1].projectId, u"orphan"); // newest revision without a head

    // Both heads are valid by themselves, so this can be found only when the whole list is
    // assembled.
    EXPECT_EQ(failureOf([&] {
        buildLibrary(
            {}, backups, decodeHeads({ headRow(flat), headRow(flat) }, kOwnerId), {}, true);
    }),
        u"Cloud project head is duplicated.");
    // The head keeps the backup id of flat but names a project that no backup belongs to.
    Json stray = headRow(flat);
    stray["project_id"] = "nothing";
    EXPECT_EQ(
        failureOf([&] { buildLibrary({}, backups, decodeHeads({ stray }, kOwnerId), {}, true); }),
        u"Cloud project head references a project without revisions.");
    // The reverse case: the project exists, but revision 9 is not among the five that were
    // decoded.
    Json missing = headRow(flat);
    missing["backup_id"] = jsonString(revisionId(9));
    EXPECT_EQ(
        failureOf([&] { buildLibrary({}, backups, decodeHeads({ missing }, kOwnerId), {}, true); }),
        u"Cloud project head references a missing revision.");
}

TEST(ViewerCloudLibraryAssembly, RefusesListsAboveTheirLimits)
{
    // Copies of one valid row are enough, since the number of rows is what gets refused.
    const QList<Json> backups(2001, sampleBackup());
    EXPECT_EQ(failureOf([&] { decodeBackups(backups, kOwnerId); }),
        u"Cloud backup catalog is too large.");
    const QList<Json> archive(5001, archiveRow(QStringLiteral("p"), "photo", QStringLiteral("c")));
    EXPECT_EQ(failureOf([&] { decodeArchiveItems(archive, kOwnerId); }),
        u"Cloud archive catalog is too large.");
    // One entry that is not an object fails the whole list. Skipping it would leave the archive
    // incomplete without notice.
    EXPECT_EQ(failureOf([&] {
        decodeArchiveItems(
            { archiveRow(QStringLiteral("p"), "photo", QStringLiteral("c")), Json(3) }, kOwnerId);
    }),
        u"type");
}

TEST(ViewerCloudCardImages, ReadTombstonesAndAssetsAndCheckTheirSources)
{
    const Json backup = sampleBackup();
    const QList<ViewerCloudBackup> backups = decodeBackups({ backup }, kOwnerId);
    // A null asset_id marks a selection that was cleared. It still carries a generation and a
    // time, but no field that describes a picture.
    Json tombstone = Json::object();
    tombstone["asset_id"] = nullptr;
    tombstone["user_id"] = jsonString(kOwnerId);
    tombstone["project_id"] = "p1";
    tombstone["generation"] = 2;
    tombstone["selected_at"] = "2026-03-02T10:00:00Z";
    const auto selections =
        decodeProjectCardImageSelections({ tombstone }, backups, kOwnerId, false);
    // The project has an entry whose image is empty. That differs from having no entry, and
    // callers must keep the two apart.
    ASSERT_TRUE(selections.contains(QStringLiteral("p1")));
    EXPECT_FALSE(selections.value(QStringLiteral("p1")).image);
    EXPECT_EQ(ViewerCloudProjectCardImageSelection::fromJson(
                  selections.value(QStringLiteral("p1")).toCacheJson(), kOwnerId),
        selections.value(QStringLiteral("p1")));

    // Starts from the tombstone to keep owner, project, generation and time, then fills in the
    // picture fields. The source id and key come from the decoded backup, so both checks on the
    // source pass.
    Json asset = tombstone;
    const QString jpeg = digestOf('f');
    asset["asset_id"] = "0a8e1c2e-55a1-4d77-9c10-2b3c4d5e6f70";
    asset["source_backup_id"] = backup["id"];
    asset["source_revision_key"] = backup["revision_key"];
    asset["capture_id"] = "cap-1";
    // The file name joins the capture id and the JPEG digest, and both have to agree with their
    // fields in the row.
    asset["storage_path"] = jsonString(
        kOwnerId + QStringLiteral("/p1/card-images/v1/cap-1-") + jpeg + QStringLiteral(".jpg"));
    asset["byte_length"] = 4000;
    asset["sha256"] = jsonString(jpeg);
    asset["media_type"] = "image/jpeg";
    asset["width"] = 720;
    asset["height"] = 405;
    asset["variant_version"] = 1;
    asset["asset_created_at"] = "2026-03-02T09:00:00Z";
    const auto withAsset = decodeProjectCardImageSelections({ asset }, backups, kOwnerId, false);
    ASSERT_TRUE(withAsset.value(QStringLiteral("p1")).image);
    EXPECT_EQ(ViewerCloudProjectCardImageSelection::fromJson(
                  withAsset.value(QStringLiteral("p1")).toCacheJson(), kOwnerId),
        withAsset.value(QStringLiteral("p1")));

    // A single leftover picture field is enough to refuse a tombstone, so a row cannot be half
    // cleared.
    Json halfTombstone = tombstone;
    halfTombstone["capture_id"] = "cap-1";
    EXPECT_EQ(failureOf([&] {
        decodeProjectCardImageSelections({ halfTombstone }, backups, kOwnerId, false);
    }),
        u"Cloud project card image tombstone contains asset metadata.");
    // Each row is valid, but a project may have one selection only. The same text also serves for
    // a project that is not known.
    EXPECT_EQ(failureOf([&] {
        decodeProjectCardImageSelections({ tombstone, tombstone }, backups, kOwnerId, false);
    }),
        u"Cloud project card image references a missing or duplicate project.");
    Json otherSource = asset;
    // Revision 7 is not in the list of backups.
    otherSource["source_backup_id"] = jsonString(revisionId(7));
    EXPECT_EQ(failureOf([&] {
        decodeProjectCardImageSelections({ otherSource }, backups, kOwnerId, false);
    }),
        u"Cloud project card image references a missing revision.");
    // The same row with the last argument set to true: a source that cannot be found is now
    // accepted, and the empty text means that decoding passed.
    EXPECT_EQ(failureOf([&] {
        decodeProjectCardImageSelections({ otherSource }, backups, kOwnerId, true);
    }),
        u"");
    // Here the source backup exists, but its revision key is another one. Finding the backup by
    // its id is therefore not enough.
    Json wrongKey = asset;
    wrongKey["source_revision_key"] = jsonString(digestOf('9'));
    EXPECT_EQ(failureOf([&] {
        decodeProjectCardImageSelections({ wrongKey }, backups, kOwnerId, false);
    }),
        u"Cloud project card image source identity is inconsistent.");
}

TEST(ViewerCloudRowReading, ExactIntegers)
{
    EXPECT_EQ(exactInt(Json(7)), 7);
    EXPECT_EQ(exactInt(Json(7.0)), 7);
    EXPECT_FALSE(exactInt(Json(7.5)));
    EXPECT_FALSE(exactInt(Json("7")));
    // Infinity has no integer value, and converting it would be undefined behaviour in C++, so it
    // has to be refused before any conversion.
    EXPECT_FALSE(exactInt(Json(std::numeric_limits<double>::infinity())));
}

} // namespace
} // namespace korvane
