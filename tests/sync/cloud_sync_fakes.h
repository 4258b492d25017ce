/*
 * Lets tests run cloud synchronisation on a real viewer page with no backend and no real timers.
 * The fixture builds the page's services, swaps in a fake sync service and logging parts, starts
 * the page and pumps the event loop until the queued work has arrived. From then on the test plays
 * the backend: it answers or fails library loads, calls hint listeners and switches the account,
 * then reads what the page did from one shared log of plain strings. The entries stand in call
 * order, so a test can check sequence as well as number. The parts refer back to the fixture's
 * recorder, so the recorder has to outlive the page.
 */
#pragma once

#include "../cloud/fake_realtime.h"
#include "base/background_work.h"
#include "base/shared_future.h"
#include "cloud/viewer_cloud_gateway.h"
#include "editing/drafts/memory_viewer_draft_store.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_stores.h"
#include "shell/page/page_tab.h"
#include "shell/settings/viewer_settings_store.h"
#include "support/event_waits.h"
#include "sync/cloud_library_state.h"
#include "sync/cloud_sync_service.h"
#include "sync/page/cloud_refresh_controller.h"
#include "sync/page/page_cloud_sync.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QThreadPool>

#include <memory>

namespace korvane::testing {

using SyncLog = std::shared_ptr<QStringList>;

// The second field is derived from the id, so accounts made from different ids differ in both
// fields.
inline ViewerCloudAccount syncAccount(const QString &id)
{
    return { id, id + QStringLiteral("@example.si") };
}

// The account signed in, switched when the test says.
class SwitchingAccountGateway : public ViewerCloudGateway
{
public:
    std::optional<ViewerCloudAccount> account() const override { return m_account; }

    // Stores the account before emitting, so a slot that calls account() already sees the new one.
    // An empty optional signs out. The signal goes out even when the same account is set again.
    void signInAs(const std::optional<ViewerCloudAccount> &account)
    {
        m_account = account;
        Q_EMIT signInChanged(m_account);
    }

protected:
    void releaseResources() override { }

private:
    // Signed in from the start, so a page made without further setup begins with an account.
    std::optional<ViewerCloudAccount> m_account = syncAccount(QStringLiteral("ana"));
};

// The cloud side: library loads wait until the test answers them, in any order; the hint
// watches are listed with their listeners.
class FakeSyncService : public CloudSyncService
{
public:
    // What one caller of watchOwnerChanges handed over. The handlers stay callable after
    // cancellation, so a test can also deliver a hint or an end that comes late.
    struct Watch
    {
        HintHandler hint;
        EndHandler ended;
        bool cancelled = false;
    };

    // The handle given to the caller. Destroying it is what cancels the watch; the record itself
    // is shared with the service's list, so the test can still read the flag after the handle is
    // gone.
    class FakeWatch : public CloudHintWatch
    {
    public:
        explicit FakeWatch(std::shared_ptr<Watch> watch)
            : m_watch(std::move(watch))
        {
        }
        ~FakeWatch() override { m_watch->cancelled = true; }

    private:
        std::shared_ptr<Watch> m_watch;
    };

    bool available = true;
    // One promise for each loadLibrary call, in call order. Answering a load leaves its entry in
    // place, so an index keeps meaning the same load: after two calls, index 1 is the second one
    // even when index 0 has finished.
    QList<SharedPromise<ViewerCloudLibrary>> loads;
    QList<std::shared_ptr<Watch>> watches;

    bool isAvailable() const override { return available; }
    QFuture<ViewerCloudLibrary> loadLibrary() override
    {
        // The future is taken from the stored entry, so resolving that entry later reaches this
        // caller. Nothing finishes here, which lets a test keep several loads open at once.
        loads.append(SharedPromise<ViewerCloudLibrary>());
        return loads.last().future();
    }
    std::unique_ptr<CloudHintWatch> watchOwnerChanges(HintHandler hint, EndHandler ended) override
    {
        // The flag is left out of the braces and takes its default, so a new watch starts
        // uncancelled.
        watches.append(std::make_shared<Watch>(Watch{ std::move(hint), std::move(ended) }));
        return std::make_unique<FakeWatch>(watches.last());
    }

