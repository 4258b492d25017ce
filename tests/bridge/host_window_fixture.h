#pragma once

#include "host/core/host_channels.h"
#include "platform/channel_messenger.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace korvane::testing {

// The host window's actions as the sibling channel uses them: only "show" is counted.
class CountingHostWindow : public HostWindowActions
{
public:
    bool setTitle(const std::u16string &) override { return true; }
    void applyPresentationMode(bool) override { }
    void showWindow() override { ++shown; }
    bool printViewport(const std::vector<std::uint8_t> &, std::int32_t, std::int32_t,
        const std::u16string &) override
    {
        return false;
    }

    int shown = 0;
};

// A messenger of the test's own, delivering on the application's event loop.
inline ChannelMessenger::Poster eventLoopPoster()
{
    return [](ChannelMessenger::Task task) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
    };
}

// Lets the calls and signals queued so far arrive.
inline void deliverQueued()
{
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

} // namespace korvane::testing
