/*
 * Collects the signed-in account's inbox projects from a library listing and publishes them, with
 * their active photos, as one state. A refresh is a chain of asynchronous steps sharing one run:
 * next() takes a candidate and reuses its package or has one downloaded and opened, check()
 * compares it with the listing, loadArchives() fetches folder archives the library lacks, and
 * keep() or fail() records the outcome and returns to next(). finish() swaps in the whole new
 * state, stop() leaves the old one, and both settle the promise through end(). clear() outdates a
 * run by raising the ticket, which isCurrent() notices before another candidate is taken.
 */
#include "cloud/screens/viewer_cloud_inbox_sources.h"

#include "base/shared_future.h"
#include "cloud/library/viewer_cloud_load_issue.h"
#include "cloud/screens/viewer_cloud_screen_service.h"
#include "model/korvane_viewer_package_reader.h"

#include <QCoreApplication>

#include <algorithm>

namespace korvane {

namespace {

// A candidate's package that is not the revision the library names.
const QString kPackageMismatchText =
    QStringLiteral("Izvorni projekt se ne ujema s Cloud revizijo.");
// The folder archives answered for another revision than the listed one.
const QString kRevisionChangedText = QStringLiteral("Spremenila se je Cloud revizija.");

// Disposes explicitly instead of waiting for the last shared pointer to go: copies of a source
// handed out by sourceOf() share the package and may outlive the inbox's hold on it.
void disposeInboxPackages(const QList<ViewerCloudInboxSource> &sources)
{
    for (const ViewerCloudInboxSource &source : sources) {
        if (source.package) {
            source.package->dispose();
        }
    }
}

// Returns a copy because callers pass the temporary library that run->listing() returns; a pointer
// into it would dangle after the call.
std::optional<ViewerCloudProject> listedProject(
    const ViewerCloudLibrary &library, const QString &projectId)
{
    for (const ViewerCloudProject &project : library.projects) {
        if (project.projectId == projectId) {
            return project;
        }
    }
    return std::nullopt;
}

} // namespace

// One refresh: the candidates still to come and the new collections they fill.
struct ViewerCloudInboxSources::Refresh
{
    quint64 ticket = 0;
    QString accountId;
    Listing listing;
    QList<ViewerCloudProject> candidates;
    int index = 0;
    // The sources shown when the refresh began: their packages can be reused, and finish()
    // disposes those that no new source took over.
    QList<ViewerCloudInboxSource> previous;
    QList<ViewerCloudInboxSource> sources;
    QSet<QString> known;
    QHash<QString, QString> nonInbox;
    QHash<QString, QString> failures;
    bool failedForSignIn = false;
    // Package file by project id, for reused and newly opened packages alike; finish() rebuilds
    // m_packageFiles from it.
    QHash<QString, QString> files;
    QList<Package> opened; // the packages this refresh opened
    SharedPromise<void> done;

