/*
 * Refreshes the team lists, brings the shared tabs in line with them, and opens one shared project
 * at a time. A refresh that still counts goes through refreshListed or refreshFailed and then
 * refreshEnded. An opening tries reuseVerifiedSharedSession first, falls back to openDownloaded
 * and openInTab, and finishes in openEnded. Both work in callbacks, so a run notes its generation
 * and account at the start and later steps compare them to drop stale results. Their futures
 * resolve even after a failure, which reaches the user as the error text in m_fields.
 */
#include "sync/page/team_projects_controller.h"

#include "base/shared_future.h"
#include "cloud/library/viewer_cloud_load_issue.h"
#include "cloud/viewer_team_exception.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_status.h"
#include "shell/page/page_stores.h"
#include "shell/page/page_tab.h"
#include "shell/tabs/page_file_opener.h"
#include "shell/tabs/page_open_tabs.h"
#include "shell/tabs/page_sessions.h"
#include "sync/page/cloud_account_controller.h"
#include "sync/page/page_cloud_sync.h"

#include <QLoggingCategory>

#include <utility>

namespace korvane {

namespace {

Q_LOGGING_CATEGORY(teamsLog, "korvane.sync.teams")

const QString kRefreshFailedText =
    QStringLiteral("Ekipe trenutno ni mogoče osvežiti. Preveri povezavo in poskusi znova.");
const QString kOpenFailedText =
    QStringLiteral("Skupnega projekta ni mogoče odpreti. Preveri dostop in povezavo.");

// Picks the text for the user: a team exception brings its own message, anything else gets the
// caller's general text. The pointer must hold an exception, because rethrowing a null one is
// undefined; the callers here pass std::current_exception() from inside a catch block.
QString teamFailureText(std::exception_ptr failure, const QString &otherwise)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ViewerTeamException &team) {
        return team.message();
    } catch (...) {
        return otherwise;
    }
}

// The failure is one a new sign-in cures.
bool asksForSignIn(std::exception_ptr failure)
{
    // The type of an exception_ptr can only be learned by throwing it again. Team failures carry
    // their own code, while whatever else the transport raised goes through the cloud's
    // classification, so an expired sign-in is recognised from either side.
    try {
        std::rethrow_exception(failure);
    } catch (const ViewerTeamException &team) {
        return team.failure() == ViewerTeamFailure::signInRequired;
    } catch (...) {
        return classifyViewerCloudLoadIssue(failure) == ViewerCloudLoadIssue::signInRequired;
    }
}

// Nobody waits for the step: its failure ends here.
void startedWithoutWaiting(QObject *context, const QFuture<void> &step, const char *what)
{
    // The callback keeps `what` as a bare pointer until the step ends, so it must be a string
    // literal or something that lives as long.
    whenFinished(context, step, [what](QFuture<void> done) {
        try {
            done.waitForFinished();
        } catch (...) {
            qCWarning(teamsLog) << what << "failed";
        }
    });
}

QSet<QString> identitiesOf(const QList<ViewerTeamSharedProject> &projects)
{
    QSet<QString> identities;
    for (const ViewerTeamSharedProject &project : projects) {
        identities.insert(project.identity());
    }
    return identities;
}

// The view of a tab as it stands: the page's view for the shown tab, else the tab's record.
const PageViewState &viewOf(KorvaneViewerPage &page, const std::shared_ptr<PageTab> &tab)
{
    // The reference points into the page's view or into the tab, so what is needed from it must be
    // copied out before the tab is closed or another one is shown.
    const int index = int(page.tabs().tabs().indexOf(tab));
    return index == page.tabs().activeIndex() ? page.tabs().view() : tab->view;
}

// Gives the first shared tab with this identity, or null. It relies on isTeamShared() meaning that
// the tab's view holds a shared project, as the pointer is used without a check of its own.
std::shared_ptr<PageTab> sharedTabOf(KorvaneViewerPage &page, const QString &identity)
{
    for (const std::shared_ptr<PageTab> &tab : page.tabs().tabs()) {
        if (tab->isTeamShared() && tab->view.sharedProject->project().identity() == identity) {
            return tab;
        }
    }
    return nullptr;
}

} // namespace

