/*
 * Checks what the sync catalog decoder accepts, what it refuses and with which text. The builders
 * make an empty reply and one with a single project whose revision, head and archive belong
 * together; the tests alter these as JSON and decode them for one fixed owner. `failureOf` gives
 * the refusal as text, so a whole table of changes can be compared in one loop. The last two tests
 * cover the accepting side: another form of storage path, extra keys, and lists filled to their
 * limit, with one row more refused.
 */
#include "cloud_library_rows.h"

#include "base/failure.h"
#include "cloud/korvane_sync_catalog.h"

#include <gtest/gtest.h>

#include <functional>

namespace korvane {
namespace {

using namespace korvane::testing;

// Returns the message of the refusal, or an empty string when the reply decodes. Only
// FormatException is caught, so any other exception escapes and fails the test.
QString failureOf(const Json &reply)
{
    try {
        KorvaneSyncCatalog::decode(reply, kOwnerId);
    } catch (const FormatException &failure) {
        return failure.message();
    }
    return {};
}

Json emptyCatalog(bool unchanged = false)
{
    Json reply = Json::object();
    reply["ownerId"] = jsonString(kOwnerId);
    reply["generation"] = 0;
    reply["unchanged"] = unchanged;
    // An unchanged reply carries no lists; even an empty one would have it refused. In a changed
    // reply a missing `previews`, for one, is refused, so the lists are written even when empty.
    if (!unchanged) {
        for (const char *key : { "backups", "heads", "archives", "previews", "cardImages" }) {
            reply[key] = Json::array();
        }
    }
    return reply;
}

// The valid base for the refusal table: one backup, its head and one archive, all of project p1.
// Previews and card images stay empty, so rows that need an entry there add it themselves.
Json catalogWithOneProject()
{
    Json reply = emptyCatalog();
    reply["generation"] = 4;
    const Json backup = backupRow(revisionId(1), QStringLiteral("p1"), QStringLiteral("Hiša"), 'a',
        QStringLiteral("2026-03-01T10:00:00Z"));
    reply["backups"].push_back(backup);
    reply["heads"].push_back(headRow(backup, 2));
    reply["archives"].push_back(archiveRow(QStringLiteral("p1"), "photo", QStringLiteral("c")));
    return reply;
}

TEST(KorvaneSyncCatalog, DecodesChangedAndUnchangedReplies)
{
    const KorvaneSyncCatalog empty = KorvaneSyncCatalog::decode(emptyCatalog(), kOwnerId);
    EXPECT_EQ(empty.generation, 0);
    EXPECT_FALSE(empty.unchanged);
    const KorvaneSyncCatalog unchanged = KorvaneSyncCatalog::decode(emptyCatalog(true), kOwnerId);
    EXPECT_TRUE(unchanged.unchanged);
    EXPECT_TRUE(unchanged.backups.isEmpty());
    // An unknown key on a row must survive decoding, not merely be tolerated.
    Json extra = catalogWithOneProject();
    extra["backups"][0]["extra"] = 1;
    const KorvaneSyncCatalog one = KorvaneSyncCatalog::decode(extra, kOwnerId);
    EXPECT_EQ(one.generation, 4);
    ASSERT_EQ(one.backups.size(), 1);
    EXPECT_EQ(one.backups[0]["extra"], 1);
    EXPECT_EQ(one.archives.size(), 1);
}

TEST(KorvaneSyncCatalog, RefusesEachBrokenRuleWithItsText)
{
    const struct
    {
        const char *name;
        std::function<void(Json &)> change;
        // Several rules share a text: a missing list and an object in place of an array give the
        // same bounds message as too many rows. The row's name, not the text, tells which rule was
        // broken.
        const char *expected;
    } rows[] = {
        { "unchanged as text", [](Json &r) { r["unchanged"] = "false"; },
            "Invalid or foreign Korvane sync catalog." },
        { "negative generation", [](Json &r) { r["generation"] = -1; },
            "Invalid or foreign Korvane sync catalog." },
        { "fractional generation", [](Json &r) { r["generation"] = 1.5; },
            "Invalid or foreign Korvane sync catalog." },
        { "foreign owner", [](Json &r) { r["ownerId"] = jsonString(kOtherOwnerId); },
            "Invalid or foreign Korvane sync catalog." },
        { "missing list", [](Json &r) { r.erase("previews"); },
            "Korvane sync catalog exceeds its bounds." },
        { "foreign row", [](Json &r) { r["archives"][0]["user_id"] = jsonString(kOtherOwnerId); },
            "Korvane sync catalog contains foreign rows." },
        { "row not an object", [](Json &r) { r["previews"].push_back(3); },
            "Korvane sync catalog contains foreign rows." },
        { "long project id",
            [](Json &r) { r["archives"][0]["project_id"] = std::string(101, 'p'); },
            "Invalid catalog project identity." },
        { "slash in project id", [](Json &r) { r["archives"][0]["project_id"] = "a/b"; },
            "Invalid catalog project identity." },
        { "sha differs", [](Json &r) { r["backups"][0]["sha256"] = jsonString(digestOf('b')); },
            "Invalid catalog revision identity." },
        { "zero length", [](Json &r) { r["backups"][0]["byte_length"] = 0; },
            "Invalid catalog revision identity." },
        { "too long", [](Json &r) { r["backups"][0]["byte_length"] = 1073741825; },
            "Invalid catalog revision identity." },
        { "id of 161", [](Json &r) { r["backups"][0]["id"] = std::string(161, 'i'); },
            "Invalid catalog revision identity." },
        { "path of another owner",
            [](Json &r) {
                // The project and digest parts are still right; only the owner at the front of the
                // path differs, while `user_id` is left alone. So the path is held against the
                // row's owner and not just checked for its shape.
                r["backups"][0]["storage_path"] = jsonString(kOtherOwnerId + QStringLiteral("/p1/")
                    + digestOf('a') + QStringLiteral(".korvane"));
            },
            "Invalid catalog revision identity." },
        { "head generation 0", [](Json &r) { r["heads"][0]["generation"] = 0; },
            "Invalid catalog head generation." },
        { "duplicate revision", [](Json &r) { r["backups"].push_back(r["backups"][0]); },
            "Duplicate current revision." },
        { "two heads", [](Json &r) { r["heads"].push_back(r["heads"][0]); },
            "Current project head and revision do not match." },
        { "head of another key",
            [](Json &r) { r["heads"][0]["revision_key"] = jsonString(digestOf('b')); },
            "Current project head and revision do not match." },
        { "revision without head", [](Json &r) { r["heads"] = Json::array(); },
            "Current catalog contains unreferenced revisions." },
        { "unreferenced second revision",
            [](Json &r) {
                // The added revision is valid by itself, but with two revisions and one head
                // nothing points at p2.
                r["backups"].push_back(backupRow(revisionId(2), QStringLiteral("p2"),
                    QStringLiteral("Vila"), 'b', QStringLiteral("2026-03-02T10:00:00Z")));
            },
            "Current catalog contains unreferenced revisions." },
        { "head of another project's revision",
            [](Json &r) {
                // Both projects first get a revision and a head, so the two lists have equal
                // length. Then p1's head is pointed at p2's revision: the id exists, yet it
                // belongs to another project. Comparing counts or looking up the id alone would
                // not give this refusal.
                const Json other = backupRow(revisionId(2), QStringLiteral("p2"),
                    QStringLiteral("Vila"), 'b', QStringLiteral("2026-03-02T10:00:00Z"));
                r["backups"].push_back(other);
                r["heads"].push_back(headRow(other));
                r["heads"][0]["backup_id"] = other["id"];
            },
            "Current project head and revision do not match." },
        { "head of no revision",
            [](Json &r) { r["heads"][0]["backup_id"] = jsonString(revisionId(9)); },
            "Current project head and revision do not match." },
        { "foreign revision row",
            [](Json &r) { r["backups"][0]["user_id"] = jsonString(kOtherOwnerId); },
            "Korvane sync catalog contains foreign rows." },
        { "head not an object", [](Json &r) { r["heads"][0] = "head"; },
            "Korvane sync catalog contains foreign rows." },
        { "foreign card image",
            [](Json &r) {
                // Shows that the owner check reaches the card images too, a list the base catalog
                // leaves empty.
                r["cardImages"].push_back(
                    Json{ { "user_id", jsonString(kOtherOwnerId) }, { "project_id", "p1" } });
            },
            "Korvane sync catalog contains foreign rows." },
        { "upper-case revision key",
            [](Json &r) {
                // Key and digest change together so that they still agree with each other;
                // otherwise the row would repeat the one where only the digest differs.
                r["backups"][0]["revision_key"] = jsonString(digestOf('A'));
                r["backups"][0]["sha256"] = jsonString(digestOf('A'));
            },
            "Invalid catalog revision identity." },
        { "empty id", [](Json &r) { r["backups"][0]["id"] = ""; },
            "Invalid catalog revision identity." },
        { "numeric id", [](Json &r) { r["backups"][0]["id"] = 7; },
            "Invalid catalog revision identity." },
        { "fractional length", [](Json &r) { r["backups"][0]["byte_length"] = 1.5; },
            "Invalid catalog revision identity." },
        { "path of another project",
            [](Json &r) {
                // Owner and digest are right and only the project part names p2, while the row
                // belongs to p1.
                r["backups"][0]["storage_path"] = jsonString(
                    kOwnerId + QStringLiteral("/p2/") + digestOf('a') + QStringLiteral(".korvane"));
            },
            "Invalid catalog revision identity." },
        { "name not text", [](Json &r) { r["backups"][0]["project_name"] = nullptr; },
            "Invalid catalog revision identity." },
        { "creation time not a time", [](Json &r) { r["backups"][0]["created_at"] = "gestern"; },
            "Invalid catalog revision identity." },
        { "update time not a time", [](Json &r) { r["backups"][0]["project_updated_at"] = 5; },
            "Invalid catalog revision identity." },
        { "head generation negative", [](Json &r) { r["heads"][0]["generation"] = -1; },
            "Invalid catalog head generation." },
        { "head generation fractional", [](Json &r) { r["heads"][0]["generation"] = 1.5; },
            "Invalid catalog head generation." },
        { "head time not a time", [](Json &r) { r["heads"][0]["updated_at"] = "soon"; },
            "Invalid catalog head generation." },
        { "head project id with a slash", [](Json &r) { r["heads"][0]["project_id"] = "p/1"; },
            "Invalid catalog project identity." },
        { "missing ownerId", [](Json &r) { r.erase("ownerId"); },
            "Invalid or foreign Korvane sync catalog." },
        { "not an object", [](Json &r) { r = Json::array(); },
            "Invalid or foreign Korvane sync catalog." },
        { "rows as an object", [](Json &r) { r["archives"] = Json::object(); },
            "Korvane sync catalog exceeds its bounds." },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from a fresh catalog, so changes cannot pile up and the text belongs to
        // that row alone.
        Json reply = catalogWithOneProject();
        row.change(reply);
        EXPECT_EQ(failureOf(reply), QString::fromUtf8(row.expected));
    }
    // The presence of the key is what counts, not its content: an empty array and a null are both
    // refused. Three different lists are tried, `backups` among them.
    Json withRows = emptyCatalog(true);
    withRows["archives"] = Json::array();
    EXPECT_EQ(failureOf(withRows), u"Unchanged catalog contains rows.");
    Json withNull = emptyCatalog(true);
    withNull["previews"] = nullptr;
    EXPECT_EQ(failureOf(withNull), u"Unchanged catalog contains rows.");
    Json withRevisions = emptyCatalog(true);
    withRevisions["backups"] = Json::array();
    EXPECT_EQ(failureOf(withRevisions), u"Unchanged catalog contains rows.");
}

TEST(KorvaneSyncCatalog, AcceptsPackagesInPartsAndKeepsExtraKeysOfEveryRow)
{
    Json reply = catalogWithOneProject();
    reply["extra"] = "ignored";
    // Here the digest names a folder holding `manifest.json`, where the refusal rows above build a
    // path with the digest as the file's own name.
    reply["backups"][0]["storage_path"] = jsonString(
        kOwnerId + QStringLiteral("/p1/") + digestOf('a') + QStringLiteral("/manifest.json"));
    reply["heads"][0]["extra"] = "head";
    reply["archives"][0]["extra"] = Json::array({ 1, 2 });
    reply["previews"].push_back(
        Json{ { "user_id", jsonString(kOwnerId) }, { "project_id", "p1" }, { "width", 320 } });
    // A null value is kept as null on the decoded row, not dropped or replaced.
    reply["cardImages"].push_back(Json{
        { "user_id", jsonString(kOwnerId) }, { "project_id", "p1" }, { "media_type", nullptr } });
    const KorvaneSyncCatalog catalog = KorvaneSyncCatalog::decode(reply, kOwnerId);
    EXPECT_TRUE(catalog.backups[0]["storage_path"].get<std::string>().ends_with("/manifest.json"));
    EXPECT_EQ(catalog.heads[0]["extra"], "head");
    EXPECT_EQ(catalog.archives[0]["extra"], Json::array({ 1, 2 }));
    EXPECT_EQ(catalog.previews[0]["width"], 320);
    EXPECT_TRUE(catalog.cardImages[0]["media_type"].is_null());
}

TEST(KorvaneSyncCatalog, HoldsItsRowLimits)
{
    Json reply = emptyCatalog();
    // The same archive row is added over and over, so archives may repeat, unlike revisions, where
    // a copy is refused as a duplicate. The limit is inclusive: exactly `kMaxArchives` rows decode
    // and one more is refused.
    const Json archive = archiveRow(QStringLiteral("p1"), "photo", QStringLiteral("c"));
    reply["archives"] = Json::array();
    for (int i = 0; i < KorvaneSyncCatalog::kMaxArchives; ++i) {
        reply["archives"].push_back(archive);
    }
    EXPECT_EQ(failureOf(reply), u"");
    reply["archives"].push_back(archive);
    EXPECT_EQ(failureOf(reply), u"Korvane sync catalog exceeds its bounds.");

    Json projects = emptyCatalog();
    // Each revision gets its own id and project and a head to match, as a revision without one
    // would be refused. They are all built from the same digest letter, which therefore makes no
    // duplicate across projects.
    for (int i = 0; i < KorvaneSyncCatalog::kMaxBackups; ++i) {
        const Json backup = backupRow(revisionId(i), QStringLiteral("p%1").arg(i),
            QStringLiteral("Hiša"), 'a', QStringLiteral("2026-03-01T10:00:00Z"));
        projects["backups"].push_back(backup);
        projects["heads"].push_back(headRow(backup));
    }
    const KorvaneSyncCatalog full = KorvaneSyncCatalog::decode(projects, kOwnerId);
    EXPECT_EQ(full.backups.size(), KorvaneSyncCatalog::kMaxBackups);
    EXPECT_EQ(full.heads.size(), KorvaneSyncCatalog::kMaxBackups);
    // The extra revision has no head, yet the refusal names the bounds and not an unreferenced
    // revision, so the size is checked before the links between the lists.
    projects["backups"].push_back(
        backupRow(revisionId(KorvaneSyncCatalog::kMaxBackups), QStringLiteral("extra"),
            QStringLiteral("Hiša"), 'a', QStringLiteral("2026-03-01T10:00:00Z")));
    EXPECT_EQ(failureOf(projects), u"Korvane sync catalog exceeds its bounds.");
}

} // namespace
} // namespace korvane