    // The newest watch still listening, or none.
    std::shared_ptr<Watch> listening() const
    {
        // Looks at the last watch alone: once that is cancelled the result is null, whatever the
        // state of earlier ones.
        return !watches.isEmpty() && !watches.last()->cancelled ? watches.last() : nullptr;
    }
    // Counts loads neither resolved nor failed; with three started and one answered it gives 2.
    int openLoads() const
    {
        return int(std::count_if(
            loads.cbegin(), loads.cend(), [](const auto &load) { return !load.isFinished(); }));
    }
};

// Every part records its calls in one log; refreshes of the teams and the linked structure,
// the head refresh and the inbox's tab closing end when the test says, or at once.
struct RecordingSyncParts
{
    // Shared by pointer, so the parts and the review hooks append to the same list. Putting
    // another list here after the page's services are built would split the record, because the
    // hooks keep their own copy of the pointer.
    SyncLog log = std::make_shared<QStringList>();
    // While set, a head refresh stays open until the test finishes the promise in heldHead;
    // otherwise it completes at once.
    bool holdHeadRefresh = false;
    std::optional<SharedPromise<void>> heldHead;
    // When set, each team refresh returns a future failed with this; null means success.
    std::exception_ptr teamFailure;
    bool inboxFailedForSignIn = false;
    // Called in the middle of a linked structure refresh, so a test can change something while a
    // pass is under way.
    std::function<void()> onLinkedStructure;
    // The move a pass settles when it is not the pass that was running when it was recorded.
    std::optional<ViewerPendingCaptureMove> pending;
    bool archiveExpanded = false;

