/*
 * Draws the winter landscape and keeps it moving. A scope change runs syncClock and a clock tick
 * calls showFrame directly; syncClock itself ends in showFrame, so each route builds a frame there
 * from the scope's state, the clocks and the cached darkness. The frame is stored in m_frame, then
 * either the whole widget is repainted or just the changed parts are put over the underlay's kept
 * base. The painting callbacks and paintEvent read the stored frame alone, so it must be stored
 * before anything is drawn.
 */
#include "seasonal/host/tarnel_christmas_winter_scene.h"

#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"
#include "seasonal/seasonal_animation.h"
#include "seasonal/seasonal_scope_follower.h"
#include "seasonal/seasonal_underlay.h"
#include "seasonal/winter_scene_painter.h"
#include "seasonal/winter_scene_stills.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

namespace korvane {

namespace {

QDateTime sceneDefaultMoment()
{
    return QDateTime(QDate(2026, 12, 6), QTime(12, 0), Qt::LocalTime);
}

} // namespace

TarnelChristmasWinterScene::TarnelChristmasWinterScene(QWidget *parent)
    : QWidget(parent)
    , m_underlay(new SeasonalUnderlay(this, this))
{
    setObjectName(QStringLiteral("tarnel-christmas-winter-scene"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // The sky, the ground and every still part where no bulb lies under it stand still: kept
    // with what lies below, each changed part of a tick starts from them.
    m_underlay->setBase([this](QPainter &painter, const QRect &area) {
        if (m_active) {
            WinterSceneStills::paintBase(painter, size(), m_frame, area);
        }
    });
    m_dark = themeOf(this).isDark();
    // m_follower has no default value and syncClock reads it at once, so it is set before the
    // first call.
    m_follower = new SeasonalScopeFollower(this, [this] { syncClock(); });
    syncClock();
}

void TarnelChristmasWinterScene::syncClock()
{
    const TarnelChristmasScope *scope = m_follower->scope();
    if (!m_clock) {
        m_clock =
            new SeasonalAnimation(scope ? scope->frames() : SeasonalFrames::system(), 0, this);
        connect(m_clock, &SeasonalAnimation::changed, this, [this] {
            // A stopped scene ignores clock changes; syncClock's own closing showFrame(true)
            // brings it up to date.
            if (m_running) {
                showFrame(false);
            }
        });
    }
    const TarnelChristmasState state = scope ? scope->state() : TarnelChristmasState{};
    // A new generation starts the motion over. Clearing m_running makes the comparison below see a
    // change where motion is allowed, so repeat is called again even if the scene was already
    // running.
    if (state.generation != m_generation) {
        m_generation = state.generation;
        m_clock->setValue(0);
        m_running = false;
    }
    const TarnelChristmasMotionScope *motion = m_follower->motion();
    const bool run =
        state.active && state.animated && (!motion || motion->isAnimated()) && isVisible();
    if (run != m_running) {
        m_running = run;
        if (run) {
            m_clock->repeat(cycleMs);
        } else {
            m_clock->stop();
        }
    }
    showFrame(true);
}

bool TarnelChristmasWinterScene::event(QEvent *event)
{
    // syncClock tests isVisible(), so showing and hiding both pass through it. The darkness is
    // read first because the frame built there copies m_dark.
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
        const bool result = QWidget::event(event);
        m_dark = themeOf(this).isDark();
        syncClock();
        return result;
    }
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) {
        m_dark = themeOf(this).isDark();
        showFrame(true); // the theme
    }
    return QWidget::event(event);
}

WinterSceneFrame TarnelChristmasWinterScene::currentFrame() const
{
    const TarnelChristmasScope *scope = m_follower->scope();
    const TarnelChristmasMotionScope *motion = m_follower->motion();
    WinterSceneFrame frame;
    frame.clock = m_clock->value();
    frame.animated = m_running;
    frame.dark = m_dark;
    frame.moment =
        scope && scope->state().moment.isValid() ? scope->state().moment : sceneDefaultMoment();
    if (m_running) {
        // The motion scope's clock is preferred, so that the smoke leans with the sky. A clock
        // value of 0.25 gives 45 from that clock, or 2 from the scene's own.
        frame.windSeconds =
            motion && motion->clock() ? motion->clock()->value() * 180 : m_clock->value() * 8;
    }
    return frame;
}

void TarnelChristmasWinterScene::showFrame(bool whole)
{
    if (!m_clock) {
        return;
    }
    const TarnelChristmasScope *scope = m_follower->scope();
    const bool active = scope && scope->state().active;
    const WinterSceneFrame frame = currentFrame();
    // A tick moves the clocks alone: only the bulbs that twinkle and the smoke change.
    const bool tick = !whole && active && m_active && frame.animated == m_frame.animated
        && frame.dark == m_frame.dark && frame.moment == m_frame.moment;
    // The outgoing frame is needed to find what changed, while compose's callback paints from
    // m_frame, which therefore already has to hold the new one.
    const WinterSceneFrame shown = m_frame;
    m_frame = frame;
    m_active = active;
    if (!tick) {
        m_underlay->baseChanged();
        update();
        return;
    }
    QList<QRect> parts;
    for (const QRectF &change : winterSceneChanges(size(), shown, frame)) {
        // Rounding goes outward so that no partly covered pixel is missed: a change from 10.4 to
        // 20.2 becomes 10 to 21.
        parts.append(change.toAlignedRect());
    }
    const bool composed = parts.isEmpty()
        // Each part paints what lies in it, and the smoke's plumes before and after a tick lie
        // over one another: overlapping parts are joined.
        || m_underlay->compose(
            SeasonalUnderlay::joined(parts), [this](QPainter &painter, const QRect &part) {
                m_stills.paintChanges(painter, size(), m_frame, part);
            });
    if (!composed) {
        update();
    }
}

void TarnelChristmasWinterScene::paintEvent(QPaintEvent *event)
{
    // This comes before the inactive return, so the underlay also hears of paints in which the
    // scene draws nothing.
    m_underlay->keep(event->region());
    if (!m_active) {
        return;
    }
    QPainter painter(this);
    paintWinterScene(painter, size(), m_frame, event->rect());
}

} // namespace korvane
