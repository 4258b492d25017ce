/*
 * Runs the passes that bring the owner's cloud library up to date, started by a one-shot timer, by
 * the return to the foreground, by debounced change hints or by a direct call. A pass loads the
 * library, installs it, tries to settle a pending move and then starts the follow-up work; a
 * failure on the way is recorded in the library fields, and the pass still ends. Two counters sort
 * out late callbacks: the library's refresh generation for passes and the bind generation for
 * hints. The failure count kept in the library fields feeds back into the timer's next delay.
 */
#include "sync/page/cloud_refresh_controller.h"

#include "base/shared_future.h"
#include "cloud/library/viewer_cloud_load_issue.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_status.h"
#include "shell/page/page_stores.h"
#include "sync/cloud_library_state.h"
#include "sync/cloud_sync_service.h"
#include "sync/page/cloud_sync_parts.h"
#include "transfer/korvane_sync_poll_policy.h"

namespace korvane {

namespace {

// A step another part starts; what it throws at once becomes its failed future.
template <typename Start>
QFuture<void> startedStep(Start &&start)
{
    // Without this, a throw from the second step of refreshAll would keep the third from starting
    // and lose the future of the first.
    try {
        return std::forward<Start>(start)();
    } catch (...) {
        return failedFuture<void>(std::current_exception());
    }
}

// Ends when every step has ended; fails with the first failure among them.
QFuture<void> allEnded(QObject *context, const QList<QFuture<void>> &steps)
{
    struct Waiting
    {
        qsizetype left = 0;
        std::exception_ptr failure;
        SharedPromise<void> done;
    };
    // Shared by the callbacks of all steps, since this function returns before they have run. With
    // three steps `left` goes 3, 2, 1, 0, and only the callback that reaches 0 settles the
    // promise.
    auto waiting = std::make_shared<Waiting>();
    waiting->left = steps.size();
    const QFuture<void> all = waiting->done.future();
    // With no steps no callback would ever count down, so the promise is resolved here.
    if (steps.isEmpty()) {
        waiting->done.resolve();
    }
    for (const QFuture<void> &step : steps) {
        whenFinished(context, step, [waiting](QFuture<void> ended) {
            try {
                ended.waitForFinished();
            } catch (...) {
                // Keeps the failure that ended first in time, not the first in the list; later
                // ones are dropped.
                if (!waiting->failure) {
                    waiting->failure = std::current_exception();
                }
            }
            if (--waiting->left == 0) {
                waiting->failure ? waiting->done.fail(waiting->failure) : waiting->done.resolve();
            }
        });
    }
    return all;
}

// Archived projects count as listed, so their covers load and an open archived project is found
// too.
QList<ViewerCloudProject> listedProjects(const ViewerCloudLibrary &library)
{
    return library.projects + library.archivedProjects;
}

std::optional<ViewerCloudProject> listedProject(
    const ViewerCloudLibrary &library, const QString &projectId)
{
    for (const ViewerCloudProject &project : listedProjects(library)) {
        if (project.projectId == projectId) {
            return project;
        }
    }
    return std::nullopt;
}

} // namespace

// What a pass carries across its waits. The generation and the account are copies from its start,
// which isCurrent compares with the present ones; `done` backs the future handed to the caller and
// is resolved in end, whatever the outcome.
struct CloudRefreshController::Pass
{
    quint64 generation = 0;
    ViewerCloudAccount account;
    SharedPromise<void> done;
};

CloudRefreshController::CloudRefreshController(KorvaneViewerPage &page, CloudSyncService *service,
    CloudLibraryState &library, CloudSyncParts &parts, std::shared_ptr<RealtimeTimers> timers,
    QObject *parent)
    : QObject(parent)
    , m_page(page)
    , m_service(service)
    , m_library(library)
    , m_parts(parts)
{
    // Nothing may leave a timer's callback: a failure counts as one more failed pass, and the
    // refresh timer is armed again so that the refreshes go on.
    m_refreshTimer = timers->create([this] {
        // Once the timer has fired nothing is armed, so armedDelay() is empty until the pass has
        // ended and the timer starts again.
        m_armedDelay.reset();
        try {
            timerPass();
        } catch (...) {
            countFailedPass();
            startCloudRefreshTimer();
        }
    });
    m_debounceTimer = timers->create([this] {
        try {
            // The member is emptied before the call, so each stored callback runs at most once,
            // and one stored during the call is not overwritten.
            if (const std::function<void()> debounced = std::exchange(m_debounced, nullptr)) {
                debounced();
            }
        } catch (...) {
            // Nothing is armed again here, unlike above: the debounce waits for the next hint, and
            // the refresh timer runs independently of it.
            countFailedPass();
        }
    });
}

// Defined here because destroying the owned hint watch needs its complete type, which the header
// only declares.
CloudRefreshController::~CloudRefreshController() = default;

bool CloudRefreshController::isActive() const
{
    return m_page.liveness().isActive();
}

std::optional<QString> CloudRefreshController::accountId() const
{
    const std::optional<ViewerCloudAccount> &account = m_page.account();
    return account ? std::optional(account->id) : std::nullopt;
}

void CloudRefreshController::cancelRefreshTimer()
{
    m_refreshTimer->stop();
    m_armedDelay.reset();
}

void CloudRefreshController::startCloudRefreshTimer()
{
    // Cancelling comes before the checks, so a call on an inactive or signed-out page leaves no
    // old timer armed.
    cancelRefreshTimer();
    if (!isActive() || !accountId() || !m_service || !m_service->isAvailable()) {
        return;
    }
    const KorvaneSyncPollPolicy policy(m_page.stores().settings().cloudRefreshInterval());
    // The delay is fixed at this moment. A later change of foreground, failure count or connection
    // takes effect only when this method runs again, which is why the handlers of such changes
    // call it.
    m_armedDelay = policy.delay(m_page.lifecycle().isForeground(),
        m_library.fields().consecutiveFailures, m_realtimeConnected);
    m_refreshTimer->start(*m_armedDelay);
}

// Passes of the timer never overlap: the timer is armed again only once the pass has ended.
void CloudRefreshController::timerPass()
{
    // A busy page skips this turn with a finished future; the continuation below still arms the
    // timer, so the cycle goes on.
    const QFuture<void> refreshed = isActive() && !m_page.status().isBusy() && accountId()
        ? refreshAll()
        : QtFuture::makeReadyFuture();
    whenFinished(this, refreshed, [this](QFuture<void> ended) {
        try {
            ended.waitForFinished();
        } catch (...) {
            // Counted before the timer is armed, because the new delay is worked out from the
            // count.
            countFailedPass();
        }
        if (isActive()) {
            startCloudRefreshTimer();
        }
    });
}

QFuture<void> CloudRefreshController::refreshAll()
{
    // All three steps are started before any is waited for. A failed library load is counted
    // inside its own pass and does not fail that future, so it is not counted again by timerPass.
    return allEnded(this,
        { refreshCloudProjects(true),
            startedStep([this] { return m_parts.teams->refreshTeamProjects(true); }),
            startedStep(
                [this] { return m_parts.linkedStructure->refreshLinkedStructure(false); }) });
}

void CloudRefreshController::countFailedPass()
{
    m_library.update([](CloudLibraryFields &fields) { ++fields.consecutiveFailures; });
}

void CloudRefreshController::foregroundChanged(bool foreground)
{
    // Comes before the account check, so the reporter also hears of the change when nobody is
    // signed in.
    updateInstallationReporting();
    if (!accountId()) {
        return;
    }
    // Done in both directions, since the delay depends on the foreground.
    startCloudRefreshTimer();
    if (foreground && isActive()) {
        refreshAll();
    }
}

void CloudRefreshController::updateInstallationReporting()
{
    const PageLifecycle &lifecycle = m_page.lifecycle();
    m_parts.reporter->update(accountId(),
        lifecycle.isForeground() && !lifecycle.isBackgroundLaunch()
            && !m_page.liveness().isDisposing());
}

void CloudRefreshController::bindCloudChanges()
{
    const std::optional<QString> owner = accountId();
    // The owner alone is not enough: if the service was unavailable last time there is no watch,
    // and a further call for the same owner must try again.
    if (owner == m_boundOwnerId && m_watch) {
        return;
    }
    // Raised before the old watch goes, so a late callback of that watch no longer matches. If it
    // was bound as 4 and the counter is now 5, its hints and its end are ignored.
    const quint64 generation = ++m_bindGeneration;
    m_watch.reset();
    m_debounceTimer->stop();
    m_debounced = nullptr;
    m_boundOwnerId = owner;
    m_realtimeConnected = false;
    // Failures of the earlier binding must not lengthen the delays of the new one.
    if (m_library.fields().consecutiveFailures != 0) {
        m_library.update([](CloudLibraryFields &fields) { fields.consecutiveFailures = 0; });
    }
    if (!owner || !m_service || !m_service->isAvailable()) {
        return;
    }
    m_watch = m_service->watchOwnerChanges(
        [this, generation](const ViewerCloudSyncHint &hint) {
            try {
                hintArrived(generation, hint);
            } catch (...) {
                countFailedPass();
            }
        },
        [this, generation] {
            try {
                hintStreamEnded(generation);
            } catch (...) {
                countFailedPass();
            }
        });
}

void CloudRefreshController::hintStreamEnded(quint64 bindGeneration)
{
    if (m_page.liveness().isMounted() && bindGeneration == m_bindGeneration) {
        // The flag is cleared first because the timer start reads it to choose the delay.
        m_realtimeConnected = false;
        startCloudRefreshTimer();
    }
}

void CloudRefreshController::hintArrived(quint64 bindGeneration, const ViewerCloudSyncHint &hint)
{
    // The page's account can change before the hints are bound again, so the hint's owner, the
    // bound owner and the present account must all agree.
    if (!isActive() || bindGeneration != m_bindGeneration || !m_boundOwnerId
        || accountId() != m_boundOwnerId || hint.ownerId != *m_boundOwnerId) {
        return;
    }
    // Only a change of the connection arms the timer again. Doing so at every hint would keep
    // pushing the refresh back, and a steady stream of hints could hold it off for good.
    if (hint.connected != m_realtimeConnected) {
        m_realtimeConnected = hint.connected;
        startCloudRefreshTimer();
    }
    if (hint.changed) {
        // Each change restarts the wait: changes at 0, 100 and 200 ms give one refresh at about
        // 450 ms.
        m_debounceTimer->stop();
        m_debounced = [this, bindGeneration, owner = *m_boundOwnerId] {
            debounceFired(bindGeneration, owner);
        };
        m_debounceTimer->start(kHintDebounce);
    }
}

// Team-shared projects are not refreshed by a hint.
void CloudRefreshController::debounceFired(quint64 bindGeneration, const QString &ownerId)
{
    // Checked again because the account or the binding may have changed during the wait.
    if (!isActive() || bindGeneration != m_bindGeneration || accountId() != ownerId) {
        return;
    }
    refreshCloudProjects(true);
    m_parts.linkedStructure->refreshLinkedStructure(false);
}

void CloudRefreshController::cancelTimersAndSubscriptions()
{
    // Makes callbacks already under way stale, as a new binding does. The bound owner stays set,
    // yet bindCloudChanges can bind the same owner again because the watch is gone.
    ++m_bindGeneration;
    m_watch.reset();
    m_debounceTimer->stop();
    m_debounced = nullptr;
    cancelRefreshTimer();
}

QFuture<void> CloudRefreshController::refreshCloudProjects(bool background)
{
    const std::optional<ViewerCloudAccount> account = m_page.account();
    if (!m_service || !m_service->isAvailable() || !account) {
        return QtFuture::makeReadyFuture();
    }
    auto pass = std::make_shared<Pass>();
    pass->account = *account;
    // Taken only after the checks above, so a call that cannot load does not outdate a running
    // pass. From here on an older pass that is still waiting ends without installing its result.
    pass->generation = m_library.beginRefresh();
    const QFuture<void> ended = pass->done.future();
    if (!background) {
        m_library.update([](CloudLibraryFields &fields) {
            fields.loading = true;
            fields.actionError.reset();
        });
        m_parts.pictures->forgetPreviewRetryMarks();
    }
    QFuture<ViewerCloudLibrary> load;
    try {
        // A throw at the start takes the same way as a failed load, so the pass still ends.
        load = m_service->loadLibrary();
    } catch (...) {
        load = failedFuture<ViewerCloudLibrary>(std::current_exception());
    }
    whenFinished(this, load, [this, pass](QFuture<ViewerCloudLibrary> done) {
        std::optional<ViewerCloudLibrary> library;
        try {
            library = done.result();
        } catch (...) {
            loadFailed(pass, std::current_exception());
            return;
        }
        // A failure while installing or starting the follow-up also goes to loadFailed; otherwise
        // the caller's future would stay open.
        try {
            loaded(pass, *library);
        } catch (...) {
            loadFailed(pass, std::current_exception());
        }
    });
    return ended;
}

bool CloudRefreshController::isCurrent(const Pass &pass) const
{
    // The account is compared as well as the generation, for the case that it changed and no newer
    // pass has begun.
    return m_page.liveness().isMounted() && m_library.refreshGeneration() == pass.generation
        && accountId() == pass.account.id;
}

// The lists shown stay as they were; they are stale when there are any.
void CloudRefreshController::loadFailed(
    const std::shared_ptr<Pass> &pass, const std::exception_ptr &failure)
{
    // An outdated pass records nothing, so its failure cannot mark a newer library as stale. It is
    // ended all the same.
    if (isCurrent(*pass)) {
        const bool stale = m_library.showsProjects();
        const ViewerCloudLoadIssue issue = classifyViewerCloudLoadIssue(failure);
        m_library.update([&](CloudLibraryFields &fields) {
            ++fields.consecutiveFailures;
            fields.loadIssue = issue;
            fields.live = false;
            fields.stale = stale;
            fields.actionError.reset();
        });
    }
    end(pass);
}

void CloudRefreshController::loaded(
    const std::shared_ptr<Pass> &pass, const ViewerCloudLibrary &library)
{
    if (!isCurrent(*pass)) {
        end(pass);
        return;
    }
    // A library from the cache after a failed backend load counts as a failure too.
    m_library.update([&](CloudLibraryFields &fields) {
        // After two failures in a row a library with a load issue makes the count 3, and one
        // without an issue sets it to 0.
        fields.consecutiveFailures = library.loadIssue ? fields.consecutiveFailures + 1 : 0;
        CloudLibraryState::install(fields, library);
    });
    m_page.home().leaveArchivedFolderSelection();
    // Must follow the update above, because settling is decided by the `live` field as it stands
    // after the installation.
    const std::optional<ViewerPendingCaptureMove> settled = settlePendingMove(*pass, library);
    m_parts.pictures->prune(library);
    followUp(pass, library, settled);
}

// Only a fresh listing of a pass that began after the move was recorded may settle it, and
// never while the page is busy.
std::optional<ViewerPendingCaptureMove> CloudRefreshController::settlePendingMove(
    const Pass &pass, const ViewerCloudLibrary &library)
{
    // Returning here leaves the move untouched, so a later pass can settle it.
    if (m_page.status().isBusy() || !m_library.fields().live) {
        return std::nullopt;
    }
    return m_parts.pendingMoves->settle(pass.account.id, library, pass.generation);
}

void CloudRefreshController::followUp(const std::shared_ptr<Pass> &pass,
    const ViewerCloudLibrary &library, const std::optional<ViewerPendingCaptureMove> &settled)
{
    if (!settled) {
        followUpAfterMove(pass, library);
        return;
    }
    // Capturing by reference works because startedStep calls the lambda before it returns; the
    // continuation below runs later and therefore copies the pass and the library.
    const QFuture<void> closed = startedStep([&] {
        return m_parts.inbox->closeInactiveCaptureMoveTabs(
            pass->account.id, { settled->sourceProjectId, settled->targetProjectId });
    });
    whenFinished(this, closed, [this, pass, library](QFuture<void> done) {
        try {
            done.waitForFinished();
            // Closing the tabs was a wait, so a newer pass or another account may have taken over;
            // the follow-up is then left to that pass.
            if (!isCurrent(*pass)) {
                end(pass);
                return;
            }
            followUpAfterMove(pass, library);
        } catch (...) {
            loadFailed(pass, std::current_exception());
        }
    });
}

// The inbox, card dates and covers start at once; the open project's head is waited for; then
// the drafts of other windows resume and the previews load.
void CloudRefreshController::followUpAfterMove(
    const std::shared_ptr<Pass> &pass, const ViewerCloudLibrary &library)
{
    m_parts.inbox->refreshCloudInbox(pass->account.id);
    m_page.home().refreshCardDates();
    m_parts.pictures->loadStoredProjectCovers(listedProjects(library), pass->account.id);

    const std::optional<QString> &openProjectId = m_page.tabs().view().cloudProjectId;
    // No head is refreshed for a cached library or for an open project in neither list. The
    // finished future used instead lets the remaining steps go on.
    const std::optional<ViewerCloudProject> open =
        openProjectId && !library.fromCache ? listedProject(library, *openProjectId) : std::nullopt;
    const QFuture<void> headRefreshed = open ? startedStep([&] {
        return m_parts.headRefresh->refreshOpenCloudHead(*open, pass->account);
    })
                                             : QtFuture::makeReadyFuture();
    whenFinished(this, headRefreshed, [this, pass, library](QFuture<void> done) {
        try {
            done.waitForFinished();
            // Drafts resume only after a listing that came from the backend without an issue.
            if (!library.fromCache && !library.loadIssue) {
                m_parts.drafts->resumePendingOwnerDrafts();
            }
            QList<ViewerCloudProject> previews = library.projects;
            // Archived previews are fetched only while the archive is expanded, whereas the covers
            // above are loaded for both lists.
            if (m_parts.home->isArchiveExpanded()) {
                previews += library.archivedProjects;
            }
            m_parts.pictures->prefetchCloudProjectPreviews(previews);
            end(pass);
        } catch (...) {
            loadFailed(pass, std::current_exception());
        }
    });
}

// The loading mark belongs to the newest pass, also when the account changed meanwhile.
void CloudRefreshController::end(const std::shared_ptr<Pass> &pass)
{
    // If a visible pass is overtaken by a background one, the first leaves the mark on and the
    // second clears it, although it never set it.
    if (m_page.liveness().isMounted() && m_library.refreshGeneration() == pass->generation
        && m_library.fields().loading) {
        m_library.update([](CloudLibraryFields &fields) { fields.loading = false; });
    }
    // Resolved last, so whoever waits for the pass finds the loading mark already cleared.
    pass->done.resolve();
}

} // namespace korvane
