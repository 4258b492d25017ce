#pragma once

#include "seasonal/christmas_sky_painter.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace korvane {

class SeasonalAnimation;
class SeasonalFrames;
class SeasonalLayer;
class SeasonalUnderlay;

// The sky over the top of the page: the corner garlands and, over them, the sky painter, each a
// layer of its own across the band (168 high), taking no pointer input or focus. It owns the
// sky clock (one run in 180 s, again and again) and publishes it as the motion scope on
// `motionHost`, so that the page's other decorations move with it. The clock runs only while
// active, animated and shown; it starts again from 0 when the decorations come on, when the preview
// starts or ends and at every new generation. A tick puts the band's frame, the garlands and the
// sky, into the window over a kept copy of what lies below it (`SeasonalUnderlay`) with the
// garlands, the wire and the bulbs that rest at their steady brightness, so that neither the
// page below nor these are painted again; where it cannot, it repaints the sky, and the
// garlands only when the wind has moved them by a step of their pictures.
class TarnelChristmasAtmosphere : public QWidget
{
public:
    static constexpr int bandHeight = 168;
    static constexpr qint64 cycleMs = 180'000;

    struct Inputs
    {
        bool active = false; // the page allows the sky and the decorations are on
        bool animated = false;
        bool preview = false;
        bool dark = false;
        double nightAmount = 0;
        int generation = 0;

        bool operator==(const Inputs &) const = default;
    };

    TarnelChristmasAtmosphere(SeasonalFrames *frames, QWidget *parent = nullptr);

    void apply(const Inputs &inputs);
    const Inputs &inputs() const { return m_inputs; }
    // Publishes the sky clock on `host` (the page), so decorations below it find it.
    void setMotionHost(QWidget *host);

    SeasonalAnimation *clock() const { return m_clock; }
    bool isRunning() const { return m_running; }
    SeasonalLayer *cornersLayer() const { return m_corners; }
    SeasonalLayer *skyLayer() const { return m_sky; }
    SeasonalUnderlay *underlay() const { return m_underlay; }

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void syncClock();
    ChristmasSkyFrame skyFrame() const;
    void paintCorners(QPainter &painter, QSizeF size) const;
    void paintSky(
        QPainter &painter, QSizeF size, ChristmasSkyLayers layers = ChristmasSkyLayers::all) const;
    void publishMotion();
    double wind() const;
    int windStep() const;
    // Repaints both layers whole, or only what the clock's tick changed.
    void repaintAll();
    void repaintTick();

    SeasonalAnimation *m_clock;
    Inputs m_inputs;
    bool m_applied = false;
    bool m_running = false;
    SeasonalLayer *m_corners;
    SeasonalLayer *m_sky;
    SeasonalUnderlay *m_underlay;
    QPointer<QWidget> m_motionHost;
    // The step of the wind the garlands show, or were last asked to show.
    int m_shownWindStep = 0;
    // The sky's frame whose still bottom the underlay's base holds, while it is known.
    std::shared_ptr<const ChristmasSkyScene> m_baseSky;
};

} // namespace korvane
