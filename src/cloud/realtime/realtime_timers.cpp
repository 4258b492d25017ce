/*
 * Implements the realtime timers with single-shot QTimers, each wrapped in an object that owns it
 * and runs one callback.
 */
#include "cloud/realtime/realtime_timers.h"

#include <QTimer>

namespace korvane {

namespace {

class QtRealtimeTimer : public RealtimeTimer
{
public:
    explicit QtRealtimeTimer(std::function<void()> fired)
    {
        m_timer.setSingleShot(true);
        // The connection ends with m_timer, so destroying the wrapper also drops a pending shot
        // and its callback is not called afterwards.
        QObject::connect(&m_timer, &QTimer::timeout, [fired = std::move(fired)] { fired(); });
    }

    void start(std::chrono::milliseconds delay) override { m_timer.start(delay); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

class QtRealtimeTimers : public RealtimeTimers
{
public:
    std::unique_ptr<RealtimeTimer> create(std::function<void()> fired) override
    {
        return std::make_unique<QtRealtimeTimer>(std::move(fired));
    }
};

} // namespace

std::shared_ptr<RealtimeTimers> qtRealtimeTimers()
{
    return std::make_shared<QtRealtimeTimers>();
}

} // namespace korvane
