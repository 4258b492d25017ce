/*
 * Relays PostgreSQL notifications to the WebSocket clients that joined the named channel. accept
 * registers a socket in m_clients, onMessage turns its text into a join, leave, token or
 * heartbeat, and readNotifications passes each hint to the followers. Permission checks run on the
 * pool's workers, but their verdicts come back on the owner's thread, so m_clients is used without
 * a lock. A socket can disconnect while its check runs, which is why the callbacks look it up
 * again. start has to succeed before clients are taken, as accept turns them away while m_listener
 * is null.
 */
#include "gateway/realtime_hub.h"

#include "gateway/bounded_json.h"
#include "gateway/crypto.h"
#include "gateway/identity.h"
#include "gateway/pg_pool.h"

#include <QNetworkRequest>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

#include <libpq-fe.h>

namespace korvane::server {
namespace {

constexpr qsizetype maxMessageBytes = 64 * 1024;

// 200: may join; 401: the token is not a live session; 403: the rule refuses.
PgPool::Job joinCheck(const std::string &channel, const QByteArray &token)
{
    return [channel, token](PgConnection &connection) {
        return inTransaction(connection, [&] {
            const auto identity = identityForToken(connection, token);
            if (!identity) {
                return HttpReply::empty(401);
            }
            actAs(connection, identity);
            // The server's text form of true is t, so a NULL from the rule counts as a refusal
            // just as false does.
            const bool allowed =
                connection.exec("SELECT public.korvane_realtime_can_join($1)", { channel }).scalar()
                == "t";
            return HttpReply::empty(allowed ? 200 : 403);
        });
    };
}

} // namespace

RealtimeHub::RealtimeHub(PgPool &pool, QByteArray publishableKey, QObject *parent)
    : QObject(parent)
    , m_pool(pool)
    , m_publishableKey(std::move(publishableKey))
{
}

RealtimeHub::~RealtimeHub()
{
    for (auto &[socket, client] : m_clients) {
        // The sockets are children of the hub and are deleted after m_clients, so their
        // disconnected handler is cut off first; otherwise it could erase from the map during this
        // loop or after the map is gone.
        socket->disconnect(this);
        socket->deleteLater();
    }
}

void RealtimeHub::start()
{
    listen();
}

void RealtimeHub::listen()
{
    // m_listener is set once LISTEN has gone through. If a step before that throws, it stays null,
    // accept keeps refusing sockets and relisten can try again.
    auto listener = m_pool.connect();
    listener->exec("LISTEN korvane_realtime");
    m_listener = std::move(listener);
    m_notifier = new QSocketNotifier(PQsocket(m_listener->handle()), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &RealtimeHub::readNotifications);
}

void RealtimeHub::listenerLost()
{
    qWarning("korvane_cloud_server: the realtime listener lost its database connection; its "
             "sockets are closed and it listens again");
    // The notifier watches a descriptor that belongs to the listener's connection, so it stops
    // before that connection is released.
    m_notifier->setEnabled(false);
    m_notifier->deleteLater(); // it is sending the signal that got here
    m_notifier = nullptr;
    m_listener.reset();
    // Hints sent meanwhile are lost: clients join again and read what changed.
    const auto clients = m_clients;
    // Closing a socket can run its disconnected handler at once, which erases it from m_clients;
    // walking a copy keeps the loop's iterator valid.
    for (const auto &[socket, client] : clients) {
        socket->close(QWebSocketProtocol::CloseCodeGoingAway);
    }
    m_relistenMilliseconds = firstRelistenMilliseconds;
    QTimer::singleShot(m_relistenMilliseconds, this, &RealtimeHub::relisten);
}

void RealtimeHub::relisten()
{
    try {
        listen();
        qWarning("korvane_cloud_server: the realtime listener listens again");
    } catch (const std::exception &) {
        // The pause doubles after each failure: 100, 200, 400 and so on to 6400 ms, then 10000 ms,
        // because 12800 is over the limit. listenerLost sets it back to 100.
        m_relistenMilliseconds = std::min(m_relistenMilliseconds * 2, longestRelistenMilliseconds);
        QTimer::singleShot(m_relistenMilliseconds, this, &RealtimeHub::relisten);
    }
}

void RealtimeHub::readNotifications()
{
    PGconn *conn = m_listener->handle();
    // A failed read is acted on after the loop, so notifications libpq already holds still go out.
    // listenerLost releases the connection behind conn, so it has to come last.
    const bool read = PQconsumeInput(conn);
    while (PGnotify *notification = PQnotifies(conn)) {
        // Parsing without exceptions gives a discarded value for bad text, which fails the object
        // test below. The payload is a copy, so the notification can be freed right after.
        const Json payload = Json::parse(notification->extra, nullptr, false);
        PQfreemem(notification);
        if (!payload.is_object() || !payload.contains("channel")
            || !payload["channel"].is_string()) {
            continue;
        }
        const std::string channel = payload["channel"];
        const Json message{ { "type", "broadcast" }, { "channel", channel },
            { "event", payload.value("event", Json("changed")) } };
        for (auto &[socket, client] : m_clients) {
            if (client.channels.count(channel)) {
                send(socket, message);
            }
        }
    }
    if (!read || PQstatus(conn) != CONNECTION_OK) {
        listenerLost();
    }
}

void RealtimeHub::accept(std::unique_ptr<QWebSocket> owned)
{
    QWebSocket *socket = owned.release();
    socket->setParent(this);
    const QUrl url = socket->requestUrl();
    QByteArray key = socket->request().rawHeader("apikey");
    if (key.isEmpty()) {
        key = QUrlQuery(url).queryItemValue(QStringLiteral("apikey")).toUtf8();
    }
    if (url.path() != u"/realtime/v1/websocket" || !secretsEqual(key, m_publishableKey)) {
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("forbidden"));
        socket->deleteLater();
        return;
    }
    if (!m_listener) { // no hint could reach it: the client comes back later
        socket->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("try again"));
        socket->deleteLater();
        return;
    }
    socket->setMaxAllowedIncomingMessageSize(maxMessageBytes);
    Client &client = m_clients[socket];
    // The timer is a child of the socket and dies with it. onMessage restarts it, so a socket is
    // closed after 60 seconds without a text message.
    client.idle = new QTimer(socket);
    client.idle->setSingleShot(true);
    client.idle->start(idleMilliseconds);
    connect(client.idle, &QTimer::timeout, socket,
        [socket] { socket->close(QWebSocketProtocol::CloseCodeGoingAway); });
    connect(socket, &QWebSocket::textMessageReceived, this,
        [this, socket](const QString &text) { onMessage(socket, text); });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        // The entry goes before the socket's deferred deletion, so a check that finishes in
        // between finds no client and does nothing.
        m_clients.erase(socket);
        socket->deleteLater();
    });
}

