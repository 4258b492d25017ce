/*
 * Checks projects shared through a viewer team in three stages: the shared record itself, the
 * project once opened, and the metadata for its preview card. The reading tests change one valid
 * row per case and compare the outcome of fromJson. The test of the opened project follows a
 * single object through accepted and refused updates to its disposal, so the order of its steps
 * matters. The last test fixes the exact text of the card's fingerprint.
 */
#include "base/service_failures.h"
#include "cloud/viewer_team_exception.h"
#include "team_record_rows.h"
#include "teams/viewer_team_opened_project.h"
#include "teams/viewer_team_project_preview.h"
#include "teams/viewer_team_shared_project.h"

#include <gtest/gtest.h>

#include <functional>

namespace korvane::viewer_team_shared_project_test {

using namespace korvane::testing;

TEST(ViewerTeamSharedProject, ReadsItsFieldsAndIdentity)
{
    const ViewerTeamSharedProject shared = ViewerTeamSharedProject::fromJson(sharedProjectRow());
    // Team, owner and project id together form the identity, so the same project shared through
    // two teams gives two identities.
    EXPECT_EQ(shared.identity(), kTeamId + u'/' + kTeamOwnerId + QStringLiteral("/hisa"));
    EXPECT_EQ(shared.teamName, QStringLiteral("Ekipa Sever"));
    EXPECT_EQ(shared.project.projectName, QStringLiteral("Hiša"));
    // Two expiries exist side by side: the project reference has none here, while the share itself
    // has one, held in local form.
    EXPECT_FALSE(shared.project.expiresAt.has_value());
    EXPECT_EQ(shared.backup.id, kTeamRevisionId);
    EXPECT_EQ(shared.backup.userId, kTeamOwnerId);
    ASSERT_TRUE(shared.accessExpiresAt.has_value());
    EXPECT_FALSE(shared.accessExpiresAt->isUtc);
}

TEST(ViewerTeamSharedProject, RefusesWhatBreaksARule)
{
    const QString invalid = QStringLiteral("invalidData");
    const QString accepted = QStringLiteral("accepted");
    // The backup must belong to the same project and owner as the share. Another project ends in
    // invalidData, but another owner gives a message of its own, so that row expects the full
    // text. The archived ids are required and none may be empty.
    const std::vector<AnswerChange> cases{
        { "team name of 80", [](Json &row) { row["team_name"] = std::string(80, 'e'); }, accepted },
        { "team name of 81", [](Json &row) { row["team_name"] = std::string(81, 'e'); }, invalid },
        { "blank team name", [](Json &row) { row["team_name"] = "   "; }, invalid },
        { "tab in name", [](Json &row) { row["team_name"] = "Ekipa\tSever"; }, invalid },
        { "DEL in name", [](Json &row) { row["team_name"] = "Ekipa\x7f"; }, invalid },
        { "upper-case id",
            [](Json &row) { row["team_id"] = "0A5E2B7C-1D3F-4E6A-8B9C-0D1E2F3A4B5C"; }, accepted },
        { "version digit 6",
            [](Json &row) { row["team_id"] = "0a5e2b7c-1d3f-6e6a-8b9c-0d1e2f3a4b5c"; }, invalid },
        { "variant digit c",
            [](Json &row) { row["team_id"] = "0a5e2b7c-1d3f-4e6a-cb9c-0d1e2f3a4b5c"; }, invalid },
        { "date of 51",
            [](Json &row) {
                row["access_expires_at"] = "2026-06-01T08:00:00.000000000000000000000000000000Z";
            },
            invalid },
        { "no backup", [](Json &row) { row.erase("backup"); }, invalid },
        { "backup of another project",
            [](Json &row) { row["backup"] = teamBackupRow(QStringLiteral("drugi")); }, invalid },
        { "backup of another owner",
            [](Json &row) { row["owner_id"] = "3f2504e0-4f89-41d3-9a0c-0305e82c3301"; },
            QStringLiteral("Cloud backup owner does not match session.") },
        { "empty archived id", [](Json &row) { row["archived_photo_ids"] = Json::array({ "" }); },
            invalid },
        { "10,001 archived ids",
            [](Json &row) {
                Json ids = Json::array();
                for (int index = 0; index < 10001; ++index) {
                    // Each id is different, from p0 to p10000, so a repeated id cannot be the
                    // reason for the refusal.
                    ids.push_back("p" + std::to_string(index));
                }
                row["archived_photo_ids"] = ids;
            },
            invalid },
        { "no archived ids", [](Json &row) { row.erase("archived_photo_ids"); }, invalid },
        { "not an object", [](Json &row) { row = Json::array(); }, invalid },
    };
    for (const AnswerChange &row : cases) {
        SCOPED_TRACE(row.what);
        Json json = sharedProjectRow();
        row.change(json);
        EXPECT_EQ(readingOf([&] { ViewerTeamSharedProject::fromJson(json); }), row.outcome);
    }
}

TEST(ViewerTeamOpenedProject, CleansUpOnceAndKeepsOnlyTheSameRevision)
{
    const ViewerTeamSharedProject shared = ViewerTeamSharedProject::fromJson(sharedProjectRow());
    // Declared before the opened project and so destroyed after it, because the clean-up callback
    // holds a reference to this counter.
    int cleanUps = 0;
    ViewerTeamOpenedProject opened(
        shared, QStringLiteral("/tmp/x/project.korvane"), QStringLiteral("/tmp/x"), [&cleanUps] {
            ++cleanUps;
            return QtFuture::makeReadyFuture();
        });

    // Team name and archived photos may change while the project is open; identity and backup stay
    // the same, so the update is taken.
    ViewerTeamSharedProject renamed = shared;
    renamed.teamName = QStringLiteral("Ekipa Jug");
    renamed.archivedPhotoIds = { QStringLiteral("foto-1") };
    opened.updateValidatedProjectMetadata(renamed);
    EXPECT_EQ(opened.project().teamName, QStringLiteral("Ekipa Jug"));

    // Each copy differs from the open project in one thing, the storage path of the backup or the
    // team id. Either one is enough for a conflict.
    ViewerTeamSharedProject moved = shared;
    moved.backup.storagePath += QStringLiteral("x");
    ViewerTeamSharedProject otherTeam = shared;
    otherTeam.teamId = QStringLiteral("0a5e2b7c-1d3f-4e6a-8b9c-000000000000");
    for (const ViewerTeamSharedProject &refused : { moved, otherTeam }) {
        EXPECT_EQ(readingOf([&] { opened.updateValidatedProjectMetadata(refused); }),
            ViewerTeamException(ViewerTeamFailure::conflict).message());
    }
    // Compared with renamed and not with shared: the refused updates changed nothing, and the
    // accepted one is still in place.
    EXPECT_EQ(opened.project(), renamed);

    // The second call must also return a future that finishes, but without running the clean-up
    // again.
    opened.dispose().waitForFinished();
    opened.dispose().waitForFinished();
    EXPECT_EQ(cleanUps, 1);

    // Dropped without a dispose, a project still cleans up once.
    int droppedCleanUps = 0;
    // The temporary pointer is reset in the same statement, so the destructor has run before the
    // counter is checked.
    std::make_unique<ViewerTeamOpenedProject>(shared, QString(), QString(), [&droppedCleanUps] {
        ++droppedCleanUps;
        return QtFuture::makeReadyFuture();
    }).reset();
    EXPECT_EQ(droppedCleanUps, 1);
    // These metadata were accepted earlier; after dispose the same update is a conflict.
    EXPECT_EQ(readingOf([&] { opened.updateValidatedProjectMetadata(renamed); }),
        ViewerTeamException(ViewerTeamFailure::conflict).message());
}

TEST(ViewerTeamProjectPreviewMetadata, ReadsTheCardAndRefusesMismatches)
{
    const QString invalid = QStringLiteral("invalidData");
    const QString accepted = QStringLiteral("accepted");
    // Shared by the cases below that need foto-1 to be archived.
    const auto archiveOnePhoto = [](Json &row) {
        row["project"]["archived_photo_ids"] = Json::array({ "foto-1" });
    };
    // The capture count and the preview depend on each other: a count needs a preview, must equal
    // the preview's own and must be stored as an integer. A card image may not show an archived
    // photo, so foto-1 is refused and foto-2 accepted for the same project.
    const std::vector<AnswerChange> cases{
        { "neither source", [](Json &) {}, accepted },
        { "preview with count",
            [](Json &row) {
                row["preview"] = teamPreviewRow(4);
                row["capture_count"] = 4;
            },
            accepted },
        { "count 501", [](Json &row) { row["capture_count"] = 501; }, invalid },
        { "count 3.0",
            [](Json &row) {
                // The values agree, so only the floating-point form of 3.0 can cause the refusal.
                row["preview"] = teamPreviewRow(3);
                row["capture_count"] = 3.0;
            },
            invalid },
        { "count as text",
            [](Json &row) {
                row["preview"] = teamPreviewRow(3);
                row["capture_count"] = "3";
            },
            invalid },
        { "count unlike preview",
            [](Json &row) {
                row["preview"] = teamPreviewRow(5);
                row["capture_count"] = 4;
            },
            invalid },
        { "count without preview", [](Json &row) { row["capture_count"] = 4; }, invalid },
        { "preview with an archived photo",
            [&](Json &row) {
                archiveOnePhoto(row);
                row["preview"] = teamPreviewRow(2);
            },
            invalid },
        { "card of an archived photo",
            [&](Json &row) {
                archiveOnePhoto(row);
                row["card_image"] = teamCardImageRow(QStringLiteral("foto-1"));
            },
            invalid },
        { "card of a visible photo",
            [&](Json &row) {
                archiveOnePhoto(row);
                row["card_image"] = teamCardImageRow(QStringLiteral("foto-2"));
            },
            accepted },
        { "preview not an object", [](Json &row) { row["preview"] = 7; }, invalid },
        { "preview of another revision",
            [](Json &row) {
                Json preview = teamPreviewRow(2);
                // Only the revision id differs here, and the outcome is the preview's own message
                // in place of invalidData.
                preview["backup_id"] = "1b4e28ba-2fa1-41d2-883f-000000000008";
                row["preview"] = preview;
            },
            QStringLiteral("Cloud preview contains invalid or foreign metadata.") },
    };
    for (const AnswerChange &row : cases) {
        SCOPED_TRACE(row.what);
        Json json = Json::object();
        json["project"] = sharedProjectRow();
        // Explicit nulls count as "no source", which the first case relies on. The fingerprint
        // test below leaves both keys out and is read just the same.
        json["preview"] = nullptr;
        json["card_image"] = nullptr;
        row.change(json);
        EXPECT_EQ(
            readingOf([&] { ViewerTeamProjectPreviewMetadata::fromJson(json); }), row.outcome);
    }
}

TEST(ViewerTeamProjectPreviewMetadata, FingerprintJoinsTheCardsParts)
{
    Json json = Json::object();
    json["project"] = sharedProjectRow();
    // This part is the same for both fingerprints: identity, revision id and checksum of the
    // backup.
    const QString base = kTeamId + u'/' + kTeamOwnerId + QStringLiteral("/hisa:") + kTeamRevisionId
        + u':' + kTeamSha;
    // Missing parts are written as "null", so each part keeps its place. The access expiry is in
    // UTC with milliseconds, and an empty archive leaves nothing after the last colon.
    EXPECT_EQ(ViewerTeamProjectPreviewMetadata::fromJson(json).fingerprint(),
        base + QStringLiteral(":null:null:null:2026-06-01T08:00:00.000Z:"));

    // The ids are sorted by character code, so "b", "B", "a" becomes "B,a,b" with the capital
    // first. The order in the answer therefore does not affect the fingerprint.
    json["project"]["archived_photo_ids"] = Json::array({ "b", "B", "a" });
    json["project"]["access_expires_at"] = nullptr;
    // The card image fills the first two places; the third stays null, as there is still no
    // preview.
    json["card_image"] = teamCardImageRow(QStringLiteral("foto-2"));
    EXPECT_EQ(ViewerTeamProjectPreviewMetadata::fromJson(json).fingerprint(),
        base + QStringLiteral(":7c9e6679-7425-40de-944b-e07fc1f90ae7:4:null:null:B,a,b"));
}

} // namespace korvane::viewer_team_shared_project_test
