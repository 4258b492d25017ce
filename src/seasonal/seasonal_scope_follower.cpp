/*
 * Filters the events of one widget and of its whole parent chain, so that a move anywhere above it
 * leads to a new scope lookup. When that lookup finds other scopes, the change connections move
 * over to them and the callback runs.
 */
#include "seasonal/seasonal_scope_follower.h"

#include "seasonal/tarnel_christmas_motion_scope.h"
#include "seasonal/tarnel_christmas_scope.h"

#include <QEvent>
#include <QWidget>

namespace korvane {

SeasonalScopeFollower::SeasonalScopeFollower(QWidget *place, std::function<void()> changed)
    : QObject(place)
    , m_place(place)
    , m_changed(std::move(changed))
{
    // The constructor connects without running the callback, so the first paint or update is the
    // caller's own.
    place->installEventFilter(this);
    watchAncestors();
    m_scope = TarnelChristmasScope::find(place);
    m_motion = TarnelChristmasMotionScope::find(place);
    if (m_scope) {
        m_scopeConnection = connect(m_scope, &TarnelChristmasScope::changed, this, m_changed);
    }
    if (m_motion) {
        m_motionConnection =
            connect(m_motion, &TarnelChristmasMotionScope::changed, this, m_changed);
    }
}

void SeasonalScopeFollower::refresh()
{
    TarnelChristmasScope *scope = TarnelChristmasScope::find(m_place);
    TarnelChristmasMotionScope *motion = TarnelChristmasMotionScope::find(m_place);
    // With both scopes unchanged the connections stay and the callback is not run.
    if (scope == m_scope && motion == m_motion) {
        return;
    }
    // Both go even when one scope changed: the other is connected again below and would otherwise
    // call back twice per change.
    disconnect(m_scopeConnection);
    disconnect(m_motionConnection);
    m_scope = scope;
    m_motion = motion;
    if (m_scope) {
        m_scopeConnection = connect(m_scope, &TarnelChristmasScope::changed, this, m_changed);
    }
    if (m_motion) {
        m_motionConnection =
            connect(m_motion, &TarnelChristmasMotionScope::changed, this, m_changed);
    }
    m_changed();
}

void SeasonalScopeFollower::watchAncestors()
{
    for (const QPointer<QWidget> &ancestor : std::as_const(m_ancestors)) {
        // Null once that ancestor has been destroyed.
        if (ancestor) {
            ancestor->removeEventFilter(this);
        }
    }
    m_ancestors.clear();
    for (QWidget *w = m_place->parentWidget(); w; w = w->parentWidget()) {
        w->installEventFilter(this);
        m_ancestors.append(w);
    }
}

bool SeasonalScopeFollower::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ParentChange) {
        // The old chain's filters come off first, so former parents no longer trigger lookups.
        watchAncestors();
        refresh();
    } else if (watched == m_place && event->type() == QEvent::Show) {
        refresh();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace korvane