void RealtimeHub::send(QWebSocket *socket, const Json &message)
{
    socket->sendTextMessage(QString::fromStdString(message.dump()));
}

void RealtimeHub::status(QWebSocket *socket, const std::string &channel, const char *state)
{
    send(socket, Json{ { "type", "status" }, { "channel", channel }, { "status", state } });
}

void RealtimeHub::onMessage(QWebSocket *socket, const QString &text)
{
    const auto found = m_clients.find(socket);
    if (found == m_clients.end()) {
        return;
    }
    found->second.idle->start(idleMilliseconds);
    const std::string json = text.toStdString();
    // Channels and tokens reach SQL, which cannot hold U+0000: such a message is refused whole.
    const Json message = holdsNulCharacter(json) ? Json() : parseBoundedJson(json);
    if (!message.is_object() || !message.contains("type") || !message["type"].is_string()) {
        send(socket, Json{ { "type", "reply" }, { "ref", nullptr }, { "status", "error" } });
        return;
    }
    const std::string type = message["type"];
    const Json ref = message.value("ref", Json());
    // A channel that is missing or not a string becomes empty, which sends join and leave to the
    // error reply at the end.
    const std::string channel =
        message.value("channel", Json("")).is_string() ? message.value("channel", "") : "";
    const Json tokenValue = message.value("accessToken", Json());
    const QByteArray token = tokenValue.is_string()
        ? QByteArray::fromStdString(tokenValue.get<std::string>())
        : QByteArray();
    if (type == "heartbeat") {
        send(socket, Json{ { "type", "reply" }, { "ref", ref }, { "status", "ok" } });
    } else if (type == "join" && !channel.empty()) {
        join(socket, ref, channel, token);
    } else if (type == "leave" && !channel.empty()) {
        found->second.channels.erase(channel);
        send(socket, Json{ { "type", "reply" }, { "ref", ref }, { "status", "ok" } });
        status(socket, channel, "closed");
    } else if (type == "token") {
        // This ok says that the message was taken, not that the token is good; recheck reports
        // each channel it drops with a status message.
        send(socket, Json{ { "type", "reply" }, { "ref", ref }, { "status", "ok" } });
        recheck(socket, token);
    } else {
        send(socket, Json{ { "type", "reply" }, { "ref", ref }, { "status", "error" } });
    }
}

