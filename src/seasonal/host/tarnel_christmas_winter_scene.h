#pragma once

#include <QWidget>

namespace korvane {

class SeasonalAnimation;
class SeasonalScopeFollower;

// The small winter landscape of the welcome panel: it fills its space, drawn whole and
// centred, by the decoration state's moment (the sky by the hour, the picture of the day) and
// the theme. Its own clock (8 s a run) twinkles the lights and waves the smoke while motion is
// allowed; the smoke leans with the sky clock's wind. It takes no pointer input or focus and
// draws nothing without an active decoration state.
class TarnelChristmasWinterScene : public QWidget
{
public:
    static constexpr qint64 cycleMs = 8'000;

    explicit TarnelChristmasWinterScene(QWidget *parent = nullptr);

    SeasonalAnimation *clock() const { return m_clock; }
    bool isRunning() const { return m_running; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void syncClock();

    SeasonalScopeFollower *m_follower;
    SeasonalAnimation *m_clock = nullptr;
    bool m_running = false;
    int m_generation = 0;
    QMetaObject::Connection m_motionTicks;
};

} // namespace korvane
