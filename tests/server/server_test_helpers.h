#pragma once

#include "support/cloud_test_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

namespace korvane::testing {

// Runs the event loop until done() holds or the limit passes. Once done() has held the wait is
// over: it is not asked again, since a state seen for a moment (every writer waiting on a lock)
// may have moved on by a second look.
template <typename Done>
bool waitUntil(Done done, int limitMs)
{
    QDeadlineTimer limit(limitMs);
    while (!done()) {
        if (limit.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Whether a call of the gateway waits for a lock in the database now.
inline bool gatewayWaitsForALock(const CloudTestServer &server)
{
    return !server
                .sql("SELECT 1 FROM pg_stat_activity WHERE datname = current_database() AND "
                     "application_name = 'korvane_cloud_server' AND wait_event_type = 'Lock'")
                .empty();
}

inline QByteArray jsonBody(const TestJson &value)
{
    return QByteArray::fromStdString(value.dump());
}

inline QByteArray accessToken(const TestJson &session)
{
    return QByteArray::fromStdString(session.value("access_token", ""));
}

// A server with one signed-in user.
struct SignedInServer
{
    CloudTestServer server;
    QString userId =
        server.createUser(QStringLiteral("ana@example.com"), QStringLiteral("geslo-123"));
    TestJson session =
        server.signIn(QStringLiteral("ana@example.com"), QStringLiteral("geslo-123"));
    QByteArray token = accessToken(session);

    TestHttpReply rpc(const QString &name, const QByteArray &body) const
    {
        return server.send("POST", QStringLiteral("/rest/v1/rpc/") + name, body, token);
    }
};

// One account signed in over the API, calling it as its client would.
struct ApiAccount
{
    const CloudTestServer &server;
    QString email;
    QString id;
    TestJson session;

    ApiAccount(const CloudTestServer &on, const QString &address,
        CloudTestServer::UserOptions options = {})
        : server(on)
        , email(address)
        , id(on.createUser(address, QStringLiteral("geslo-123"), options))
        , session(on.signIn(address, QStringLiteral("geslo-123")))
    {
    }

    QByteArray token() const { return accessToken(session); }

    TestHttpReply call(const char *procedure, const TestJson &parameters) const
    {
        return server.send("POST", QStringLiteral("/rest/v1/rpc/") + QLatin1String(procedure),
            jsonBody(parameters), token());
    }

    // The procedure's answer; anything but 200 fails the test.
    TestJson rpc(const char *procedure, const TestJson &parameters) const
    {
        const TestHttpReply reply = call(procedure, parameters);
        EXPECT_EQ(reply.status, 200) << procedure << ": " << reply.body.toStdString();
        return reply.json();
    }

    // An object of the project bucket, as "<owner>/<project>/<name>".
    static QString objectRoute(const QString &path)
    {
        return QStringLiteral("/storage/v1/object/korvane-project-backups/") + path;
    }

    // Stores an object, created once; anything but 200 fails the test.
    void upload(const QString &path, const QByteArray &bytes) const
    {
        const TestHttpReply reply = server.send(
            "POST", objectRoute(path), bytes, token(), { { "content-type", "image/jpeg" } });
        EXPECT_EQ(reply.status, 200) << path.toStdString() << ": " << reply.body.toStdString();
    }

    int readStatus(const QString &path) const
    {
        return server.send("GET", objectRoute(path), {}, token()).status;
    }
};

} // namespace korvane::testing
