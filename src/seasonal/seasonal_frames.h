#pragma once

#include <QObject>

#include <functional>
#include <memory>

namespace korvane {

// The time source of the decorations' motion: a monotonic clock in milliseconds and frame
// ticks that run only while at least one animation listens. The system one ticks 15 times a
// second; tests hand in one they advance by hand. Lives on the UI thread.
class SeasonalFrames : public QObject
{
    Q_OBJECT

public:
    static SeasonalFrames *system();

    virtual qint64 nowMs() const = 0;
    // A running animation holds a listen; the ticks stop when the last one lets go.
    void listen();
    void release();
    bool isTicking() const { return m_listeners > 0; }

Q_SIGNALS:
    void tick();

protected:
    explicit SeasonalFrames(QObject *parent = nullptr);
    virtual void startTicking() = 0;
    virtual void stopTicking() = 0;

private:
    int m_listeners = 0;
};

// A one-shot timer of the decorations (the season check, the preview's end, a bird's visit).
class SeasonalTimer
{
public:
    virtual ~SeasonalTimer();
    // Starts (or restarts) the timer; `fire` runs once after `delayMs` unless cancelled.
    virtual void start(qint64 delayMs, std::function<void()> fire) = 0;
    virtual void cancel() = 0;
    virtual bool isPending() const = 0;
};

using SeasonalTimerFactory = std::function<std::unique_ptr<SeasonalTimer>()>;

// Timers on the UI thread's event loop.
SeasonalTimerFactory systemSeasonalTimers();

} // namespace korvane