TeamProjectSources::~TeamProjectSources() = default;

// State of one refresh, kept alive by its callbacks. The generation and account are those at its
// start, so its end can tell whether a newer refresh has taken over.
struct TeamProjectsController::Refresh
{
    quint64 generation = 0;
    QString accountId;
    SharedPromise<void> done;
};

// State of one opening, handed from step to step until openEnded.
struct TeamProjectsController::Open
{
    ViewerTeamSharedProject project;
    bool acknowledge = true;
    quint64 generation = 0;
    QString accountId;
    std::shared_ptr<ViewerTeamOpenedProject> opened;
    // While this is false, openEnded disposes of the download. It must turn true as soon as a tab
    // shows the project, or a later failure would dispose of the files under that tab.
    bool taken = false; // a tab owns `opened`
    bool showedGrid = false;
    // Set only when the earlier tab showed a capture and not its grid; the new tab selects the
    // capture with this id again.
    std::optional<QString> captureId;
    SharedPromise<void> done;
};

TeamProjectsController::TeamProjectsController(
    KorvaneViewerPage &page, std::shared_ptr<TeamProjectSources> sources)
    : m_page(&page)
    , m_sources(std::move(sources))
{
}

TeamProjectsController::~TeamProjectsController() = default;

quint64 TeamProjectsController::teamRefreshGeneration() const
{
    return m_page ? m_page->liveness().tickets().teamRefresh.current() : 0;
}

// An empty result also covers a page that is gone. Callers that return on it may therefore use
// m_page directly in the same call.
std::optional<QString> TeamProjectsController::accountId() const
{
    if (!m_page || !m_page->account()) {
        return std::nullopt;
    }
    return m_page->account()->id;
}

bool TeamProjectsController::isMounted() const
{
    return !m_disposed && m_page && m_page->liveness().isActive();
}

// Changes that should be seen go through here: the signal and the rebuild of the tabs follow each
// call. Several fields are best changed in one call, so that listeners do not see a half-made
// state.
void TeamProjectsController::update(const std::function<void(TeamProjectsFields &fields)> &change)
{
    change(m_fields);
    Q_EMIT changed();
    if (m_page) {
        m_page->openTabs().rebuild();
    }
}

// Availability is asked anew at each call, so a service that comes or goes is noticed at the next
// refresh or opening.
TeamProjectSources *TeamProjectsController::teamDownloader() const
{
    return m_sources && m_sources->isAvailable() ? m_sources.get() : nullptr;
}

QFuture<void> TeamProjectsController::refreshCompletion() const
{
    return m_completion ? *m_completion : QtFuture::makeReadyFuture();
}

// Closing is left to the accounts part. `allowed` holds the identities that may stay, so an empty
// set, as refreshFailed passes, allows none.
void TeamProjectsController::dropSharedSessions(const QSet<QString> &allowed)
{
    PageCloudSync *sync = m_page ? PageCloudSync::of(*m_page) : nullptr;
    if (sync) {
        sync->accounts().dropSharedSessions(allowed);
    }
}

