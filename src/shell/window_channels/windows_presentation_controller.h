#pragma once

#include <QString>

#include <functional>

namespace korvane {

class ChannelMessenger;

// The app's end of the window channel: switches the host window into and out of presentation,
// takes the host's presentation keys and sets the window title. Without a host window the
// calls change nothing and fail nowhere.
class WindowsPresentationController
{
public:
    using ShortcutHandler = std::function<void(const QString &action)>;

    static void setEnabled(bool enabled, ChannelMessenger &messenger);
    static void setEnabled(bool enabled);
    // "toggle" (F11) or "exit" (Escape in presentation) go to `handler`; an empty one stops.
    static void setShortcutHandler(ShortcutHandler handler, ChannelMessenger &messenger);
    static void setShortcutHandler(ShortcutHandler handler);
    static void setWindowTitle(ChannelMessenger &messenger);
    static void setWindowTitle();
    // Whether a host window answers the window channel now.
    static bool hasHostWindow(ChannelMessenger &messenger);
    static bool hasHostWindow();
};

} // namespace korvane