    void fill(CloudSyncParts &parts);
    // Compares whole entries: counting "teams" does not include "teams in background".
    int count(const QString &entry) const { return int(log->count(entry)); }
    // Empties the list in place, so those sharing it go on writing to the same one.
    void clear() { log->clear(); }
};

class LoggingInbox : public CloudInboxSync
{
public:
    explicit LoggingInbox(RecordingSyncParts &parts)
        : m_parts(parts)
    {
    }
    void refreshCloudInbox(const QString &accountId) override
    {
        m_parts.log->append(QStringLiteral("inbox ") + accountId);
    }
    void clearCloudInbox() override { m_parts.log->append(QStringLiteral("clear inbox")); }
    bool failedForSignIn() const override { return m_parts.inboxFailedForSignIn; }
    QFuture<void> closeInactiveCaptureMoveTabs(
        const QString &ownerId, const QSet<QString> &projectIds) override
    {
        // A set has no fixed order, so the ids are sorted to make the entry predictable: owner
        // "ana" with p2 and p1 gives "close move tabs ana p1,p2".
        QStringList ids(projectIds.cbegin(), projectIds.cend());
        ids.sort();
        m_parts.log->append(QStringLiteral("close move tabs ") + ownerId + u' ' + ids.join(u','));
        return QtFuture::makeReadyFuture();
    }

private:
    RecordingSyncParts &m_parts;
};

class LoggingPendingMoves : public CloudPendingMoves
{
public:
    explicit LoggingPendingMoves(RecordingSyncParts &parts)
        : m_parts(parts)
    {
    }
    // Hands over the pending move only to its own owner and only in a later pass. A move recorded
    // at generation 3 is kept when pass 3 settles and returned when pass 4 does. The call is
    // logged either way.
    std::optional<ViewerPendingCaptureMove> settle(
        const QString &ownerId, const ViewerCloudLibrary &, quint64 passGeneration) override
    {
        m_parts.log->append(QStringLiteral("settle %1 at %2").arg(ownerId).arg(passGeneration));
        std::optional<ViewerPendingCaptureMove> &pending = m_parts.pending;
        if (!pending || pending->ownerId != ownerId
            || quint64(pending->refreshGeneration) >= passGeneration) {
            return std::nullopt;
        }
        // Empties the field while returning its value, so a move is settled once and the next pass
        // gets nothing.
        return std::exchange(pending, std::nullopt);
    }

private:
    RecordingSyncParts &m_parts;
};

class LoggingHeadRefresh : public CloudHeadRefresh
{
public:
    explicit LoggingHeadRefresh(RecordingSyncParts &parts)
        : m_parts(parts)
    {
    }
    QFuture<void> refreshOpenCloudHead(
        const ViewerCloudProject &project, const ViewerCloudAccount &account, bool) override
    {
        m_parts.log->append(QStringLiteral("head ") + project.projectId + u' ' + account.id);
        if (!m_parts.holdHeadRefresh) {
            return QtFuture::makeReadyFuture();
        }
        // Holds just the newest refresh: a second held call replaces the promise of the first in
        // this field.
        m_parts.heldHead.emplace();
        return m_parts.heldHead->future();
    }

private:
    RecordingSyncParts &m_parts;
};

class LoggingDrafts : public CloudDraftSync
{
public:
    explicit LoggingDrafts(RecordingSyncParts &parts)
        : m_parts(parts)
    {
    }
    bool persistSessionDraft(PageTab &tab) override
    {
        m_parts.log->append(QStringLiteral("persist ") + tab.title);
        return true;
    }
    QFuture<void> restoreSessionDraft(std::shared_ptr<PageTab> tab) override
    {
        m_parts.log->append(QStringLiteral("restore ") + tab->title);
        return QtFuture::makeReadyFuture();
    }
    void resumePendingOwnerDrafts() override { m_parts.log->append(QStringLiteral("resume")); }
    void accountReported(bool changed) override
    {
        m_parts.log->append(changed ? QStringLiteral("drafts: account changed")
                                    : QStringLiteral("drafts: account reported"));
    }
    void scheduleAutomaticCloudPublish() override
    {
        m_parts.log->append(QStringLiteral("schedule publish"));
    }
    void cancelPublishTimers() override { m_parts.log->append(QStringLiteral("cancel publish")); }
    void cancelTimers() override { m_parts.log->append(QStringLiteral("cancel draft timers")); }

private:
    RecordingSyncParts &m_parts;
};

class LoggingLinkedStructure : public CloudLinkedStructure
{
public:
    explicit LoggingLinkedStructure(RecordingSyncParts &parts)
        : m_parts(parts)
    {
    }
    QFuture<void> refreshLinkedStructure(bool allowBusy) override
    {
        m_parts.log->append(
            allowBusy ? QStringLiteral("structure allowing busy") : QStringLiteral("structure"));
        // Runs after the entry is logged and before the future is returned, so whatever the hook
        // logs follows the structure entry.
        if (m_parts.onLinkedStructure) {
            m_parts.onLinkedStructure();
        }
        return QtFuture::makeReadyFuture();
    }

private:
    RecordingSyncParts &m_parts;
};

class LoggingTeams : public CloudTeamProjects
{
public:
    explicit LoggingTeams(RecordingSyncParts &parts)
        : m_parts(parts)
    {
    }
    QFuture<void> refreshTeamProjects(bool background) override
    {
        m_parts.log->append(
            background ? QStringLiteral("teams in background") : QStringLiteral("teams"));
        return m_parts.teamFailure ? failedFuture<void>(m_parts.teamFailure)
                                   : QtFuture::makeReadyFuture();
    }
    void accountChanged() override { m_parts.log->append(QStringLiteral("teams: account")); }
    void reloadAfterSignIn() override { m_parts.log->append(QStringLiteral("teams: signed in")); }
    void teamAccessLost() override { m_parts.log->append(QStringLiteral("teams: access lost")); }

private:
    RecordingSyncParts &m_parts;
};

class LoggingHome : public CloudHomeState
{
public:
    explicit LoggingHome(RecordingSyncParts &parts)
        : m_parts(parts)
    {
    }
    void resetSections() override { m_parts.log->append(QStringLiteral("reset sections")); }
    void clearAccountState() override { m_parts.log->append(QStringLiteral("clear home")); }
    bool isArchiveExpanded() const override { return m_parts.archiveExpanded; }

private:
    RecordingSyncParts &m_parts;
};

class LoggingPictures : public CloudProjectPictures
{
public:
    explicit LoggingPictures(RecordingSyncParts &parts)
        : m_parts(parts)
    {
    }
    void forgetPreviewRetryMarks() override
    {
        m_parts.log->append(QStringLiteral("forget preview retries"));
    }
    void prune(const ViewerCloudLibrary &) override
    {
        m_parts.log->append(QStringLiteral("prune"));
    }
    void loadStoredProjectCovers(
        const QList<ViewerCloudProject> &projects, const QString &accountId) override
    {
        m_parts.log->append(QStringLiteral("covers %1 of %2").arg(projects.size()).arg(accountId));
    }
    void prefetchCloudProjectPreviews(const QList<ViewerCloudProject> &projects) override
    {
        m_parts.log->append(QStringLiteral("previews %1").arg(projects.size()));
    }
    void clearAccountState() override { m_parts.log->append(QStringLiteral("clear pictures")); }

private:
    RecordingSyncParts &m_parts;
};

class LoggingReporter : public CloudInstallationReporter
{
public:
    explicit LoggingReporter(RecordingSyncParts &parts)
        : m_parts(parts)
    {
    }
    void update(const std::optional<QString> &accountId, bool active) override
    {
        // Both values go into a single arg call, which fills the places in one pass, so an id
        // containing a percent sign and a digit is not replaced again. No account and inactive
        // gives "report nobody idle".
        m_parts.log->append(QStringLiteral("report %1 %2")
                                .arg(accountId.value_or(QStringLiteral("nobody")),
                                    active ? QStringLiteral("active") : QStringLiteral("idle")));
    }

private:
    RecordingSyncParts &m_parts;
};

// Defined after the logging classes because creating them needs their full definitions. Each part
// keeps a reference to this object, so it must stay at the same address for as long as any part
// lives.
inline void RecordingSyncParts::fill(CloudSyncParts &parts)
{
    parts.inbox = std::make_shared<LoggingInbox>(*this);
    parts.pendingMoves = std::make_shared<LoggingPendingMoves>(*this);
    parts.headRefresh = std::make_shared<LoggingHeadRefresh>(*this);
    parts.drafts = std::make_shared<LoggingDrafts>(*this);
    parts.linkedStructure = std::make_shared<LoggingLinkedStructure>(*this);
    parts.teams = std::make_shared<LoggingTeams>(*this);
    parts.home = std::make_shared<LoggingHome>(*this);
    parts.pictures = std::make_shared<LoggingPictures>(*this);
    parts.reporter = std::make_shared<LoggingReporter>(*this);
}

// The review hooks as the page tells them the foreground.
class ForegroundReview : public PageReviewHooks
{
public:
    explicit ForegroundReview(SyncLog log)
        : m_log(std::move(log))
    {
    }
    void setForeground(bool foreground) override
    {
        m_log->append(
            foreground ? QStringLiteral("review foreground") : QStringLiteral("review background"));
    }

private:
    SyncLog m_log;
};

// Editing as the test allows it.
class SwitchableEditing : public PageWorkspaceHooks
{
public:
    bool canEdit() const override { return allowed; }
    bool hasPendingReviewInteraction() const override { return reviewing; }
    // Records the capture asked for.
    QFuture<void> selectCapture(const ViewerCapture &capture) override
    {
        selected = capture.capture.id;
        return QtFuture::makeReadyFuture();
    }
    // Editing is refused until the test allows it.
    bool allowed = false;
    bool reviewing = false;
    std::optional<QString> selected;
};

// The library of `projects` (active) as a fresh backend load gives it.
inline ViewerCloudLibrary syncLibrary(const QStringList &projects, const QString &owner)
{
    ViewerCloudLibrary library;
    for (const QString &id : projects) {
        ViewerCloudProject project;
        project.projectId = id;
        project.projectName = id;
        project.latestBackup.userId = owner;
        project.latestBackup.projectId = id;
        project.latestBackup.sha256 = QString(64, QLatin1Char('a'));
        project.latestBackup.revisionKey = project.latestBackup.sha256;
        library.projects.append(project);
    }
    return library;
}

// The page's stores in `dir` (drafts in memory), review hooks that log the foreground and the
// editing the test allows, in `editing`.
inline PageServices syncPageServices(
    const QTemporaryDir &dir, SyncLog log, SwitchableEditing **editing = nullptr)
{
    PageServices services;
    // The folder is captured by reference and its path is read only when the store is made, so it
    // must outlive these services.
    services.settingsStore = [&dir] {
        return std::make_unique<ViewerSettingsStore>(dir.filePath(QStringLiteral("settings")));
    };
    services.draftStore = [] { return std::make_unique<MemoryViewerDraftStore>(); };
    services.recentFilesStore = [&dir] {
        return std::make_unique<PageRecentFilesStore>(dir.filePath(QStringLiteral("recent")));
    };
    // `editing` is written when the page asks for its hooks, not when this function returns, so
    // the pointer's target must still exist then. The caller gets a plain pointer to hooks it does
    // not own.
    services.workspace = [editing](KorvaneViewerPage &) {
        auto hooks = std::make_unique<SwitchableEditing>();
        if (editing) {
            *editing = hooks.get();
        }
        return hooks;
    };
    services.review = [log](
                          KorvaneViewerPage &) { return std::make_unique<ForegroundReview>(log); };
    return services;
}

// Makes the page of `services` over `cloud` and lets its start run: the settings load, then
// the start-up refreshes after the first frame.
inline std::unique_ptr<KorvaneViewerPage> startSyncPage(
    const PageServices &services, ViewerCloudGateway *cloud)
{
    ViewerPageInputs inputs;
    inputs.cloudService = cloud;
    auto page = std::make_unique<KorvaneViewerPage>(inputs, services);
    // Background work is finished first, so that its queued results are there for the event rounds
    // below to deliver.
    korvane::backgroundPool()->waitForDone();
    // Several short rounds, because handling one event may queue another. This waits for no
    // particular condition.
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // Stands in for the first drawn frame and comes after the events, so the start-up actions find
    // the settings delivered.
    page->liveness().runFrameActions();
    return page;
}

// The real page with its stores in a temporary folder, signed in as "ana", its cloud
// synchronisation over the fakes above and timers the test drives.
struct SyncPageFixture
{
    QTemporaryDir dir;
    SwitchingAccountGateway cloud;
    // Set while make() runs and owned on the page's side, so it must not be used once the page is
    // gone.
    FakeSyncService *service = nullptr;
    std::shared_ptr<FakeRealtimeTimers> timers = std::make_shared<FakeRealtimeTimers>();
    RecordingSyncParts parts;
    SwitchableEditing *editing = nullptr;
    // The page's draft store when given; else drafts in memory.
    std::function<std::unique_ptr<ViewerDraftStore>()> draftStore;
    // The page's team notification store when given; else none.
    std::function<std::unique_ptr<PageTeamNotificationStore>(const QString &folder)>
        teamNotificationStore;
    // The page's home library when given; else none.
    PageHookFactory<PageHomeHooks> home;
    // Replaces recorded parts with real ones, after the recorded ones are given.
    std::function<void(CloudSyncParts &parts, KorvaneViewerPage &page)> realParts;
    std::unique_ptr<KorvaneViewerPage> page;