// Returns a finished future when there is nothing to do, including when a refresh already runs; a
// caller that wants to wait for that one uses refreshCompletion(). The returned future never
// carries the failure, which ends in the fields.
QFuture<void> TeamProjectsController::refreshTeamProjects(bool background)
{
    const std::optional<QString> account = accountId();
    if (m_disposed || !teamDownloader() || !account || m_fields.running) {
        return QtFuture::makeReadyFuture();
    }
    auto run = std::make_shared<Refresh>();
    run->generation = m_page->liveness().tickets().teamRefresh.next();
    run->accountId = *account;
    m_completion = run->done.future();
    // Set directly and not through update(), so a background refresh redraws nothing until its
    // result is there. Only a visible one goes on to show the loading mark and to clear the old
    // error.
    m_fields.running = true;
    if (!background && isMounted()) {
        update([](TeamProjectsFields &fields) {
            fields.loading = true;
            fields.errorText.reset();
            fields.errorAsksSignIn = false;
        });
    }
    // Both calls start at once and the nested callbacks wait for the two of them, so the lists are
    // applied together. If the teams fail, the shared projects are still awaited before the
    // failure is handled.
    const QFuture<ViewerTeamOverview> teams = m_sources->listTeams();
    const QFuture<QList<ViewerTeamSharedProject>> shared = m_sources->listSharedProjects();
    whenFinished(this, teams, [this, run, shared](QFuture<ViewerTeamOverview> teamsDone) {
        whenFinished(this, shared,
            [this, run, teamsDone](QFuture<QList<ViewerTeamSharedProject>> sharedDone) {
                // Checked before the results are read, because a stale run must change neither the
                // lists nor the error. Its failure is swallowed too, but refreshEnded still runs
                // so that its waiters are released.
                const bool current = isMounted() && teamRefreshGeneration() == run->generation
                    && accountId() == run->accountId;
                try {
                    const ViewerTeamOverview overview = teamsDone.result();
                    const QList<ViewerTeamSharedProject> projects = sharedDone.result();
                    if (current) {
                        refreshListed(run, overview, projects);
                    }
                } catch (...) {
                    if (current) {
                        refreshFailed(run, std::current_exception());
                    }
                }
                refreshEnded(run);
            });
    });
    return run->done.future();
}

void TeamProjectsController::refreshListed(const std::shared_ptr<Refresh> &run,
    const ViewerTeamOverview &overview, const QList<ViewerTeamSharedProject> &projects)
{
    const QSet<QString> listed = identitiesOf(projects);
    // The project being opened is missing from the new list. Raising the generation makes the
    // opening drop its download at its next check. With A opening and only B and C listed, A's
    // opening no longer counts.
    if (m_fields.openingIdentity && !listed.contains(*m_fields.openingIdentity)) {
        ++m_sharedOpenGeneration;
    }
    for (const std::shared_ptr<PageTab> &tab : m_page->tabs().tabs()) {
        if (tab->isTeamShared()
            && !listed.contains(tab->view.sharedProject->project().identity())) {
            ++m_teamAccessGeneration; // a project open here is no longer shared
            break;
        }
    }
    // The error must be cleared before the notifications are observed below, since
    // observeTeamNotifications discards its result while an error text stands.
    update([&](TeamProjectsFields &fields) {
        fields.overview = overview;
        fields.sharedProjects = projects;
        fields.errorText.reset();
        fields.errorAsksSignIn = false;
    });
    dropSharedSessions(listed);
    startedWithoutWaiting(this, observeTeamNotifications(run->accountId, run->generation, projects),
        "observing team notifications");
    reopenChangedTab(projects);
}

// The shown shared tab follows a new revision or new archived photos of its project.
void TeamProjectsController::reopenChangedTab(const QList<ViewerTeamSharedProject> &projects)
{
    // Runs after the tabs that are no longer listed were dropped. A busy page, the home screen or
    // an opening under way skips the check; a later refresh compares again, because the difference
    // is still there.
    const std::shared_ptr<ViewerTeamOpenedProject> shown = m_page->tabs().view().sharedProject;
    if (!shown || m_page->tabs().isShowingHome() || m_page->status().isBusy()
        || m_fields.openingIdentity) {
        return;
    }
    for (const ViewerTeamSharedProject &project : projects) {
        if (project.identity() == shown->project().identity()) {
            // Opening with acknowledge false keeps the news mark, as the user did not ask for this
            // opening. For example, a tab opened with no archived photos and a listing that now
            // archives p1 differ here; reuseVerifiedSharedSession then finds {p1} against the
            // empty set and answers false, so the project is downloaded again.
            if (project.backup.sha256 != shown->project().backup.sha256
                || project.archivedPhotoIds != shown->project().archivedPhotoIds) {
                startedWithoutWaiting(
                    this, openSharedProject(project, false), "reopening a shared project");
            }
            return;
        }
    }
}

