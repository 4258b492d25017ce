#pragma once

#include "review/review_notification_gateway.h"
#include "review/screens/viewer_inbox_timer.h"

#include <QFuture>
#include <QList>
#include <QObject>

#include <memory>
#include <optional>

namespace korvane {

// The signed-in account's review inbox while the program runs: polls the notifications (30 s
// in the foreground, 120 s behind), counts the unread ones for the notification badge, marks
// them read and holds the notification switches for the settings dialog. One fetch at a time;
// callers of refresh() during a fetch share it. Every result is checked against the account
// and an account generation that moves on every account event and at dispose, so nothing of
// an earlier account is ever shown. The page owns one; it lives on the UI thread and emits
// changed() on every change of its state.
class ViewerReviewInboxController : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds foregroundPoll{ 30000 };
    static constexpr std::chrono::milliseconds backgroundPoll{ 120000 };
    static constexpr std::chrono::milliseconds callLimit{ 15000 };

    static const QString refreshFailedText;
    static const QString preferencesLoadFailedText;
    static const QString preferencesSaveFailedText;
    static const QString acknowledgeFailedText;

    explicit ViewerReviewInboxController(ReviewNotificationGateway &gateway,
        ViewerInboxTimerStart timers = qtInboxTimers(), QObject *parent = nullptr);
    ~ViewerReviewInboxController() override;

    ReviewNotificationGateway &gateway() const { return m_gateway; }

    // Starts polling with a first fetch; only the first call does anything.
    void start();
    void setForeground(bool foreground);
    // Completes when the fetch ends; never fails.
    QFuture<void> refresh();
    QFuture<void> refreshPreferences();
    // True when the backend confirmed and stored exactly these switches for the same account.
    QFuture<bool> savePreferences(const ReviewNotificationPreferences &preferences);
    // True when the unread ones among them were marked read and a list fetched after that
    // arrived.
    QFuture<bool> acknowledge(const QList<ReviewNotification> &notifications);
    void dispose();

    const QList<ReviewNotification> &notifications() const { return m_notifications; }
    bool isLoading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }
    const ReviewNotificationPreferences &preferences() const { return m_preferences; }
    bool preferencesLoaded() const { return m_preferencesLoaded; }
    bool isLoadingPreferences() const { return m_loadingPreferences; }
    bool isSavingPreferences() const { return m_savingPreferences; }
    const std::optional<QString> &preferencesError() const { return m_preferencesError; }
    bool isStarted() const { return m_started; }
    bool isForeground() const { return m_foreground; }

    int unreadCount() const;
    bool showIndicators() const;
    int indicatorCount() const;

Q_SIGNALS:
    void changed();

private:
    struct Flight;
    struct Call;

    void scheduleRefresh();
    void cancelTimer();
    void refreshNow(std::function<void()> done);
    void finishFlight(const std::shared_ptr<Flight> &flight);
    void accountChanged();
    // The future, failing with unavailable when it takes longer than callLimit.
    template <typename T>
    QFuture<T> limited(QFuture<T> future);
    Call beginCall() const;
    bool isCurrent(const Call &call) const;

    ReviewNotificationGateway &m_gateway;
    ViewerInboxTimerStart m_timers;
    QMetaObject::Connection m_accounts;
    std::shared_ptr<void> m_timer;
    std::shared_ptr<Flight> m_inFlight;
    quint64 m_generation = 0;
    quint64 m_preferencesTicket = 0;
    bool m_disposed = false;
    bool m_started = false;
    bool m_foreground = true;
    bool m_refreshAgain = false;
    bool m_loading = false;
    std::optional<QString> m_error;
    ReviewNotificationPreferences m_preferences;
    bool m_preferencesLoaded = false;
    bool m_loadingPreferences = false;
    bool m_savingPreferences = false;
    std::optional<QString> m_preferencesError;
    QList<ReviewNotification> m_notifications;
};

} // namespace korvane
