/*
 * Runs realtime channels over one shared socket as JSON text messages. Subscribing starts a
 * channel's join time-out and either sends the join or opens the link; onOpened then sends the
 * joins still owed, and onText routes answers by topic or by ref. What belongs to one link (the
 * open flag, sent joins, the pending heartbeat and leaves) is reset in onClosed, which also plans
 * the next link. A handler may remove channels while it runs, so statuses and broadcasts go out
 * over copied lists of QPointer, and removal defers deletion.
 */
#include "cloud/realtime/backend_realtime_client.h"

#include "base/json.h"
#include "base/service_failures.h"
#include "cloud/backend_auth_client.h"
#include "cloud/cloud_future.h"

#include <algorithm>

namespace korvane {

namespace {

std::optional<BackendRealtimeStatus> realtimeStatusOf(const QString &text)
{
    if (text == u"subscribed") {
        return BackendRealtimeStatus::subscribed;
    }
    if (text == u"closed") {
        return BackendRealtimeStatus::closed;
    }
    if (text == u"channel_error") {
        return BackendRealtimeStatus::channelError;
    }
    return std::nullopt;
}

// A field that is missing or not a string reads as empty text, so callers can compare it without
// checking its type.
QString realtimeTextField(const Json &message, const char *key)
{
    const auto found = message.find(key);
    return found != message.end() && found->is_string() ? qStringFromJson(*found) : QString();
}

std::optional<QString> accessTokenOf(const BackendAuthEvent &event)
{
    return event.session ? std::optional(event.session->accessToken) : std::nullopt;
}

} // namespace

// A leave waiting for its end, keyed by the ref it was sent with. The reply, the time-out, the end
// of the link or dispose resolves it, whichever comes first.
struct BackendRealtimeClient::PendingLeave
{
    SharedPromise<void> promise;
    std::unique_ptr<RealtimeTimer> timer;
};

BackendRealtimeChannel::BackendRealtimeChannel(BackendRealtimeClient &client, QString topic)
    : m_client(client)
    , m_topic(std::move(topic))
{
}

void BackendRealtimeChannel::onBroadcast(const QString &event, BroadcastHandler handler)
{
    // The multimap keeps several handlers for one event; they run in the order they were added.
    m_broadcastHandlers.emplace(event, std::move(handler));
}

void BackendRealtimeChannel::subscribe(StatusHandler handler)
{
    if (m_removed || m_statusHandler) {
        throw StateFailure(QStringLiteral("The realtime channel cannot be subscribed again."));
    }
    // The handler also marks that a join is wanted, since onOpened joins only channels that have
    // one. It must be set before the client is asked to subscribe.
    m_statusHandler = std::move(handler);
    m_client.subscribe(*this);
}

void BackendRealtimeChannel::report(BackendRealtimeStatus status)
{
    if (m_removed || !m_statusHandler) {
        return;
    }
    m_statusTimer->stop();
    // Any other status, a time-out included, stops broadcasts to this channel until a later
    // `subscribed`.
    m_subscribed = status == BackendRealtimeStatus::subscribed;
    // Called last, with the state already updated, because the handler may remove this channel.
    m_statusHandler(status);
}

BackendRealtimeClient::BackendRealtimeClient(BackendAuthClient &auth, SocketFactory makeSocket,
    std::shared_ptr<RealtimeTimers> timers, QObject *parent)
    : QObject(parent)
    , m_auth(auth)
    , m_makeSocket(std::move(makeSocket))
    , m_timers(timers ? std::move(timers) : qtRealtimeTimers())
{
    m_heartbeatTimer = m_timers->create([this] { onHeartbeatDue(); });
    m_reconnectTimer = m_timers->create([this] { ensureLink(); });
    // The present token is taken first, so onAuthEvent can tell a new token from a repeated one.
    const auto &session = m_auth.currentSession();
    m_accessToken = session ? std::optional(session->accessToken) : std::nullopt;
    m_auth.subscribe(
        this, [this](const BackendAuthEvent &event) { onAuthEvent(accessTokenOf(event)); });
}

BackendRealtimeClient::~BackendRealtimeClient()
{
    dispose();
}

BackendRealtimeChannel *BackendRealtimeClient::channel(const QString &topic)
{
    if (m_disposed) {
        throw StateFailure(QStringLiteral("The realtime client is closed."));
    }
    std::unique_ptr<BackendRealtimeChannel> made(new BackendRealtimeChannel(*this, topic));
    // The timer callback may hold this raw pointer because the channel owns the timer.
    BackendRealtimeChannel *channel = made.get();
    // A join that no status answers in time counts as timed out; the join stays asked for,
    // so a late answer still reports.
    channel->m_statusTimer =
        m_timers->create([channel] { channel->report(BackendRealtimeStatus::timedOut); });
    m_channels.push_back(std::move(made));
    return channel;
}

void BackendRealtimeClient::subscribe(BackendRealtimeChannel &channel)
{
    // Started before the link is up, so connecting counts too: a link that opens after 4 s leaves
    // 6 s of the 10 s for the answer.
    channel.m_statusTimer->start(kJoinTimeout);
    if (m_linkOpen) {
        sendJoin(channel);
    } else {
        ensureLink();
    }
}

void BackendRealtimeClient::sendJoin(BackendRealtimeChannel &channel)
{
    // Lets deliverStatus pass answers on and tells removeChannel that a leave is needed. It holds
    // for the present link only; onClosed clears it.
    channel.m_joinSent = true;
    send(QStringLiteral("join"),
        { { "channel", channel.m_topic }, { "accessToken", m_accessToken.value_or(QString()) } });
}

void BackendRealtimeClient::ensureLink()
{
    // m_socket is set from the start of connecting until onClosed, so a second subscribe in that
    // time opens no second link; onOpened sends its join.
    if (m_disposed || m_socket) {
        return;
    }
    // A subscribe during a reconnect pause gets here early, and this attempt takes the place of
    // the planned one.
    m_reconnectTimer->stop();
    m_socket = m_makeSocket();
    connect(m_socket.get(), &BackendRealtimeSocket::opened, this, &BackendRealtimeClient::onOpened);
    connect(
        m_socket.get(), &BackendRealtimeSocket::textReceived, this, &BackendRealtimeClient::onText);
    connect(m_socket.get(), &BackendRealtimeSocket::closed, this, &BackendRealtimeClient::onClosed);
    m_socket->open();
}

void BackendRealtimeClient::onOpened()
{
    m_linkOpen = true;
    // A link that opened ends the run of failures, so the next loss waits only the first pause
    // again.
    m_reconnectAttempts = 0;
    m_pendingHeartbeat.reset();
    m_heartbeatTimer->start(kHeartbeatInterval);
    for (const auto &channel : m_channels) {
        if (channel->m_statusHandler && !channel->m_joinSent) {
            // A first join keeps the time-out it got when subscribing; a join anew gets one.
            if (!channel->m_statusTimer->isActive()) {
                channel->m_statusTimer->start(kJoinTimeout);
            }
            sendJoin(*channel);
        }
    }
}

void BackendRealtimeClient::onText(const QString &text)
{
    // With exceptions off, malformed text gives a discarded value, which is not an object and is
    // dropped below.
    const Json message = Json::parse(text.toStdString(), nullptr, false);
    if (!message.is_object()) {
        return;
    }
    const QString type = realtimeTextField(message, "type");
    if (type == u"status") {
        deliverStatus(realtimeTextField(message, "channel"), realtimeTextField(message, "status"));
    } else if (type == u"broadcast") {
        deliverBroadcast(
            realtimeTextField(message, "channel"), realtimeTextField(message, "event"));
    } else if (type == u"reply") {
        const auto ref = message.find("ref");
        if (ref == message.end() || !ref->is_number_integer()) {
            return;
        }
        // Only the latest heartbeat's ref counts; a reply to anything else leaves it pending.
        if (m_pendingHeartbeat == ref->get<qint64>()) {
            m_pendingHeartbeat.reset();
        }
        // Heartbeats and leaves draw refs from one counter, so a heartbeat's ref finds no leave
        // here and nothing happens.
        settleLeave(ref->get<qint64>());
    }
}

void BackendRealtimeClient::deliverStatus(const QString &topic, const QString &status)
{
    const std::optional<BackendRealtimeStatus> known = realtimeStatusOf(status);
    if (!known) {
        return;
    }
    for (const QPointer<BackendRealtimeChannel> &channel : channelsOf(topic)) {
        // Channels of the same topic all get the status, except those that have sent no join on
        // this link.
        if (channel && channel->m_joinSent) {
            channel->report(*known);
        }
    }
}

void BackendRealtimeClient::deliverBroadcast(const QString &topic, const QString &event)
{
    for (const QPointer<BackendRealtimeChannel> &channel : channelsOf(topic)) {
        if (!channel || !channel->m_subscribed) {
            continue;
        }
        const auto [first, last] = channel->m_broadcastHandlers.equal_range(event);
        // Copied first, because a handler may add further handlers to the channel while the loop
        // runs.
        std::vector<BackendRealtimeChannel::BroadcastHandler> handlers;
        for (auto handler = first; handler != last; ++handler) {
            handlers.push_back(handler->second);
        }
        for (const auto &handler : handlers) {
            // Checked before each call: an earlier handler may have removed the channel, which
            // lives on until its deferred deletion.
            if (channel && !channel->m_removed) {
                handler();
            }
        }
    }
}

void BackendRealtimeClient::onClosed()
{
    m_linkOpen = false;
    m_heartbeatTimer->stop();
    m_pendingHeartbeat.reset();
    if (m_socket) {
        // Cut off first so the old socket cannot call back, then released so that ensureLink sees
        // no socket and can make a new one.
        m_socket->disconnect(this);
        m_socket.release()->deleteLater(); // may be in its own signal
    }
    // No reply can come over an ended link, so the waiting removals finish now.
    for (auto &[ref, leave] : m_pendingLeaves) {
        leave->promise.resolve();
    }
    m_pendingLeaves.clear();
    std::vector<QPointer<BackendRealtimeChannel>> affected;
    for (const auto &channel : m_channels) {
        // Only confirmed channels report `closed`. One still waiting for its join keeps its
        // running time-out and is joined on the next link.
        const bool wasSubscribed = channel->m_subscribed;
        channel->m_joinSent = false;
        if (wasSubscribed) {
            affected.push_back(channel.get());
        }
    }
    for (const QPointer<BackendRealtimeChannel> &channel : affected) {
        if (channel) {
            channel->report(BackendRealtimeStatus::closed);
        }
    }
    // Checked after the reports, since a handler may have removed the last channel.
    if (m_disposed || m_channels.empty()) {
        return;
    }
    // A link that never opened counts as a failed attempt too.
    const std::size_t step =
        std::min<std::size_t>(m_reconnectAttempts, std::size(kReconnectDelays) - 1);
    // Closings in a row without an opened link wait 1, 2, 5 and 10 s; from then on the capped
    // index keeps the pause at 10 s.
    ++m_reconnectAttempts;
    m_reconnectTimer->start(kReconnectDelays[step]);
}

void BackendRealtimeClient::onHeartbeatDue()
{
    if (!m_linkOpen) {
        return;
    }
    // The ref is still set from the previous shot, 25 s ago: a heartbeat sent at 25 s and
    // unanswered at 50 s closes the link.
    if (m_pendingHeartbeat) {
        // The last heartbeat went unanswered for a whole interval: the link is dead.
        m_socket->close();
        return;
    }
    m_pendingHeartbeat = send(QStringLiteral("heartbeat"), {});
    // The timer is single-shot, so each heartbeat has to plan the next one.
    m_heartbeatTimer->start(kHeartbeatInterval);
}

void BackendRealtimeClient::onAuthEvent(const std::optional<QString> &accessToken)
{
    if (m_disposed || accessToken == m_accessToken) {
        return;
    }
    // Kept even while the link is down, because the next joins carry it.
    m_accessToken = accessToken;
    // Signed out: an empty token makes the service drop the channels of the old account.
    if (m_linkOpen) {
        send(QStringLiteral("token"), { { "accessToken", accessToken.value_or(QString()) } });
    }
}

QFuture<void> BackendRealtimeClient::removeChannel(BackendRealtimeChannel *channel)
{
    const auto found = std::find_if(m_channels.begin(), m_channels.end(),
        [channel](const auto &held) { return held.get() == channel; });
    // The pointer is only compared, so null or a channel already removed simply finishes at once.
    if (found == m_channels.end()) {
        return QtFuture::makeReadyFuture();
    }
    std::unique_ptr<BackendRealtimeChannel> removed = std::move(*found);
    m_channels.erase(found);
    removed->m_removed = true;
    removed->m_statusTimer->stop();
    // A leave names a topic, not a channel, so it is held back while another joined channel shares
    // the topic. The channel must already be out of m_channels here, or it would count itself.
    const bool leave = removed->m_joinSent && m_linkOpen && !topicStillJoined(removed->m_topic);
    const QString topic = removed->m_topic;
    removed.release()->deleteLater(); // its handler may be running
    if (!leave) {
        closeLinkWhenUnused();
        return QtFuture::makeReadyFuture();
    }
    const qint64 ref = send(QStringLiteral("leave"), { { "channel", topic } });
    auto pending = std::make_unique<PendingLeave>();
    // The time-out carries the ref rather than the entry, so settleLeave can look up whether the
    // leave is still pending.
    pending->timer = m_timers->create([this, ref] { settleLeave(ref); });
    pending->timer->start(kJoinTimeout);
    QFuture<void> future = pending->promise.future();
    m_pendingLeaves.emplace(ref, std::move(pending));
    return future;
}

void BackendRealtimeClient::settleLeave(qint64 ref)
{
    const auto found = m_pendingLeaves.find(ref);
    if (found == m_pendingLeaves.end()) {
        return;
    }
    // Taken out before the erase destroys the entry, and resolved last, when the leave is no
    // longer pending.
    const SharedPromise<void> promise = found->second->promise;
    m_pendingLeaves.erase(found);
    closeLinkWhenUnused();
    promise.resolve();
}

void BackendRealtimeClient::closeLinkWhenUnused()
{
    // A pending leave keeps the link open, as its reply has to come over it.
    if (!m_channels.empty() || !m_pendingLeaves.empty()) {
        return;
    }
    m_reconnectTimer->stop();
    m_reconnectAttempts = 0;
    if (m_socket) {
        // The socket's `closed` leads to onClosed, which finds no channels and plans no new link.
        m_socket->close();
    }
}

bool BackendRealtimeClient::topicStillJoined(const QString &topic) const
{
    return std::any_of(m_channels.begin(), m_channels.end(),
        [&topic](const auto &channel) { return channel->m_topic == topic && channel->m_joinSent; });
}

std::vector<QPointer<BackendRealtimeChannel>> BackendRealtimeClient::channelsOf(
    const QString &topic) const
{
    std::vector<QPointer<BackendRealtimeChannel>> found;
    for (const auto &channel : m_channels) {
        if (channel->m_topic == topic) {
            found.emplace_back(channel.get());
        }
    }
    return found;
}

qint64 BackendRealtimeClient::send(
    QString type, std::initializer_list<std::pair<const char *, QString>> fields)
{
    // Refs start at 1 and keep rising across links, so a ref is not used twice by one client.
    const qint64 ref = ++m_lastRef;
    Json message = Json::object();
    message["type"] = jsonString(type);
    message["ref"] = ref;
    for (const auto &[key, value] : fields) {
        message[key] = jsonString(value);
    }
    // The socket is not checked here: callers send only while m_linkOpen is set.
    m_socket->sendText(QString::fromStdString(writeJson(message)));
    return ref;
}

void BackendRealtimeClient::dispose()
{
    if (m_disposed) {
        return;
    }
    m_disposed = true;
    m_heartbeatTimer->stop();
    m_reconnectTimer->stop();
    for (const auto &channel : m_channels) {
        // Mutes the channel, so that no status or broadcast reaches its handlers any more.
        channel->m_removed = true;
        channel->m_statusTimer->stop();
    }
    m_channels.clear();
    for (auto &[ref, leave] : m_pendingLeaves) {
        leave->promise.resolve();
    }
    m_pendingLeaves.clear();
    if (m_socket) {
        // Disconnected before closing, so onClosed does not run; its clean-up is done here
        // instead.
        m_socket->disconnect(this);
        m_socket->close();
        m_socket.reset();
    }
    m_linkOpen = false;
}

} // namespace korvane