void TeamProjectsController::refreshFailed(
    const std::shared_ptr<Refresh> &, std::exception_ptr failure)
{
    const QString text = teamFailureText(failure, kRefreshFailedText);
    const bool signIn = asksForSignIn(failure);
    // Without a valid list no shared project may count as accessible: a running opening is made
    // stale, so it cannot put its own error over this one, and work tied to the old access ends.
    // The overview of the teams is left as it was.
    ++m_sharedOpenGeneration;
    ++m_teamAccessGeneration;
    update([&](TeamProjectsFields &fields) {
        fields.errorText = text;
        fields.errorAsksSignIn = signIn;
        fields.sharedProjects.clear();
        fields.notifications = {};
    });
    dropSharedSessions({});
}

void TeamProjectsController::refreshEnded(const std::shared_ptr<Refresh> &run)
{
    // A run that was overtaken must not clear the marks of its successor. After an account change,
    // run 4 may end while run 5 is going; the current generation is then 5, so run 4 only resolves
    // its own future.
    if (m_completion && teamRefreshGeneration() == run->generation) {
        m_completion.reset();
    }
    if (isMounted() && teamRefreshGeneration() == run->generation) {
        m_fields.running = false;
        if (m_fields.loading) {
            update([](TeamProjectsFields &fields) { fields.loading = false; });
        }
        // The order matters: running must be false, or refreshTeamProjects would return at once,
        // and m_completion was reset above, so the future of the new refresh is not lost. The
        // exchange makes one reload out of any number of sign-ins during the run.
        if (std::exchange(m_reloadWhenEnded, false)) {
            refreshTeamProjects(false);
        }
    }
    run->done.resolve();
}

// Resolves without a change when the result is stale, and fails only when the store fails. An
// error text also blocks the result, because a failed opening sets one without raising the refresh
// generation. Equal notifications cause no redraw.
QFuture<void> TeamProjectsController::observeTeamNotifications(
    const QString &accountId, quint64 generation, const QList<ViewerTeamSharedProject> &projects)
{
    PageTeamNotificationStore *store = m_page ? m_page->stores().teamNotificationStore() : nullptr;
    if (!store) {
        return QtFuture::makeReadyFuture();
    }
    SharedPromise<void> done;
    whenFinished(this, store->observe(accountId, projects),
        [this, accountId, generation, done](QFuture<ViewerTeamProjectNotifications> observed) {
            try {
                const ViewerTeamProjectNotifications notifications = observed.result();
                if (isMounted() && this->accountId() == accountId
                    && generation == teamRefreshGeneration() && !m_fields.errorText
                    && notifications != m_fields.notifications) {
                    update(
                        [&](TeamProjectsFields &fields) { fields.notifications = notifications; });
                }
                done.resolve();
            } catch (...) {
                done.fail(std::current_exception());
            }
        });
    return done.future();
}

// Marks the given projects as seen in the store first, then observes the whole current list again,
// so the count comes from the store and is not worked out here. The account and generation are
// taken before the wait and compared after it.
QFuture<void> TeamProjectsController::acknowledgeTeamProjects(
    const QList<ViewerTeamSharedProject> &projects)
{
    const quint64 generation = teamRefreshGeneration();
    const std::optional<QString> account = accountId();
    PageTeamNotificationStore *store = m_page ? m_page->stores().teamNotificationStore() : nullptr;
    if (!account || m_fields.errorText || !store) {
        return QtFuture::makeReadyFuture();
    }
    SharedPromise<void> done;
    whenFinished(this, store->acknowledge(*account, projects),
        [this, account, generation, done](QFuture<ViewerTeamProjectNotifications> marked) {
            try {
                marked.waitForFinished();
            } catch (...) {
                done.fail(std::current_exception());
                return;
            }
            if (!isMounted() || accountId() != account || generation != teamRefreshGeneration()
                || m_fields.errorText) {
                done.resolve();
                return;
            }
            whenFinished(this,
                observeTeamNotifications(*account, generation, m_fields.sharedProjects),
                [done](QFuture<void> observed) {
                    try {
                        observed.waitForFinished();
                        done.resolve();
                    } catch (...) {
                        done.fail(std::current_exception());
                    }
                });
        });
    return done.future();
}

