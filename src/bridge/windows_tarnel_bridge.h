#pragma once

#include "bridge/windows_tarnel_bridge_launch.h"

#include <QFuture>
#include <QObject>

#include <optional>

namespace korvane {

class ChannelMessenger;
class ChannelValue;

// The app's end of the sibling link's channel to its host window. The host program queues the
// launches handed to the running window until the app says "ready", then sends each as a
// "request" call; "show" brings a window that started hidden (or lies behind others) to the
// front. Launches reach the one process-wide `requests()` object, which emits `launched` for
// each on a later turn of the event loop, after the call that brought it has been answered; a
// launch that arrives while nothing is connected is gone. A launch found on the command line
// is not sent here: the start hands it to the page itself.
class WindowsTarnelBridge : public QObject
{
    Q_OBJECT

public:
    // The launches from the host, made at the first use and kept for the process.
    static WindowsTarnelBridge &requests();

    // Installs the app's handler of the channel (replacing an earlier one), then sends "ready";
    // the future ends when the host has answered. Without a host side it ends as well; a
    // refusal of the host fails it with PlatformCallFailure.
    static QFuture<void> ready(ChannelMessenger &messenger);
    static QFuture<void> ready();
    // Sends "show", answered as "ready" is.
    static QFuture<void> show(ChannelMessenger &messenger);
    static QFuture<void> show();

    // The launch of a "request" call: a map whose "path" is text and whose "background" is a
    // boolean; none for anything else.
    static std::optional<WindowsTarnelBridgeLaunch> decodeRequest(const ChannelValue &argument);

Q_SIGNALS:
    void launched(const korvane::WindowsTarnelBridgeLaunch &launch);

private:
    explicit WindowsTarnelBridge(QObject *parent);
    void add(const WindowsTarnelBridgeLaunch &launch);
};

} // namespace korvane
