#pragma once

#include "gateway/function_registry.h"
#include "gateway/pg_pool.h"
#include "gateway/reply_channel.h"
#include "gateway/test_hooks.h"

#include <QAbstractHttpServer>

#include <functional>

#include <memory>

namespace korvane::server {

class RealtimeHub;

struct GatewaySettings
{
    QByteArray publishableKey;
    QString stateFolder;
    bool testHooks = false;
    QByteArray hookSecret; // header "x-korvane-test-secret"
    // How often expired sessions, tokens and signed links are purged and realtime channels of
    // ended sessions closed.
    int housekeepingMilliseconds = 60'000;
    // The development mailer's mbox file (none: a deployment's mailer takes the outboxes).
    QString mailFile;
};

// The HTTP side of the gateway. Qt's parser hands over each request; the gateway checks key,
// size and path itself, copies the request and answers later through the connection's
// ReplyChannel, so database work, delays and stalls hold no other request. A timer keeps house:
// expired rows are purged and realtime channels of ended sessions closed (at once, too, after a
// sign-out through this gateway).
class GatewayServer : public QAbstractHttpServer
{
public:
    GatewayServer(GatewaySettings settings, PgPool &pool, QObject *parent = nullptr);
    ~GatewayServer() override;

    FunctionRegistry &functions() { return m_functions; }
    RealtimeHub &realtime() { return *m_realtime; }

    static constexpr qsizetype maxJsonBytes = 1024 * 1024;

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    void route(std::shared_ptr<const GatewayRequest> request, RouteKey key, ReplyTicket ticket,
        bool hooksDone);
    // `after`: a hook that acts once the request ran (dropAfter, stallAfter).
    void dispatch(std::shared_ptr<const GatewayRequest> request, const RouteKey &key,
        ReplyTicket ticket, std::optional<TestHooks::Rule> after = std::nullopt);
    void finishAfter(std::shared_ptr<const GatewayRequest> request, const RouteKey &key,
        const ReplyTicket &ticket, HttpReply reply, const std::optional<TestHooks::Rule> &after);
    void finish(const GatewayRequest &request, const RouteKey &key, const ReplyTicket &ticket,
        HttpReply reply);
    bool answerTestHook(const GatewayRequest &request, const ReplyTicket &ticket);
    void keepHouse(std::function<void(HttpReply)> done);
    PgPool::Job withLetterDelivery(PgPool::Job job) const;

    GatewaySettings m_settings;
    PgPool &m_pool;
    FunctionRegistry m_functions;
    std::unique_ptr<TestHooks> m_hooks;
    RealtimeHub *m_realtime = nullptr;
};

// The family and name of a path under the API, empty family for an unknown path.
RouteKey routeKeyOf(const QString &path);

} // namespace korvane::server