// False once the account changed, a refresh failed or no longer listed the project, or the page
// ended. The long steps ask this again after their wait.
bool TeamProjectsController::isOpenCurrent(const Open &open) const
{
    return isMounted() && accountId() == open.accountId
        && open.generation == m_sharedOpenGeneration;
}

// One opening at a time: openingIdentity is the lock, set here and released in openEnded. The
// opening takes the current generation without raising it; only events that cancel an opening
// raise it.
QFuture<void> TeamProjectsController::openSharedProject(
    const ViewerTeamSharedProject &project, bool acknowledge)
{
    const std::optional<QString> account = accountId();
    if (m_disposed || !teamDownloader() || !account || m_page->status().isBusy()
        || m_fields.openingIdentity) {
        return QtFuture::makeReadyFuture();
    }
    auto open = std::make_shared<Open>();
    open->project = project;
    open->acknowledge = acknowledge;
    open->generation = m_sharedOpenGeneration;
    open->accountId = *account;
    update([&](TeamProjectsFields &fields) {
        fields.openingIdentity = project.identity();
        fields.errorText.reset();
        fields.errorAsksSignIn = false;
    });
    whenFinished(this, reuseVerifiedSharedSession(project, open->accountId, open->generation),
        [this, open](QFuture<bool> reused) {
            try {
                if (!reused.result()) {
                    openDownloaded(open);
                    return;
                }
                const std::shared_ptr<ViewerTeamOpenedProject> shown =
                    m_page ? m_page->tabs().view().sharedProject : nullptr;
                if (open->acknowledge && shown) {
                    startedWithoutWaiting(this, acknowledgeTeamProjects({ shown->project() }),
                        "acknowledging a shared project");
                }
                // Nothing was downloaded on this path, so openEnded has nothing to dispose of and
                // only releases the mark.
                openEnded(open);
            } catch (...) {
                openFailed(open, std::current_exception());
            }
        });
    return open->done.future();
}

void TeamProjectsController::openDownloaded(const std::shared_ptr<Open> &open)
{
    whenFinished(this, m_sources->openSharedProject(open->project),
        [this, open](QFuture<std::shared_ptr<ViewerTeamOpenedProject>> downloaded) {
            try {
                open->opened = downloaded.result();
                // A download that arrives too late is not shown; openEnded disposes of it because
                // no tab has taken it.
                if (!isOpenCurrent(*open)) {
                    openEnded(open);
                    return;
                }
                openInTab(open);
            } catch (...) {
                openFailed(open, std::current_exception());
            }
        });
}

