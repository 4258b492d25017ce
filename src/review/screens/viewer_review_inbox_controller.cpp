#include "review/screens/viewer_review_inbox_controller.h"

#include "base/shared_future.h"
#include "base/time_limit.h"
#include "review/review_failure.h"

namespace korvane {

using namespace Qt::StringLiterals;

const QString ViewerReviewInboxController::refreshFailedText =
    u"Obvestil ni mogoče osvežiti. Preveri povezavo in poskusi znova."_s;
const QString ViewerReviewInboxController::preferencesLoadFailedText =
    u"Nastavitev obvestil ni mogoče naložiti. Poskusi znova."_s;
const QString ViewerReviewInboxController::preferencesSaveFailedText =
    u"Nastavitve niso bile potrjene. Osveži jih in poskusi znova."_s;
const QString ViewerReviewInboxController::acknowledgeFailedText =
    u"Obvestila ni bilo mogoče označiti kot prebrano."_s;

// The one running refresh, which callers share.
struct ViewerReviewInboxController::Flight
{
    SharedPromise<void> promise;
};

// The account and generation a call started under.
struct ViewerReviewInboxController::Call
{
    std::optional<QString> account;
    quint64 generation = 0;
};

namespace {

QFuture<void> finishedFuture()
{
    SharedPromise<void> done;
    done.resolve();
    return done.future();
}

template <typename T>
QFuture<T> resolvedFuture(T value)
{
    SharedPromise<T> done;
    done.resolve(std::move(value));
    return done.future();
}

} // namespace

ViewerReviewInboxController::ViewerReviewInboxController(
    ReviewNotificationGateway &gateway, ViewerInboxTimerStart timers, QObject *parent)
    : QObject(parent)
    , m_gateway(gateway)
    , m_timers(timers ? std::move(timers) : qtInboxTimers())
{
    m_accounts = connect(&m_gateway.accountIds(), &ReviewAccountEvents::accountIdChanged, this,
        &ViewerReviewInboxController::accountChanged);
}

ViewerReviewInboxController::~ViewerReviewInboxController()
{
    dispose();
}

template <typename T>
QFuture<T> ViewerReviewInboxController::limited(QFuture<T> future)
{
    return withTimeLimit(this, std::move(future),
        std::make_exception_ptr(ReviewException(ReviewFailure::unavailable)),
        [&](std::function<void()> expired) { return m_timers(callLimit, std::move(expired)); });
}

ViewerReviewInboxController::Call ViewerReviewInboxController::beginCall() const
{
    return { m_gateway.currentAccountId(), m_generation };
}

bool ViewerReviewInboxController::isCurrent(const Call &call) const
{
    return !m_disposed && call.generation == m_generation
        && m_gateway.currentAccountId() == call.account;
}

void ViewerReviewInboxController::start()
{
    if (m_disposed || m_started) {
        return;
    }
    m_started = true;
    refresh();
}

void ViewerReviewInboxController::cancelTimer()
{
    m_timer.reset();
}

void ViewerReviewInboxController::scheduleRefresh()
{
    cancelTimer();
    if (m_disposed || !m_started) {
        return;
    }
    m_timer = m_timers(m_foreground ? foregroundPoll : backgroundPoll, [this] {
        m_timer.reset();
        refresh();
    });
}

QFuture<void> ViewerReviewInboxController::refresh()
{
    if (m_disposed) {
        return finishedFuture();
    }
    if (m_inFlight) {
        return m_inFlight->promise.future();
    }
    cancelTimer();
    auto flight = std::make_shared<Flight>();
    m_inFlight = flight;
    const QFuture<void> result = flight->promise.future();
    refreshNow([this, flight] { finishFlight(flight); });
    return result;
}

void ViewerReviewInboxController::finishFlight(const std::shared_ptr<Flight> &flight)
{
    // The bookkeeping comes before the waiting callers hear of the end, so that a caller that
    // refreshes again at once starts a new fetch rather than joining this one.
    if (m_inFlight == flight) {
        m_inFlight.reset();
        if (!m_disposed) {
            if (m_refreshAgain) {
                m_refreshAgain = false;
                refresh();
            } else {
                scheduleRefresh();
            }
        }
    }
    flight->promise.resolve();
}

void ViewerReviewInboxController::refreshNow(std::function<void()> done)
{
    if (m_disposed || m_loading) {
        done();
        return;
    }
    const Call call = beginCall();
    if (!call.account) {
        m_notifications.clear();
        m_error.reset();
        Q_EMIT changed();
        done();
        return;
    }
    m_loading = true;
    Q_EMIT changed();
    const QFuture<void> preferences = refreshPreferences();
    QFuture<QList<ReviewNotification>> listed;
    try {
        listed = limited(m_gateway.listNotifications());
    } catch (...) {
        listed = failedFuture<QList<ReviewNotification>>(std::current_exception());
    }
    whenFinished(this, listed,
        [this, call, preferences, done = std::move(done)](
            QFuture<QList<ReviewNotification>> answer) {
            if (isCurrent(call)) {
                try {
                    m_notifications = answer.result();
                    m_error.reset();
                } catch (...) {
                    m_notifications.clear();
                    m_error = refreshFailedText;
                }
            }
            whenFinished(this, preferences, [this, call, done](QFuture<void>) {
                if (isCurrent(call)) {
                    m_loading = false;
                    Q_EMIT changed();
                }
                done();
            });
        });
}

void ViewerReviewInboxController::setForeground(bool foreground)
{
    if (m_disposed || foreground == m_foreground) {
        return;
    }
    m_foreground = foreground;
    cancelTimer();
    m_refreshAgain = false;
    if (!m_started) {
        return;
    }
    if (foreground) {
        if (m_inFlight) {
            m_refreshAgain = true;
        } else {
            refresh();
        }
    } else if (!m_inFlight) {
        scheduleRefresh();
    }
}

QFuture<void> ViewerReviewInboxController::refreshPreferences()
{
    const Call call = beginCall();
    if (m_disposed || !call.account || m_savingPreferences) {
        return finishedFuture();
    }
    const quint64 ticket = ++m_preferencesTicket;
    m_loadingPreferences = true;
    m_preferencesError.reset();
    Q_EMIT changed();
    QFuture<ReviewNotificationPreferences> read;
    try {
        read = limited(m_gateway.getNotificationPreferences());
    } catch (...) {
        read = failedFuture<ReviewNotificationPreferences>(std::current_exception());
    }
    return continueOn(
        this, read, [this, call, ticket](QFuture<ReviewNotificationPreferences> done) {
            if (!isCurrent(call) || ticket != m_preferencesTicket) {
                return;
            }
            try {
                m_preferences = done.result();
                m_preferencesLoaded = true;
            } catch (...) {
                m_preferencesError = preferencesLoadFailedText;
            }
            m_loadingPreferences = false;
            Q_EMIT changed();
        });
}

QFuture<bool> ViewerReviewInboxController::savePreferences(
    const ReviewNotificationPreferences &preferences)
{
    const Call call = beginCall();
    if (m_disposed || !call.account || !m_preferencesLoaded || m_savingPreferences) {
        return resolvedFuture(false);
    }
    ++m_preferencesTicket; // a read still running can no longer apply its result
    m_loadingPreferences = false;
    m_savingPreferences = true;
    m_preferencesError.reset();
    Q_EMIT changed();
    QFuture<ReviewNotificationPreferences> written;
    try {
        written = limited(m_gateway.setNotificationPreferences(preferences));
    } catch (...) {
        written = failedFuture<ReviewNotificationPreferences>(std::current_exception());
    }
    return continueOn(this, written, [this, call](QFuture<ReviewNotificationPreferences> done) {
        if (!isCurrent(call)) {
            return false;
        }
        bool confirmed = false;
        try {
            m_preferences = done.result();
            confirmed = true;
        } catch (...) {
            m_preferencesError = preferencesSaveFailedText;
        }
        m_savingPreferences = false;
        Q_EMIT changed();
        return confirmed;
    });
}

QFuture<bool> ViewerReviewInboxController::acknowledge(
    const QList<ReviewNotification> &notifications)
{
    const Call call = beginCall();
    QList<QString> unread;
    for (const ReviewNotification &notification : notifications) {
        if (notification.isUnread()) {
            unread.append(notification.id);
        }
    }
    if (unread.isEmpty()) {
        return resolvedFuture(true);
    }
    QFuture<void> sent;
    try {
        sent = limited(m_gateway.acknowledgeNotifications(unread));
    } catch (...) {
        sent = failedFuture<void>(std::current_exception());
    }
    SharedPromise<bool> result;
    whenFinished(this, sent, [this, call, result](QFuture<void> done) {
        try {
            done.waitForFinished();
        } catch (...) {
            if (!m_disposed && call.generation == m_generation) {
                m_error = acknowledgeFailedText;
                Q_EMIT changed();
            }
            result.resolve(false);
            return;
        }
        if (!isCurrent(call)) {
            result.resolve(false);
            return;
        }
        // A fetch that began before the acknowledgement may still list the notifications
        // unread: let it end, then wait for one begun after it.
        const auto refreshAfter = [this, result] {
            whenFinished(this, refresh(), [result](QFuture<void>) { result.resolve(true); });
        };
        if (m_inFlight) {
            whenFinished(this, m_inFlight->promise.future(),
                [refreshAfter](QFuture<void>) { refreshAfter(); });
        } else {
            refreshAfter();
        }
    });
    return result.future();
}

void ViewerReviewInboxController::accountChanged()
{
    if (m_disposed) {
        return;
    }
    ++m_generation;
    cancelTimer();
    m_refreshAgain = false;
    m_inFlight.reset();
    m_notifications.clear();
    m_error.reset();
    m_loading = false;
    m_preferences = ReviewNotificationPreferences();
    m_preferencesLoaded = false;
    m_loadingPreferences = false;
    m_savingPreferences = false;
    m_preferencesError.reset();
    ++m_preferencesTicket;
    Q_EMIT changed();
    refresh();
}

void ViewerReviewInboxController::dispose()
{
    if (m_disposed) {
        return;
    }
    m_disposed = true;
    ++m_generation;
    cancelTimer();
    m_refreshAgain = false;
    disconnect(m_accounts);
    blockSignals(true);
}

int ViewerReviewInboxController::unreadCount() const
{
    return static_cast<int>(std::count_if(m_notifications.begin(), m_notifications.end(),
        [](const ReviewNotification &notification) { return notification.isUnread(); }));
}

bool ViewerReviewInboxController::showIndicators() const
{
    return m_preferencesLoaded && m_preferences.inAppEnabled;
}

int ViewerReviewInboxController::indicatorCount() const
{
    if (!showIndicators()) {
        return 0;
    }
    return static_cast<int>(std::count_if(m_notifications.begin(), m_notifications.end(),
        [this](const ReviewNotification &notification) {
            if (!notification.isUnread()) {
                return false;
            }
            return notification.kind == ReviewNotificationKind::comment
                ? m_preferences.commentsEnabled
                : m_preferences.missingMeasurementsEnabled;
        }));
}

} // namespace korvane
