#pragma once

#include "cloud/library/viewer_cloud_project.h"
#include "editing/drafts/viewer_edit_draft.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

namespace korvane {

class KorvaneViewerPage;
class RealtimeTimer;
class RealtimeTimers;
class SessionRebase;
class TabDraftController;
class TabPublishCloud;
struct PageTab;

// Sends every edit of a cloud tab to the cloud without any further action: a debounce timer
// per tab, and the publish run that confirms the project's head, carries the unsent edits onto
// a newer revision, builds the revision package (or reuses the one built for the same base),
// persists it with the draft, commits it against the head and acknowledges it in the tab and
// its draft. The draft is written before anything is sent, so a failed, conflicting or
// interrupted run loses nothing and is retried. At most one tab is published at a time, and
// the run holds the page's busy flag; after every wait it ends quietly when the page, the
// account or the tab changed.
class TabPublishController : public QObject
{
public:
    static constexpr std::chrono::milliseconds kEditDelay{ 1400 }; // debounce of a burst
    static constexpr std::chrono::milliseconds kBusyDelay{ 2000 }; // the page is busy
    static constexpr std::chrono::milliseconds kRetryDelay{ 20000 }; // failure or drawing

    TabPublishController(KorvaneViewerPage &page, TabDraftController &drafts,
        std::shared_ptr<TabPublishCloud> cloud, std::shared_ptr<RealtimeTimers> timers);
    ~TabPublishController() override;

    // (Re)arms the tab's timer while publishing is on, the tab has pending cloud edits and its
    // owner is signed in; otherwise only cancels it.
    void scheduleSessionCloudPublish(
        const std::shared_ptr<PageTab> &tab, std::chrono::milliseconds delay = kEditDelay);
    // A cloud tab, not team-shared, with a pending upload or an editor with unpublished changes.
    static bool sessionHasPendingCloudEdits(const PageTab &tab);
    // Saves the active tab, then schedules every cloud tab with something to send and cancels
    // the timer of every other one.
    void scheduleAutomaticCloudPublish();
    // One publish run; ends when the run ends, never fails.
    QFuture<void> publishSessionEditedPackageToCloud(
        const std::shared_ptr<PageTab> &tab, bool automatic = false);
    // "Objavi" and Ctrl+S of a cloud tab: the active tab, when editing is allowed.
    QFuture<void> publishEditedPackageToCloud();

    // The tab's project as the cloud states it now; stores the library's lists on the page.
    // Fails when that cannot be confirmed or the project is gone.
    QFuture<ViewerCloudProject> freshSessionCloudProject(const std::shared_ptr<PageTab> &tab);
    // Installs the uploaded package as the tab's base and records its captures as published;
    // false when the tab or the account changed meanwhile. Throws when the revision is not the
    // upload or the acknowledgement could not be written.
    bool acknowledgeSessionUpload(const std::shared_ptr<PageTab> &tab,
        const ViewerDraftUpload &upload, const ViewerCloudBackup &revision);
    // The tab's status, and the page's while the tab is shown.
    void setSessionSyncStatus(PageTab &tab, const QString &text, bool error = false);

    void cancelPublishTimers();
    void cancelPublishTimer(const PageTab &tab);
    bool isPublishTimerArmed(const PageTab &tab) const;
    const PageTab *tabBeingPublished() const { return m_publishing; }
    // Drafts of a pending owner are being resumed: due timers wait.
    void setResuming(bool resuming) { m_resuming = resuming; }

    SessionRebase &rebase() { return *m_rebase; }
    TabDraftController &drafts() { return m_drafts; }

    static QString automaticStartText();
    static QString manualStartText();
    static QString acknowledgedText();
    static QString conflictText();
    // Followed by the failure's message.
    static QString failurePrefix();

private:
    class Run;
    friend class Run;

    void timerFired(const std::weak_ptr<PageTab> &weakTab);
    bool isOpen(const std::shared_ptr<PageTab> &tab) const;
    quint64 accountChangeCounter() const;

    KorvaneViewerPage &m_page;
    TabDraftController &m_drafts;
    std::shared_ptr<TabPublishCloud> m_cloud;
    std::shared_ptr<RealtimeTimers> m_timers;
    std::unique_ptr<SessionRebase> m_rebase;
    // One timer per tab, made on first use and kept until the tab closes: a timer is never
    // deleted from its own callback.
    struct TabTimer
    {
        std::weak_ptr<PageTab> tab; // an address a closed tab left may come back
        std::shared_ptr<RealtimeTimer> timer;
    };
    QHash<const PageTab *, TabTimer> m_timersByTab;
    const PageTab *m_publishing = nullptr;
    bool m_resuming = false;
};

} // namespace korvane
