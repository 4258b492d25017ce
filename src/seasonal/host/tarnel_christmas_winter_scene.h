#pragma once

#include "seasonal/winter_scene_painter.h"
#include "seasonal/winter_scene_stills.h"

#include <QWidget>

namespace korvane {

class SeasonalAnimation;
class SeasonalScopeFollower;
class SeasonalUnderlay;

// The small winter landscape of the welcome panel: it fills its space, drawn whole and
// centred, by the decoration state's moment (the sky by the hour, the picture of the day) and
// the theme. Its own clock (8 s a run) twinkles the lights and waves the smoke while motion is
// allowed; the smoke leans with the sky clock's wind. It takes no pointer input or focus and
// draws nothing without an active decoration state.
//
// A tick changes the scene only around the bulbs that twinkle and the smoke: it puts those
// parts of the new frame into the window over a kept copy of what lies below the scene
// (`SeasonalUnderlay`) with the scene's still parts under its bulbs, painting the bulbs and
// the plumes in each with the kept still parts between them (`WinterSceneStills`), and
// repaints the whole scene where it cannot. (A part's edge that cuts a smoothed rectangle can leave
// its edge pixel one level from a whole repaint: Qt clips a rectangle before smoothing it.)
class TarnelChristmasWinterScene : public QWidget
{
public:
    static constexpr qint64 cycleMs = 8'000;

    explicit TarnelChristmasWinterScene(QWidget *parent = nullptr);

    SeasonalAnimation *clock() const { return m_clock; }
    bool isRunning() const { return m_running; }
    SeasonalUnderlay *underlay() const { return m_underlay; }
    // The frame the scene shows.
    const WinterSceneFrame &frame() const { return m_frame; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void syncClock();
    WinterSceneFrame currentFrame() const;
    // Shows the frame of now: whole, or where a tick changed it.
    void showFrame(bool whole);

    SeasonalScopeFollower *m_follower;
    SeasonalAnimation *m_clock = nullptr;
    SeasonalUnderlay *m_underlay;
    bool m_running = false;
    int m_generation = 0;
    bool m_active = false;
    // The theme's darkness, read again when a palette or the parent changes (a subtree's theme
    // comes with its palette) instead of asking each ancestor on every tick.
    bool m_dark = false;
    WinterSceneFrame m_frame;
    WinterSceneStills m_stills;
};

} // namespace korvane
