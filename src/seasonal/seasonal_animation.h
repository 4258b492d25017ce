#pragma once

#include <QObject>

namespace korvane {

class SeasonalFrames;

// One animated value of the decorations (0 to 1): a tween towards a target over a duration, or
// a repeating run from its present value that wraps at 1. It listens to the frames only while
// it runs, so a still decoration keeps no timer going. Lives on the UI thread.
class SeasonalAnimation : public QObject
{
    Q_OBJECT

public:
    enum class Curve { linear, easeOutCubic };

    SeasonalAnimation(SeasonalFrames *frames, qreal value, QObject *parent = nullptr);
    ~SeasonalAnimation() override;

    qreal value() const { return m_value; }
    bool isRunning() const { return m_running; }
    bool isRepeating() const { return m_running && m_repeatMs > 0; }

    // Stops and jumps to `value`.
    void setValue(qreal value);
    // Runs from the present value to `target` over `durationMs`; `completed` when it arrives.
    void animateTo(qreal target, qint64 durationMs, Curve curve = Curve::linear);
    // Runs from the present value, one whole run in `periodMs`, wrapping at 1 again and again.
    void repeat(qint64 periodMs);
    // Stops where it is.
    void stop();

Q_SIGNALS:
    void changed();
    void completed();

private:
    void step();
    void setRunning(bool running);

    SeasonalFrames *m_frames;
    qreal m_value;
    bool m_running = false;
    qreal m_from = 0;
    qreal m_target = 0;
    qint64 m_startMs = 0;
    qint64 m_durationMs = 0;
    qint64 m_repeatMs = 0;
    Curve m_curve = Curve::linear;
};

} // namespace korvane
