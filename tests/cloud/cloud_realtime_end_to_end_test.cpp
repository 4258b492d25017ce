// The owner's sync hints through the real gateway: a change written by another session, a
// channel of another owner, and sign-out.
#include "cloud/realtime/backend_realtime_client.h"
#include "cloud/realtime/viewer_cloud_sync_hint_stream.h"
#include "cloud/supabase_viewer_cloud_transport.h"
#include "cloud_await.h"
#include "cloud_client_machine.h"

#include <QDeadlineTimer>

#include <gtest/gtest.h>

namespace korvane::cloud_realtime_end_to_end_test {
namespace {

using namespace korvane::testing;

// Runs the event loop until `done` holds or the limit passes (a guard against a hang).
template <typename Done>
bool runUntil(Done done)
{
    QDeadlineTimer limit(15'000);
    while (!done() && !limit.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

// A signed-in service of `machine`'s user in a home folder of its own, with its hints.
struct Watcher
{
    QTemporaryDir home;
    std::unique_ptr<ViewerCloudService> service;
    std::unique_ptr<ViewerCloudSyncHintStream> stream;
    QList<ViewerCloudSyncHint> hints;

    explicit Watcher(const ClientMachine &machine)
    {
        ViewerCloudEnvironment environment = machine.environment();
        environment.paths = AppPaths(PathPolicy::portable(), home.path());
        environment.cacheRoot = home.filePath(QStringLiteral("cache"));
        service = ViewerCloudConfiguration::initializeIfConfigured(machine.settings(), environment);
        await(service->signIn(kEmail, kPassword));
        stream = service->watchOwnerChanges();
        stream->listen([this](const ViewerCloudSyncHint &hint) { hints.append(hint); });
    }

    bool waitForHints(int count)
    {
        return runUntil([&] { return hints.size() >= count; });
    }
};

ViewerCloudSyncHint hintFor(const ClientMachine &machine, bool connected, bool changed)
{
    return ViewerCloudSyncHint{ machine.userId, connected, changed };
}

void archivePhoto(const CloudTestServer &server, const QByteArray &bearer, const char *photoId)
{
    const TestJson body{ { "p_project_id", "hisa" }, { "p_item_type", "photo" },
        { "p_item_id", photoId }, { "p_archived", true } };
    const TestHttpReply reply =
        server.send("POST", QStringLiteral("/rest/v1/rpc/set_korvane_viewer_archive_item"),
            QByteArray::fromStdString(body.dump()), bearer);
    ASSERT_EQ(reply.status, 200);
}

TEST(CloudRealtimeEndToEnd, ASecondSessionsWriteBringsOneChangeHint)
{
    ClientMachine machine;
    Watcher watcher(machine);
    ASSERT_TRUE(watcher.waitForHints(1));
    EXPECT_EQ(watcher.hints[0], hintFor(machine, true, false));

    const QByteArray otherSession = QByteArray::fromStdString(
        machine.server.signIn(kEmail, kPassword).value("access_token", ""));
    archivePhoto(machine.server, otherSession, "foto-1");
    ASSERT_TRUE(watcher.waitForHints(2));
    EXPECT_EQ(watcher.hints[1], hintFor(machine, true, true));
    // Hints of one socket arrive in order: had the first write brought two, the second
    // write's hint would come third.
    archivePhoto(machine.server, otherSession, "foto-2");
    ASSERT_TRUE(watcher.waitForHints(3));
    EXPECT_EQ(watcher.hints,
        (QList{ hintFor(machine, true, false), hintFor(machine, true, true),
            hintFor(machine, true, true) }));
}

TEST(CloudRealtimeEndToEnd, AnotherOwnersChannelIsRefused)
{
    ClientMachine machine;
    const QString otherId =
        machine.server.createUser(QStringLiteral("bojan@example.com"), kPassword);
    Watcher watcher(machine);
    ASSERT_TRUE(watcher.waitForHints(1));

    // The app never asks for it: a stream for another owner ends at once.
    bool ended = false;
    watcher.service->transport().watchSyncChanges(otherId)->listen({}, [&ended] { ended = true; });
    EXPECT_TRUE(ended);

    // Asked for all the same, the gateway refuses the join.
    BackendRealtimeClient *realtime = watcher.service->transport().client().realtime();
    ASSERT_NE(realtime, nullptr);
    std::optional<BackendRealtimeStatus> status;
    realtime->channel(u"korvane-sync:"_qs + otherId)
        ->subscribe([&status](BackendRealtimeStatus given) { status = given; });
    ASSERT_TRUE(runUntil([&] { return status.has_value(); }));
    EXPECT_EQ(*status, BackendRealtimeStatus::channelError);
}

TEST(CloudRealtimeEndToEnd, NoHintArrivesAfterSignOut)
{
    ClientMachine machine;
    Watcher signingOut(machine);
    ASSERT_TRUE(signingOut.waitForHints(1));
    await(signingOut.service->signOut());

    // Another window signed in afterwards sees the change; the signed-out one does not.
    Watcher witness(machine);
    ASSERT_TRUE(witness.waitForHints(1));
    machine.server.sql(
        "INSERT INTO public.korvane_cloud_archive_items (user_id, project_id, item_type, item_id)"
        " VALUES ($1::uuid, 'hisa', 'photo', 'foto-1')",
        { machine.userId.toStdString() });
    ASSERT_TRUE(witness.waitForHints(2));
    EXPECT_EQ(witness.hints[1], hintFor(machine, true, true));
    settle();
    EXPECT_EQ(signingOut.hints, QList{ hintFor(machine, true, false) });
}

} // namespace
} // namespace korvane::cloud_realtime_end_to_end_test
