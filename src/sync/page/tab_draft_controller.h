#pragma once

#include "editing/drafts/viewer_edit_draft.h"
#include "editing/drafts/viewer_edit_recovery.h"
#include "shell/page/page_view_state.h"
#include "sync/page/cloud_sync_parts.h"

#include <QFuture>
#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace korvane {

class KorvaneViewerPage;
class RealtimeTimer;
class RealtimeTimers;
class TabPublishCloud;
class TabPublishController;

// Ties every tab's unsent edits to the page's draft journal: which draft a tab writes (its
// scope; a local file's origin is its path's identity under the tabs' path policy), what the
// draft holds, and writing it after every change, so that no edit is lost when the program
// ends abruptly.
class TabDraftController : public CloudDraftSync
{
public:
    // A folder that could not be listed is mostly a passing refusal (a scanner, a sync tool).
    static constexpr std::chrono::milliseconds kUnreadRetryDelay{ 2000 };

    // Publishes through `cloud` (none: nothing is published) on `timers` (none: Qt's).
    explicit TabDraftController(KorvaneViewerPage &page,
        std::shared_ptr<TabPublishCloud> cloud = {}, std::shared_ptr<RealtimeTimers> timers = {});
    ~TabDraftController() override;

    TabPublishController &publishing() { return *m_publishing; }

    // None for a team-shared tab, a tab without package or without owner, and without a store.
    std::optional<ViewerDraftScope> draftScope(const PageTab &tab) const override;
    // Writes the tab's draft when it changed since the last write, removes a draft the tab
    // wrote or installed itself once nothing is pending, as the tab's `TabDraftState` allows:
    // never over or in place of a draft it could not read. False only when the write failed:
    // the tab's status then says so.
    bool persistSessionDraft(PageTab &tab) override;
    // Claims the tab's draft (adopting the last written one a window that is gone left for the
    // same project and origin, and saying when another waits) and merges it onto the tab's
    // package, for the signed-in owner, once per tab. A tab whose own scope another window
    // holds writes under a writer of its own. A draft that cannot be read now, or a listing
    // that met a folder it could not read and found nothing, is not taken for none: the tab
    // claims nothing, says so, tries again (while edit mode is off and its editors hold
    // nothing), and writes its edits beside it. A failure of the merge or of reading a photo
    // fails the future; the draft stays.
    QFuture<void> restoreSessionDraft(std::shared_ptr<PageTab> tab) override;
    // Installs the merged edits on `tab` over `package`, with `upload` as the tab's pending
    // upload (none: a rebase drops the one it had), and writes the draft of that state once;
    // false when the tab changed meanwhile (nothing is installed) or that write failed.
    bool installRecoveredEdits(const std::shared_ptr<PageTab> &tab, const PagePackage &package,
        const ViewerEditRecovery &recovery,
        const std::optional<ViewerDraftUpload> &upload = std::nullopt);

    void scheduleAutomaticCloudPublish() override;
    void scheduleSessionCloudPublish(const std::shared_ptr<PageTab> &tab) override;
    void cancelPublishTimers() override;
    void cancelPublishTimer(const PageTab &tab) override;
    void publishEditedPackageToCloud() override;
    void cancelTimers() override;
    // Opens, each in a background tab, the owner's cloud projects for which drafts of windows
    // that are gone wait, once per account report; waits in steps of 2 s while the page is
    // busy or a dialog is open. Never fails: a failure is tried again after the next refresh.
    void resumePendingOwnerDrafts() override;
    // A changed account forgets the resume's key and cancels its retry.
    void accountReported(bool changed) override;

    // The tabs whose draft is not written while they change in several steps.
    QSet<const PageTab *> &tabsBeingWritten() { return m_writing; }

    // The changed captures of `view`, in package order: each dirty editor (for a cloud tab also
    // each with unpublished changes) whose capture the package holds.
    static QList<ViewerDraftCapture> sessionDraftCaptures(const PageViewState &view);
    // `capture` with `document`; the photo stays.
    // Every capture of `view`'s package as the tab shows it: with its editor's document and
    // pending photo; none without a package.
    static QList<ViewerCapture> sessionEffectiveCaptures(const PageViewState &view);
    static ViewerCapture captureWithDocument(
        const ViewerCapture &capture, const MeasurementDocument &document);
    // What a draft write compares: the package, the pending upload and every draft capture.
    static QString draftSignature(const PageTab &tab, const QList<ViewerDraftCapture> &captures);

