#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace korvane {

// A single-shot timer of the realtime client; restarting it replaces the pending shot.
class RealtimeTimer
{
public:
    virtual ~RealtimeTimer() = default;
    virtual void start(std::chrono::milliseconds delay) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

// Makes the realtime client's timers. The app uses Qt's; tests drive a manual clock, so the
// time-outs of the link are checked without waiting for them.
class RealtimeTimers
{
public:
    virtual ~RealtimeTimers() = default;
    virtual std::unique_ptr<RealtimeTimer> create(std::function<void()> fired) = 0;
};

// Timers on Qt's event loop of the calling thread.
std::shared_ptr<RealtimeTimers> qtRealtimeTimers();

} // namespace korvane
