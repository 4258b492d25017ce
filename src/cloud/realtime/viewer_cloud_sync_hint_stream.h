#pragma once

#include "cloud/realtime/viewer_cloud_sync_hint.h"

#include <QFuture>
#include <QObject>
#include <QPointer>

#include <functional>

namespace korvane {

class BackendRealtimeChannel;
class SupabaseViewerCloudTransport;

// The hints of one owner's realtime channel, for one listener. Nothing happens until
// `listen`: then, while the owner is signed in, the channel "korvane-sync:<owner>" is joined;
// its status and its "changed" broadcasts become hints until `cancel`. A stream made for
// nobody (signed out, service gone) or whose owner is no longer signed in when listened to
// ends at once. The stream never fails: a channel that cannot be made or joined shows as a
// hint with `connected` false. Hints stop, without the stream ending, once the owner is no
// longer the signed-in account.
class ViewerCloudSyncHintStream : public QObject
{
    Q_OBJECT

public:
    using HintHandler = std::function<void(const ViewerCloudSyncHint &)>;
    using DoneHandler = std::function<void()>;

    static constexpr auto kChannelPrefix = u"korvane-sync:";
    static constexpr auto kChangedEvent = u"changed";

    // A stream that ends at once when listened to.
    static std::unique_ptr<ViewerCloudSyncHintStream> ended();
    ViewerCloudSyncHintStream(SupabaseViewerCloudTransport &transport, QString ownerId);
    ~ViewerCloudSyncHintStream() override;

    const QString &ownerId() const { return m_ownerId; }
    // Starts the stream; `done` runs when it ends. Throws StateFailure on a second listener.
    void listen(HintHandler hint, DoneHandler done = {});
    // Ends the stream and removes its channel; finishes when the channel is gone. Removal
    // failures are ignored.
    QFuture<void> cancel();
    bool isClosed() const { return m_closed; }

private:
    ViewerCloudSyncHintStream() = default;

    bool ownerSignedIn() const;
    void emitHint(bool connected, bool changed);
    void close();

    QPointer<SupabaseViewerCloudTransport> m_transport;
    QString m_ownerId;
    QPointer<BackendRealtimeChannel> m_channel;
    HintHandler m_hint;
    DoneHandler m_done;
    bool m_listened = false;
    bool m_closed = false;
};

} // namespace korvane
