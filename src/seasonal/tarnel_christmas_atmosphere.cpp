#include "seasonal/tarnel_christmas_atmosphere.h"

#include "seasonal/christmas_sky_painter.h"
#include "seasonal/illustrated_corners.h"
#include "seasonal/seasonal_animation.h"
#include "seasonal/seasonal_layer.h"
#include "seasonal/seasonal_time.h"
#include "seasonal/seasonal_underlay.h"
#include "seasonal/tarnel_christmas_motion_scope.h"

#include <QEvent>
#include <QPainter>

namespace korvane {

TarnelChristmasAtmosphere::TarnelChristmasAtmosphere(SeasonalFrames *frames, QWidget *parent)
    : QWidget(parent)
    , m_clock(new SeasonalAnimation(frames, 0, this))
{
    setObjectName(QStringLiteral("tarnel-christmas-atmosphere"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    m_corners = new SeasonalLayer(
        QStringLiteral("tarnel-christmas-corners"),
        [this](QPainter &painter, QSizeF size) { paintCorners(painter, size); }, this);
    m_sky = new SeasonalLayer(
        QStringLiteral("tarnel-christmas-sky"),
        [this](QPainter &painter, QSizeF size) { paintSky(painter, size); }, this);
    m_underlay = new SeasonalUnderlay(m_corners, m_sky);
    m_corners->keepUnderlayIn(m_underlay);
    // The garlands and the sky's wire stand still from tick to tick but for a step of the
    // wind: kept with what lies below, each tick's band starts from them.
    m_underlay->setBase([this](QPainter &painter, const QRect &area) {
        const QSizeF band = m_sky->size();
        paintCorners(painter, band);
        if (m_baseSky) {
            m_baseSky->paint(painter, ChristmasSkyLayers::stillBottom, area);
        } else {
            paintSky(painter, band, ChristmasSkyLayers::stillBottom);
        }
    });
    m_corners->hide();
    m_sky->hide();
    connect(m_clock, &SeasonalAnimation::changed, this, [this] {
        if (m_running) {
            repaintTick();
        }
    });
}

void TarnelChristmasAtmosphere::apply(const Inputs &inputs)
{
    const Inputs previous = m_inputs;
    m_inputs = inputs;
    if (!m_applied || inputs.generation != previous.generation || inputs.preview != previous.preview
        || (inputs.active && !previous.active)) {
        m_clock->setValue(0);
        m_running = false;
    }
    m_applied = true;
    m_corners->setVisible(inputs.active);
    m_sky->setVisible(inputs.active);
    syncClock();
    if (!(inputs == previous)) {
        repaintAll();
    }
}

void TarnelChristmasAtmosphere::paintCorners(QPainter &painter, QSizeF size) const
{
    paintIllustratedCorners(painter, size, m_inputs.dark, wind());
}

ChristmasSkyFrame TarnelChristmasAtmosphere::skyFrame() const
{
    return { m_clock->value(), m_running, m_inputs.preview, m_inputs.dark, m_inputs.nightAmount };
}

void TarnelChristmasAtmosphere::paintSky(
    QPainter &painter, QSizeF size, ChristmasSkyLayers layers) const
{
    paintChristmasSky(painter, size, skyFrame(), layers);
}

double TarnelChristmasAtmosphere::wind() const
{
    return m_running ? tarnelChristmasWind(m_clock->value() * 180) : 0;
}

int TarnelChristmasAtmosphere::windStep() const
{
    return illustratedCornersWindStep(m_corners->width(), m_corners->devicePixelRatioF(), wind());
}

void TarnelChristmasAtmosphere::repaintAll()
{
    m_baseSky.reset();
    m_underlay->baseChanged();
    m_shownWindStep = windStep();
    m_corners->lookChanged();
    m_sky->lookChanged();
}

void TarnelChristmasAtmosphere::repaintTick()
{
    const int step = windStep();
    const bool windMoved = step != m_shownWindStep;
    const int w = m_sky->width();
    auto sky = std::make_shared<const ChristmasSkyScene>(m_sky->size(), skyFrame());
    // The band's frame over what lies below it, without painting the page below again.
    bool composed = false;
    if (m_underlay->canCompose()) {
        // The base the frame is put over keeps the sky's still bottom of this frame, with its
        // resting bulbs: where it changed (a bulb came to rest or left it, or the wind moved
        // the garlands) the base is painted again.
        if (m_baseSky) {
            for (const QRectF &change : sky->stillBottomChangesFrom(*m_baseSky)) {
                m_underlay->baseChanged(change.toAlignedRect());
            }
        } else {
            m_underlay->baseChanged();
        }
        m_baseSky = sky;
        if (windMoved) {
            for (const bool right : { false, true }) {
                m_underlay->baseChanged(illustratedCornerBounds(w, right).toAlignedRect());
            }
        }
        // The snow moves all over the band with every tick: the band is put down whole, as a
        // part of the window costs more than composing the pixels between the flakes.
        composed = m_underlay->compose([&sky](QPainter &painter) {
            sky->paint(painter, ChristmasSkyLayers::aboveStillBottom);
        });
    }
    if (composed) {
        m_sky->lookShown();
        if (windMoved) {
            m_shownWindStep = step;
            m_corners->lookShown();
        }
        return;
    }
    m_sky->lookChanged();
    // The garlands' pictures change only with a step of the wind.
    if (windMoved) {
        m_shownWindStep = step;
        for (const bool right : { false, true }) {
            m_corners->lookChanged(illustratedCornerBounds(w, right).toAlignedRect());
        }
    }
}

void TarnelChristmasAtmosphere::syncClock()
{
    // Hidden, the sky pauses where it is, as in the background.
    const bool run = m_inputs.active && m_inputs.animated && isVisible();
    if (run != m_running) {
        m_running = run;
        if (run) {
            m_clock->repeat(cycleMs);
        } else {
            m_clock->stop();
        }
        repaintAll();
    }
    publishMotion();
}

void TarnelChristmasAtmosphere::setMotionHost(QWidget *host)
{
    if (host == m_motionHost) {
        return;
    }
    if (m_motionHost) {
        TarnelChristmasMotionScope::publish(m_motionHost)->set(nullptr, false);
    }
    m_motionHost = host;
    publishMotion();
}

void TarnelChristmasAtmosphere::publishMotion()
{
    if (m_motionHost) {
        TarnelChristmasMotionScope::publish(m_motionHost)->set(m_clock, m_running);
    }
}

bool TarnelChristmasAtmosphere::event(QEvent *event)
{
    const bool result = QWidget::event(event);
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
        syncClock();
    }
    return result;
}

void TarnelChristmasAtmosphere::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QRect band(0, 0, width(), qMin(height(), bandHeight));
    m_corners->setGeometry(band);
    m_sky->setGeometry(band);
    repaintAll();
}

} // namespace korvane
