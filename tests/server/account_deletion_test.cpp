// Deleting an account that owns published, shared and reviewed data: every row and stored file
// of the account goes (the files at the next housekeeping), its sessions end at once, and what
// other owners hold stays as it was.
#include "realtime_test_client.h"
#include "segments/gateway_segment_store.h"
#include "server_test_helpers.h"
#include "support/package_fixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace korvane::account_deletion_test {
namespace {

using namespace korvane::testing;

const std::string kPhoto(64, 'c');

std::string sha256Of(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

std::string text(const TestJson &value, const char *key)
{
    return value.at(key).get<std::string>();
}

// An account that publishes, shares and reviews through the API.
struct Person : ApiAccount
{
    using ApiAccount::ApiAccount;

    TestJson function(const char *name, const TestJson &body) const
    {
        const TestHttpReply reply = server.send("POST",
            QStringLiteral("/functions/v1/") + QLatin1String(name), jsonBody(body), token());
        EXPECT_EQ(reply.status, 200) << name << ": " << reply.body.toStdString();
        return reply.json();
    }

    // The project published as a segmented revision of two photos; its revision row.
    TestJson publish(const QString &projectId, const QString &name) const
    {
        QTemporaryDir folder;
        server::GatewaySegmentStore store{ server::GatewayEndpoint{ server.url(),
                                               server.publishableKey(), server.sslConfiguration() },
            token() };
        server::SegmentedRevisionRequest request;
        request.packageFile = PackageFixture::sample(2, 8 * 1024)
                                  .writeTo(folder.filePath(QStringLiteral("project.korvane")));
        request.ownerId = id;
        request.projectId = projectId;
        request.projectName = name;
        request.projectUpdatedAt =
            QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00Z"), Qt::ISODate);
        request.writerDeviceId = QStringLiteral("viewer-3f0c2b9e-8d1a-4c57-9e2b-5a7d6c4e1f08");
        return TestJson::parse(server::writeSegmentedRevision(request, store).revisionRow.dump());
    }

    // The revision's card preview and the project's cover, as the viewer publishes them.
    void publishPictures(const std::string &projectId, const TestJson &revision) const
    {
        const QByteArray preview = "preview of " + QByteArray::fromStdString(projectId);
        const std::string revisionKey = text(revision, "revision_key");
        const std::string previewPath = id.toStdString() + '/' + projectId + '/' + revisionKey
            + "/preview-v1-" + sha256Of(preview) + ".jpg";
        upload(QString::fromStdString(previewPath), preview);
        rpc("publish_korvane_viewer_preview",
            { { "p_backup_id", revision.at("id") }, { "p_project_id", projectId },
                { "p_revision_key", revisionKey }, { "p_storage_path", previewPath },
                { "p_byte_length", preview.size() }, { "p_sha256", sha256Of(preview) },
                { "p_media_type", "image/jpeg" }, { "p_width", 720 }, { "p_height", 405 },
                { "p_capture_count", 2 }, { "p_variant_version", 1 } });
        const QByteArray cover = "cover of " + QByteArray::fromStdString(projectId);
        const std::string coverPath = id.toStdString() + '/' + projectId + "/card-images/v1/cap-1-"
            + sha256Of(cover) + ".jpg";
        upload(QString::fromStdString(coverPath), cover);
        rpc("set_korvane_viewer_card_image",
            { { "p_project_id", projectId }, { "p_source_backup_id", revision.at("id") },
                { "p_source_revision_key", revisionKey }, { "p_capture_id", "cap-1" },
                { "p_storage_path", coverPath }, { "p_byte_length", cover.size() },
                { "p_sha256", sha256Of(cover) }, { "p_media_type", "image/jpeg" },
                { "p_width", 720 }, { "p_height", 405 }, { "p_variant_version", 1 },
                { "p_expected_generation", 0 } });
        rpc("korvane_review_register_context",
            { { "p_project_id", projectId }, { "p_revision_key", revisionKey },
                { "p_captures",
                    TestJson::array({ { { "capture_id", "cap-1" }, { "source_sha256", kPhoto },
                        { "layer_ids", TestJson::array({ "layer-a" }) } } }) } });
    }

    // A team of the account's own with the project attached; its id.
    std::string createTeam(const char *name) const
    {
        return text(rpc("viewer_team_create", { { "p_name", name } }), "id");
    }

    std::string invite(
        const std::string &team, const QString &address, const std::string &projectId) const
    {
        return text(rpc("viewer_team_invite",
                        { { "p_team_id", team }, { "p_email", address.toStdString() },
                            { "p_projects",
                                TestJson::array({ { { "owner_id", id.toStdString() },
                                    { "project_id", projectId } } }) } }),
            "id");
    }

    void comment(const Person &owner, const std::string &projectId, const TestJson &revision,
        const std::optional<std::string> &team) const
    {
        rpc("korvane_review_add_comment",
            { { "p_owner_id", owner.id.toStdString() }, { "p_project_id", projectId },
                { "p_revision_key", text(revision, "revision_key") },
                { "p_team_id", team ? TestJson(*team) : TestJson() },
                { "p_comment_id",
                    QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString() },
                { "p_capture_id", "cap-1" }, { "p_layer_id", "layer-a" },
                { "p_source_sha256", kPhoto }, { "p_body", "Pripomba " + email.toStdString() } });
    }
};

// Every column of the API's schemas that still names `value` (as a whole or within a path or
// a JSON document), as "schema.table.column".
std::vector<std::string> columnsNaming(const CloudTestServer &server, const std::string &value)
{
    const SqlRows rows = server.sql(
        "SELECT c.table_schema || '.' || c.table_name || '.' || c.column_name"
        "  FROM information_schema.columns c"
        "  JOIN information_schema.tables t ON t.table_schema = c.table_schema"
        "       AND t.table_name = c.table_name AND t.table_type = 'BASE TABLE'"
        " WHERE c.table_schema IN ('auth', 'public', 'storage')"
        "   AND c.data_type IN ('uuid', 'text', 'jsonb', 'ARRAY')"
        "   AND (xpath('/row/n/text()', query_to_xml(format("
        "        'SELECT count(*) AS n FROM %I.%I WHERE strpos(%I::text, %L) > 0',"
        "        c.table_schema, c.table_name, c.column_name, $1::text), false, true, '')))[1]"
        "        ::text::bigint > 0"
        " ORDER BY 1",
        { value });
    std::vector<std::string> columns;
    for (const auto &row : rows) {
        columns.push_back(*row.at(0));
    }
    return columns;
}

// The files of the objects stored under the owner's folder.
QStringList filesOf(const CloudTestServer &server, const QString &ownerId)
{
    QStringList files;
    for (const auto &row : server.sql("SELECT file FROM storage.objects WHERE name LIKE $1 || '/%'",
             { ownerId.toStdString() })) {
        files.append(QDir(server.stateFolder()).filePath(QString::fromStdString(*row.at(0))));
    }
    return files;
}

// What another owner holds, counted per kind (the notifications they received are checked
// apart: those the deleted account caused go with it).
std::string holdingsOf(const CloudTestServer &server, const QString &ownerId)
{
    return *server
                .sql("WITH o AS (SELECT $1::uuid AS id) SELECT concat_ws(' ',"
                     " (SELECT count(*) FROM storage.objects WHERE name LIKE o.id::text || '/%'),"
                     " (SELECT count(*) FROM public.korvane_project_backups WHERE user_id = o.id),"
                     " (SELECT count(*) FROM public.korvane_project_heads WHERE user_id = o.id),"
                     " (SELECT count(*) FROM public.korvane_project_previews WHERE user_id = o.id),"
                     " (SELECT count(*) FROM public.korvane_project_card_images"
                     "   WHERE user_id = o.id),"
                     " (SELECT count(*) FROM public.korvane_review_contexts WHERE owner_id = o.id),"
                     " (SELECT count(*) FROM public.korvane_team_project_shares"
                     "   WHERE owner_id = o.id),"
                     " (SELECT count(*) FROM public.korvane_teams WHERE created_by = o.id),"
                     " (SELECT count(*) FROM auth.sessions WHERE user_id = o.id)) FROM o",
                    { ownerId.toStdString() })
                .at(0)
                .at(0);
}

TEST(CloudAccountDeletion, AnAccountWithPublishedSharedAndReviewedDataGoesWhole)
{
    CloudTestServer server;
    const Person ana(server, QStringLiteral("ana@example.com"));
    const Person bor(server, QStringLiteral("bor@example.com"));
    const Person admin(server, QStringLiteral("skrbnik@example.com"), { .admin = true });
    server.createUser(QStringLiteral("cene@example.com"), QStringLiteral("geslo-123"));

    // Ana's published project with its preview, cover and reviews, shared through her own team
    // (Bor commented through it and has left it; Cene's invitation was sent), her installation.
    const TestJson house = ana.publish(QStringLiteral("hisa"), QStringLiteral("Hiša"));
    ana.publishPictures("hisa", house);
    const std::string anasTeam = ana.createTeam("Anina ekipa");
    bor.rpc(
        "viewer_team_accept", { { "p_invitation_id", ana.invite(anasTeam, bor.email, "hisa") } });
    ana.function("korvane-team-invitation-email",
        { { "invitation_id", ana.invite(anasTeam, QStringLiteral("cene@example.com"), "hisa") } });
    ana.comment(ana, "hisa", house, std::nullopt);
    bor.comment(ana, "hisa", house, anasTeam);
    ana.rpc("viewer_team_set_member",
        { { "p_team_id", anasTeam }, { "p_user_id", bor.id.toStdString() },
            { "p_role", nullptr } });
    ana.rpc("record_korvane_viewer_installation",
        { { "p_installation_id", "viewer-6f1d2c3b-4a5e-4f60-8a7b-9c0d1e2f3a4b" },
            { "p_version", "1.2.3" }, { "p_build_number", 7 }, { "p_channel", "dev" },
            { "p_source_commit", std::string(40, 'a') } });
    // Bor's own project in his own team, of which Ana is a member and on which she commented.
    const TestJson garden = bor.publish(QStringLiteral("vrt"), QStringLiteral("Vrt"));
    bor.publishPictures("vrt", garden);
    const std::string borsTeam = bor.createTeam("Borova ekipa");
    ana.rpc(
        "viewer_team_accept", { { "p_invitation_id", bor.invite(borsTeam, ana.email, "vrt") } });
    ana.comment(bor, "vrt", garden, borsTeam);

    const QStringList anasFiles = filesOf(server, ana.id);
    const QStringList borsFiles = filesOf(server, bor.id);
    ASSERT_GE(anasFiles.size(), 4) << "segments, manifest, preview and cover";
    const std::string borsHoldings = holdingsOf(server, bor.id);
    EXPECT_EQ(server
                  .sql("SELECT count(*) FROM public.korvane_review_notifications"
                       " WHERE recipient_id = $1::uuid",
                      { ana.id.toStdString() })
                  .at(0)
                  .at(0),
        "1");
    const TestJson borsNotifications =
        bor.rpc("korvane_review_notifications_list", { { "p_limit", 100 } });
    ASSERT_EQ(borsNotifications.size(), 1u) << borsNotifications.dump();
    EXPECT_EQ(borsNotifications[0]["actor_name"], "ana") << "of her comment on his project";

    RealtimeClient anasDevice(server, server.publishableKey());
    const std::string anasChannel = "korvane-sync:" + ana.id.toStdString();
    anasDevice.send(TestJson{ { "type", "join" }, { "ref", 1 }, { "channel", anasChannel },
        { "accessToken", ana.token().toStdString() } });
    ASSERT_EQ(anasDevice.next(), realtimeReply(1, "ok"));

    const std::string request = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    const TestJson deletion{ { "request_id", request }, { "user_id", ana.id.toStdString() },
        { "action", "delete" }, { "expected_email", ana.email.toStdString() } };
    std::string status = "pending";
    for (int step = 0; step < 10 && status == "pending"; ++step) {
        const TestHttpReply reply =
            server.send("POST", QStringLiteral("/functions/v1/korvane-account-admin"),
                jsonBody(deletion), admin.token());
        ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
        status = text(reply.json(), "status");
    }
    EXPECT_EQ(status, "deleted");

    // The sessions ended at once, and with them the channel of her device.
    TestJson closed = anasDevice.next();
    while (closed == realtimeStatus(anasChannel, "subscribed")
        || closed == realtimeBroadcast(anasChannel, "changed")) {
        closed = anasDevice.next();
    }
    EXPECT_EQ(closed, realtimeStatus(anasChannel, "closed"));
    EXPECT_EQ(server.send("GET", QStringLiteral("/auth/v1/user"), {}, ana.token()).status, 401);
    const TestHttpReply refresh =
        server.send("POST", QStringLiteral("/auth/v1/token?grant_type=refresh_token"),
            jsonBody({ { "refresh_token", ana.session.at("refresh_token") } }));
    EXPECT_EQ(refresh.status, 400);

    // No row names the account or its team any more, apart from the administrator's record
    // of the operation; the notification Bor received of her comment went with the comment.
    EXPECT_EQ(columnsNaming(server, ana.id.toStdString()),
        (std::vector<std::string>{ "public.korvane_account_admin_operations.user_id" }));
    EXPECT_EQ(columnsNaming(server, anasTeam), std::vector<std::string>{});
    EXPECT_EQ(
        bor.rpc("korvane_review_notifications_list", { { "p_limit", 100 } }), TestJson::array());

    // Her files go at the next housekeeping; Bor's stay, and so does everything he holds.
    server.hook("POST", QStringLiteral("housekeeping"));
    for (const QString &file : anasFiles) {
        EXPECT_FALSE(QFile::exists(file)) << file.toStdString();
    }
    for (const QString &file : borsFiles) {
        EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
    }
    EXPECT_EQ(holdingsOf(server, bor.id), borsHoldings);
    const TestJson catalog =
        bor.rpc("korvane_sync_catalog_v1", { { "p_known_generation", nullptr } });
    EXPECT_NE(catalog.dump().find("\"vrt\""), std::string::npos) << catalog.dump();
}

// How many calls of the gateway wait for a lock in the database now.
int gatewayLockWaits(const CloudTestServer &server)
{
    return std::stoi(*server
                          .sql("SELECT count(*) FROM pg_stat_activity WHERE datname = "
                               "current_database() AND application_name = "
                               "'korvane_cloud_server' AND wait_event_type = 'Lock'")
                          .at(0)
                          .at(0));
}

// An upload that comes while the account's deletion runs leaves nothing behind: the deletion
// holds the owner's upload lock from before it looks for the account's objects until the
// account is gone, so an upload either commits before that look or finds the account gone.
TEST(CloudAccountDeletion, AnUploadDuringTheDeletionLeavesNothingReadable)
{
    CloudTestServer server;
    const Person ana(server, QStringLiteral("ana@example.com"));
    const Person admin(server, QStringLiteral("skrbnik@example.com"), { .admin = true });
    const QString object = ana.id + QStringLiteral("/hisa/tloris.bin");

    // The deletion waits before removing the account's row until the test lets it go.
    HeldSqlConnection held(server);
    held.sql("BEGIN");
    held.sql(
        "SELECT 1 FROM auth.users WHERE id = $1::uuid FOR KEY SHARE", { ana.id.toStdString() });
    const TestJson deletion{ { "request_id",
                                 QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString() },
        { "user_id", ana.id.toStdString() }, { "action", "delete" },
        { "expected_email", ana.email.toStdString() } };
    QNetworkAccessManager network;
    QNetworkReply *deleting = server.start(network, "POST",
        QStringLiteral("/functions/v1/korvane-account-admin"), jsonBody(deletion), admin.token());
    ASSERT_TRUE(waitUntil([&] { return gatewayLockWaits(server) == 1; }, 10'000));

    // Her device uploads meanwhile, and shares what it stored by a signed link if it could.
    QNetworkReply *uploading = server.start(network, "POST", ApiAccount::objectRoute(object),
        "tloris", ana.token(), { { "content-type", "image/jpeg" } });
    ASSERT_TRUE(waitUntil(
        [&] { return uploading->isFinished() || gatewayLockWaits(server) == 2; }, 10'000));
    QString signedLink;
    if (uploading->isFinished()) {
        const TestHttpReply signing = server.send("POST",
            QStringLiteral("/storage/v1/object/sign/korvane-project-backups/") + object,
            jsonBody({ { "expiresIn", 600 } }), ana.token());
        signedLink = QString::fromStdString(signing.json().value("signedURL", ""));
    }
    held.sql("COMMIT");
    const TestHttpReply deleted = CloudTestServer::finish(deleting);
    ASSERT_EQ(deleted.status, 200) << deleted.body.toStdString();
    EXPECT_EQ(text(deleted.json(), "status"), "deleted");
    EXPECT_NE(CloudTestServer::finish(uploading).status, 200)
        << "the upload waited for the deletion and found the account gone";

    EXPECT_EQ(server.sql("SELECT count(*) FROM storage.objects WHERE name LIKE $1 || '/%' "
                         "OR owner IS NULL",
                  { ana.id.toStdString() })[0][0],
        "0");
    if (!signedLink.isEmpty()) {
        EXPECT_NE(server.send("GET", QStringLiteral("/storage/v1") + signedLink).status, 200);
    }
    server.hook("POST", QStringLiteral("housekeeping"));
    EXPECT_EQ(QDir(server.stateFolder() + QStringLiteral("/objects")).entryList(QDir::Files),
        QStringList());
}

} // namespace
} // namespace korvane::account_deletion_test
