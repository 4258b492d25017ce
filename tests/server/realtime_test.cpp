// The realtime socket: joins the SQL rule allows or refuses, leaving, heartbeats, a new
// token, and broadcasts that come only from pg_notify.
#include "server_test_helpers.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkRequest>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <deque>

namespace korvane::testing {
namespace {

// One socket to the gateway; messages are read in the order they came.
class RealtimeClient
{
public:
    explicit RealtimeClient(const CloudTestServer &server, const QByteArray &key)
    {
        QUrl url = server.url();
        url.setScheme(QStringLiteral("wss"));
        url.setPath(QStringLiteral("/realtime/v1/websocket"));
        QNetworkRequest request(url);
        request.setRawHeader("apikey", key);
        m_socket.setSslConfiguration(server.sslConfiguration());
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, [this](const QString &text) {
            m_received.push_back(TestJson::parse(text.toStdString(), nullptr, false));
        });
        QObject::connect(&m_socket, &QWebSocket::disconnected, [this] { m_closed = true; });
        m_socket.open(request);
        waitFor([this] { return m_socket.state() == QAbstractSocket::ConnectedState || m_closed; });
    }

    bool isOpen() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    bool isClosed()
    {
        return waitFor([this] { return m_closed; });
    }

    void send(const TestJson &message)
    {
        m_socket.sendTextMessage(QString::fromStdString(message.dump()));
    }

    // The next message, or null when none came in time.
    TestJson next()
    {
        if (!waitFor([this] { return !m_received.empty(); })) {
            return nullptr;
        }
        TestJson message = m_received.front();
        m_received.pop_front();
        return message;
    }

private:
    template <typename Done>
    static bool waitFor(Done done)
    {
        QDeadlineTimer limit(10'000);
        while (!done() && !limit.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return done();
    }

    QWebSocket m_socket;
    std::deque<TestJson> m_received;
    bool m_closed = false;
};

TestJson reply(int ref, const char *status)
{
    return TestJson{ { "type", "reply" }, { "ref", ref }, { "status", status } };
}

TestJson status(const std::string &channel, const char *state)
{
    return TestJson{ { "type", "status" }, { "channel", channel }, { "status", state } };
}

TestJson broadcast(const std::string &channel, const char *event)
{
    return TestJson{ { "type", "broadcast" }, { "channel", channel }, { "event", event } };
}

struct RealtimeServer : SignedInServer
{
    std::string ownChannel = "korvane-sync:" + userId.toStdString();
    QString otherId =
        server.createUser(QStringLiteral("bor@example.com"), QStringLiteral("geslo-123"));
    std::string otherChannel = "korvane-sync:" + otherId.toStdString();
    QByteArray otherToken =
        accessToken(server.signIn(QStringLiteral("bor@example.com"), QStringLiteral("geslo-123")));

    void notify(const std::string &channel, const char *event) const
    {
        server.sql("SELECT pg_notify('korvane_realtime', $1)",
            { TestJson{ { "channel", channel }, { "event", event } }.dump() });
    }

    // Joins the own channel (ref 1).
    void joinOwnChannel(RealtimeClient &client) const
    {
        client.send(TestJson{ { "type", "join" }, { "ref", 1 }, { "channel", ownChannel },
            { "accessToken", token.toStdString() } });
        EXPECT_EQ(client.next(), reply(1, "ok"));
        EXPECT_EQ(client.next(), status(ownChannel, "subscribed"));
    }

    // Shows that `client` gets no hint of the own channel: once a second socket on it has one,
    // the hub has handed that hint to every socket, so the client's heartbeat answer must be
    // its next message.
    void expectNoHint(RealtimeClient &client, int ref) const
    {
        RealtimeClient witness(server, server.publishableKey());
        joinOwnChannel(witness);
        notify(ownChannel, "changed");
        EXPECT_EQ(witness.next(), broadcast(ownChannel, "changed"));
        client.send(TestJson{ { "type", "heartbeat" }, { "ref", ref } });
        EXPECT_EQ(client.next(), reply(ref, "ok"));
    }
};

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
        EXPECT_EQ(client.next(), reply(ref, c.reply));
        EXPECT_EQ(client.next(), status(c.channel, c.status));
    }
    // A refused join followed nothing: only the own channel's hint arrives.
    realtime.notify(realtime.otherChannel, "changed");
    realtime.notify(realtime.ownChannel, "changed");
    EXPECT_EQ(client.next(), broadcast(realtime.ownChannel, "changed"));
}

TEST(CloudRealtime, BroadcastsComeFromNotificationsUntilTheClientLeaves)
{
    RealtimeServer realtime;
    RealtimeClient client(realtime.server, realtime.server.publishableKey());
    realtime.joinOwnChannel(client);

    realtime.notify(realtime.ownChannel, "changed");
    EXPECT_EQ(client.next(), broadcast(realtime.ownChannel, "changed"));
    realtime.server.hook("POST", QStringLiteral("broadcast"),
        TestJson{ { "channel", realtime.ownChannel }, { "event", "renamed" } });
    EXPECT_EQ(client.next(), broadcast(realtime.ownChannel, "renamed"));

    // What clients send never reaches other clients.
    client.send(TestJson{ { "type", "broadcast" }, { "ref", 2 }, { "channel", realtime.ownChannel },
        { "event", "forged" } });
    EXPECT_EQ(client.next(), reply(2, "error"));
    client.send(TestJson{ { "type", "heartbeat" }, { "ref", 3 } });
    EXPECT_EQ(client.next(), reply(3, "ok"));
    client.send(TestJson{ { "type", "leave" }, { "ref", 4 }, { "channel", realtime.ownChannel } });
    EXPECT_EQ(client.next(), reply(4, "ok"));
    EXPECT_EQ(client.next(), status(realtime.ownChannel, "closed"));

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
    EXPECT_EQ(client.next(), reply(2, "ok"));
    realtime.notify(realtime.ownChannel, "changed");
    EXPECT_EQ(client.next(), broadcast(realtime.ownChannel, "changed"));

    // Another user's token does not.
    client.send(TestJson{
        { "type", "token" }, { "ref", 3 }, { "accessToken", realtime.otherToken.toStdString() } });
    EXPECT_EQ(client.next(), reply(3, "ok"));
    EXPECT_EQ(client.next(), status(realtime.ownChannel, "channel_error"));
    realtime.expectNoHint(client, 4);
}

TEST(CloudRealtime, SocketsNeedThePublishableKey)
{
    CloudTestServer server;
    RealtimeClient client(server, "kv_publishable_wrong");
    EXPECT_TRUE(client.isClosed());
}

} // namespace
} // namespace korvane::testing