    // Compares the pointers, not the contents: a second package opened from the same revision
    // counts as another one and has to be disposed on its own.
    bool isKept(const Package &package, const QList<ViewerCloudInboxSource> &kept) const
    {
        return std::any_of(kept.cbegin(), kept.cend(),
            [&package](const ViewerCloudInboxSource &source) { return source.package == package; });
    }
};

ViewerCloudInboxSources::ViewerCloudInboxSources(ViewerCloudScreenService *cloud, QObject *parent)
    : QObject(parent)
    , m_cloud(cloud)
{
    m_state.signedIn = cloud && cloud->account().has_value();
}

// Covers only the packages of the published sources; one still being opened at this moment is
// disposed by the callback in download().
ViewerCloudInboxSources::~ViewerCloudInboxSources()
{
    disposeInboxPackages(m_state.sources);
}

QList<ViewerCapture> ViewerCloudInboxSources::activeCapturesOf(
    const QList<ViewerCloudInboxSource> &sources)
{
    QList<ViewerCapture> captures;
    for (const ViewerCloudInboxSource &source : sources) {
        captures.append(source.activeCaptures());
    }
    // Orders by instant, newest first, then by ascending key, so that equal times give the same
    // order on every refresh: times 5, 9, 9 with keys p1/b, p2/a, p1/a become p1/a, p2/a, p1/b.
    std::stable_sort(
        captures.begin(), captures.end(), [](const ViewerCapture &a, const ViewerCapture &b) {
            const qint64 aTime = a.capture.createdAt.microsecondsSinceEpoch;
            const qint64 bTime = b.capture.createdAt.microsecondsSinceEpoch;
            if (aTime != bTime) {
                return bTime < aTime;
            }
            return viewerCloudInboxCaptureKey(a) < viewerCloudInboxCaptureKey(b);
        });
    return captures;
}

void ViewerCloudInboxSources::followAccount(const std::optional<QString> &accountId)
{
    if (m_followedAccount == accountId) {
        return;
    }
    // The first account keeps what is already held; a later, different one clears it before the
    // reload, so that the previous account's photos do not stay in view during loading.
    const bool first = !m_followedAccount.has_value();
    m_followedAccount = accountId;
    if (!first) {
        clear();
    }
    if (!m_reloader) {
        reload();
    }
}

// The copy shares the package with the inbox, which may still dispose it at the next refresh or
// clear; ask again after a wait instead of holding on to the result.
std::optional<ViewerCloudInboxSource> ViewerCloudInboxSources::sourceOf(
    const QString &projectId) const
{
    for (const ViewerCloudInboxSource &source : m_state.sources) {
        if (source.project.projectId == projectId) {
            return source;
        }
    }
    return std::nullopt;
}

void ViewerCloudInboxSources::clear()
{
    // A run in flight carries the old number, so its next isCurrent() test fails and end() leaves
    // the new state alone.
    ++m_ticket;
    const QList<ViewerCloudInboxSource> previous = m_state.sources;
    // Also forgets the known and non-inbox projects and resets the loading flag, so a new refresh
    // can start at once while the outdated one is still waiting for an answer.
    m_state = State{};
    m_state.signedIn = m_cloud && m_cloud->account().has_value();
    m_packageFiles.clear();
    m_reloadRequested = false;
    changed();
    // Disposed after changed(), so the listener has already been told of the empty state when the
    // extracted files go.
    disposeInboxPackages(previous);
}

void ViewerCloudInboxSources::reload()
{
    if (m_reloader) {
        m_reloader();
        return;
    }
    const std::optional<ViewerCloudAccount> account = m_cloud ? m_cloud->account() : std::nullopt;
    if (!account) {
        clear();
        return;
    }
    // Remembered but not raised: a clear() during the library load makes the answer count for
    // nothing, while two overlapping reloads both get through and refresh() queues the second if
    // the first is still running.
    const quint64 ticket = m_ticket;
    whenFinished(this, m_cloud->loadLibrary(),
        [this, ticket, accountId = account->id](QFuture<ViewerCloudLibrary> done) {
            if (ticket != m_ticket) {
                return;
            }
            ViewerCloudLibrary library;
            try {
                library = done.result();
            } catch (...) {
                // Without the library no source can be checked; the ones shown stay.
                m_state.listingFresh = false;
                changed();
                return;
            }
            // The listing handed over is a fixed copy, so the run's repeated revision checks all
            // compare with this one loaded library.
            whenFinished(this, refresh(accountId, [library] { return library; }),
                [](QFuture<void> refreshed) {
                    try {
                        refreshed.waitForFinished();
                    } catch (...) {
                        // Nobody waits for this refresh: an unexpected failure ends here.
                    }
                });
        });
}

// Both tests are needed: the ticket catches a clear(), and the account catches a sign-out or
// switch that has not led to a clear() yet.
bool ViewerCloudInboxSources::isCurrent(const Refresh &run) const
{
    const std::optional<ViewerCloudAccount> account = m_cloud ? m_cloud->account() : std::nullopt;
    return run.ticket == m_ticket && account && account->id == run.accountId;
}

QFuture<void> ViewerCloudInboxSources::refresh(const QString &accountId, Listing listing)
{
    const std::optional<ViewerCloudAccount> account = m_cloud ? m_cloud->account() : std::nullopt;
    if (!account || account->id != accountId) {
        return QtFuture::makeReadyFuture();
    }
    // Several requests during one run collapse into a single flag, so they cause one repeat. Their
    // futures are ready at once and do not wait for that repeat.
    if (m_state.loading) {
        m_reloadRequested = true;
        return QtFuture::makeReadyFuture();
    }
    const ViewerCloudLibrary library = listing();
    QList<ViewerCloudProject> candidates;
    // A project qualifies by its name or by having been found to be an inbox before, so a renamed
    // inbox project stays a candidate. Projects backed up by another user are left out.
    for (const ViewerCloudProject &project : library.projects) {
        if (project.latestBackup.userId == accountId
            && (m_state.knownInboxIds.contains(project.projectId)
                || ViewerCloudProject::isInboxProjectName(project.projectName))) {
            candidates.append(project);
        }
    }
    // A single inbox project stays an ordinary project card.
    if (candidates.size() < 2 && m_state.sources.isEmpty() && m_state.knownInboxIds.isEmpty()
        && m_state.failedSourceCount == 0) {
        return QtFuture::makeReadyFuture();
    }
    auto run = std::make_shared<Refresh>();
    run->ticket = m_ticket;
    run->accountId = accountId;
    run->listing = std::move(listing);
    run->candidates = std::move(candidates);
    // Taken before any step runs, as next() searches these sources for packages to reuse.
    run->previous = m_state.sources;
    m_state.signedIn = true;
    m_state.loading = true;
    changed();
    // May go through to the end within this call, for example when both of two candidates are
    // known non-inbox projects at unchanged revisions; the future returned below is then already
    // settled.
    next(run);
    return run->done.future();
}

void ViewerCloudInboxSources::next(const RefreshPtr &run)
{
    // Also covers check() and finish() when they are called from here. The callbacks after a wait
    // run outside this block and therefore guard their own calls.
    try {
        if (!isCurrent(*run)) {
            stop(run);
            return;
        }
        // The index is advanced as a candidate is taken: with three candidates the indexes 0, 1
        // and 2 are handled, and the fourth call finds 3 and finishes.
        if (run->index == run->candidates.size()) {
            finish(run);
            return;
        }
        const ViewerCloudProject project = run->candidates.at(run->index++);
        const QString &revisionKey = project.latestBackup.revisionKey;
        const auto notInbox = m_state.nonInboxRevisions.constFind(project.projectId);
        if (notInbox != m_state.nonInboxRevisions.cend() && *notInbox == revisionKey) {
            // Carried over because finish() replaces the whole map; without this the project would
            // be downloaded again at every second refresh.
            run->nonInbox.insert(project.projectId, revisionKey);
            next(run);
            return;
        }
        // A package with the same hash needs no download, but it still passes through check(),
        // since the archived folders and photos may have changed while the package did not.
        for (const ViewerCloudInboxSource &source : run->previous) {
            if (source.project.projectId == project.projectId && source.package
                && source.package->sha256 == project.latestBackup.sha256) {
                run->files.insert(project.projectId, m_packageFiles.value(project.projectId));
                check(run, project, source.package);
                return;
            }
        }
        download(run, project);
    } catch (...) {
        stop(run, std::current_exception());
    }
}

// The package is looked after through the application object, so that it is disposed even
// when this object has gone meanwhile.
void ViewerCloudInboxSources::download(const RefreshPtr &run, const ViewerCloudProject &project)
{
    const QPointer<ViewerCloudInboxSources> guard(this);
    whenFinished(
        qApp, m_cloud->downloadLatest(project), [guard, run, project](QFuture<QString> downloaded) {
            if (!guard) {
                return;
            }
            QString file;
            try {
                file = downloaded.result();
            } catch (...) {
                // A failed download costs only this candidate. The exception goes along so that
                // fail() can tell an expired sign-in from other causes.
                guard->fail(run, project, QString(), std::current_exception());
                return;
            }
            if (!guard->isCurrent(*run)) {
                guard->stop(run);
                return;
            }
            whenFinished(qApp, KorvaneViewerPackageReader().open(file),
                [guard, run, project, file](QFuture<ViewerProjectPackage> opened) {
                    Package package;
                    try {
                        package = std::make_shared<const ViewerProjectPackage>(opened.result());
                    } catch (...) {
                        if (guard) {
                            // Passes no exception, so a package that cannot be opened counts as a
                            // failed source but does not set failedForSignIn.
                            guard->fail(run, project, QString());
                        }
                        return;
                    }
                    // The destructor has already run and never knew of this package, so it is
                    // disposed here.
                    if (!guard) {
                        package->dispose();
                        return;
                    }
                    // Recorded before the test below, because stop() disposes just what this list
                    // holds.
                    run->opened.append(package);
                    run->files.insert(project.projectId, file);
                    if (!guard->isCurrent(*run)) {
                        guard->stop(run);
                        return;
                    }
                    try {
                        guard->check(run, project, package);
                    } catch (...) {
                        guard->stop(run, std::current_exception());
                    }
                });
        });
}

void ViewerCloudInboxSources::check(
    const RefreshPtr &run, const ViewerCloudProject &project, const Package &package)
{
    // The listing is read anew since time may have passed during the download. A project that has
    // left it or moved to another revision is passed over: neither a source nor a failure.
    const std::optional<ViewerCloudProject> listed =
        listedProject(run->listing(), project.projectId);
    if (project.latestBackup.userId != run->accountId || !listed
        || listed->latestBackup.revisionKey != project.latestBackup.revisionKey) {
        next(run);
        return;
    }
    // The package's own id and hash must match the listing before anything in it is used, its
    // inbox mark included.
    if (package->project.id != project.projectId
        || package->sha256 != project.latestBackup.sha256) {
        fail(run, project, kPackageMismatchText);
        return;
    }
    // The mark inside the package decides, not the name that made the project a candidate. The
    // revision key is stored with the verdict, so a new revision gets opened again.
    if (!package->project.isInbox) {
        run->nonInbox.insert(project.projectId, project.latestBackup.revisionKey);
        next(run);
        return;
    }
    // Set before the archives are fetched, so a failure or a revision change there leaves the
    // project known and a candidate of the next refresh.
    run->known.insert(project.projectId);
    const ViewerCloudLibrary library = run->listing();
    const auto archived = library.archivedFolderIdsByProject.constFind(project.projectId);
    if (archived != library.archivedFolderIdsByProject.cend()) {
        keep(run, project, package, *archived);
        return;
    }
    loadArchives(run, project, package);
}

void ViewerCloudInboxSources::loadArchives(
    const RefreshPtr &run, const ViewerCloudProject &project, const Package &package)
{
    whenFinished(this, m_cloud->loadFolderArchives(run->accountId, project.projectId),
        [this, run, project, package](QFuture<ViewerFolderArchiveSnapshot> loaded) {
            if (!isCurrent(*run)) {
                stop(run);
                return;
            }
            const std::optional<ViewerCloudProject> listed =
                listedProject(run->listing(), project.projectId);
            if (!listed || listed->latestBackup.revisionKey != project.latestBackup.revisionKey) {
                next(run); // known, without a source
                return;
            }
            ViewerFolderArchiveSnapshot snapshot;
            try {
                snapshot = loaded.result();
            } catch (...) {
                fail(run, project, QString(), std::current_exception());
                return;
            }
            // A snapshot for another revision could name folders this package does not have. One
            // that is not available skips this comparison and is used as it is.
            if (snapshot.available && snapshot.revisionKey != project.latestBackup.revisionKey) {
                fail(run, project, kRevisionChangedText);
                return;
            }
            try {
                // Runs from a callback, outside the try block of next(), so an exception has to
                // end the run here or its promise would stay open.
                keep(run, project, package, snapshot.archivedFolderIds());
            } catch (...) {
                stop(run, std::current_exception());
            }
        });
}

void ViewerCloudInboxSources::keep(const RefreshPtr &run, const ViewerCloudProject &project,
    const Package &package, const QSet<QString> &archivedFolderIds)
{
    QList<KorvaneCapture> captures;
    for (const ViewerCapture &capture : package->captures) {
        captures.append(capture.capture);
    }
    // Read again rather than passed in, so that photos archived during the wait are taken into
    // account; a project without an entry gets an empty set.
    const ViewerCloudLibrary library = run->listing();
    run->sources.append({ project, package,
        viewerProjectArchiveProjection(package->folders, captures, archivedFolderIds,
            library.archivedPhotoIdsByProject.value(project.projectId)) });
    next(run);
}

// A failed candidate is counted and, when it was an inbox project before, stays one.
void ViewerCloudInboxSources::fail(const RefreshPtr &run, const ViewerCloudProject &project,
    const QString &reason, std::exception_ptr failure)
{
    run->failures.insert(project.projectId, reason);
    if (failure && classifyViewerCloudLoadIssue(failure) == ViewerCloudLoadIssue::signInRequired) {
        run->failedForSignIn = true;
    }
    // Looks at the published state, not at this run: a candidate chosen by name alone that fails
    // on its first try does not become known.
    if (m_state.knownInboxIds.contains(project.projectId)) {
        run->known.insert(project.projectId);
    }
    next(run);
}

void ViewerCloudInboxSources::finish(const RefreshPtr &run)
{
    const ViewerCloudLibrary library = run->listing();
    State state;
    state.signedIn = true;
    // Stays true through the changed() below, so a refresh the listener asks for is queued until
    // end() instead of starting while packages are still being given back.
    state.loading = true;
    state.failedSourceCount = int(run->failures.size());
    state.failedForSignIn = run->failedForSignIn;
    // A library from the cache or one loaded with an issue still fills the inbox, but does not
    // count as fresh.
    state.listingFresh = !library.fromCache && !library.loadIssue;
    state.sources = run->sources;
    state.captures = activeCapturesOf(state.sources);
    state.knownInboxIds = run->known;
    state.nonInboxRevisions = run->nonInbox;
    state.failures = run->failures;
    m_state = std::move(state);
    m_packageFiles.clear();
    for (const ViewerCloudInboxSource &source : m_state.sources) {
        m_packageFiles.insert(source.project.projectId, run->files.value(source.project.projectId));
    }
    changed();
    // Only now, with the new sources in place: what no new source holds is given back.
    for (const Package &package : std::as_const(run->opened)) {
        if (!run->isKept(package, m_state.sources)) {
            package->dispose();
        }
    }
    // Packages reused by the new sources are spared. With A and B shown before, A unchanged and B
    // at a new revision, only the old B is disposed here.
    for (const ViewerCloudInboxSource &source : std::as_const(run->previous)) {
        if (source.package && !run->isKept(source.package, m_state.sources)) {
            source.package->dispose();
        }
    }
    // Emptied so that a stop() after this point could not dispose packages the state now holds.
    run->opened.clear();
    run->previous.clear();
    end(run, nullptr);
}

// A refresh that stops early leaves the inbox as it was and gives back what it opened.
void ViewerCloudInboxSources::stop(const RefreshPtr &run, std::exception_ptr failure)
{
    // The previous sources are not touched: either the state still shows them or clear() has
    // already disposed them.
    for (const Package &package : std::as_const(run->opened)) {
        package->dispose();
    }
    run->opened.clear();
    end(run, failure);
}

void ViewerCloudInboxSources::end(const RefreshPtr &run, std::exception_ptr failure)
{
    // Clearing resets the loading flag itself; a refresh it left behind touches nothing.
    if (run->ticket == m_ticket) {
        m_state.loading = false;
        changed();
        // Evaluated after changed(), since the listener may have cleared the inbox, in which case
        // the queued refresh belongs to a state that is gone.
        const bool again = m_reloadRequested && isCurrent(*run);
        m_reloadRequested = false;
        if (again) {
            // Passes on the listing function, not its last result, so the repeat calls it afresh
            // and can see a newer library.
            whenFinished(this, refresh(run->accountId, run->listing), [](QFuture<void> done) {
                try {
                    done.waitForFinished();
                } catch (...) {
                    // Nobody waits for the repeated refresh: its failure ends here.
                }
            });
        }
    }
    // Settled for an outdated run too, so whoever waits for the refresh gets an end; a stop
    // without an exception counts as success.
    if (failure) {
        run->done.fail(failure);
    } else {
        run->done.resolve();
    }
}

void ViewerCloudInboxSources::changed()
{
    if (m_onChanged) {
        m_onChanged();
    }
}

} // namespace korvane
