/*
 * Feeds the sky atmosphere, a child widget that fills the stage, from the decoration state and the
 * theme. Scope, palette and parent changes and a change of permission all run rebuild, which puts
 * together a fresh set of inputs each time, so nothing lingers from an earlier state. A resize
 * changes just the child's geometry.
 */
#include "seasonal/host/viewer_winter_stage.h"

#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"
#include "seasonal/seasonal_scope_follower.h"
#include "seasonal/seasonal_time.h"
#include "seasonal/tarnel_christmas_atmosphere.h"

#include <QEvent>

namespace korvane {

ViewerWinterStage::ViewerWinterStage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("viewer-winter-stage"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    m_follower = new SeasonalScopeFollower(this, [this] { rebuild(); });
    rebuild();
}

void ViewerWinterStage::setSkyAllowed(bool allowed)
{
    if (allowed != m_allowed) {
        m_allowed = allowed;
        rebuild();
    }
}

void ViewerWinterStage::rebuild()
{
    const TarnelChristmasScope *scope = m_follower->scope();
    if (!m_atmosphere) {
        m_atmosphere =
            new TarnelChristmasAtmosphere(scope ? scope->frames() : SeasonalFrames::system(), this);
        m_atmosphere->setGeometry(rect());
        m_atmosphere->show();
    }
    // Set on each rebuild, since a parent change also leads here and the page may then be another
    // widget.
    m_atmosphere->setMotionHost(parentWidget());
    TarnelChristmasAtmosphere::Inputs inputs;
    inputs.dark = themeOf(this).isDark();
    // Without a scope the night amount of a fixed noon stands; with one, the state's moment
    // replaces it below.
    inputs.nightAmount =
        tarnelChristmasNightAmount(QDateTime(QDate(2026, 12, 6), QTime(12, 0), Qt::LocalTime));
    if (scope) {
        const TarnelChristmasState state = scope->state();
        // Permission gates this input alone; the others still follow the state.
        inputs.active = m_allowed && state.active;
        inputs.animated = state.animated;
        inputs.preview = state.preview;
        inputs.generation = state.generation;
        inputs.nightAmount = tarnelChristmasNightAmount(state.moment);
    }
    m_atmosphere->apply(inputs);
}

bool ViewerWinterStage::event(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) {
        rebuild();
    }
    return QWidget::event(event);
}

void ViewerWinterStage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_atmosphere) {
        m_atmosphere->setGeometry(rect());
    }
}

} // namespace korvane