    // Set the optional factories and any recorder switches that matter at start-up before calling
    // this. The services and callbacks keep pointers into the fixture, so it must not be moved
    // afterwards.
    void make()
    {
        PageServices services = syncPageServices(dir, parts.log, &editing);
        // Replaced only when given, since the in-memory store is already in place; an empty
        // function would remove it.
        if (draftStore) {
            services.draftStore = draftStore;
        }
        services.teamNotificationStore = teamNotificationStore;
        if (home) {
            services.home = home;
        }
        // Has to come before the page is made, since the page is built from these services.
        useViewerCloudSync(services, ViewerCloudServiceHandle(),
            { .service =
                    [this](KorvaneViewerPage &) {
                        auto fake = std::make_unique<FakeSyncService>();
                        service = fake.get();
                        return fake;
                    },
                .timers = timers,
                .parts =
                    [this](CloudSyncParts &filled, KorvaneViewerPage &made) {
                        // The recorded parts go in first, so realParts can replace a single one
                        // and leave the others logging. It gets the page as an argument because
                        // the fixture's own `page` is still null at this point.
                        parts.fill(filled);
                        if (realParts) {
                            realParts(filled, made);
                        }
                    } });
        // Start-up ends with the frame actions, so another settling follows to deliver what they
        // queued.
        page = startSyncPage(services, &cloud);
        settleSync();
    }

