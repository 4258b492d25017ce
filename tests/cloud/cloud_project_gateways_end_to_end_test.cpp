// A cloud project's published structure, live link and folder archive against the real
// gateway: loading and acknowledging the structure, binding, health, disconnecting and the
// retarget refusals, and listing, archiving and restoring folders.
#include "cloud/backend_client_failures.h"
#include "cloud/viewer_folder_archive_gateway.h"
#include "cloud/viewer_structure_gateway.h"
#include "cloud/viewer_team_exception.h"
#include "cloud_await.h"
#include "cloud_client_machine.h"
#include "cloud_server_seeds.h"
#include "cloud_team_failures.h"

#include <gtest/gtest.h>

namespace korvane::cloud_project_gateways_end_to_end_test {
namespace {

using namespace korvane::testing;

// Every link() call binds with these ids, and the retarget tests repeat them as the expected
// company and the source project, so the values must agree across tests.
const QString kCompany = QStringLiteral("firma-1");
const QString kSibling = QStringLiteral("tarnel-7");
const QString kAttestation = QStringLiteral("potrdilo-tarnela");
const QString kInstallation = QStringLiteral("viewer-0b7c1f4e-2d3a-4c5b-9e8f-7a6b5c4d3e2f");

// A client machine whose user is signed in and owns the project "hisa" with one published
// revision. Each test builds its own, then acts through the gateways and checks the tables with
// direct SQL.
struct ProjectMachine : ClientMachine
{
    // The base class is complete before this initializer runs, so start() can use it, and the
    // service exists by the time the constructor body signs in.
    std::unique_ptr<ViewerCloudService> service = start();

    ProjectMachine()
    {
        // The digest 'a' makes the head's revision key 64 times "a", which the folder test passes
        // as the current revision.
        seedRevision(server, userId, QStringLiteral("hisa"), QStringLiteral("Hiša"), 'a');
        await(service->signIn(kEmail, kPassword));
    }

    // The sibling program publishes a structure of the project.
    void publishStructure(const QString &projectId, qint64 version)
    {
        // The version goes both into the snapshot and into its own column, from the one argument,
        // so the two can't disagree. Room r1 lies on floor f1 and is the room that link() maps.
        const TestJson snapshot = { { "version", version },
            { "projectId", projectId.toStdString() }, { "projectName", "Hiša" },
            { "updatedAt", "2026-03-01T10:00:00Z" },
            { "floors", TestJson::array({ TestJson{ { "id", "f1" }, { "name", "Pritličje" } } }) },
            { "rooms",
                TestJson::array({ TestJson{
                    { "id", "r1" }, { "name", "Kuhinja" }, { "floorLevelId", "f1" } } }) } };
        // Written straight to the table, not through the gateway under test. A user and project
        // have one row: publishing again replaces its version and snapshot.
        server.sql("INSERT INTO public.korvane_structure_snapshots (user_id, project_id, version, "
                   "snapshot)"
                   " VALUES ($1::uuid, $2, $3::bigint, $4::jsonb) ON CONFLICT (user_id, "
                   "project_id) DO UPDATE"
                   " SET version = EXCLUDED.version, snapshot = EXCLUDED.snapshot",
            { userId.toStdString(), projectId.toStdString(), std::to_string(version),
                snapshot.dump() });
    }