    // The tab's status, and the page's when it shows the tab, for a draft that was not written:
    // For a failed file operation: journalUnreadText() when the journal's folder could not be
    // read, journalNotWritableText() when the system refused the write, saveFailedText() when
    // the disk is full, else journalWriteFailedText(); saveFailedText() for any other failure.
    static QString saveFailedText();
    static QString journalUnreadText();
    // For a draft the system refused to write (no permission, a read-only folder).
    static QString journalNotWritableText();
    // For a write that failed for another reason the system gave.
    static QString journalWriteFailedText();
    static QString saveFailureText(const std::exception_ptr &failure);
    // The tab's status after a restore, without and with recovered copies.
    static QString restoredText();
    static QString restoredWithCopiesText();
    // The tab's status while its draft's folder, or a folder its draft may be in, cannot be
    // read; the restore tries again (and the page's, for the resume of the owner's drafts).
    static QString draftUnreadText();
    // Added to the restored status when another draft of the tab's file waits.
    static QString anotherDraftWaitsText(const PageTab &tab);

    // The bytes of a capture's local photo; a FileException when it cannot be read.
    static QByteArray readPhotoFile(const QString &path);
    // The tab's status, and the page's while it shows the tab.
    void showTabStatus(PageTab &tab, const QString &text, bool isError);

private:
    void showSaveFailure(PageTab &tab, const std::exception_ptr &failure);
    // The tab's edits go under a writer of its own.
    void moveBeside(PageTab &tab);
    void restoreNow(const std::shared_ptr<PageTab> &tab);
    // The tab could not read what may wait for it: it says so and the restore tries again.
    void showUnread(PageTab &tab);
    // Whether a restore may replace the tab's editors: it has none yet, or, for a draft it could
    // not read before, none holds anything and edit mode is off.
    bool editorsAllowRestore(const PageTab &tab) const;
    // The drafts of the tab's project and origin that no other tab writes and no window that
    // runs holds, claimed: the newest, the older ones to merge onto it, and whether one that is
    // not merged waits. Throws FileException, holding none of them, when a lease could not be
    // taken for another reason than another window's.
    struct AdoptedDrafts
    {
        std::optional<ViewerEditDraft> newest;
        QList<ViewerEditDraft> older;
        bool anotherWaits = false;
    };
    AdoptedDrafts adoptDrafts(
        PageTab &tab, const QList<ViewerEditDraft> &pending, const QString &origin);
    // Merges `older` onto `recovery` over `package`; a draft that cannot be merged is released
    // to wait, and `anotherWaits` says so. The scopes of those merged.
    QList<ViewerDraftScope> mergeOlderDrafts(ViewerEditRecovery &recovery,
        const QList<ViewerEditDraft> &older, const ViewerProjectPackage &package,
        bool &anotherWaits);
    // Removes the drafts merged into the tab's own, which holds their edits now, and gives
    // their leases back.
    void retireMergedDrafts(const QList<ViewerDraftScope> &merged);
    // A writer id of a tab's own: the store's with "-tab-" and the time in microseconds.
    QString newTabWriterId() const;
    // A timer that runs `work` while the page is mounted; nothing `work` raises leaves it.
    std::unique_ptr<RealtimeTimer> whileMountedTimer(void (TabDraftController::*work)());
    // Restores again, on a timer, the tabs whose draft's folder could not be read.
    void retryUnreadRestores();
    void restoreUnreadDrafts();
    QString originOf(const PageTab &tab) const;
    // Another open tab, of a cloud project or a local file, writes `scope`.
    bool isScopeOfAnotherTab(const PageTab &tab, const ViewerDraftScope &scope) const;

    KorvaneViewerPage &m_page;
    struct DraftResume;
    bool isCurrent(const DraftResume &resume) const;
    void resumeNext(const std::shared_ptr<DraftResume> &resume);
    void endResume(const std::shared_ptr<DraftResume> &resume);

    QSet<const PageTab *> m_writing;
    std::shared_ptr<TabPublishCloud> m_cloud;
    std::shared_ptr<RealtimeTimers> m_timers;
    std::unique_ptr<TabPublishController> m_publishing;
    std::unique_ptr<RealtimeTimer> m_resumeRetry;
    std::unique_ptr<RealtimeTimer> m_unreadRetry;
    std::optional<QString> m_lastResumeKey;
    bool m_resuming = false;
    bool m_resumeSaidUnread = false; // the page's status says the resume could not read
};

} // namespace korvane
