#pragma once

#include "support/cloud_test_server.h"

namespace korvane::testing {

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

} // namespace korvane::testing
