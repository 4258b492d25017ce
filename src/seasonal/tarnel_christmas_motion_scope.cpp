/*
 * Shares one animation clock through the widget tree. publish hangs the scope on a host as a child
 * object, find walks up from a widget to the nearest one, and set announces a replaced clock or
 * flag.
 */
#include "seasonal/tarnel_christmas_motion_scope.h"

#include "seasonal/seasonal_animation.h"
#include "seasonal/seasonal_scope_lookup.h"

#include <QWidget>

namespace korvane {

TarnelChristmasMotionScope::TarnelChristmasMotionScope(QWidget *host)
    : QObject(host)
{
}

TarnelChristmasMotionScope *TarnelChristmasMotionScope::publish(QWidget *host)
{
    // Looks at direct children only, so a scope published on a nested widget is not mistaken for
    // the host's own.
    auto *scope =
        host->findChild<TarnelChristmasMotionScope *>(QString(), Qt::FindDirectChildrenOnly);
    return scope ? scope : new TarnelChristmasMotionScope(host);
}

TarnelChristmasMotionScope *TarnelChristmasMotionScope::find(const QWidget *place)
{
    // The walk starts at `place` itself; a null `place` yields null.
    for (const QWidget *w = place; w; w = w->parentWidget()) {
        if (auto *scope =
                w->findChild<TarnelChristmasMotionScope *>(QString(), Qt::FindDirectChildrenOnly)) {
            return scope;
        }
    }
    return nullptr;
}

void TarnelChristmasMotionScope::set(SeasonalAnimation *clock, bool animated)
{
    if (clock == m_clock && animated == m_animated) {
        return;
    }
    m_clock = clock;
    m_animated = animated;
    Q_EMIT changed();
}

} // namespace korvane
