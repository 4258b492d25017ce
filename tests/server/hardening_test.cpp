// What hostile and failing traffic does to the server: deeply nested JSON, database
// connections that the database ends.
#include "realtime_test_client.h"
#include "server_test_helpers.h"

#include <gtest/gtest.h>

namespace korvane::testing {
namespace {

QByteArray deeplyNested(int levels)
{
    return QByteArray(levels, '[') + QByteArray(levels, ']');
}

TEST(CloudHardening, DeeplyNestedJsonIsRefusedAndTheServerAnswersOn)
{
    SignedInServer signedIn;
    const CloudTestServer &server = signedIn.server;
    const QByteArray deep = "{\"email\":" + deeplyNested(100'000) + "}";
    struct Case
    {
        const char *path;
        QByteArray token;
    };
    const Case cases[] = {
        { "/auth/v1/signup", {} },
        { "/rest/v1/rpc/korvane_test_write", signedIn.token },
        { "/functions/v1/korvane-test-echo", signedIn.token },
        { "/storage/v1/object/sign/korvane-project-backups/a/b", signedIn.token },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const TestHttpReply reply = server.send("POST", QString::fromLatin1(c.path), deep, c.token);
        EXPECT_EQ(reply.status, 400) << reply.body.toStdString();
    }
    // Just within the limit still parses.
    const TestHttpReply shallow =
        server.send("POST", QStringLiteral("/functions/v1/korvane-test-echo"),
            "{\"a\":" + deeplyNested(255) + "}", signedIn.token);
    EXPECT_EQ(shallow.status, 200) << shallow.body.toStdString();

    RealtimeClient client(server, server.publishableKey());
    client.send(TestJson::parse("{\"type\":\"heartbeat\",\"ref\":1}"));
    EXPECT_EQ(client.next(), realtimeReply(1, "ok"));
    client.sendText("{\"type\":\"heartbeat\",\"ref\":" + deeplyNested(30'000) + "}");
    EXPECT_EQ(client.next(),
        (TestJson{ { "type", "reply" }, { "ref", nullptr }, { "status", "error" } }));
    client.send(TestJson{ { "type", "heartbeat" }, { "ref", 2 } });
    EXPECT_EQ(client.next(), realtimeReply(2, "ok"));
}

TEST(CloudHardening, DatabaseConnectionsEndedByTheDatabaseAreReplaced)
{
    RealtimeServer realtime;
    const CloudTestServer &server = realtime.server;
    RealtimeClient before(server, server.publishableKey());
    realtime.joinOwnChannel(before);

    const SqlRows ended = server.sql(
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
        "WHERE application_name = 'korvane_cloud_server' AND datname = current_database()");
    ASSERT_GE(ended.size(), 2u); // the listener and at least one pooled connection

    // Every call finds a lost connection first, and runs again on a new one.
    for (int call = 1; call <= 10; ++call) {
        SCOPED_TRACE(call);
        const TestHttpReply reply = realtime.rpc(QStringLiteral("korvane_test_write"),
            jsonBody(TestJson{ { "p_client", 1 }, { "p_sequence", call } }));
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
    }

    // The listener's sockets are closed; once it listens again, a new join gets hints.
    EXPECT_TRUE(before.isClosed());
    // Until then the hub turns sockets away.
    std::unique_ptr<RealtimeClient> after;
    for (int attempt = 0; attempt < 100 && !after; ++attempt) {
        after = std::make_unique<RealtimeClient>(server, server.publishableKey());
        after->send(TestJson{ { "type", "heartbeat" }, { "ref", 99 } });
        if (after->next() != realtimeReply(99, "ok")) {
            after.reset();
        }
    }
    ASSERT_TRUE(after);
    realtime.joinOwnChannel(*after);
    realtime.notify(realtime.ownChannel, "changed");
    EXPECT_EQ(after->next(), realtimeBroadcast(realtime.ownChannel, "changed"));
}

} // namespace
} // namespace korvane::testing
