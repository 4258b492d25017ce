/*
 * Sends the app's requests to the host window and takes its presentation keys, both over the
 * window channel. The class keeps no state: a handler lives in the messenger, and each overload
 * without a messenger passes on to its counterpart with the process's one. Requests go out without
 * looking at a result.
 */
#include "shell/window_channels/windows_presentation_controller.h"

#include "build_constants.h"
#include "host_channel_names_p.h"
#include "platform/channel_messenger.h"

namespace korvane {

// A host without the channel answers "not implemented" and a refusal comes back as an error:
// both are dropped, so the page works the same without a host.
void WindowsPresentationController::setEnabled(bool enabled, ChannelMessenger &messenger)
{
    messenger.send(ChannelSide::app, windowChannelNames::window,
        { "setPresentationMode", ChannelValue(enabled) });
}

void WindowsPresentationController::setEnabled(bool enabled)
{
    setEnabled(enabled, ChannelMessenger::process());
}

void WindowsPresentationController::setShortcutHandler(
    ShortcutHandler handler, ChannelMessenger &messenger)
{
    // An empty function is turned into no handler at all; wrapped in the lambda below, its call
    // would throw std::bad_function_call.
    if (!handler) {
        messenger.setHandler(ChannelSide::app, windowChannelNames::window, {});
        return;
    }
    messenger.setHandler(ChannelSide::app, windowChannelNames::window,
        [handler = std::move(handler)](const MethodCall &call, const ChannelResponder &respond) {
            // The answer goes first, so it does not wait for the handler's work. Calls other than
            // a "presentationShortcut" with a string get it too and go no further.
            respond(ChannelReply::success());
            if (call.method == "presentationShortcut" && call.argument.isString()) {
                handler(QString::fromStdString(call.argument.toString()));
            }
        });
}

void WindowsPresentationController::setShortcutHandler(ShortcutHandler handler)
{
    setShortcutHandler(std::move(handler), ChannelMessenger::process());
}

void WindowsPresentationController::setWindowTitle(ChannelMessenger &messenger)
{
    messenger.send(ChannelSide::app, windowChannelNames::window,
        { "setWindowTitle", ChannelValue(build::displayName().toStdString()) });
}

void WindowsPresentationController::setWindowTitle()
{
    setWindowTitle(ChannelMessenger::process());
}

bool WindowsPresentationController::hasHostWindow(ChannelMessenger &messenger)
{
    // Asks for the host's side of the channel; the shortcut handler above sits on the app's side
    // and does not count.
    return messenger.hasHandler(ChannelSide::host, windowChannelNames::window);
}

bool WindowsPresentationController::hasHostWindow()
{
    return hasHostWindow(ChannelMessenger::process());
}

} // namespace korvane