    ~SyncPageFixture()
    {
        // The page goes first, while the account gateway and recorder it uses still exist. Waiting
        // for the pool then lets running background work end before the temporary folder is
        // removed with the members.
        page.reset();
        korvane::backgroundPool()->waitForDone();
    }

    // Valid only after make(), since it dereferences the page.
    PageCloudSync &sync() const { return *PageCloudSync::of(*page); }
    CloudRefreshController &refresh() const { return sync().refresh(); }
    const CloudLibraryFields &library() const { return sync().library().fields(); }

    // Answers the oldest open load with `library`, or fails it.
    void answerLoad(int index, const ViewerCloudLibrary &library)
    {
        // `index` is the position in call order, answered loads included. Settling afterwards
        // means the page has usually handled the library by the time this returns.
        service->loads[index].resolve(library);
        settleSync();
    }
    void failLoad(int index)
    {
        // The load ends with the "unavailable" issue, so the page takes its failure path instead
        // of receiving an empty library.
        service->loads[index].fail(
            std::make_exception_ptr(ViewerCloudLoadException(ViewerCloudLoadIssue::unavailable)));
        settleSync();
    }

    // Lets what is queued arrive.
    static void settleSync()
    {
        for (int round = 0; round < 5; ++round) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
};

} // namespace korvane::testing