    // Runs one link action ("bind", "connection_health" or "disconnect") on "hisa". Leaving the
    // attestation out sends the usual one; passing std::nullopt sends none, which leaves a new
    // link unconfirmed.
    std::optional<KorvaneStructureHealth> link(
        const QString &action, std::optional<QString> attestation = kAttestation)
    {
        // The gateway is a temporary, which lives until the end of this full expression; await
        // must therefore finish inside it.
        return await(ViewerStructureGateway(*service).connection(action, kCompany, userId,
            QStringLiteral("hisa"), kSibling,
            { attestation, { { QStringLiteral("r1"), QStringLiteral("prostor-1") } } }));
    }
};

TEST(CloudProjectGatewaysEndToEnd, TheStructureLoadsWhenNewerAndIsAcknowledged)
{
    ProjectMachine machine;
    ViewerStructureGateway gateway(*machine.service);
    // With nothing published yet, the load succeeds with an empty result and does not fail.
    EXPECT_FALSE(await(gateway.load(machine.userId, QStringLiteral("hisa"))));

    machine.publishStructure(QStringLiteral("hisa"), 2);
    const auto snapshot = await(gateway.load(machine.userId, QStringLiteral("hisa")));
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->version, 2);
    ASSERT_EQ(snapshot->rooms.size(), 1);
    EXPECT_EQ(snapshot->rooms[0].name, QStringLiteral("Kuhinja"));
    // The last argument is the version the caller already holds. Version 2 is published, which is
    // not newer than 2, so nothing comes back.
    EXPECT_FALSE(await(gateway.load(machine.userId, QStringLiteral("hisa"), 2)));

    // Another owner's project, or a team's, is refused until teams share projects.
    const QString other = machine.server.createUser(QStringLiteral("bojan@example.com"), kPassword);
    // The session still belongs to the machine's user; only the owner id passed in differs.
    EXPECT_EQ(teamFailureOf(gateway.load(other, QStringLiteral("hisa"))),
        ViewerTeamFailure::permissionDenied);
    EXPECT_EQ(teamFailureOf(gateway.load(machine.userId, QStringLiteral("hisa"), 0,
                  QStringLiteral("6fa459ea-ee8a-4ca4-894e-db77e160355e"))),
        ViewerTeamFailure::permissionDenied);

