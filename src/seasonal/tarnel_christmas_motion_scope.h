#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace korvane {

class SeasonalAnimation;

// The sky clock that the sky atmosphere publishes around the page: a value from 0 to 1 that
// runs once in 180 s and starts again, and whether it runs. Readers multiply the value by 180
// for the seconds within the cycle; when it does not run they draw a still picture.
class TarnelChristmasMotionScope : public QObject
{
    Q_OBJECT

public:
    static constexpr double cycleSeconds = 180;

    // The scope on `host`, made on first use.
    static TarnelChristmasMotionScope *publish(QWidget *host);
    // The scope on `place` or its nearest ancestor that has one; null without.
    static TarnelChristmasMotionScope *find(const QWidget *place);

    SeasonalAnimation *clock() const { return m_clock; }
    bool isAnimated() const { return m_animated; }
    void set(SeasonalAnimation *clock, bool animated);

Q_SIGNALS:
    // The clock object or the animated flag changed (not every tick: listen to the clock).
    void changed();

private:
    explicit TarnelChristmasMotionScope(QWidget *host);

    QPointer<SeasonalAnimation> m_clock;
    bool m_animated = false;
};

} // namespace korvane
