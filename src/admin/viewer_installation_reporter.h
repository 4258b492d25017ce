#pragma once

#include "base/instant.h"
#include "cloud/realtime/realtime_timers.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace korvane {

// The timing of installation reports for one main page: a report at the start of use, then
// every 300 s after a success and 30 s after a failure, only while a user is signed in and the
// app is active. A change of account makes a running report stale and reports the new account
// at once. Nothing of it is ever shown; `dispose` is final.
class ViewerInstallationReporter : public QObject
{
public:
    static constexpr auto kInterval = std::chrono::seconds(300);
    static constexpr auto kRetryDelay = std::chrono::seconds(30);
    static constexpr auto kTimeout = std::chrono::seconds(10);

    using Report = std::function<QFuture<void>()>;
    using Clock = std::function<Instant()>;

    // `report` runs one report (the cloud's reportViewerInstallation); the timers and the UTC
    // clock are Qt's and the system's when empty.
    explicit ViewerInstallationReporter(Report report, std::shared_ptr<RealtimeTimers> timers = {},
        Clock clock = {}, QObject *parent = nullptr);
    ~ViewerInstallationReporter() override;

    // The page's signed-in account (none when signed out) and whether the app is active.
    void update(const std::optional<QString> &accountId, bool active);
    void dispose();

    // What tests look at.
    bool isDisposed() const { return m_disposed; }
    bool isReporting() const { return m_inFlightGeneration == m_generation; }
    bool hasTimer() const { return m_timer->isActive(); }

private:
    void tick();
    std::optional<Instant> nextDue() const;
    void schedule(qint64 delayMicroseconds);
    void finish(quint64 generation, bool succeeded);
    bool canSchedule() const;

    Report m_report;
    std::shared_ptr<RealtimeTimers> m_timers;
    Clock m_clock;
    std::unique_ptr<RealtimeTimer> m_timer;
    std::optional<QString> m_accountId;
    bool m_active = false;
    bool m_disposed = false;
    quint64 m_generation = 0;
    std::optional<quint64> m_inFlightGeneration;
    std::optional<Instant> m_lastSuccessAt;
    std::optional<Instant> m_retryAt;
};

} // namespace korvane
