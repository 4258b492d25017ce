#include "seasonal/host/tarnel_christmas_winter_scene.h"

#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"
#include "seasonal/seasonal_animation.h"
#include "seasonal/seasonal_scope_follower.h"
#include "seasonal/winter_scene_painter.h"

#include <QEvent>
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
{
    setObjectName(QStringLiteral("tarnel-christmas-winter-scene"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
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
            if (m_running) {
                update();
            }
        });
    }
    const TarnelChristmasState state = scope ? scope->state() : TarnelChristmasState{};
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
    update();
}

bool TarnelChristmasWinterScene::event(QEvent *event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
        const bool result = QWidget::event(event);
        syncClock();
        return result;
    }
    return QWidget::event(event);
}

void TarnelChristmasWinterScene::paintEvent(QPaintEvent *)
{
    const TarnelChristmasScope *scope = m_follower->scope();
    if (!scope || !scope->state().active) {
        return;
    }
    const TarnelChristmasState state = scope->state();
    const TarnelChristmasMotionScope *motion = m_follower->motion();
    WinterSceneFrame frame;
    frame.clock = m_clock->value();
    frame.animated = m_running;
    frame.dark = themeOf(this).isDark();
    frame.moment = state.moment.isValid() ? state.moment : sceneDefaultMoment();
    if (m_running) {
        frame.windSeconds =
            motion && motion->clock() ? motion->clock()->value() * 180 : m_clock->value() * 8;
    }
    QPainter painter(this);
    paintWinterScene(painter, size(), frame);
}

} // namespace korvane
