#include "seasonal/seasonal_frames.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace korvane {

namespace {

// The decorations show 15 frames a second. Each frame of theirs repaints whatever lies below
// it, the page's top band under the sky included, since a widget that is not opaque is drawn
// over a fresh paint of what it covers, and the sky's hundreds of antialiased flakes are each
// a path for QPainter: at the display's 60 frames the snow alone kept a core a fifth busy. The
// fastest flake falls 29 units a second, about two units a frame.
constexpr int frameIntervalMs = 1000 / 15;

class SystemSeasonalFrames : public SeasonalFrames
{
public:
    SystemSeasonalFrames()
    {
        m_elapsed.start();
        m_timer.setInterval(frameIntervalMs);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Q_EMIT tick(); });
    }

    qint64 nowMs() const override { return m_elapsed.elapsed(); }

protected:
    void startTicking() override { m_timer.start(); }
    void stopTicking() override { m_timer.stop(); }

private:
    QElapsedTimer m_elapsed;
    QTimer m_timer;
};

class SystemSeasonalTimer : public SeasonalTimer
{
public:
    SystemSeasonalTimer()
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // The callback may start or drop this timer; take it out first.
            std::function<void()> fire = std::move(m_fire);
            m_fire = nullptr;
            if (fire) {
                fire();
            }
        });
    }

    void start(qint64 delayMs, std::function<void()> fire) override
    {
        m_fire = std::move(fire);
        m_timer.start(int(std::clamp<qint64>(delayMs, 0, std::numeric_limits<int>::max())));
    }
    void cancel() override
    {
        m_timer.stop();
        m_fire = nullptr;
    }
    bool isPending() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    std::function<void()> m_fire;
};

} // namespace

SeasonalFrames::SeasonalFrames(QObject *parent)
    : QObject(parent)
{
}

SeasonalFrames *SeasonalFrames::system()
{
    static auto *frames = new SystemSeasonalFrames;
    return frames;
}

void SeasonalFrames::listen()
{
    if (m_listeners++ == 0) {
        startTicking();
    }
}

void SeasonalFrames::release()
{
    if (m_listeners > 0 && --m_listeners == 0) {
        stopTicking();
    }
}

SeasonalTimer::~SeasonalTimer() = default;

SeasonalTimerFactory systemSeasonalTimers()
{
    return [] { return std::make_unique<SystemSeasonalTimer>(); };
}

} // namespace korvane
