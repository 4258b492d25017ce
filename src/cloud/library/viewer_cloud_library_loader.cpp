/*
 * Runs library loads as a chain of futures, where each step checks a shared scope again after it
 * has waited. A load asks for the catalog first, goes to separate table queries if no catalog
 * comes back, and turns to the disk cache on failures other than integrity ones. The lifecycle
 * rows are applied last, so both the verified library kept in memory and the cache file hold the
 * library before that filter. The verified library, its generation and its scope are set and
 * cleared together, and they let a later load accept an "unchanged" answer.
 */
#include "cloud/library/viewer_cloud_library_loader.h"

#include "base/files.h"
#include "base/service_failures.h"
#include "base/when_finished.h"
#include "cloud/cloud_future.h"
#include "cloud/korvane_sync_catalog.h"
#include "cloud/library/viewer_cloud_load_scope.h"
#include "cloud/library/viewer_lifecycle_cache.h"
#include "cloud/supabase_viewer_cloud_transport.h"

namespace korvane {

namespace {

using Scope = std::shared_ptr<ViewerCloudLibraryLoadScope>;

// Hands what `step` gives or throws to `promise`.
template <typename T, typename Step>
void settle(const SharedPromise<T> &promise, Step &&step)
{
    try {
        // The step runs inside the try, so a scope check or a rethrow within it ends up as the
        // promise's failure instead of escaping from a future's callback.
        promise.resolve(step());
    } catch (...) {
        promise.fail(std::current_exception());
    }
}

// Several revisions of one project collapse to a single id: three backups of project P and one of
// Q give a set of two.
QSet<QString> projectIdsOf(const QList<ViewerCloudBackup> &backups)
{
    QSet<QString> ids;
    for (const ViewerCloudBackup &backup : backups) {
        ids.insert(backup.projectId);
    }
    return ids;
}

} // namespace

// The transport is held by reference and has to outlive the loader. The cache root is kept as a
// function and asked at each use, so a changed root counts from the next read or write.
ViewerCloudLibraryLoader::ViewerCloudLibraryLoader(
    SupabaseViewerCloudTransport &transport, std::function<QString()> cacheRoot, QObject *parent)
    : QObject(parent)
    , m_transport(transport)
    , m_cacheRoot(std::move(cacheRoot))
{
}

ViewerCloudLibraryLoader::~ViewerCloudLibraryLoader()
{
    dispose();
}

// Throws instead of returning an empty optional, so a caller may dereference the result directly.
// Disposal is tested first: a disposed loader reports unavailable even when nobody is signed in.
std::optional<ViewerCloudAccount> ViewerCloudLibraryLoader::requireAccount() const
{
    if (m_disposed) {
        throw ViewerCloudLoadException(ViewerCloudLoadIssue::unavailable);
    }
    const std::optional<ViewerCloudAccount> account = m_transport.account();
    if (!account) {
        throw ViewerCloudLoadException(ViewerCloudLoadIssue::signInRequired);
    }
    return account;
}

QFuture<ViewerCloudLibrary> ViewerCloudLibraryLoader::loadLibrary()
{
    ViewerCloudAccount account;
    try {
        account = *requireAccount();
    } catch (...) {
        // The refusal travels in the returned future, so callers have one place to handle
        // failures.
        return failedFuture<ViewerCloudLibrary>(std::current_exception());
    }
    // A load is shared only while it belongs to the same account and its scope is still current.
    // After a sign-out and a new sign-in the old record may still be here, but its result must not
    // reach the new session.
    if (m_inFlight && m_inFlight->ownerId == account.id && m_inFlight->scope->isCurrent()) {
        return m_inFlight->result.follow();
    }
    const Scope scope = ViewerCloudLibraryLoadScope::open(m_transport, account.id);
    m_openScopes.insert(scope);
    const quint64 id = ++m_lastLoadId;
    SharedPromise<ViewerCloudLibrary> promise;
    // Recorded before the load is started, so a completion finds its own id to clear however early
    // it comes.
    m_inFlight = InFlight{ id, account.id, scope, promise };
    whenFinished(this, loadWithLifecycle(account, scope),
        [this, promise, scope, id](QFuture<ViewerCloudLibrary> done) mutable {
            scope->dispose();
            m_openScopes.erase(scope);
            // A newer load may have taken the slot. If load 1 was invalidated and load 2 replaced
            // it, the end of load 1 compares 2 with 1 and leaves the record alone; otherwise load
            // 2 could no longer be shared.
            if (m_inFlight && m_inFlight->id == id) {
                m_inFlight.reset();
            }
            // Settled last: a waiter that calls loadLibrary in response must find the slot empty,
            // or it would be handed the load that has just ended.
            settle(promise, [&] { return done.result(); });
        });
    return promise.follow();
}

QFuture<ViewerCloudLibrary> ViewerCloudLibraryLoader::loadLibraryAfterWrite()
{
    if (!m_inFlight) {
        return loadLibrary();
    }
    // The load in flight ends before its waiters hear of it, so the load asked for then is
    // one begun after this call: another caller's, or a new one.
    SharedPromise<ViewerCloudLibrary> promise;
    // The outcome of the earlier load is ignored, so its failure does not become this caller's.
    // The account is looked up again by the inner loadLibrary, and a sign-out in the meantime
    // fails there.
    whenFinished(this, m_inFlight->result.follow(), [this, promise](QFuture<ViewerCloudLibrary>) {
        whenFinished(this, loadLibrary(),
            [promise](QFuture<ViewerCloudLibrary> loaded) { promise.settleFrom(loaded); });
    });
    return promise.future();
}

QFuture<QList<ViewerCloudProject>> ViewerCloudLibraryLoader::listProjects()
{
    // The load is finished on this thread (its steps run on the UI thread): then is safe.
    return loadLibrary().then([](ViewerCloudLibrary library) { return library.projects; });
}

// Runs the library load and then the lifecycle load under one scope, and joins the two. A library
// that came from the cache passes through the same filter as a fresh one.
QFuture<ViewerCloudLibrary> ViewerCloudLibraryLoader::loadWithLifecycle(
    ViewerCloudAccount account, Scope scope)
{
    SharedPromise<ViewerCloudLibrary> promise;
    whenFinished(this, loadOnce(account, scope),
        [this, promise, account, scope](QFuture<ViewerCloudLibrary> loaded) mutable {
            ViewerCloudLibrary library;
            try {
                library = loaded.result();
            } catch (...) {
                promise.fail(std::current_exception());
                return;
            }
            // The cache is allowed here, so a backend failure on the lifecycle rows need not cost
            // the library already loaded. An integrity failure still fails the whole load.
            whenFinished(this, loadLifecycle(account, scope, true),
                [promise, library, scope](QFuture<QList<ViewerProjectLifecycle>> rows) mutable {
                    settle(promise, [&] {
                        const QList<ViewerProjectLifecycle> lifecycle = rows.result();
                        scope->requireCurrent();
                        return filterViewerLifecycle(library, lifecycle);
                    });
                });
        });
    return promise.future();
}

// Picks the source of the library: a new catalog, the verified library in memory, the tables, or
// the cache through fallBack. Each path must settle the promise once and then return, as the
// callback would otherwise run on into the table load.
QFuture<ViewerCloudLibrary> ViewerCloudLibraryLoader::loadOnce(
    ViewerCloudAccount account, Scope scope)
{
    SharedPromise<ViewerCloudLibrary> promise;
    const auto fallBack = [this, promise, account, scope](std::exception_ptr failure) {
        settle(promise, [&] { return fallBackToCache(failure, account, scope); });
    };
    try {
        scope->requireCurrent();
        // The generation sent below tells the backend which base this loader holds, so it may only
        // describe one of this account whose scope still stands. Otherwise all three fields are
        // dropped and the request carries no generation.
        if (!m_verifiedCatalogScope || !m_verifiedCatalogScope->isCurrent()
            || m_verifiedCatalogScope->userId() != account.id) {
            clearVerifiedCatalog();
        }
    } catch (...) {
        // A scope that is already outdated fails the load directly, without looking at the cache.
        promise.fail(std::current_exception());
        return promise.future();
    }
    whenFinished(this, m_transport.loadCurrentCatalog(m_verifiedCatalogGeneration),
        [this, promise, account, scope, fallBack](QFuture<std::optional<Json>> answered) mutable {
            std::optional<Json> reply;
            try {
                reply = answered.result();
                scope->requireCurrent();
                if (reply) {
                    // Decoding errors, and those acceptCatalog throws before it returns its
                    // future, are caught below and go to fallBack like a failed request.
                    const KorvaneSyncCatalog catalog =
                        KorvaneSyncCatalog::decode(*reply, account.id);
                    if (!catalog.unchanged) {
                        whenFinished(this, acceptCatalog(catalog, account, scope),
                            [promise, fallBack](QFuture<ViewerCloudLibrary> accepted) {
                                try {
                                    promise.resolve(accepted.result());
                                } catch (...) {
                                    fallBack(std::current_exception());
                                }
                            });
                        return;
                    }
                    // Checked again because the base may have been cleared while the request was
                    // under way. With generation 7 held, an unchanged answer for 7 gives the
                    // library in memory; an unchanged answer for 8, or one with no base left, is
                    // an error.
                    if (m_verifiedLibrary && m_verifiedCatalogGeneration == catalog.generation
                        && m_verifiedCatalogScope && m_verifiedCatalogScope->isCurrent()) {
                        promise.resolve(*m_verifiedLibrary);
                        return;
                    }
                    throw FormatException(
                        QStringLiteral("An unchanged catalog has no current verified base."));
                }
            } catch (...) {
                fallBack(std::current_exception());
                return;
            }
            // Reached only when the transport answered without a catalog; a request that failed
            // has already gone to fallBack.
            whenFinished(this, loadTables(account, scope),
                [promise, fallBack](QFuture<ViewerCloudLibrary> tables) mutable {
                    try {
                        promise.resolve(tables.result());
                    } catch (...) {
                        fallBack(std::current_exception());
                    }
                });
        });
    return promise.future();
}

QFuture<ViewerCloudLibrary> ViewerCloudLibraryLoader::loadTables(
    ViewerCloudAccount account, Scope scope)
{
    struct Rows
    {
        QList<Json> backups, archive, heads;
        std::optional<QList<Json>> previews, cardImages;
    };
    auto rows = std::make_shared<Rows>();
    // All five requests are started before any is waited for.
    QFuture<QList<Json>> backups = m_transport.listBackupRows();
    QFuture<QList<Json>> archive = m_transport.listArchiveRows();
    QFuture<QList<Json>> heads = m_transport.listHeadRows();
    QFuture<std::optional<QList<Json>>> previews = m_transport.loadPreviewRowsBestEffort();
    QFuture<std::optional<QList<Json>>> cardImages =
        m_transport.loadProjectCardImageRowsBestEffort();
    SharedPromise<ViewerCloudLibrary> promise;
    // Waits for all five together; the first table failure is the load's. The transport
    // finishes each on this thread, where whenAll is safe.
    auto all = QtFuture::whenAll(backups, archive, heads, previews, cardImages);
    whenFinished(this, all,
        [this, promise, account, scope, backups, archive, heads, previews, cardImages](auto) {
            ViewerCloudLibraryCacheContent content;
            ViewerCloudLibrary library;
            bool freshPreviews = false;
            try {
                // The results are read from the captured futures, and result() rethrows a stored
                // failure. This order therefore decides which one is reported: if archive and
                // heads both fail, the load carries the archive failure.
                const QList<Json> backupRows = backups.result();
                const QList<Json> archiveRows = archive.result();
                const QList<Json> headRows = heads.result();
                const std::optional<QList<Json>> previewRows = previews.result();
                const std::optional<QList<Json>> cardImageRows = cardImages.result();
                scope->requireCurrent();
                // Rows alone are not enough: the transport must also still report support once all
                // requests have ended.
                freshPreviews = previewRows && m_transport.previewsSupported;
                const bool freshCardImages = cardImageRows && m_transport.cardImagesSupported;
                std::optional<ViewerCloudLibrary> cached;
                // The cache is read when either optional part is missing, to fill that part from
                // the last stored library. A failed read leaves it empty and the load continues.
                if (!freshPreviews || !freshCardImages) {
                    try {
                        cached = readLibraryCache(m_cacheRoot(), account.id);
                    } catch (...) {
                    }
                }
                content.backups = freshPreviews
                    ? decodeBackupsWithPreviews(backupRows, *previewRows, account.id)
                    : attachCachedPreviews(
                        decodeBackups(backupRows, account.id), cached, account.id);
                content.archiveItems = decodeArchiveItems(archiveRows, account.id);
                content.heads = decodeHeads(headRows, account.id);
                content.cardImageSelectionsByProject = freshCardImages
                    ? decodeProjectCardImageSelections(
                        *cardImageRows, content.backups, account.id, false)
                    : cachedCardImageSelections(cached, projectIdsOf(content.backups));
                // Built before anything is written, so rows that cannot form a library fail the
                // load while the cache file is still untouched.
                library = buildLibrary(content.archiveItems, content.backups, content.heads,
                    content.cardImageSelectionsByProject, true);
                scope->requireCurrent();
            } catch (...) {
                promise.fail(std::current_exception());
                return;
            }
            // Only a library with fresh previews replaces the cache.
            QFuture<void> written = freshPreviews
                ? writeCacheIgnoringFailure(account, content, scope)
                : QtFuture::makeReadyFuture();
            whenFinished(this, written,
                [this, promise, library, scope, account, revisions = content.backups](
                    QFuture<void>) {
                    settle(promise, [&] {
                        // The write's own failures are swallowed, a scope failure among them, so
                        // the scope has to be checked here before the revisions are handed on.
                        scope->requireCurrent();
                        m_previewReconciliation->schedule(revisions, account);
                        return library;
                    });
                });
        });
    return promise.future();
}

// Decodes and builds before its first wait, so bad catalog data throws straight to the caller and
// not through the future. The verified base changes only after the cache write has ended and the
// scope has passed once more.
QFuture<ViewerCloudLibrary> ViewerCloudLibraryLoader::acceptCatalog(
    const KorvaneSyncCatalog &catalog, const ViewerCloudAccount &account, const Scope &scope)
{
    ViewerCloudLibraryCacheContent content;
    content.backups = decodeBackupsWithPreviews(catalog.backups, catalog.previews, account.id);
    content.archiveItems = decodeArchiveItems(catalog.archives, account.id);
    content.heads = decodeHeads(catalog.heads, account.id);
    content.cardImageSelectionsByProject =
        decodeProjectCardImageSelections(catalog.cardImages, content.backups, account.id, true);
    const ViewerCloudLibrary library = buildLibrary(content.archiveItems, content.backups,
        content.heads, content.cardImageSelectionsByProject, true);
    scope->requireCurrent();
    SharedPromise<ViewerCloudLibrary> promise;
    // Copied because the catalog is a reference to the caller's local, which is gone by the time
    // the write finishes.
    const qint64 generation = catalog.generation;
    whenFinished(this, writeCacheIgnoringFailure(account, content, scope),
        [this, promise, library, scope, account, generation, revisions = content.backups](
            QFuture<void>) {
            settle(promise, [&] {
                scope->requireCurrent();
                clearVerifiedCatalog();
                // The base gets a scope of its own, since the load's scope is disposed as soon as
                // that load ends while the base must last until a later one.
                m_verifiedCatalogScope = ViewerCloudLibraryLoadScope::open(m_transport, account.id);
                m_verifiedCatalogGeneration = generation;
                m_verifiedLibrary = library;
                m_previewReconciliation->schedule(revisions, account);
                return library;
            });
        });
    return promise.future();
}

// Gives the cached library marked with the issue, or rethrows. An integrity failure is rethrown
// before the cache is read, and an absent or unreadable cache brings back the original failure,
// not the one from the disk.
ViewerCloudLibrary ViewerCloudLibraryLoader::fallBackToCache(
    std::exception_ptr failure, const ViewerCloudAccount &account, const Scope &scope)
{
    scope->requireCurrent();
    const ViewerCloudLoadIssue issue = classifyViewerCloudLoadIssue(failure);
    if (issue == ViewerCloudLoadIssue::integrity) {
        std::rethrow_exception(failure);
    }
    std::optional<ViewerCloudLibrary> cached;
    try {
        cached = readLibraryCache(m_cacheRoot(), account.id);
    } catch (...) {
    }
    scope->requireCurrent();
    if (!cached) {
        std::rethrow_exception(failure);
    }
    return cached->withLoadIssue(issue);
}

QFuture<void> ViewerCloudLibraryLoader::writeCacheIgnoringFailure(const ViewerCloudAccount &account,
    const ViewerCloudLibraryCacheContent &content, const Scope &scope)
{
    // A failed write only leaves the old file; the load goes on.
    return continueOn(
        this, writeLibraryCache(m_cacheRoot(), account.id, content, scope), [](QFuture<void> done) {
            try {
                // waitForFinished rethrows what the write stored, which is how the failure is
                // taken up and dropped here.
                done.waitForFinished();
            } catch (...) {
            }
        });
}

// With allowCache false a failed request or bad rows reach the caller. An answer without rows is
// no failure and reads the cache in both modes.
QFuture<QList<ViewerProjectLifecycle>> ViewerCloudLibraryLoader::loadLifecycle(
    ViewerCloudAccount account, Scope scope, bool allowCache)
{
    SharedPromise<QList<ViewerProjectLifecycle>> promise;
    // Asked once, so that the reads and the merge of this load work on the same folder.
    const QString root = m_cacheRoot();
    const auto fail = [promise, scope, allowCache, root, account](std::exception_ptr failure) {
        settle(promise, [&] {
            scope->requireCurrent();
            if (!allowCache
                || classifyViewerCloudLoadIssue(failure) == ViewerCloudLoadIssue::integrity) {
                std::rethrow_exception(failure);
            }
            return readLifecycleCache(root, account.id);
        });
    };
    whenFinished(this, m_transport.loadProjectLifecycleRows(),
        [this, promise, scope, account, root, fail](QFuture<std::optional<Json>> answered) mutable {
            QList<ViewerProjectLifecycle> fresh;
            try {
                const std::optional<Json> reply = answered.result();
                scope->requireCurrent();
                if (!reply) {
                    promise.resolve(readLifecycleCache(root, account.id));
                    return;
                }
                fresh = decodeViewerLifecycle(*reply, account.id);
            } catch (...) {
                fail(std::current_exception());
                return;
            }
            whenFinished(this, mergeLifecycleCache(root, account.id, scope, fresh),
                [promise, scope, fresh, fail](
                    QFuture<QList<ViewerProjectLifecycle>> merged) mutable {
                    try {
                        QList<ViewerProjectLifecycle> rows;
                        try {
                            // Only a file failure is replaced by the fresh rows; others, such as
                            // an outdated scope, go on to fail.
                            rows = merged.result();
                        } catch (const FileException &) {
                            rows = fresh; // the disk refused: the fresh rows without merging
                        }
                        scope->requireCurrent();
                        promise.resolve(rows);
                    } catch (...) {
                        fail(std::current_exception());
                    }
                });
        });
    return promise.future();
}

QFuture<QList<ViewerProjectLifecycle>> ViewerCloudLibraryLoader::loadProjectLifecycle()
{
    ViewerCloudAccount account;
    try {
        if (m_disposed) {
            throw ViewerCloudLoadException(ViewerCloudLoadIssue::unavailable);
        }
        // Looked up here and not through requireAccount, because a signed-out caller gets a
        // StateFailure with a message in place of a load issue.
        const std::optional<ViewerCloudAccount> signedIn = m_transport.account();
        if (!signedIn) {
            throw StateFailure(QStringLiteral("Prijava v Korvane račun je potrebna."));
        }
        account = *signedIn;
    } catch (...) {
        return failedFuture<QList<ViewerProjectLifecycle>>(std::current_exception());
    }
    const Scope scope = ViewerCloudLibraryLoadScope::open(m_transport, account.id);
    return continueOn(this, loadLifecycle(account, scope, false),
        [scope](QFuture<QList<ViewerProjectLifecycle>> done) {
            scope->dispose();
            return finishedResult(done);
        });
}

bool ViewerCloudLibraryLoader::hasCurrentVerifiedCatalog() const
{
    return m_verifiedLibrary && m_verifiedCatalogScope && m_verifiedCatalogScope->isCurrent();
}

// Disposes the scope before letting go of it, then empties all three fields together. The next
// load then sends no generation.
void ViewerCloudLibraryLoader::clearVerifiedCatalog()
{
    if (m_verifiedCatalogScope) {
        m_verifiedCatalogScope->dispose();
    }
    m_verifiedCatalogScope.reset();
    m_verifiedCatalogGeneration.reset();
    m_verifiedLibrary.reset();
}

// The open scopes stay in the set; the callback of each load, or releaseScope, takes them out.
// Loads under way are not cancelled but fail at their next scope check.
void ViewerCloudLibraryLoader::invalidateLibraryLoads()
{
    clearVerifiedCatalog();
    for (const Scope &scope : m_openScopes) {
        scope->invalidate();
    }
}

void ViewerCloudLibraryLoader::setPreviewReconciliation(ViewerPreviewReconciliation *reconciliation)
{
    // Null selects the built-in default, so the pointer is never null and the loads call schedule
    // without a test.
    m_previewReconciliation = reconciliation ? reconciliation : &m_noReconciliation;
}

void ViewerCloudLibraryLoader::dispose()
{
    // A second call does nothing, so an explicit dispose followed by the destructor is fine.
    if (m_disposed) {
        return;
    }
    m_disposed = true;
    invalidateLibraryLoads();
}

} // namespace korvane