void RealtimeHub::join(
    QWebSocket *socket, const Json &ref, const std::string &channel, const QByteArray &token)
{
    m_pool.run(
        joinCheck(channel, token), socket, [this, socket, ref, channel, token](HttpReply verdict) {
            const auto found = m_clients.find(socket);
            if (found == m_clients.end()) {
                return;
            }
            // Any other status refuses, the pool's 500 after a database failure included.
            const bool allowed = verdict.status == 200;
            send(socket,
                Json{
                    { "type", "reply" }, { "ref", ref }, { "status", allowed ? "ok" : "error" } });
            if (allowed) {
                found->second.channels[channel] = token;
            }
            status(socket, channel, allowed ? "subscribed" : "channel_error");
        });
}

// A new token keeps only the channels it may still follow, which follow it from then on.
void RealtimeHub::recheck(QWebSocket *socket, const QByteArray &token)
{
    // run queues the work and the verdicts arrive later through the event loop, so channels does
    // not change during this walk. Each channel gets its own check, so one refusal leaves the
    // others in place.
    for (const auto &followed : m_clients[socket].channels) {
        const std::string channel = followed.first;
        m_pool.run(
            joinCheck(channel, token), socket, [this, socket, channel, token](HttpReply verdict) {
                const auto found = m_clients.find(socket);
                if (found == m_clients.end()) {
                    return;
                }
                auto &channels = found->second.channels;
                const auto kept = channels.find(channel);
                if (kept == channels.end()) {
                    return;
                }
                if (verdict.status == 200) {
                    kept->second = token;
                    return;
                }
                channels.erase(kept);
                status(socket, channel, "channel_error");
            });
    }
}

void RealtimeHub::checkSessions()
{
    std::set<std::string> hashes;
    for (const auto &[socket, client] : m_clients) {
        for (const auto &followed : client.channels) {
            hashes.insert(sha256Hex(followed.second));
        }
    }
    if (hashes.empty()) {
        return;
    }
    // Hashes are hex digits, so the array's text form needs no quoting.
    std::string array = "{";
    for (const std::string &hash : hashes) {
        // The size is 1 while the text holds just the opening brace, so no comma precedes the
        // first hash: a1 and b2 give {a1,b2}.
        array += (array.size() > 1 ? "," : "") + hash;
    }
    array += "}";
    m_pool.run(
        [array](PgConnection &connection) {
            // HttpReply is just the carrier here: the job returns the hashes for which
            // auth.token_user gives no row as a JSON array, and the callback reads them back on
            // the hub's thread.
            Json ended = Json::array();
            for (const auto &row : connection
                                       .exec("SELECT h FROM unnest($1::text[]) h WHERE NOT EXISTS "
                                             "(SELECT 1 FROM auth.token_user(h))",
                                           { array })
                                       .rows) {
                ended.push_back(*row[0]);
            }
            return HttpReply::json(200, ended);
        },
        this,
        [this](HttpReply reply) {
            // A failed query proves nothing about the sessions, so no channel is closed on it.
            if (reply.status != 200) {
                return;
            }
            std::set<std::string> ended;
            for (const Json &hash : Json::parse(reply.body.toStdString())) {
                ended.insert(hash.get<std::string>());
            }
            closeSessions(ended);
        });
}

void RealtimeHub::closeSessions(const std::set<std::string> &endedTokenHashes)
{
    for (auto &[socket, client] : m_clients) {
        for (auto channel = client.channels.begin(); channel != client.channels.end();) {
            // The token is hashed as it is now, so a channel that took a new token while the query
            // ran is not closed for the old one.
            if (!endedTokenHashes.count(sha256Hex(channel->second))) {
                ++channel;
                continue;
            }
            const std::string closed = channel->first;
            channel = client.channels.erase(channel);
            status(socket, closed, "closed");
        }
    }
}

} // namespace korvane::server
