#pragma once

#include "gateway/http_message.h"

#include <QObject>

#include <map>
#include <memory>
#include <set>

class QSocketNotifier;
class QTimer;
class QWebSocket;

namespace korvane::server {

class PgConnection;
class PgPool;

// /realtime/v1/websocket. Client messages: {"type":"join","ref","channel","accessToken"},
// {"type":"leave","ref","channel"}, {"type":"heartbeat","ref"}, {"type":"token","ref",
// "accessToken"}. Server messages: {"type":"reply","ref","status":"ok"|"error"},
// {"type":"status","channel","status":"subscribed"|"closed"|"channel_error"},
// {"type":"broadcast","channel","event"}. Joins are allowed by SQL (korvane_realtime_can_join);
// broadcasts come only from pg_notify('korvane_realtime', {"channel","event"}).
//
// When the listening connection is lost, the hub closes every socket (clients reconnect, join
// again and read what they missed) and refuses new ones until LISTEN runs again on a new
// connection, tried with growing pauses. Each channel keeps the token it was joined with (or
// that a "token" message confirmed for it), so one socket may follow channels of several
// sessions; a channel whose session was revoked or expired is closed when sessions are checked
// (checkSessions).
class RealtimeHub : public QObject
{
public:
    RealtimeHub(PgPool &pool, QByteArray publishableKey, QObject *parent = nullptr);
    ~RealtimeHub() override;

    // Starts LISTEN on a connection of its own; throws when the database cannot be reached.
    void start();
    void accept(std::unique_ptr<QWebSocket> socket);
    // Closes ("closed") every channel whose token is no longer a live session.
    void checkSessions();

    static constexpr int idleMilliseconds = 60'000;
    static constexpr int firstRelistenMilliseconds = 100;
    static constexpr int longestRelistenMilliseconds = 10'000;

private:
    struct Client
    {
        std::map<std::string, QByteArray> channels; // channel, the token it follows with
        QTimer *idle = nullptr;
    };

    void onMessage(QWebSocket *socket, const QString &text);
    void join(
        QWebSocket *socket, const Json &ref, const std::string &channel, const QByteArray &token);
    void recheck(QWebSocket *socket, const QByteArray &token);
    void listen();
    void readNotifications();
    void listenerLost();
    void relisten();
    void closeSessions(const std::set<std::string> &endedTokenHashes);
    void send(QWebSocket *socket, const Json &message);
    void status(QWebSocket *socket, const std::string &channel, const char *state);

    PgPool &m_pool;
    QByteArray m_publishableKey;
    std::unique_ptr<PgConnection> m_listener;
    QSocketNotifier *m_notifier = nullptr;
    int m_relistenMilliseconds = firstRelistenMilliseconds;
    std::map<QWebSocket *, Client> m_clients;
};

} // namespace korvane::server
