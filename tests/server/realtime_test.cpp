// The realtime socket: joins the SQL rule allows or refuses, leaving, heartbeats, a new
// token, channels of several sessions on one socket, and broadcasts that come only from
// pg_notify.
#include "realtime_test_client.h"
#include "server_test_helpers.h"

#include <gtest/gtest.h>

namespace korvane::testing {
namespace {

TEST(CloudRealtime, TheJoinRuleDecidesWhoFollowsAChannel)
{
    RealtimeServer realtime;
    RealtimeClient client(realtime.server, realtime.server.publishableKey());
    ASSERT_TRUE(client.isOpen());
    struct Case
    {
        const char *name;
        std::string channel;
        QByteArray token;
        const char *reply;
        const char *status;
    };
    const Case cases[] = {
        { "own channel", realtime.ownChannel, realtime.token, "ok", "subscribed" },
        { "another user's channel", realtime.otherChannel, realtime.token, "error",
            "channel_error" },
        { "no token", realtime.otherChannel, {}, "error", "channel_error" },
        { "bad token", realtime.otherChannel, "not-a-token", "error", "channel_error" },
        { "channel of no one", "korvane-sync:x'); drop table t;--", realtime.token, "error",
            "channel_error" },
    };
    int ref = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        client.send(TestJson{ { "type", "join" }, { "ref", ++ref }, { "channel", c.channel },
            { "accessToken", c.token.toStdString() } });
        EXPECT_EQ(client.next(), realtimeReply(ref, c.reply));
        EXPECT_EQ(client.next(), realtimeStatus(c.channel, c.status));
    }
    // A refused join followed nothing: only the own channel's hint arrives.
    realtime.notify(realtime.otherChannel, "changed");
    realtime.notify(realtime.ownChannel, "changed");
    EXPECT_EQ(client.next(), realtimeBroadcast(realtime.ownChannel, "changed"));
}

TEST(CloudRealtime, BroadcastsComeFromNotificationsUntilTheClientLeaves)
{
    RealtimeServer realtime;
    RealtimeClient client(realtime.server, realtime.server.publishableKey());
    realtime.joinOwnChannel(client);

    realtime.notify(realtime.ownChannel, "changed");
    EXPECT_EQ(client.next(), realtimeBroadcast(realtime.ownChannel, "changed"));
    realtime.server.hook("POST", QStringLiteral("broadcast"),
        TestJson{ { "channel", realtime.ownChannel }, { "event", "renamed" } });
    EXPECT_EQ(client.next(), realtimeBroadcast(realtime.ownChannel, "renamed"));

    // What clients send never reaches other clients.
    client.send(TestJson{ { "type", "broadcast" }, { "ref", 2 }, { "channel", realtime.ownChannel },
        { "event", "forged" } });
    EXPECT_EQ(client.next(), realtimeReply(2, "error"));
    client.send(TestJson{ { "type", "heartbeat" }, { "ref", 3 } });
    EXPECT_EQ(client.next(), realtimeReply(3, "ok"));
    client.send(TestJson{ { "type", "leave" }, { "ref", 4 }, { "channel", realtime.ownChannel } });
    EXPECT_EQ(client.next(), realtimeReply(4, "ok"));
    EXPECT_EQ(client.next(), realtimeStatus(realtime.ownChannel, "closed"));

    // After leaving, a hint goes past.
    realtime.expectNoHint(client, 5);
}

TEST(CloudRealtime, ANewTokenKeepsOnlyTheChannelsItMayFollow)
{
    RealtimeServer realtime;
    RealtimeClient client(realtime.server, realtime.server.publishableKey());
    realtime.joinOwnChannel(client);

    // The same user's refreshed token keeps the channel.
    const TestHttpReply refreshed =
        realtime.server.send("POST", QStringLiteral("/auth/v1/token?grant_type=refresh_token"),
            jsonBody(TestJson{ { "refresh_token", realtime.session["refresh_token"] } }));
    ASSERT_EQ(refreshed.status, 200);
    client.send(TestJson{ { "type", "token" }, { "ref", 2 },
        { "accessToken", accessToken(refreshed.json()).toStdString() } });
    EXPECT_EQ(client.next(), realtimeReply(2, "ok"));
    realtime.notify(realtime.ownChannel, "changed");
    EXPECT_EQ(client.next(), realtimeBroadcast(realtime.ownChannel, "changed"));

    // Another user's token does not.
    client.send(TestJson{
        { "type", "token" }, { "ref", 3 }, { "accessToken", realtime.otherToken.toStdString() } });
    EXPECT_EQ(client.next(), realtimeReply(3, "ok"));
    EXPECT_EQ(client.next(), realtimeStatus(realtime.ownChannel, "channel_error"));
    realtime.expectNoHint(client, 4);
}

TEST(CloudRealtime, ChannelsCloseWhenTheirSessionEnds)
{
    RealtimeServer realtime;
    const CloudTestServer &server = realtime.server;
    RealtimeClient signedOut(server, server.publishableKey());
    realtime.joinOwnChannel(signedOut);
    // A sign-out closes the session's channels at once.
    EXPECT_EQ(server.send("POST", QStringLiteral("/auth/v1/logout?scope=local"), {}, realtime.token)
                  .status,
        204);
    EXPECT_EQ(signedOut.next(), realtimeStatus(realtime.ownChannel, "closed"));

    // An expired one at the next housekeeping, which also purges what has expired.
    const TestJson session =
        server.signIn(QStringLiteral("ana@example.com"), QStringLiteral("geslo-123"));
    RealtimeClient expired(server, server.publishableKey());
    expired.send(TestJson{ { "type", "join" }, { "ref", 1 }, { "channel", realtime.ownChannel },
        { "accessToken", session["access_token"] } });
    EXPECT_EQ(expired.next(), realtimeReply(1, "ok"));
    EXPECT_EQ(expired.next(), realtimeStatus(realtime.ownChannel, "subscribed"));
    server.sql("UPDATE auth.access_tokens SET expires_at = now() - interval '1 second'");
    server.sql("UPDATE storage.signed_links SET expires_at = now() - interval '1 second'");
    const TestJson purged = server.hook("POST", QStringLiteral("housekeeping"));
    EXPECT_EQ(expired.next(), realtimeStatus(realtime.ownChannel, "closed"));
    // The signed-out session's token goes; a live session keeps its newest, expired or not, so
    // that its client can still sign out with it (and with nothing else).
    EXPECT_EQ(purged.value("accessTokens", 0), 1) << purged.dump();
    EXPECT_EQ(server.sql("SELECT count(*) FILTER (WHERE s.revoked_at IS NULL), count(*) "
                         "FROM auth.access_tokens a JOIN auth.sessions s ON s.id = a.session_id"),
        (SqlRows{ { "2", "2" } }));
    // The refresh tokens live on: the session can still be refreshed.
    EXPECT_EQ(server
                  .send("POST", QStringLiteral("/auth/v1/token?grant_type=refresh_token"),
                      jsonBody(TestJson{ { "refresh_token", session["refresh_token"] } }))
                  .status,
        200);
}

TEST(CloudRealtime, EachChannelEndsWithTheSessionItWasJoinedWith)
{
    RealtimeServer realtime;
    const CloudTestServer &server = realtime.server;
    RealtimeClient client(server, server.publishableKey());
    realtime.joinOwnChannel(client);
    // A later join on the same socket with another account's token.
    client.send(TestJson{ { "type", "join" }, { "ref", 2 }, { "channel", realtime.otherChannel },
        { "accessToken", realtime.otherToken.toStdString() } });
    EXPECT_EQ(client.next(), realtimeReply(2, "ok"));
    EXPECT_EQ(client.next(), realtimeStatus(realtime.otherChannel, "subscribed"));

    // The first account signs out everywhere: its channel closes, the other's stays.
    EXPECT_EQ(
        server.send("POST", QStringLiteral("/auth/v1/logout?scope=global"), {}, realtime.token)
            .status,
        204);
    EXPECT_EQ(client.next(), realtimeStatus(realtime.ownChannel, "closed"));
    realtime.notify(realtime.ownChannel, "changed");
    realtime.notify(realtime.otherChannel, "changed");
    EXPECT_EQ(client.next(), realtimeBroadcast(realtime.otherChannel, "changed"));
}

TEST(CloudRealtime, SocketsNeedThePublishableKey)
{
    CloudTestServer server;
    RealtimeClient client(server, "kv_publishable_wrong");
    EXPECT_TRUE(client.isClosed());
}

} // namespace
} // namespace korvane::testing