// The tab of the same project, when one is open, closes first; the new one keeps its grid or
// its capture.
void TeamProjectsController::openInTab(const std::shared_ptr<Open> &open)
{
    PageSessions &sessions = m_page->openTabs().sessions();
    sessions.saveActiveSession();
    const std::shared_ptr<PageTab> previous = sharedTabOf(*m_page, open->project.identity());
    QFuture<void> closed = QtFuture::makeReadyFuture();
    if (previous) {
        // Read before closeSession, which ends the tab this reference belongs to. An open grid
        // wins over a selected capture, so at most one of the two is restored.
        const PageViewState &view = viewOf(*m_page, previous);
        open->showedGrid = view.projectGridOpen;
        if (!open->showedGrid && view.selectedCapture) {
            open->captureId = view.selectedCapture->capture.id;
        }
        closed = sessions.closeSession(int(m_page->tabs().tabs().indexOf(previous)));
    }
    // The outcome of closing is not looked at. Time has passed, however, so the opening is checked
    // again before the package goes into a tab.
    whenFinished(this, closed, [this, open](QFuture<void>) {
        try {
            if (!isOpenCurrent(*open)) {
                openEnded(open);
                return;
            }
            const QFuture<void> opened = m_page->openTabs().opener().openPath(
                open->opened->packagePath(), { .sharedProject = open->opened });
            whenFinished(this, opened, [this, open](QFuture<void>) {
                try {
                    // Whether the opening worked is read from the page, not from the future: the
                    // view must hold this very download. Otherwise it stays untaken and is
                    // disposed of.
                    if (!m_page || m_page->tabs().view().sharedProject != open->opened) {
                        openEnded(open);
                        return;
                    }
                    open->taken = true;
                    PageViewState &view = m_page->tabs().view();
                    if (open->showedGrid) {
                        view.projectGridOpen = true;
                        m_page->openTabs().rebuild();
                    } else if (open->captureId && isOpenCurrent(*open) && view.package) {
                        // The capture is searched by id, since the new package has its own capture
                        // objects. If it is gone or the owner has archived it meanwhile, nothing
                        // is selected.
                        for (const ViewerCapture &capture : view.package->captures) {
                            if (capture.capture.id == *open->captureId
                                && isSharedCaptureVisible(capture)) {
                                m_page->workspace().selectCapture(capture);
                                break;
                            }
                        }
                    }
                    if (open->acknowledge && isOpenCurrent(*open)) {
                        startedWithoutWaiting(this,
                            acknowledgeTeamProjects({ open->opened->project() }),
                            "acknowledging a shared project");
                    }
                    openEnded(open);
                } catch (...) {
                    openFailed(open, std::current_exception());
                }
            });
        } catch (...) {
            openFailed(open, std::current_exception());
        }
    });
}

// Only the tabs of this project close; the others stay.
void TeamProjectsController::openFailed(
    const std::shared_ptr<Open> &open, std::exception_ptr failure)
{
    // A stale opening fails silently. Otherwise the identities of the other shared tabs form the
    // allowed set: with A, B and C open and B failing, {A, C} is passed on. The error is shown
    // after the tabs were dropped.
    if (isMounted() && open->generation == m_sharedOpenGeneration) {
        QSet<QString> others;
        for (const std::shared_ptr<PageTab> &tab : m_page->tabs().tabs()) {
            if (tab->isTeamShared()) {
                others.insert(tab->view.sharedProject->project().identity());
            }
        }
        others.remove(open->project.identity());
        ++m_teamAccessGeneration; // what ran for this project's tabs no longer counts
        dropSharedSessions(others);
        const QString text = teamFailureText(failure, kOpenFailedText);
        const bool signIn = asksForSignIn(failure);
        update([&](TeamProjectsFields &fields) {
            fields.errorText = text;
            fields.errorAsksSignIn = signIn;
        });
    }
    openEnded(open);
}

void TeamProjectsController::openEnded(const std::shared_ptr<Open> &open)
{
    // Stands outside the mounted check, so that a download is disposed of even when the page ended
    // while it was running.
    if (open->opened && !open->taken) {
        open->opened->dispose();
    }
    // After an account change the mark may belong to another project's opening, which must keep
    // it.
    if (isMounted() && m_fields.openingIdentity == open->project.identity()) {
        update([](TeamProjectsFields &fields) { fields.openingIdentity.reset(); });
    }
    open->done.resolve();
}

