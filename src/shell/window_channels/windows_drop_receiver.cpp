/*
 * Turns the host's drop calls into a Qt signal. The constructor registers on the app side of the
 * drop channel, decodeEvent checks the payload, and the event goes out through `dropped` before
 * the call is answered. A payload without a usable path emits nothing.
 */
#include "shell/window_channels/windows_drop_receiver.h"

#include "base/text.h"
#include "host_channel_names_p.h"
#include "platform/channel_messenger.h"

#include <QCoreApplication>

#include <cmath>

namespace korvane {

WindowsDropReceiver::WindowsDropReceiver(ChannelMessenger &messenger, QObject *parent)
    : QObject(parent)
    , m_messenger(messenger)
{
    m_messenger.setHandler(ChannelSide::app, windowChannelNames::drop,
        [this](const MethodCall &call, const ChannelResponder &respond) {
            if (call.method == "filesDropped") {
                if (const std::optional<WindowsDropEvent> event = decodeEvent(call.argument)) {
                    Q_EMIT dropped(*event);
                }
            }
            respond(ChannelReply::success());
        });
}

WindowsDropReceiver::~WindowsDropReceiver()
{
    // The registered lambda captures this object, so it has to leave the messenger before the
    // object goes.
    m_messenger.setHandler(ChannelSide::app, windowChannelNames::drop, {});
}

WindowsDropReceiver &WindowsDropReceiver::instance()
{
    static auto *receiver =
        new WindowsDropReceiver(ChannelMessenger::process(), QCoreApplication::instance());
    return *receiver;
}

std::optional<WindowsDropEvent> WindowsDropReceiver::decodeEvent(const ChannelValue &argument)
{
    // Both a bare list and a map with the list under "paths" are accepted. For example ["a.pdf",
    // 7, " "] gives the single path a.pdf.
    const ChannelValue *list = argument.isMap() ? argument.find("paths") : &argument;
    if (!list || !list->isList()) {
        return std::nullopt;
    }
    WindowsDropEvent event;
    for (const ChannelValue &item : list->toList()) {
        if (item.isString()) {
            const QString path = QString::fromStdString(item.toString());
            if (!isBlank(path)) {
                event.paths.append(path);
            }
        }
    }
    if (event.paths.isEmpty()) {
        return std::nullopt;
    }
    // The point is optional: when a coordinate is absent, not a number, NaN or infinite, the paths
    // still go out and the position keeps its default.
    const ChannelValue *x = argument.find("x");
    const ChannelValue *y = argument.find("y");
    if (x && y && x->isNumber() && y->isNumber() && std::isfinite(x->numberValue())
        && std::isfinite(y->numberValue())) {
        event.position = QPointF(x->numberValue(), y->numberValue());
    }
    return event;
}

} // namespace korvane
