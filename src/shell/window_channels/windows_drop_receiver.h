#pragma once

#include "shell/tabs/page_drops.h"

#include <QObject>

#include <optional>

namespace korvane {

class ChannelMessenger;
class ChannelValue;

// A drop as the host window reports it: the page's drop event.
using WindowsDropEvent = ViewerDropEvent;

// The app's end of the drop channel: turns the host's "filesDropped" calls into `dropped`
// signals, which reach only the receivers connected at that moment. One per process, made on
// first use; its handler stays for the whole process, and every call is answered with success.
class WindowsDropReceiver : public QObject
{
    Q_OBJECT

public:
    explicit WindowsDropReceiver(ChannelMessenger &messenger, QObject *parent = nullptr);
    ~WindowsDropReceiver() override;

    static WindowsDropReceiver &instance();

    // The paths (items that are strings with something besides white space, kept as they came)
    // and the point when "x" and "y" are finite numbers; none without a path.
    static std::optional<WindowsDropEvent> decodeEvent(const ChannelValue &argument);

Q_SIGNALS:
    void dropped(const korvane::WindowsDropEvent &event);

private:
    ChannelMessenger &m_messenger;
};

} // namespace korvane