// Resolves true when the open tab is shown again, false when the project has to be downloaded, and
// fails when the check was refused or broke off. Only a tab whose package is loaded can be reused.
QFuture<bool> TeamProjectsController::reuseVerifiedSharedSession(
    const ViewerTeamSharedProject &project, const QString &accountId, quint64 openGeneration)
{
    std::shared_ptr<PageTab> tab;
    for (const std::shared_ptr<PageTab> &candidate : m_page->tabs().tabs()) {
        if (candidate->isTeamShared()
            && candidate->view.sharedProject->project().identity() == project.identity()
            && viewOf(*m_page, candidate).package) {
            tab = candidate;
            break;
        }
    }
    if (!tab || !m_sources) {
        return QtFuture::makeReadyFuture(false);
    }
    const std::shared_ptr<ViewerTeamOpenedProject> opened = tab->view.sharedProject;
    // Copied before the check, so the comparison below uses the ids the tab had before the backend
    // answered.
    const QSet<QString> archived = opened->project().archivedPhotoIds;
    // The session is saved first, then the home screen covers the tab, so its content is not shown
    // while access is unconfirmed. On any outcome but true the home screen stays until another
    // step changes it.
    m_page->openTabs().sessions().saveActiveSession();
    m_page->tabs().setShowingHome(true);
    m_page->openTabs().rebuild();
    SharedPromise<bool> reused;
    whenFinished(this, m_sources->revalidateSharedProject(opened),
        [this, tab, archived, accountId, openGeneration, reused](
            QFuture<ViewerTeamSharedProject> checked) {
            ViewerTeamSharedProject fresh;
            try {
                fresh = checked.result();
            } catch (const ViewerTeamException &failure) {
                if (failure.failure() == ViewerTeamFailure::conflict) {
                    reused.resolve(false); // a newer revision: downloaded again
                } else {
                    reused.fail(std::current_exception());
                }
                return;
            } catch (...) {
                reused.fail(std::current_exception());
                return;
            }
            // Looked up again because tabs may have been closed or moved during the wait; -1 means
            // the tab is gone, even though the callback still holds the object.
            const int index = m_page ? int(m_page->tabs().tabs().indexOf(tab)) : -1;
            if (!isMounted() || this->accountId() != accountId
                || openGeneration != m_sharedOpenGeneration || index < 0
                || fresh.archivedPhotoIds != archived) {
                reused.resolve(false);
                return;
            }
            PageTabs &tabs = m_page->tabs();
            tabs.setActiveIndex(index);
            tabs.setShowingHome(false);
            m_page->openTabs().sessions().restoreSession(*tab);
            m_page->openTabs().rebuild();
            reused.resolve(true);
        });
    return reused.future();
}

// Judges by the project of the shown view only; without a shared project every capture is visible.
// With c2 archived, c1 gives true and c2 false.
bool TeamProjectsController::isSharedCaptureVisible(const ViewerCapture &capture) const
{
    if (!m_page) {
        return true;
    }
    const std::shared_ptr<ViewerTeamOpenedProject> &shown = m_page->tabs().view().sharedProject;
    return !shown || !shown->project().archivedPhotoIds.contains(capture.capture.id);
}

void TeamProjectsController::accountChanged()
{
    ++m_sharedOpenGeneration;
    ++m_teamAccessGeneration;
    m_completion.reset();
    m_reloadWhenEnded = false;
    // Resetting all fields also clears running and openingIdentity, so the new account can refresh
    // at once while the old calls are still under way. Their results are dropped by the account
    // and generation checks.
    update([](TeamProjectsFields &fields) { fields = TeamProjectsFields(); });
}

void TeamProjectsController::reloadAfterSignIn()
{
    if (!isMounted()) {
        return;
    }
    if (m_fields.running) {
        // Its calls began with the session before the sign-in, which no longer answers them.
        m_reloadWhenEnded = true;
        return;
    }
    // Other errors are left alone here, since a sign-in does not cure them.
    if (m_fields.errorAsksSignIn) {
        refreshTeamProjects(false);
    }
}

void TeamProjectsController::dispose()
{
    // From here on isMounted() is false and new refreshes and openings return at once. Callbacks
    // still under way run to their end, so that futures resolve and downloads are disposed of.
    m_disposed = true;
    ++m_sharedOpenGeneration;
    ++m_teamAccessGeneration;
    m_completion.reset();
}

} // namespace korvane
