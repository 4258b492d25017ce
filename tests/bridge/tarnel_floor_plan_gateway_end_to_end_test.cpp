// The floor-plan gateway and import against the real gateway: the owner's and a granted member's
// image download, the body sent, answers of the wrong kind, a sign-out during a download, and a
// plan whose generation moved on.
#include "bridge/floor_plans/supabase_viewer_tarnel_floor_plan_gateway.h"
#include "bridge/floor_plans/viewer_tarnel_floor_plan_sync.h"
#include "bridge/viewer_tarnel_floor_plan_held.h"
#include "cloud/backend_client_failures.h"
#include "cloud/cloud_await.h"
#include "cloud/cloud_client_machine.h"
#include "cloud/supabase_viewer_cloud_transport.h"
#include "tarnel_floor_plan_fixture.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>

namespace korvane {
namespace {

using namespace korvane::testing;

const QString kProject = QStringLiteral("hisa");

// Gives the message of the Failure a future ends with. A future that succeeds gives a null string,
// so comparing with an expected text then fails; an exception of another type passes through to
// the test.
template <typename T>
QString messageOf(QFuture<T> future)
{
    try {
        await(future);
    } catch (const Failure &failure) {
        return failure.message();
    }
    return QString();
}

// The owner's project with a published plan of floor "f1" at a generation.
struct PlanMachine : ClientMachine
{
    std::unique_ptr<ViewerCloudService> service = start();
    QByteArray image = pngImage(40, 30, 12);
    // Built from `image`, which must stay declared above it: members are initialised in order of
    // declaration, and the plan takes its hash and byte length from those bytes.
    KorvaneTarnelFloorPlan plan =
        plainPlan(QStringLiteral("f1"), QStringLiteral("Pritličje"), image, 40, 30);

    PlanMachine()
    {
        await(service->signIn(kEmail, kPassword));
        publish(5);
    }

    // What the viewer holds, built locally without asking the server. The caller picks the
    // version, so a test can hold generation 5 while the server is already at 6.
    KorvaneStructureSnapshot snapshot(qint64 version) const
    {
        KorvaneStructureSnapshot snapshot;
        snapshot.version = version;
        snapshot.projectId = kProject;
        snapshot.projectName = QString::fromUtf16(u"Hiša");
        snapshot.updatedAt = plan.updatedAt;
        snapshot.floors = { { QStringLiteral("f1"), QStringLiteral("Pritličje"), 0 } };
        snapshot.floorPlans = { plan };
        return snapshot;
    }

    // Writes straight to the database, past the client under test. The plan and image are the same
    // at each generation and only the version moves. The floor's id and name are spelled out again
    // here and must stay in step with snapshot().
    void publish(qint64 version)
    {
        // The plan goes through text because the model's JSON and the test's JSON are different
        // types.
        TestJson plans = TestJson::array({ TestJson::parse(writeJson(plan.toJson())) });
        const TestJson json = { { "version", version }, { "projectId", kProject.toStdString() },
            { "projectName", "Hiša" }, { "updatedAt", "2026-03-01T10:00:00Z" },
            { "floors", TestJson::array({ TestJson{ { "id", "f1" }, { "name", "Pritličje" } } }) },
            { "rooms", TestJson::array() }, { "floorPlans", plans } };
        server.sql("SELECT public.korvane_test_publish_floor_plans($1::uuid, $2::jsonb, "
                   "ARRAY[$3]::text[])",
            { userId.toStdString(), json.dump(), image.toHex().toStdString() });
    }

    SupabaseViewerTarnelFloorPlanGateway gateway()
    {
        return SupabaseViewerTarnelFloorPlanGateway(service->transport().client());
    }

    // The owner is the machine's first user whoever is signed in; `team` is what a member adds to
    // reach that owner's project. The gateway is a temporary that is gone when this returns, so
    // the download has to finish without it.
    QFuture<QByteArray> readAsset(qint64 generation, std::optional<QString> team = std::nullopt)
    {
        return gateway().readAsset(generation, userId, plan, kProject, team);
    }

