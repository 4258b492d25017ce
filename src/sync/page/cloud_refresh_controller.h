#pragma once

#include "cloud/library/viewer_cloud_library.h"
#include "cloud/realtime/realtime_timers.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

namespace korvane {

class CloudHintWatch;
class CloudLibraryState;
class CloudSyncService;
class KorvaneViewerPage;
struct CloudSyncParts;
struct ViewerCloudSyncHint;
struct ViewerPendingCaptureMove;

// Keeps the signed-in owner's cloud library current while the page runs: one one-shot refresh
// timer, re-armed after every pass with the poll policy's delay (the settings' interval, 60 s
// while the realtime watch is connected, 120 s in the background, doubled per failure in a row,
// at most 300 s); the owner's change hints, a burst of which gives one background refresh 250 ms
// after the last; and the refresh pass itself, which loads the library, installs it in the
// library state, settles a pending photo move and starts the follow-up work of the other parts.
//
// A pass takes the refresh generation and the account before its wait and goes on only while
// the page is mounted and both are unchanged, so only the newest pass installs anything. Timer,
// hint and debounce callbacks catch every failure and count it as one more failed pass. Owned
// by the page's cloud synchronisation; the timers come from `timers`, which tests drive.
class CloudRefreshController : public QObject
{
public:
    static constexpr std::chrono::milliseconds kHintDebounce{ 250 };

    CloudRefreshController(KorvaneViewerPage &page, CloudSyncService *service,
        CloudLibraryState &library, CloudSyncParts &parts, std::shared_ptr<RealtimeTimers> timers,
        QObject *parent = nullptr);
    ~CloudRefreshController() override;

    // Cancels the armed refresh and, while the page is active and someone is signed in, arms it
    // again with the delay the poll policy gives now.
    void startCloudRefreshTimer();
    void cancelRefreshTimer();
    // One pass over the owner's projects; `background` false shows the loading mark. Ends when
    // the pass has ended; never fails.
    QFuture<void> refreshCloudProjects(bool background);
    // The foreground changed (the page tells only changes): reporting, the timer, and on the
    // return to the foreground the three background refreshes.
    void foregroundChanged(bool foreground);
    // Listens to the hints of the signed-in owner, unless they are bound already.
    void bindCloudChanges();
    void updateInstallationReporting();
    // The page's end: the subscription, the debounce and the refresh timer.
    void cancelTimersAndSubscriptions();

    // What the refresh has armed and bound, for the screens and tests.
    std::optional<std::chrono::milliseconds> armedDelay() const { return m_armedDelay; }
    bool isRealtimeConnected() const { return m_realtimeConnected; }
    bool hasSubscription() const { return m_watch != nullptr; }
    const std::optional<QString> &boundOwnerId() const { return m_boundOwnerId; }

private:
    struct Pass;

    bool isActive() const;
    std::optional<QString> accountId() const;
    void timerPass();
    // The three background refreshes of the timer and the return to the foreground.
    QFuture<void> refreshAll();
    void hintArrived(quint64 bindGeneration, const ViewerCloudSyncHint &hint);
    void hintStreamEnded(quint64 bindGeneration);
    void debounceFired(quint64 bindGeneration, const QString &ownerId);
    void countFailedPass();

    bool isCurrent(const Pass &pass) const;
    void loaded(const std::shared_ptr<Pass> &pass, const ViewerCloudLibrary &library);
    void loadFailed(const std::shared_ptr<Pass> &pass, const std::exception_ptr &failure);
    std::optional<ViewerPendingCaptureMove> settlePendingMove(
        const Pass &pass, const ViewerCloudLibrary &library);
    void followUp(const std::shared_ptr<Pass> &pass, const ViewerCloudLibrary &library,
        const std::optional<ViewerPendingCaptureMove> &settled);
    void followUpAfterMove(const std::shared_ptr<Pass> &pass, const ViewerCloudLibrary &library);
    void end(const std::shared_ptr<Pass> &pass);

    KorvaneViewerPage &m_page;
    CloudSyncService *m_service;
    CloudLibraryState &m_library;
    CloudSyncParts &m_parts;
    std::unique_ptr<RealtimeTimer> m_refreshTimer;
    std::unique_ptr<RealtimeTimer> m_debounceTimer;
    std::optional<std::chrono::milliseconds> m_armedDelay;
    std::function<void()> m_debounced;
    std::unique_ptr<CloudHintWatch> m_watch;
    std::optional<QString> m_boundOwnerId;
    quint64 m_bindGeneration = 0;
    bool m_realtimeConnected = false;
};

} // namespace korvane
