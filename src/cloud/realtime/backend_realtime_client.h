#pragma once

#include "cloud/realtime/backend_realtime_socket.h"
#include "cloud/realtime/realtime_timers.h"

#include <QFuture>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace korvane {

class BackendAuthClient;
class BackendRealtimeClient;

// What a channel's subscription reports: joined, the link or the channel ended, the backend
// refused the join, or no answer came within the join time-out.
enum class BackendRealtimeStatus { subscribed, closed, channelError, timedOut };

// One channel of the realtime client, made by BackendRealtimeClient::channel and owned by it
// until removeChannel. Handlers run on the client's thread.
class BackendRealtimeChannel : public QObject
{
    Q_OBJECT

public:
    using BroadcastHandler = std::function<void()>; // the payload is never read
    using StatusHandler = std::function<void(BackendRealtimeStatus)>;

    const QString &topic() const { return m_topic; }
    // Calls `handler` for each broadcast of `event` on the channel.
    void onBroadcast(const QString &event, BroadcastHandler handler);
    // Joins the channel; each status goes to `handler`. Throws StateFailure when the channel
    // was already subscribed or removed.
    void subscribe(StatusHandler handler);

private:
    friend class BackendRealtimeClient;
    BackendRealtimeChannel(BackendRealtimeClient &client, QString topic);

    void report(BackendRealtimeStatus status);

    BackendRealtimeClient &m_client;
    QString m_topic;
    std::multimap<QString, BroadcastHandler> m_broadcastHandlers;
    StatusHandler m_statusHandler;
    std::unique_ptr<RealtimeTimer> m_statusTimer;
    bool m_removed = false;
    bool m_joinSent = false; // on the present link
    bool m_subscribed = false; // the backend confirmed the join on the present link
};

// The client of the backend's realtime service: one socket for all channels, opened when
// the first channel subscribes and closed when the last one is removed. Joins carry the
// sign-in client's access token, and a new token is handed to the service, which then keeps
// only the channels the token may follow. A heartbeat keeps the link alive and finds a dead
// one; a lost link reports `closed` and is made again after a growing pause, joining every
// channel anew.
class BackendRealtimeClient : public QObject
{
    Q_OBJECT

public:
    // A join without any status in this time reports `timedOut`.
    static constexpr auto kJoinTimeout = std::chrono::seconds(10);
    // The service drops sockets silent for 60 s.
    static constexpr auto kHeartbeatInterval = std::chrono::seconds(25);
    // The pauses before the 1st, 2nd, ... new link; the last one repeats.
    static constexpr std::chrono::milliseconds kReconnectDelays[] = { std::chrono::seconds(1),
        std::chrono::seconds(2), std::chrono::seconds(5), std::chrono::seconds(10) };

    using SocketFactory = std::function<std::unique_ptr<BackendRealtimeSocket>()>;

    BackendRealtimeClient(BackendAuthClient &auth, SocketFactory makeSocket,
        std::shared_ptr<RealtimeTimers> timers = {}, QObject *parent = nullptr);
    ~BackendRealtimeClient() override;

    // A new channel of `topic`; throws StateFailure after dispose.
    BackendRealtimeChannel *channel(const QString &topic);
    // Leaves and forgets the channel; finishes when the service confirmed the leave, the link
    // ended or the join time-out passed. Never fails.
    QFuture<void> removeChannel(BackendRealtimeChannel *channel);
    int channelCount() const { return int(m_channels.size()); }
    bool isLinkOpen() const { return m_linkOpen; }

    // Ends the link and every channel without further statuses.
    void dispose();

private:
    friend class BackendRealtimeChannel;

    void subscribe(BackendRealtimeChannel &channel);
    void sendJoin(BackendRealtimeChannel &channel);
    void ensureLink();
    void onOpened();
    void onText(const QString &text);
    void onClosed();
    void onHeartbeatDue();
    void onAuthEvent(const std::optional<QString> &accessToken);
    void deliverStatus(const QString &topic, const QString &status);
    void deliverBroadcast(const QString &topic, const QString &event);
    void settleLeave(qint64 ref);
    void closeLinkWhenUnused();
    qint64 send(QString type, std::initializer_list<std::pair<const char *, QString>> fields);
    bool topicStillJoined(const QString &topic) const;
    std::vector<QPointer<BackendRealtimeChannel>> channelsOf(const QString &topic) const;

    struct PendingLeave;

    BackendAuthClient &m_auth;
    SocketFactory m_makeSocket;
    std::shared_ptr<RealtimeTimers> m_timers;
    std::unique_ptr<BackendRealtimeSocket> m_socket;
    std::vector<std::unique_ptr<BackendRealtimeChannel>> m_channels;
    std::map<qint64, std::unique_ptr<PendingLeave>> m_pendingLeaves;
    std::unique_ptr<RealtimeTimer> m_heartbeatTimer;
    std::unique_ptr<RealtimeTimer> m_reconnectTimer;
    std::optional<qint64> m_pendingHeartbeat;
    std::optional<QString> m_accessToken;
    qint64 m_lastRef = 0;
    int m_reconnectAttempts = 0;
    bool m_linkOpen = false;
    bool m_disposed = false;
};

} // namespace korvane
