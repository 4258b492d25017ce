#pragma once

#include <QObject>

#include <optional>

class QWidget;

namespace korvane {

// The seasonal decoration state the seasonal host publishes over the screens below it.
struct TarnelChristmasState
{
    bool active = false; // decorations are on (6 to 31 December, or while previewed)
    bool animated = false; // app in the foreground, motion not reduced, animations enabled

    bool operator==(const TarnelChristmasState &) const = default;
};

// Published on a host widget; screens below it find it with `maybeOf`. Lives on the UI thread
// and dies with its host.
class TarnelChristmasScope : public QObject
{
    Q_OBJECT

public:
    // The scope on `host`, made on first use.
    static TarnelChristmasScope *publish(QWidget *host);
    // The state published on `place` or its nearest ancestor that has one; none without.
    static std::optional<TarnelChristmasState> maybeOf(const QWidget *place);

    TarnelChristmasState state() const { return m_state; }
    void setState(const TarnelChristmasState &state);

Q_SIGNALS:
    void changed();

private:
    explicit TarnelChristmasScope(QWidget *host);

    TarnelChristmasState m_state;
};

} // namespace korvane