    // The order matters: the late acknowledgement of 1 after 2 succeeds but must not lower the
    // stored generation, so the one row below still reads 2.
    await(gateway.acknowledgeApplied(kInstallation, 2, machine.userId, QStringLiteral("hisa")));
    await(gateway.acknowledgeApplied(kInstallation, 1, machine.userId, QStringLiteral("hisa")));
    EXPECT_EQ(machine.server.sql(
                  "SELECT generation::text, client_kind FROM public.korvane_structure_acks"),
        (SqlRows{ { "2", "viewer" } }));
    // A generation not yet published is refused, and so is what is no installation id.
    EXPECT_EQ(teamFailureOf(gateway.acknowledgeApplied(
                  QStringLiteral("namestitev-1"), 2, machine.userId, QStringLiteral("hisa"))),
        ViewerTeamFailure::invalidInput);
    EXPECT_EQ(teamFailureOf(gateway.acknowledgeApplied(
                  kInstallation, 3, machine.userId, QStringLiteral("hisa"))),
        ViewerTeamFailure::invalidInput);
}

TEST(CloudProjectGatewaysEndToEnd, TheLinkReportsHealthBackedByItsCounters)
{
    ProjectMachine machine;
    // Without the sibling's attestation the new control epoch waits for its confirmation.
    EXPECT_EQ(machine.link(QStringLiteral("bind"), std::nullopt)->state, QStringLiteral("pending"));
    // Binding again, now with the attestation, confirms the pending link. No structure is
    // published yet, so it waits for delivery.
    const auto bound = machine.link(QStringLiteral("bind"));
    ASSERT_TRUE(bound);
    EXPECT_EQ(bound->state, QStringLiteral("waiting_for_delivery"));
    EXPECT_TRUE(bound->receiverEnabled);

    // Publishing moves the health on by one step: version 3 is there, but no client has
    // acknowledged it yet.
    machine.publishStructure(QStringLiteral("hisa"), 3);
    EXPECT_EQ(machine.link(QStringLiteral("connection_health"))->state,
        QStringLiteral("waiting_for_client"));
    ViewerStructureGateway gateway(*machine.service);
    // The acknowledged generation has to be the published one, 3, for the health to report the
    // change as applied.
    await(gateway.acknowledgeApplied(kInstallation, 3, machine.userId, QStringLiteral("hisa")));
    EXPECT_EQ(machine.link(QStringLiteral("connection_health"))->message(),
        QStringLiteral("Zadnja sprememba je prejeta in uporabljena v Korvaneu."));

    const auto disconnected = machine.link(QStringLiteral("disconnect"));
    ASSERT_TRUE(disconnected);
    EXPECT_TRUE(disconnected->disconnected());
    EXPECT_FALSE(disconnected->receiverEnabled);
}

TEST(CloudProjectGatewaysEndToEnd, ARetargetMovesTheConfirmedLinkOnlyAndIsRefusedOtherwise)
{
    ProjectMachine machine;
    // The target project needs a head of its own, since the retarget names the revision it expects
    // there. The digest 'b' keeps that key apart from the one of "hisa".
    seedRevision(
        machine.server, machine.userId, QStringLiteral("vikend"), QStringLiteral("Vikend"), 'b');
    // This bind carries the attestation, so the link is confirmed and may be moved.
    ASSERT_TRUE(machine.link(QStringLiteral("bind")));
    // A retarget must name the link's current connection id and control epoch, so both are read
    // from the row. The epoch arrives as text and is parsed below.
    const SqlRows link = machine.server.sql(
        "SELECT connection_id, control_epoch::text FROM public.korvane_structure_links");
    ViewerStructureRetargetRequest request;
    request.attestation = kAttestation;
    request.expectedCompanyId = kCompany;
    request.expectedConnectionId = QString::fromStdString(*link.at(0).at(0));
    request.expectedControlEpoch = std::stoll(*link.at(0).at(1));
    request.expectedProjectId = QStringLiteral("hisa");
    request.expectedTargetRevisionKey = QString(64, u'b');
    // The operation id becomes the connection id of the moved link, and repeating it makes a
    // second call find the move done.
    request.operationId = QStringLiteral("operacija-1");
    request.ownerId = machine.userId;
    request.projectId = QStringLiteral("vikend");
    request.roomMappings = { { QStringLiteral("r1"), QStringLiteral("prostor-2") } };
    request.sourceProjectId = kSibling;
    ViewerStructureGateway gateway(*machine.service);

    // Gives the code of a refused retarget, or an empty string when it went through. A failure of
    // another type is not caught and fails the test.
    const auto refusal = [&gateway](const ViewerStructureRetargetRequest &sent) {
        try {
            await(gateway.retarget(sent));
        } catch (const ViewerStructureRetargetException &failure) {
            return failure.code();
        }
        return QString();
    };
    // Each refused request is a copy of the valid one with a single field changed, so the code can
    // only come from that field. They run before the move, which replaces the link they name.
    ViewerStructureRetargetRequest staleEpoch = request;
    staleEpoch.expectedControlEpoch += 1;
    EXPECT_EQ(refusal(staleEpoch), QStringLiteral("retarget_conflict"));
    ViewerStructureRetargetRequest staleRevision = request;
    staleRevision.expectedTargetRevisionKey = QString(64, u'c');
    EXPECT_EQ(refusal(staleRevision), QStringLiteral("retarget_conflict"));
    ViewerStructureRetargetRequest unattested = request;
    unattested.attestation.clear();
    EXPECT_EQ(refusal(unattested), QStringLiteral("source_authority_required"));

    // The unchanged request still matches the link's connection id and epoch, which also shows
    // that the three refusals left the link as it was.
    const auto moved = await(gateway.retarget(request));
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->connectionId, QStringLiteral("operacija-1"));
    EXPECT_EQ(moved->roomMappings, request.roomMappings);
    // The same operation again finds it done; the old link is gone.
    EXPECT_EQ(await(gateway.retarget(request))->connectionId, QStringLiteral("operacija-1"));
    EXPECT_EQ(machine.server.sql("SELECT project_id FROM public.korvane_structure_links"),
        (SqlRows{ { "vikend" } }));
}

