/*
 * Carries calls both ways between the app and its host window. Outgoing calls become futures that
 * end with the host's reply. Incoming requests are decoded, handed to the one shared object and
 * emitted as a signal through the event loop.
 */
#include "bridge/windows_tarnel_bridge.h"

#include "base/service_failures.h"
#include "host/core/host_channel_names.h"
#include "platform/channel_messenger.h"

#include <QCoreApplication>
#include <QPromise>

#include <memory>

namespace korvane {

namespace {

// Sends `method` without arguments; "not implemented" (no host window) counts as done.
QFuture<void> callHost(ChannelMessenger &messenger, const char *method)
{
    // The reply callback must be copyable and QPromise is move-only, hence the shared pointer,
    // which also keeps the promise alive until the reply comes.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    messenger.send(ChannelSide::app, hostChannels::tarnelBridge, { method, ChannelValue() },
        [promise](const ChannelReply &reply) {
            if (reply.kind == ChannelReply::Kind::error) {
                // The exception has to be stored before finish(), because a finished promise takes
                // no further result.
                promise->setException(std::make_exception_ptr(
                    PlatformCallFailure(QString::fromStdString(reply.message))));
            }
            promise->finish();
        });
    return future;
}

} // namespace

WindowsTarnelBridge::WindowsTarnelBridge(QObject *parent)
    : QObject(parent)
{
}

WindowsTarnelBridge &WindowsTarnelBridge::requests()
{
    // The application object becomes the parent, so it must exist before the first use.
    static auto *bridge = new WindowsTarnelBridge(QCoreApplication::instance());
    return *bridge;
}

void WindowsTarnelBridge::add(const WindowsTarnelBridgeLaunch &launch)
{
    // The launch is captured by value because the caller's object may be gone when the queued call
    // runs.
    QMetaObject::invokeMethod(
        this, [this, launch] { Q_EMIT launched(launch); }, Qt::QueuedConnection);
}

std::optional<WindowsTarnelBridgeLaunch> WindowsTarnelBridge::decodeRequest(
    const ChannelValue &argument)
{
    const ChannelValue *path = argument.find("path");
    const ChannelValue *background = argument.find("background");
    // Types are not converted: a "background" sent as the text "true" gives none.
    if (!path || !path->isString() || !background || !background->isBool()) {
        return std::nullopt;
    }
    return WindowsTarnelBridgeLaunch{ QString::fromStdString(path->toString()),
        background->toBool() };
}

QFuture<void> WindowsTarnelBridge::ready(ChannelMessenger &messenger)
{
    // The handler must be in place before "ready" goes out, since the host answers that by sending
    // its queued launches.
    messenger.setHandler(ChannelSide::app, hostChannels::tarnelBridge,
        [](const MethodCall &call, const ChannelResponder &respond) {
            if (call.method == "request") {
                if (const auto launch = decodeRequest(call.argument)) {
                    requests().add(*launch);
                }
            }
            // Unknown methods and requests that do not decode are answered with success too, and
            // nothing is emitted for them.
            respond(ChannelReply::success());
        });
    return callHost(messenger, "ready");
}

QFuture<void> WindowsTarnelBridge::ready()
{
    return ready(ChannelMessenger::process());
}

QFuture<void> WindowsTarnelBridge::show(ChannelMessenger &messenger)
{
    return callHost(messenger, "show");
}

QFuture<void> WindowsTarnelBridge::show()
{
    return show(ChannelMessenger::process());
}

} // namespace korvane
