#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace korvane {

// Starts a one-shot timer on the calling thread that runs `fired` after `delay`, unless the
// returned handle is dropped first. The program's runs on Qt's event loop; tests fire theirs by
// hand, so polls and time-outs are checked without waiting for them.
using ViewerInboxTimerStart = std::function<std::shared_ptr<void>(
    std::chrono::milliseconds delay, std::function<void()> fired)>;

// The timers of Qt's event loop.
ViewerInboxTimerStart qtInboxTimers();

} // namespace korvane