    // The server's own record of the requests it got, narrowed to one family, so a test can prove
    // what was sent and also that nothing was.
    std::vector<TestJson> logOf(const char *family)
    {
        std::vector<TestJson> entries;
        for (const TestJson &entry : server.hook("GET", QStringLiteral("log"))) {
            if (entry["family"] == family) {
                entries.push_back(entry);
            }
        }
        return entries;
    }
};

TEST(TarnelFloorPlanGatewayEndToEnd, TheOwnerReadsVerifiedBytesAndChecksThePlan)
{
    PlanMachine machine;
    EXPECT_EQ(await(machine.readAsset(5)), machine.image);
    EXPECT_TRUE(await(
        machine.gateway().isCurrentAsset(5, machine.userId, machine.plan, kProject, std::nullopt)));
    // One entry after both a read and a check: isCurrentAsset asks through an rpc, not through the
    // function.
    const auto functions = machine.logOf("function");
    ASSERT_EQ(functions.size(), 1u);
    // The whole list is compared, so a parameter added to the body fails here too. Without a team,
    // no team is named.
    EXPECT_EQ(functions[0]["parameters"],
        TestJson({ "action", "ownerId", "projectId", "generation", "floorId", "sha256",
            "expectedCompanyId", "sourceProjectId" }));
    bool asked = false;
    for (const TestJson &entry : machine.logOf("rpc")) {
        if (entry["name"] == "korvane_structure_floor_plan_ref") {
            asked = true;
            // Unlike the function's body, the rpc names its team parameter even when there is no
            // team.
            EXPECT_EQ(entry["parameters"].back(), "p_team_id");
        }
    }
    EXPECT_TRUE(asked);

    // Another owner's project, without a team, is refused.
    const QString other = machine.server.createUser(QStringLiteral("bojan@example.com"), kPassword);
    const auto refused =
        machine.gateway().readAsset(5, other, machine.plan, kProject, std::nullopt);
    EXPECT_THROW(await(refused), BackendFunctionFailure);

    // An answer longer than the plan's image is read to one byte past it and refused.
    KorvaneTarnelFloorPlan shorter = machine.plan;
    // Only the length is changed. The hash still fits the served image, so a match of the hash
    // alone must not let the answer in.
    shorter.byteLength -= 10;
    EXPECT_EQ(messageOf(machine.gateway().readAsset(5, machine.userId, shorter, kProject, {})),
        QStringLiteral("Tlorisa ni mogoče varno prenesti."));

    // An answer of 200 that is not bytes is no image.
    machine.server.hook("POST", QStringLiteral("rules"),
        TestJson{ { "family", "function" }, { "name", "korvane-live-structure" },
            { "action", "reply" }, { "status", 200 }, { "body", { { "ok", true } } } });
    EXPECT_EQ(messageOf(machine.readAsset(5)), QStringLiteral("Tlorisa ni mogoče varno prenesti."));
}

TEST(TarnelFloorPlanGatewayEndToEnd, AMemberWithAGrantReadsThePlan)
{
    // Access is built up one row at a time: membership, then the team's share, then the member's
    // own grant. The read is tried before the share, before the grant and after it, so each
    // missing step is seen to refuse.
    PlanMachine machine;
    const QString memberId =
        machine.server.createUser(QStringLiteral("bojan@example.com"), kPassword);
    const std::string team =
        *machine.server
             .sql("INSERT INTO public.korvane_teams (name) VALUES ('Ekipa') RETURNING id::text")
             .at(0)
             .at(0);
    machine.server.sql("INSERT INTO public.korvane_team_members (team_id, user_id, role) VALUES "
                       "($1::uuid, $2::uuid, 'member')",
        { team, memberId.toStdString() });
    // The same service changes accounts, so the gateways made from here on ask as the member.
    await(machine.service->signOut());
    await(machine.service->signIn(QStringLiteral("bojan@example.com"), kPassword));
    const QString teamId = QString::fromStdString(team);
    // Not shared yet.
    EXPECT_THROW(await(machine.readAsset(5, teamId)), BackendFunctionFailure);
    machine.server.sql("INSERT INTO public.korvane_team_project_shares (team_id, owner_id, "
                       "project_id) VALUES ($1::uuid, $2::uuid, $3)",
        { team, machine.userId.toStdString(), kProject.toStdString() });
    // Shared with the team, but the member holds no grant of their own yet.
    EXPECT_THROW(await(machine.readAsset(5, teamId)), BackendFunctionFailure);
    machine.server.sql("INSERT INTO public.korvane_team_grants (team_id, user_id, owner_id, "
                       "project_id) VALUES ($1::uuid, $2::uuid, $3::uuid, $4)",
        { team, memberId.toStdString(), machine.userId.toStdString(), kProject.toStdString() });
    // The owner passed is still the first user, as the project remains theirs.
    EXPECT_EQ(await(machine.readAsset(5, teamId)), machine.image);
    EXPECT_TRUE(
        await(machine.gateway().isCurrentAsset(5, machine.userId, machine.plan, kProject, teamId)));
}

TEST(TarnelFloorPlanGatewayEndToEnd, AnAccountChangeDropsTheDownload)
{
    PlanMachine machine;
    machine.server.hook("POST", QStringLiteral("rules"),
        TestJson{ { "family", "function" }, { "name", "korvane-live-structure" },
            { "action", "stallAfter" }, { "uses", 1 } });
    QFuture<QByteArray> download = machine.readAsset(5);
    // Runs the event loop for 300 ms so that the request goes out and the download is under way
    // when the account signs out. Signing out at once could test a request that never started.
    QDeadlineTimer arrived(300);
    while (!arrived.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    await(machine.service->signOut());
    // Released only after the sign-out, so whatever the server still held back comes too late to
    // count.
    machine.server.hook("POST", QStringLiteral("release"), TestJson::object());
    EXPECT_EQ(messageOf(download), QString::fromUtf16(u"Račun Cloud se je spremenil."));

    // Signed out, nothing is sent.
    const size_t sent = machine.logOf("function").size();
    // The log is compared with its size just before, since it already holds the stalled download.
    // An equal size shows that the refusal came from the client itself.
    EXPECT_EQ(messageOf(machine.readAsset(5)), QString::fromUtf16(u"Prijava v Cloud je potekla."));
    EXPECT_EQ(machine.logOf("function").size(), sent);
}

TEST(TarnelFloorPlanGatewayEndToEnd, APlanOfAnOlderGenerationIsHeldUntilSync)
{
    PlanMachine machine;
    QTemporaryDir root;
    // The retry state belongs to the process, not to `sync`, so it is cleared here and again at
    // the end to keep tests from seeing each other's held plans.
    ViewerTarnelFloorPlanRetry::resetProcessState();
    ViewerTarnelFloorPlanSync sync(std::make_shared<SupabaseViewerTarnelFloorPlanGateway>(
                                       machine.service->transport().client()),
        ViewerTarnelFloorPlanReceiptStore(
            UserDataFolder(root.filePath(QStringLiteral("receipts")), std::nullopt)));
    ViewerProjectPackage package;
    package.path = root.filePath(QStringLiteral("hisa.korvane"));
    package.sha256 = QString(64, u'e');
    package.extractionDirectory = root.filePath(QStringLiteral("extracted"));
    QDir().mkpath(package.extractionDirectory);
    package.project.id = kProject;
    package.project.floorLevels = { { QStringLiteral("f1"), QStringLiteral("Pritličje"), 0 } };
    // The package counts as current throughout, so the refusals below come from the plan alone.
    const auto isCurrent = [] { return true; };

    // A first run fills the download cache and is not kept.
    const auto first =
        await(sync.prepare(package, isCurrent, machine.userId, machine.snapshot(5), {}, true));
    // The package's one floor gets its plan.
    EXPECT_EQ(first->changedCount(), 1);
    await(first->dispose());

    // The sibling publishes generation 6 while the viewer still holds 5.
    machine.publish(6);
    // Repeats the import with the snapshot of generation 5 and gives only its message, so the runs
    // below differ in nothing but the state left behind by earlier ones.
    const auto run = [&] {
        return messageOf(
            sync.prepare(package, isCurrent, machine.userId, machine.snapshot(5), {}, true));
    };
    // The image is already cached and its bytes are the same in generation 6, yet the run is
    // refused: having the bytes does not make the plan current.
    EXPECT_EQ(run(), QString::fromUtf16(u"Prejeti tloris ni več aktualen."));
    // The same call now gives the held message, because the failure before it is remembered.
    EXPECT_EQ(run(), ViewerTarnelFloorPlanHeld().message());
    // Lifts the hold for this owner and project. The next run asks again and gets the first
    // refusal back, not the held message, since the viewer still has generation 5.
    await(sync.retryFailedDownloads(machine.userId, kProject));
    EXPECT_EQ(run(), QString::fromUtf16(u"Prejeti tloris ni več aktualen."));
    // The new generation imports.
    EXPECT_EQ(await(sync.prepare(package, isCurrent, machine.userId, machine.snapshot(6), {}, true))
                  ->changedCount(),
        1);
    ViewerTarnelFloorPlanRetry::resetProcessState();
}

} // namespace
} // namespace korvane
