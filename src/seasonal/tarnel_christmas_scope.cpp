/*
 * Holds the season's state on a host widget for the decorations below. A publisher calls setState;
 * readers either take a copy through maybeOf or find the scope and listen to changed.
 */
#include "seasonal/tarnel_christmas_scope.h"

#include "seasonal/seasonal_scope_lookup.h"

#include <QWidget>

namespace korvane {

TarnelChristmasScope::TarnelChristmasScope(QWidget *host)
    : QObject(host)
    , m_frames(SeasonalFrames::system())
    , m_timers(systemSeasonalTimers())
{
}

TarnelChristmasScope *TarnelChristmasScope::publish(QWidget *host)
{
    auto *scope = findSeasonalScope<TarnelChristmasScope>(host, false);
    return scope ? scope : new TarnelChristmasScope(host);
}

TarnelChristmasScope *TarnelChristmasScope::find(const QWidget *place)
{
    return findSeasonalScope<TarnelChristmasScope>(place, true);
}

std::optional<TarnelChristmasState> TarnelChristmasScope::maybeOf(const QWidget *place)
{
    if (const TarnelChristmasScope *scope = find(place)) {
        return scope->state();
    }
    return std::nullopt;
}

void TarnelChristmasScope::setState(const TarnelChristmasState &state)
{
    // Compares all fields, so a new `moment` alone is enough to signal, while an equal state stays
    // silent.
    if (state == m_state) {
        return;
    }
    m_state = state;
    Q_EMIT changed();
}

// Emits no signal: set the timing before decorations read it, as earlier readers are not told.
void TarnelChristmasScope::setTiming(SeasonalFrames *frames, SeasonalTimerFactory timers)
{
    m_frames = frames;
    m_timers = std::move(timers);
}

} // namespace korvane
