#include "seasonal/tarnel_christmas_scope.h"

#include <QWidget>

namespace korvane {

TarnelChristmasScope::TarnelChristmasScope(QWidget *host)
    : QObject(host)
{
}

TarnelChristmasScope *TarnelChristmasScope::publish(QWidget *host)
{
    auto *scope = host->findChild<TarnelChristmasScope *>(QString(), Qt::FindDirectChildrenOnly);
    return scope ? scope : new TarnelChristmasScope(host);
}

std::optional<TarnelChristmasState> TarnelChristmasScope::maybeOf(const QWidget *place)
{
    for (const QWidget *w = place; w; w = w->parentWidget()) {
        if (const auto *scope =
                w->findChild<TarnelChristmasScope *>(QString(), Qt::FindDirectChildrenOnly)) {
            return scope->state();
        }
    }
    return std::nullopt;
}

void TarnelChristmasScope::setState(const TarnelChristmasState &state)
{
    if (state == m_state) {
        return;
    }
    m_state = state;
    Q_EMIT changed();
}

} // namespace korvane
