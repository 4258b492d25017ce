#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>

namespace korvane {

class ChannelMessenger;

// Sends a picture of the visible view to the host window's print channel, which shows the print
// dialog and prints one page. Holds nothing but the channel.
class ViewerPrintService
{
public:
    explicit ViewerPrintService(ChannelMessenger &messenger);
    ViewerPrintService(); // the process's messenger

    // True when the host printed, false when the user cancelled (or the host answered null).
    // Fails with FormatException for a view over 8192 pixels, StateFailure when the PNG gives
    // no pixels, and PlatformCallFailure (the host's English message) when the host refuses or
    // there is no host.
    QFuture<bool> printViewportPng(const QByteArray &png, const QString &title) const;

private:
    ChannelMessenger &m_messenger;
};

} // namespace korvane
