/*
 * Moves a value by the time elapsed since its start, read at each tick, so late or missed ticks
 * don't slow it. A tween and a repeat share the start fields and step(), where m_repeatMs above 0
 * selects the repeat.
 */
#include "seasonal/seasonal_animation.h"

#include "seasonal/seasonal_frames.h"

#include <cmath>

namespace korvane {

SeasonalAnimation::SeasonalAnimation(SeasonalFrames *frames, qreal value, QObject *parent)
    : QObject(parent)
    , m_frames(frames)
    , m_value(value)
{
    connect(m_frames, &SeasonalFrames::tick, this, [this] {
        if (m_running) {
            step();
        }
    });
}

SeasonalAnimation::~SeasonalAnimation()
{
    // Gives back the listening of a run still under way, so the frames must outlive a running
    // animation.
    setRunning(false);
}

void SeasonalAnimation::setValue(qreal value)
{
    setRunning(false);
    if (value != m_value) {
        m_value = value;
        Q_EMIT changed();
    }
}

void SeasonalAnimation::animateTo(qreal target, qint64 durationMs, Curve curve)
{
    m_from = m_value;
    m_target = target;
    m_curve = curve;
    m_durationMs = durationMs;
    m_repeatMs = 0;
    m_startMs = m_frames->nowMs();
    setRunning(true);
    if (durationMs <= 0) {
        step();
    }
}

void SeasonalAnimation::repeat(qint64 periodMs)
{
    m_from = m_value;
    m_repeatMs = qMax<qint64>(1, periodMs);
    m_startMs = m_frames->nowMs();
    setRunning(true);
}

void SeasonalAnimation::stop()
{
    setRunning(false);
}

void SeasonalAnimation::step()
{
    const qint64 elapsed = m_frames->nowMs() - m_startMs;
    if (m_repeatMs > 0) {
        // From 0.75, half a period later: 1.25 wraps to 0.25.
        const qreal value = std::fmod(m_from + qreal(elapsed) / m_repeatMs, 1.0);
        if (value != m_value) {
            m_value = value;
            Q_EMIT changed();
        }
        return;
    }
    const qreal x = m_durationMs > 0 ? qMin<qreal>(1, qreal(elapsed) / m_durationMs) : 1;
    const qreal eased = m_curve == Curve::easeOutCubic ? 1 - std::pow(1 - x, 3) : x;
    const qreal value = m_from + (m_target - m_from) * eased;
    if (x >= 1) {
        // Stopped before the signals go out, so that a run started by a slot of either is not
        // cancelled here.
        setRunning(false);
    }
    if (value != m_value) {
        m_value = value;
        Q_EMIT changed();
    }
    if (x >= 1) {
        Q_EMIT completed();
    }
}

void SeasonalAnimation::setRunning(bool running)
{
    // Keeps listen() and release() paired one to one: a run restarted while running doesn't listen
    // twice.
    if (running == m_running) {
        return;
    }
    m_running = running;
    if (running) {
        m_frames->listen();
    } else {
        m_frames->release();
    }
}

} // namespace korvane
