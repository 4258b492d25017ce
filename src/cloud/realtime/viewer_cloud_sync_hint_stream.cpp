/*
 * Turns one realtime channel's statuses and broadcasts into hints for a single listener. `listen`
 * makes and joins the channel, emitHint filters each delivery by the signed-in owner, and `cancel`
 * silences the stream, ends it and hands the channel back to the client for removal.
 */
#include "cloud/realtime/viewer_cloud_sync_hint_stream.h"

#include "base/service_failures.h"
#include "cloud/realtime/backend_realtime_client.h"
#include "cloud/supabase_viewer_cloud_transport.h"

namespace korvane {

std::unique_ptr<ViewerCloudSyncHintStream> ViewerCloudSyncHintStream::ended()
{
    std::unique_ptr<ViewerCloudSyncHintStream> stream(new ViewerCloudSyncHintStream());
    // Closed from the start but without a `done` yet; `listen` supplies one and close() then runs
    // it.
    stream->m_closed = true;
    return stream;
}

ViewerCloudSyncHintStream::ViewerCloudSyncHintStream(
    SupabaseViewerCloudTransport &transport, QString ownerId)
    : m_transport(&transport)
    , m_ownerId(std::move(ownerId))
{
}

ViewerCloudSyncHintStream::~ViewerCloudSyncHintStream()
{
    // Dropped first, so destroying the stream removes the channel without calling `done`.
    m_done = nullptr;
    cancel();
}

bool ViewerCloudSyncHintStream::ownerSignedIn() const
{
    if (!m_transport || m_transport->isClosed()) {
        return false;
    }
    const auto &session = m_transport->client().auth().currentSession();
    // An empty owner never matches, even if the session's user id were empty too.
    return session && !m_ownerId.isEmpty() && session->user.id == m_ownerId;
}

void ViewerCloudSyncHintStream::listen(HintHandler hint, DoneHandler done)
{
    if (m_listened) {
        throw StateFailure(QStringLiteral("The sync hints have a listener already."));
    }
    m_listened = true;
    m_hint = std::move(hint);
    m_done = std::move(done);
    if (m_closed || !ownerSignedIn()) {
        close();
        return;
    }
    try {
        BackendRealtimeClient *realtime = m_transport->client().realtime();
        if (!realtime) {
            throw StateFailure(QStringLiteral("The backend has no realtime client."));
        }
        // Stored before subscribing, so that `cancel` can still remove the channel if a later step
        // throws.
        m_channel = realtime->channel(QString::fromUtf16(kChannelPrefix) + m_ownerId);
        m_channel->onBroadcast(QString::fromUtf16(kChangedEvent), [this] { emitHint(true, true); });
        m_channel->subscribe([this](BackendRealtimeStatus status) {
            emitHint(status == BackendRealtimeStatus::subscribed, false);
        });
    } catch (...) {
        // The stream stays open; a channel already made goes when the listener cancels.
        emitHint(false, false);
    }
}

void ViewerCloudSyncHintStream::emitHint(bool connected, bool changed)
{
    // Checked at delivery: a hint of an account that is no longer signed in never arrives.
    if (m_closed || !m_hint || !ownerSignedIn()) {
        return;
    }
    m_hint(ViewerCloudSyncHint{ m_ownerId, connected, changed });
}

QFuture<void> ViewerCloudSyncHintStream::cancel()
{
    const QPointer<BackendRealtimeChannel> channel = m_channel;
    // Cleared before close() runs `done`, so a nested `cancel` finds no channel and does not
    // remove it twice.
    m_channel.clear();
    m_hint = nullptr;
    close();
    if (!channel || !m_transport) {
        return QtFuture::makeReadyFuture();
    }
    BackendRealtimeClient *realtime = m_transport->client().realtime();
    return realtime ? realtime->removeChannel(channel) : QtFuture::makeReadyFuture();
}

void ViewerCloudSyncHintStream::close()
{
    // Being closed is not enough to return: a stream from ended() is closed but still owes its
    // listener `done`.
    if (m_closed && !m_done) {
        return;
    }
    m_closed = true;
    // Emptied before the call, so `done` runs once even if it cancels the stream itself.
    if (DoneHandler done = std::exchange(m_done, nullptr)) {
        done();
    }
}

} // namespace korvane
