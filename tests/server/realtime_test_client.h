/*
 * Drives the realtime WebSocket from a test: the client queues incoming text messages as parsed
 * JSON and hands them out one at a time, while the server fixture adds a second account, both
 * users' channel names and notifications raised through SQL. The small builders give the whole
 * objects that tests compare with next(), so an extra or missing field fails the comparison.
 * Socket signals are handled only while an event loop runs, which the client's waits see to
 * themselves. Messages keep their order, so a test must take the earlier ones before the one it
 * wants to check.
 */
#pragma once

#include "server_test_helpers.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkRequest>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <deque>

namespace korvane::testing {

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
            // With exceptions off, malformed text is queued as a discarded value instead of
            // throwing out of Qt's signal delivery.
            m_received.push_back(TestJson::parse(text.toStdString(), nullptr, false));
        });
        QObject::connect(&m_socket, &QWebSocket::disconnected, [this] { m_closed = true; });
        m_socket.open(request);
        // A disconnect ends the wait as well. The constructor reports no failure, so callers check
        // isOpen() or isClosed().
        waitFor([this] { return m_socket.state() == QAbstractSocket::ConnectedState || m_closed; });
    }

    bool isOpen() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    // Waits for the disconnect, whereas isOpen() reads the state at once.
    bool isClosed()
    {
        return waitFor([this] { return m_closed; });
    }

    void send(const TestJson &message)
    {
        m_socket.sendTextMessage(QString::fromStdString(message.dump()));
    }
    void sendText(const QByteArray &text) { m_socket.sendTextMessage(QString::fromUtf8(text)); }

    // The next message, or null when none came in time or the socket closed.
    TestJson next()
    {
        // The queue is checked again after the wait, so messages that came before a close are
        // still handed out.
        if (!waitFor([this] { return !m_received.empty() || m_closed; }) || m_received.empty()) {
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
        // Asks once more, so a condition met in the last pass counts even when the limit has run
        // out.
        return done();
    }

    QWebSocket m_socket;
    std::deque<TestJson> m_received;
    bool m_closed = false;
};

inline TestJson realtimeReply(int ref, const char *status)
{
    return TestJson{ { "type", "reply" }, { "ref", ref }, { "status", status } };
}

inline TestJson realtimeStatus(const std::string &channel, const char *state)
{
    return TestJson{ { "type", "status" }, { "channel", channel }, { "status", state } };
}

inline TestJson realtimeBroadcast(const std::string &channel, const char *event)
{
    return TestJson{ { "type", "broadcast" }, { "channel", channel }, { "event", event } };
}

// Members are initialised in the order declared: the base supplies the server and userId first,
// and otherId must exist before the channel named after it and the sign-in that yields otherToken.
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
        // The JSON travels as a bound parameter, so its quotes need no SQL escaping.
        server.sql("SELECT pg_notify('korvane_realtime', $1)",
            { TestJson{ { "channel", channel }, { "event", event } }.dump() });
    }

    // Joins the own channel (ref 1).
    void joinOwnChannel(RealtimeClient &client) const
    {
        client.send(TestJson{ { "type", "join" }, { "ref", 1 }, { "channel", ownChannel },
            { "accessToken", token.toStdString() } });
        EXPECT_EQ(client.next(), realtimeReply(1, "ok"));
        EXPECT_EQ(client.next(), realtimeStatus(ownChannel, "subscribed"));
    }

    // Shows that `client` gets no hint of the own channel: once a second socket on it has one,
    // the hub has handed that hint to every socket, so the client's heartbeat answer must be
    // its next message.
    void expectNoHint(RealtimeClient &client, int ref) const
    {
        RealtimeClient witness(server, server.publishableKey());
        joinOwnChannel(witness);
        notify(ownChannel, "changed");
        EXPECT_EQ(witness.next(), realtimeBroadcast(ownChannel, "changed"));
        // Had the hint reached this client, next() would return that broadcast instead of the
        // reply. Earlier messages must already be read.
        client.send(TestJson{ { "type", "heartbeat" }, { "ref", ref } });
        EXPECT_EQ(client.next(), realtimeReply(ref, "ok"));
    }
};

} // namespace korvane::testing
