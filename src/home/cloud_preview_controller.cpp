/*
 * Loads the preview pictures of cloud project cards and keeps them by project id. A load marks its
 * card, waits for a slot and asks for a ready preview; if there is none and the library is live,
 * it joins the chain of package downloads. The paths meet in finish, directly or through settle
 * and fail, which gives back the slot, clears the mark and ends the caller's future. Loads are
 * never cancelled: a request key and the account's sync generation, compared again after each
 * wait, tell whether a result still counts.
 */
#include "home/cloud_preview_controller.h"

#include "base/failure.h"
#include "base/shared_future.h"
#include "cloud/library/viewer_cloud_preview_metadata.h"
#include "home/cloud_preview_loaders.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_status.h"

#include <QDateTime>

namespace korvane {

namespace {

const QString kMismatch = QStringLiteral("Cloud preview does not match its project revision.");

// The future of what `call` gives, or of what it throws.
template <typename T, typename Call>
QFuture<T> guarded(Call &&call)
{
    try {
        return call();
    } catch (...) {
        return failedFuture<T>(std::current_exception());
    }
}

// A preview rendered from the package: it counts and names the captures left visible.
CloudProjectPreview projectedPreviewOf(
    const QString &requestKey, const ViewerCloudProjectedPreview &projected)
{
    return CloudProjectPreview{ requestKey, int(projected.visibleCaptureIds.size()),
        projected.coverJpeg,
        QSet<QString>(projected.visibleCaptureIds.cbegin(), projected.visibleCaptureIds.cend()) };
}

// Ties a preview to the revision by its hash and bounds it: the capture count runs from 1 to the
// maximum, and the picture must be neither empty nor over the byte limit. Both maxima are
// themselves allowed.
bool fitsRevision(const ViewerCloudProjectPreview &preview, const ViewerCloudBackup &revision)
{
    return preview.revisionSha256 == revision.sha256 && preview.captureCount >= 1
        && preview.captureCount <= ViewerCloudPreviewMetadata::kMaxCaptureCount
        && !preview.jpegBytes.isEmpty()
        && preview.jpegBytes.size() <= ViewerCloudPreviewMetadata::kMaxByteLength;
}

} // namespace

// One card's load: what it was asked for, and whether it holds a slot now.
struct CloudPreviewController::Load
{
    ViewerCloudProject project;
    QString accountId;
    // Compared together with the account id, so a load from an earlier sync generation is stale
    // even when the same account is signed in.
    quint64 accountGeneration = 0;
    QString requestKey;
    // Cleared before each release, so a load that gave its slot back for a download does not
    // release it again in finish.
    bool holdsSlot = false;
    // Resolved in finish and never failed, so callers learn that the load ended, not how.
    SharedPromise<void> done;
};

CloudPreviewController::CloudPreviewController(KorvaneViewerPage &page, Library library,
    std::shared_ptr<CloudPreviewLoaders> loaders, QObject *parent)
    : QObject(parent)
    , m_page(page)
    , m_library(std::move(library))
    , m_loaders(loaders ? std::move(loaders) : std::make_shared<CloudPreviewLoaders>())
    , m_nowMs([] { return QDateTime::currentMSecsSinceEpoch(); })
{
}

CloudPreviewController::~CloudPreviewController() = default;

QFuture<void> CloudPreviewController::prefetchCloudProjectPreviews(
    const QList<ViewerCloudProject> &projects, const ViewerCloudAccount &account)
{
    // An empty list has to leave here: the countdown below would have no load to bring it to zero,
    // and the future would never end.
    if (!m_loaders->isAvailable() || projects.isEmpty()) {
        return QtFuture::makeReadyFuture();
    }
    SharedPromise<void> all;
    // Starts at the full number of projects, so loads that end at once cannot resolve `all` before
    // the others have been started.
    auto left = std::make_shared<qsizetype>(projects.size());
    for (const ViewerCloudProject &project : projects) {
        whenFinished(this, loadCloudProjectPreview(project, account), [all, left](QFuture<void>) {
            if (--*left == 0) {
                all.resolve();
            }
        });
    }
    return all.future();
}

QFuture<void> CloudPreviewController::retryCloudProjectPreview(
    const ViewerCloudProject &project, const ViewerCloudAccount &account)
{
    // Without this, cloudPreviewIsSettled would still find the retry time and the load would
    // return at once.
    m_retryAfterMs.remove(cloudPreviewRequestKey(project.latestBackup));
    return prefetchCloudProjectPreviews({ project }, account);
}

QFuture<void> CloudPreviewController::loadCloudProjectPreview(
    const ViewerCloudProject &project, const ViewerCloudAccount &account)
{
    const std::optional<ViewerCloudAccount> &signedIn = m_page.account();
    if (!m_page.liveness().isMounted() || !signedIn || signedIn->id != account.id) {
        return QtFuture::makeReadyFuture();
    }
    auto load = std::make_shared<Load>();
    load->project = project;
    load->accountId = account.id;
    load->accountGeneration = m_page.cloudSync().syncGeneration();
    load->requestKey = cloudPreviewRequestKey(project.latestBackup);
    const QString &id = project.projectId;
    // Only the same key is turned away, and its caller gets a finished future rather than the
    // running load's. A new key for the same project starts its own load beside the old one and
    // takes over the loading mark.
    if (m_loadingKeys.value(id) == load->requestKey
        || cloudPreviewIsSettled(id, load->requestKey)) {
        return QtFuture::makeReadyFuture();
    }
    // Marked before the slot is there, so the card already counts as loading while it queues.
    m_loadingKeys.insert(id, load->requestKey);
    m_loadingIds.insert(id);
    Q_EMIT changed();
    const QFuture<void> ended = load->done.future();
    whenFinished(this, m_slots.acquire(), [this, load](QFuture<void>) { slotAcquired(load); });
    return ended;
}

void CloudPreviewController::slotAcquired(const LoadPointer &load)
{
    // Noted before the check, so that finish gives the slot back even when the load became stale
    // in the queue.
    load->holdsSlot = true;
    if (!isCurrent(*load)) {
        finish(load);
        return;
    }
    firstAnswer(load, askPreview(*load, false));
}

// The first answer: the card's own preview, or the rendered one while the package is cached.
void CloudPreviewController::firstAnswer(const LoadPointer &load, QFuture<Outcome> answer)
{
    whenFinished(this, answer, [this, load](QFuture<Outcome> done) {
        Outcome preview;
        try {
            preview = done.result();
        } catch (...) {
            // A live library may still render the preview from the package; otherwise the key
            // waits before it is tried again.
            if (!isLiveLibrary()) {
                fail(load);
                return;
            }
        }
        // An empty answer and, in a live library, a failed one both lead to the package download.
        // While photos are being moved, the load settles without a preview instead and sets no
        // retry time, so the next prefetch may ask again.
        if (!preview && isLiveLibrary() && !isPhotoMoveRunning() && isCurrent(*load)) {
            downloadPackage(load);
            return;
        }
        settle(load, preview);
    });
}

// Package downloads for previews run one at a time, in the order they joined, and hold no slot.
void CloudPreviewController::downloadPackage(const LoadPointer &load)
{
    // The slot goes back before the wait for the chain, so queued downloads do not hold up the
    // other cards.
    if (load->holdsSlot) {
        load->holdsSlot = false;
        m_slots.release();
    }
    // Each load waits for the end of the one before it and leaves its own end for the next: with A
    // downloading, B waits for A and C for B. Every path below must therefore resolve `own`, or
    // all later downloads would wait forever.
    const QFuture<void> previous = m_downloadChain.value_or(QtFuture::makeReadyFuture());
    SharedPromise<void> own;
    m_downloadChain = own.future();
    whenFinished(this, previous, [this, load, own](QFuture<void>) {
        // The wait may have been long, so the conditions from firstAnswer are tested again. A load
        // that no longer meets them ends without touching the stored preview or setting a retry
        // time.
        if (!isCurrent(*load) || !isLiveLibrary() || isPhotoMoveRunning()) {
            own.resolve();
            finish(load);
            return;
        }
        whenFinished(this, askPreview(*load, true), [this, load, own](QFuture<Outcome> done) {
            // Comes before the result is read, so a failed download also lets the next one start.
            own.resolve();
            try {
                settle(load, done.result());
            } catch (...) {
                fail(load);
            }
        });
    });
}

QFuture<CloudPreviewController::Outcome> CloudPreviewController::askPreview(
    const Load &load, bool downloadIfMissing)
{
    const ViewerCloudBackup &latest = load.project.latestBackup;
    // With `downloadIfMissing` the preview is rendered from the package even for a card that has
    // nothing archived.
    if (!downloadIfMissing && !cloudCardUsesProjection(load.project)) {
        return loadUnfilteredCloudPreview(latest, load.requestKey);
    }
    // The sets are read now and not kept in the load. Both callers test isCurrent just before, so
    // they are read for a load whose key has just been confirmed.
    const QSet<QString> photos = cloudCardArchivedPhotoIds(load.project.projectId);
    const QSet<QString> folders = cloudCardArchivedFolderIds(latest);
    // A loader may throw before it returns a future; guarded turns that into a failed future, so
    // the callers have one way of failure to handle.
    const QFuture<std::optional<ViewerCloudProjectedPreview>> projected =
        guarded<std::optional<ViewerCloudProjectedPreview>>([&] {
            return m_loaders->loadProjectedPreview(latest, folders, photos, downloadIfMissing);
        });
    return continueOn(this, projected,
        [key = load.requestKey](QFuture<std::optional<ViewerCloudProjectedPreview>> done) {
            const std::optional<ViewerCloudProjectedPreview> result = done.result();
            return result ? Outcome(projectedPreviewOf(key, *result)) : Outcome();
        });
}

QFuture<CloudPreviewController::Outcome> CloudPreviewController::loadUnfilteredCloudPreview(
    const ViewerCloudBackup &latest, const QString &requestKey)
{
    const QFuture<std::optional<ViewerCloudProjectPreview>> loaded =
        guarded<std::optional<ViewerCloudProjectPreview>>(
            [&] { return m_loaders->loadProjectPreview(latest); });
    SharedPromise<Outcome> result;
    whenFinished(this, loaded,
        [this, latest, requestKey, result](QFuture<std::optional<ViewerCloudProjectPreview>> done) {
            std::optional<ViewerCloudProjectPreview> preview;
            try {
                preview = done.result();
            } catch (...) {
                result.fail(std::current_exception());
                return;
            }
            if (!preview) {
                // No preview is an empty outcome and not a failure, so it causes no back-off.
                result.resolve(Outcome());
                return;
            }
            // A preview of another revision or out of bounds is treated like a failed load: a live
            // library may go on to the package, otherwise the key has to wait.
            if (!fitsRevision(*preview, latest)) {
                result.fail(FormatException(kMismatch));
                return;
            }
            const int count = preview->captureCount;
            // With one capture the picture is already the cover and is stored as it came.
            if (count == 1) {
                result.resolve(Outcome(CloudProjectPreview{ requestKey, 1, preview->jpegBytes }));
                return;
            }
            // A contact sheet: the card shows its first tile as a whole picture.
            const QFuture<QByteArray> cover = guarded<QByteArray>(
                [&] { return m_loaders->coverFromPreview(count, preview->jpegBytes); });
            whenFinished(this, cover, [requestKey, count, result](QFuture<QByteArray> made) {
                try {
                    result.resolve(
                        Outcome(CloudProjectPreview{ requestKey, count, made.result() }));
                } catch (...) {
                    result.fail(std::current_exception());
                }
            });
        });
    return result.future();
}

void CloudPreviewController::settle(const LoadPointer &load, const Outcome &preview)
{
    bool changedHere = false;
    // A stale result changes no stored preview, but still goes through finish for its slot, its
    // mark and its future.
    if (isCurrent(*load)) {
        if (preview) {
            m_previews.insert(load->project.projectId, *preview);
            m_retryAfterMs.remove(load->requestKey);
        } else {
            // The placeholder; the next prefetch tries again.
            m_previews.remove(load->project.projectId);
        }
        changedHere = true;
    }
    // The signal is left to finish, so a new preview and the cleared loading mark reach the cards
    // in one `changed`.
    finish(load, changedHere);
}

void CloudPreviewController::fail(const LoadPointer &load)
{
    // Only the retry time is set; a preview already stored stays. With the clock at 1,000,000 the
    // key waits until 1,060,000 and may be tried again from exactly that moment.
    if (isCurrent(*load)) {
        m_retryAfterMs.insert(load->requestKey, m_nowMs() + kRetryDelayMs);
    }
    finish(load);
}

void CloudPreviewController::finish(const LoadPointer &load, bool changedHere)
{
    if (load->holdsSlot) {
        load->holdsSlot = false;
        m_slots.release();
    }
    const QString &id = load->project.projectId;
    // The mark is removed only by the load that owns it. If key B replaced key A while A was
    // loading, A finds B here and leaves the mark for B's own end. The test with `contains` is
    // needed because `value` gives an empty string for a missing id.
    if (isSameAccount(*load) && m_loadingKeys.contains(id)
        && m_loadingKeys.value(id) == load->requestKey) {
        m_loadingKeys.remove(id);
        m_loadingIds.remove(id);
        changedHere = true;
    }
    if (changedHere) {
        Q_EMIT changed();
    }
    // Last, so whoever waits for the load finds the slot, the mark and the signal already dealt
    // with.
    load->done.resolve();
}

bool CloudPreviewController::isSameAccount(const Load &load) const
{
    const std::optional<ViewerCloudAccount> &signedIn = m_page.account();
    return m_page.liveness().isMounted() && signedIn && signedIn->id == load.accountId
        && m_page.cloudSync().syncGeneration() == load.accountGeneration;
}

bool CloudPreviewController::isCurrent(const Load &load) const
{
    if (!isSameAccount(load)) {
        return false;
    }
    // The key is worked out anew from the library as it is now. Archiving a photo or folder during
    // a load, or a newer backup, can thus make the load stale, as does a project that has left
    // both lists.
    const std::optional<ViewerCloudProject> listed = currentCloudProject(load.project.projectId);
    return listed && cloudPreviewRequestKey(listed->latestBackup) == load.requestKey;
}

bool CloudPreviewController::isLiveLibrary() const
{
    return m_library().live;
}

bool CloudPreviewController::isPhotoMoveRunning() const
{
    const std::optional<PageBusyHolder> &holder = m_page.status().busyHolder();
    return holder && holder->kind == PageBusyHolder::Kind::captureMove;
}

std::optional<CloudProjectPreview> CloudPreviewController::cloudCardPreview(
    const ViewerCloudProject &project) const
{
    const auto stored = m_previews.constFind(project.projectId);
    // Compared on reading too, so an outdated preview is not handed out in the time between a
    // library change and prune.
    if (stored == m_previews.cend()
        || stored->requestKey != cloudPreviewRequestKey(project.latestBackup)) {
        return std::nullopt;
    }
    return *stored;
}

QString CloudPreviewController::cloudPreviewRequestKey(const ViewerCloudBackup &latest) const
{
    // The namespace must be written out: inside this method the plain name would find the method
    // itself, which takes one argument.
    return korvane::cloudPreviewRequestKey(
        latest, cloudCardArchivedPhotoIds(latest.projectId), cloudCardArchivedFolderIds(latest));
}

bool CloudPreviewController::cloudCardUsesProjection(const ViewerCloudProject &project) const
{
    // Anything archived calls for a rendered preview, since the ready one covers the whole
    // revision. An inbox project is always rendered when the loaders are available.
    return !cloudCardArchivedPhotoIds(project.projectId).isEmpty()
        || !cloudCardArchivedFolderIds(project.latestBackup).isEmpty()
        || (m_loaders->isAvailable() && project.isInbox());
}

QSet<QString> CloudPreviewController::cloudCardArchivedPhotoIds(const QString &projectId) const
{
    return m_library().archivedPhotoIdsByProject.value(projectId);
}

QSet<QString> CloudPreviewController::cloudCardArchivedFolderIds(
    const ViewerCloudBackup &latest) const
{
    const CloudLibraryFields library = m_library();
    const auto listed = library.archivedFolderIdsByProject.constFind(latest.projectId);
    // An entry in the library wins even when its set is empty; the remembered snapshot is asked
    // only when the project has no entry at all.
    if (listed != library.archivedFolderIdsByProject.cend()) {
        return *listed;
    }
    if (m_rememberedFolderArchive) {
        // The owner's own project without a team: owner, owner and project, each with a slash.
        const QString key = latest.userId + u'/' + latest.userId + u'/' + latest.projectId + u'/';
        if (const std::optional<ViewerFolderArchiveSnapshot> snapshot =
                m_rememberedFolderArchive(key)) {
            return snapshot->archivedFolderIds();
        }
    }
    return {};
}

std::optional<ViewerCloudProject> CloudPreviewController::currentCloudProject(
    const QString &projectId) const
{
    // The copy keeps both lists alive while the loop points into it. The active projects come
    // first, so a project in both lists is taken from there.
    const CloudLibraryFields library = m_library();
    for (const QList<ViewerCloudProject> *list : { &library.projects, &library.archivedProjects }) {
        for (const ViewerCloudProject &project : *list) {
            if (project.projectId == projectId) {
                return project;
            }
        }
    }
    return std::nullopt;
}

bool CloudPreviewController::cloudPreviewIsSettled(
    const QString &projectId, const QString &requestKey) const
{
    const auto stored = m_previews.constFind(projectId);
    if (stored != m_previews.cend() && stored->requestKey == requestKey) {
        return true;
    }
    // A retry time that has passed no longer counts but stays in the table until a success, a
    // retry, a refresh or prune removes it.
    const auto retry = m_retryAfterMs.constFind(requestKey);
    return retry != m_retryAfterMs.cend() && *retry > m_nowMs();
}

void CloudPreviewController::forgetRetryTimes()
{
    // Starts no load and sends no signal; the next prefetch simply finds the keys free.
    m_retryAfterMs.clear();
}

void CloudPreviewController::prune()
{
    QHash<QString, QString> currentKeys; // project id -> key
    const CloudLibraryFields library = m_library();
    for (const QList<ViewerCloudProject> *list : { &library.projects, &library.archivedProjects }) {
        for (const ViewerCloudProject &project : *list) {
            // The first entry of a project wins, in the same list order as currentCloudProject, so
            // both agree on the current key.
            if (!currentKeys.contains(project.projectId)) {
                currentKeys.insert(project.projectId, cloudPreviewRequestKey(project.latestBackup));
            }
        }
    }
    bool removed = false;
    for (auto stored = m_previews.begin(); stored != m_previews.end();) {
        const auto key = currentKeys.constFind(stored.key());
        if (key == currentKeys.cend() || *key != stored->requestKey) {
            // `erase` already gives the next entry, so the iterator is advanced only in the other
            // branch.
            stored = m_previews.erase(stored);
            removed = true;
        } else {
            ++stored;
        }
    }
    // When a project's key goes from k1 to k2, a preview and a retry time under k1 both go.
    // Loading marks are left alone, as each running load clears its own in finish.
    const QList<QString> keys = currentKeys.values();
    const QSet<QString> listedKeys(keys.cbegin(), keys.cend());
    for (auto retry = m_retryAfterMs.begin(); retry != m_retryAfterMs.end();) {
        retry = listedKeys.contains(retry.key()) ? std::next(retry) : m_retryAfterMs.erase(retry);
    }
    if (removed) {
        Q_EMIT changed();
    }
}

void CloudPreviewController::clearAccountState()
{
    // The slots and the download chain are kept on purpose: loads of the former account still run,
    // hold slots and have to give them back. Their later isSameAccount test fails, so they leave
    // the marks of the new account's loads alone.
    m_previews.clear();
    m_loadingIds.clear();
    m_loadingKeys.clear();
    m_retryAfterMs.clear();
    Q_EMIT changed();
}

} // namespace korvane
