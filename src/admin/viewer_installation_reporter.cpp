/*
 * Decides when the next installation report runs, using one timer that is stopped and set anew for
 * each wait. tick either starts a report or waits for the due time, and finish records the outcome
 * and schedules the next tick. The generation number ties a report to the account it began under;
 * a change of account or dispose raises it, so a late result is ignored.
 */
#include "admin/viewer_installation_reporter.h"

#include "admin/admin_time_limit_p.h"
#include "base/when_finished.h"

namespace korvane {

namespace {

constexpr qint64 microsecondsOf(std::chrono::seconds duration)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
}

Instant later(const Instant &instant, std::chrono::seconds by)
{
    return { instant.microsecondsSinceEpoch + microsecondsOf(by), true };
}

} // namespace

ViewerInstallationReporter::ViewerInstallationReporter(
    Report report, std::shared_ptr<RealtimeTimers> timers, Clock clock, QObject *parent)
    : QObject(parent)
    , m_report(std::move(report))
    , m_timers(timers ? std::move(timers) : qtRealtimeTimers())
    , m_clock(clock ? std::move(clock) : Clock([] { return Instant::now().toUtc(); }))
    , m_timer(m_timers->create([this] { tick(); }))
{
}

ViewerInstallationReporter::~ViewerInstallationReporter()
{
    dispose();
}

void ViewerInstallationReporter::update(const std::optional<QString> &accountId, bool active)
{
    if (m_disposed) {
        return;
    }
    // Clearing both times leaves nothing due, so the tick below reports the new account at once if
    // the app is active. A mere change of `active` keeps them: back 120 s after a success, it
    // waits the other 180 s.
    if (accountId != m_accountId) {
        ++m_generation;
        m_accountId = accountId;
        m_lastSuccessAt.reset();
        m_retryAt.reset();
        m_inFlightGeneration.reset();
    }
    m_active = active;
    tick();
}

void ViewerInstallationReporter::dispose()
{
    if (m_disposed) {
        return;
    }
    m_disposed = true;
    ++m_generation;
    m_timer->stop();
}

bool ViewerInstallationReporter::canSchedule() const
{
    return !m_disposed && m_active && m_accountId.has_value();
}

std::optional<Instant> ViewerInstallationReporter::nextDue() const
{
    std::optional<Instant> due;
    if (m_lastSuccessAt) {
        due = later(*m_lastSuccessAt, kInterval);
    }
    // The later time wins. After a success at 0 s the next report is due at 300 s; if that one
    // fails at 301 s, the retry is due at 331 s.
    if (m_retryAt && (!due || m_retryAt->microsecondsSinceEpoch > due->microsecondsSinceEpoch)) {
        due = m_retryAt;
    }
    return due;
}

void ViewerInstallationReporter::schedule(qint64 delayMicroseconds)
{
    if (!canSchedule()) {
        return;
    }
    m_timer->stop();
    // Rounded up to whole milliseconds, 1,500 µs becoming 2 ms, so the delay never falls short of
    // the due time; an overdue delay becomes 0.
    m_timer->start(
        std::chrono::milliseconds(std::max<qint64>(0, (delayMicroseconds + 999) / 1000)));
}

void ViewerInstallationReporter::tick()
{
    m_timer->stop();
    // A running report needs no timer, because finish sets the next one.
    if (!canSchedule() || m_inFlightGeneration == m_generation) {
        return;
    }
    const Instant now = m_clock();
    if (const std::optional<Instant> due = nextDue();
        due && now.microsecondsSinceEpoch < due->microsecondsSinceEpoch) {
        schedule(due->microsecondsSinceEpoch - now.microsecondsSinceEpoch);
        return;
    }
    const quint64 generation = m_generation;
    m_inFlightGeneration = generation;
    QFuture<void> report;
    try {
        report = withAdminTimeLimit(this, m_report(), *m_timers, kTimeout);
    } catch (...) {
        // A report that throws before it returns a future counts as a failed one and is retried
        // after 30 s.
        finish(generation, false);
        return;
    }
    whenFinished(this, report, [this, generation](QFuture<void> done) {
        bool succeeded = false;
        try {
            done.waitForFinished();
            // waitForFinished does not throw for a plain cancellation, so that is checked apart.
            succeeded = !done.isCanceled();
        } catch (...) {
        }
        finish(generation, succeeded);
    });
}

void ViewerInstallationReporter::finish(quint64 generation, bool succeeded)
{
    // The outcome is kept even while the app is inactive, though no timer is then set; the next
    // update resumes from it.
    if (!m_disposed && m_generation == generation) {
        if (succeeded) {
            m_lastSuccessAt = m_clock();
            m_retryAt.reset();
        } else {
            m_retryAt = later(m_clock(), kRetryDelay);
        }
    }
    if (m_inFlightGeneration == generation) {
        m_inFlightGeneration.reset();
    }
    if (canSchedule() && m_generation == generation) {
        const std::optional<Instant> due = nextDue();
        schedule(due ? due->microsecondsSinceEpoch - m_clock().microsecondsSinceEpoch
                     : microsecondsOf(kRetryDelay));
    }
}

} // namespace korvane
