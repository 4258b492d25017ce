#pragma once

#include "seasonal/seasonal_frames.h"

#include <QDateTime>
#include <QObject>

#include <optional>

class QWidget;

namespace korvane {

// The seasonal decoration state the seasonal host publishes over the screens below it.
struct TarnelChristmasState
{
    bool active = false; // decorations are on (6 to 31 December, or while previewed)
    bool animated = false; // app in the foreground, motion not reduced, animations enabled
    bool preview = false; // an administrator's five-minute preview runs
    QDateTime moment; // local time the decorations show; 6 December during the preview
    int generation = 0; // raised when the preview starts and ends: decorations restart their clocks

    bool operator==(const TarnelChristmasState &) const = default;
};

// Published on a host widget; screens below it find it with `maybeOf`. It also hands the
// decorations their frames and timers, so tests can drive them by hand. Lives on the UI
// thread and dies with its host.
class TarnelChristmasScope : public QObject
{
    Q_OBJECT

public:
    // The scope on `host`, made on first use.
    static TarnelChristmasScope *publish(QWidget *host);
    // The scope on `place` or its nearest ancestor that has one; null without.
    static TarnelChristmasScope *find(const QWidget *place);
    // The state published on `place` or its nearest ancestor that has one; none without.
    static std::optional<TarnelChristmasState> maybeOf(const QWidget *place);

    TarnelChristmasState state() const { return m_state; }
    void setState(const TarnelChristmasState &state);

    SeasonalFrames *frames() const { return m_frames; }
    const SeasonalTimerFactory &timers() const { return m_timers; }
    void setTiming(SeasonalFrames *frames, SeasonalTimerFactory timers);

Q_SIGNALS:
    void changed();

private:
    explicit TarnelChristmasScope(QWidget *host);

    TarnelChristmasState m_state;
    SeasonalFrames *m_frames;
    SeasonalTimerFactory m_timers;
};

} // namespace korvane