TEST(CloudProjectGatewaysEndToEnd, ARetargetOfALinkAwaitingConfirmationPassesTheBackendsAnswerOn)
{
    ProjectMachine machine;
    seedRevision(
        machine.server, machine.userId, QStringLiteral("vikend"), QStringLiteral("Vikend"), 'b');
    ASSERT_TRUE(machine.link(QStringLiteral("bind"), std::nullopt));
    const SqlRows link = machine.server.sql(
        "SELECT connection_id, control_epoch::text FROM public.korvane_structure_links");
    // The values are positional, in the order of the fields set one by one in the test above; the
    // empty braces are the room mappings.
    ViewerStructureRetargetRequest request{ kAttestation, kCompany,
        QString::fromStdString(*link.at(0).at(0)), std::stoll(*link.at(0).at(1)),
        QStringLiteral("hisa"), QString(64, u'b'), QStringLiteral("operacija-2"), machine.userId,
        QStringLiteral("vikend"), {}, kSibling };
    // The pending answer comes as a BackendFunctionFailure with its status and body, not as the
    // ViewerStructureRetargetException that the conflicts raise.
    try {
        await(ViewerStructureGateway(*machine.service).retarget(request));
        ADD_FAILURE() << "an unconfirmed link was moved";
    } catch (const BackendFunctionFailure &failure) {
        EXPECT_EQ(failure.status(), 503);
        EXPECT_TRUE(failure.body().contains("retarget_confirmation_pending"));
    }
}

TEST(CloudProjectGatewaysEndToEnd, FoldersAreArchivedAgainstTheCurrentRevision)
{
    ProjectMachine machine;
    ViewerFolderArchiveGateway gateway(*machine.service);
    const QString revision(64, u'a');
    // A project with a head but nothing archived is available with no records, unlike one without
    // a head, which is unavailable.
    const ViewerFolderArchiveSnapshot empty =
        await(gateway.loadProjectArchives(machine.userId, QStringLiteral("hisa")));
    EXPECT_TRUE(empty.available);
    EXPECT_EQ(empty.revisionKey, revision);
    EXPECT_TRUE(empty.records.isEmpty());

    // The generation is compared as text, so the test asks only whether it changed, not by how
    // much.
    const auto syncGeneration = [&machine] {
        return machine.server.sql("SELECT generation::text FROM public.korvane_sync_generations")
            .at(0)
            .at(0)
            .value();
    };
    const std::string before = syncGeneration();
    // The first argument chooses the direction: true archives the folder, false restores it.
    const ViewerFolderArchiveSnapshot archived = await(gateway.setArchived(
        true, revision, QStringLiteral("mapa-1"), machine.userId, QStringLiteral("hisa")));
    // The owner's other installations hear of the change.
    EXPECT_NE(syncGeneration(), before);
    EXPECT_EQ(archived.archivedFolderIds(), QSet<QString>({ QStringLiteral("mapa-1") }));
    EXPECT_EQ(await(gateway.loadProjectArchives(machine.userId, QStringLiteral("hisa"))), archived);
    // The lifecycle row carries the archived folders to the library.
    EXPECT_EQ(machine.server.sql("SELECT array_to_string(archived_folder_ids, ',') FROM "
                                 "public.korvane_project_lifecycles"),
        (SqlRows{ { "mapa-1" } }));

    // A head that moved on since the caller looked is a conflict.
    EXPECT_EQ(teamFailureOf(gateway.setArchived(false, QString(64, u'9'), QStringLiteral("mapa-1"),
                  machine.userId, QStringLiteral("hisa"))),
        ViewerTeamFailure::conflict);
    // The refused call changed nothing, so the folder is still archived here, and the same restore
    // with the current revision empties the records.
    EXPECT_TRUE(await(gateway.setArchived(false, revision, QStringLiteral("mapa-1"), machine.userId,
                          QStringLiteral("hisa")))
                    .records.isEmpty());

    // Another owner's project is refused; a project without a head has no archive to offer.
    const QString other = machine.server.createUser(QStringLiteral("bojan@example.com"), kPassword);
    EXPECT_EQ(teamFailureOf(gateway.loadProjectArchives(other, QStringLiteral("hisa"))),
        ViewerTeamFailure::permissionDenied);
    EXPECT_FALSE(
        await(gateway.loadProjectArchives(machine.userId, QStringLiteral("nobena"))).available);
}

} // namespace
} // namespace korvane::cloud_project_gateways_end_to_end_test
