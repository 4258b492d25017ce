/*
 * Finds a preview picture for a cloud revision by falling back through several sources, and
 * publishes locally made pictures that the cloud lacks. A load runs from loadProjectPreview
 * through loadOnce to loadFromGeneratedOrPackage and loadFromPackage, handing down one resolve and
 * fail pair, so whichever step ends the chain settles the caller's future. Revisions without
 * published metadata also branch off to backfillGeneratedPreview, which the load does not wait
 * for. The reconciliation walk feeds that same method one revision at a time, so the in-flight set
 * and the retry times govern both routes. The maps and sets have no lock, so the methods must be
 * called from one thread.
 */
#include "cloud/previews/viewer_cloud_previews.h"

#include "base/service_failures.h"
#include "base/sha256.h"
#include "cloud/library/viewer_cloud_cache_writes.h"
#include "cloud/library/viewer_cloud_preview_metadata.h"
#include "cloud/previews/cloud_picture_loading.h"
#include "cloud/previews/viewer_cloud_preview_codec.h"
#include "cloud/previews/viewer_cloud_preview_files.h"
#include "cloud/supabase_viewer_cloud_transport.h"
#include "cloud/viewer_cloud_revision_downloads.h"

#include <QDateTime>
#include <QFileInfo>

namespace korvane {

namespace {

// Joins both parts, so id "b1" with revisionKey "r7" gives "b1:r7". A new revisionKey under the
// same id is therefore not held back by an earlier failure.
QString previewBackfillKey(const ViewerCloudBackup &revision)
{
    return revision.id + u':' + revision.revisionKey;
}

// The storage path and digest must come from the same jpegBytes whose size is sent here. Width,
// height and variant are constants, not measured from the picture, so a renderer with another
// output size needs them changed too.
Json previewPublishParameters(const ViewerCloudBackup &revision,
    const ViewerCloudProjectPreview &preview, const QString &storagePath, const QString &sha256)
{
    Json parameters = Json::object();
    parameters["p_backup_id"] = jsonString(revision.id);
    parameters["p_project_id"] = jsonString(revision.projectId);
    parameters["p_revision_key"] = jsonString(revision.revisionKey);
    parameters["p_storage_path"] = jsonString(storagePath);
    parameters["p_byte_length"] = preview.jpegBytes.size();
    parameters["p_sha256"] = jsonString(sha256);
    parameters["p_media_type"] = "image/jpeg";
    parameters["p_width"] = 720;
    parameters["p_height"] = 405;
    parameters["p_capture_count"] = preview.captureCount;
    parameters["p_variant_version"] = 1;
    return parameters;
}

} // namespace

// The transport is kept by reference and must outlive this object. The cache root is a function
// asked anew at each use, so a changed root takes effect at the next step. Renderer, check and
// clock start with working defaults that the setters replace.
ViewerCloudPreviews::ViewerCloudPreviews(
    SupabaseViewerCloudTransport &transport, std::function<QString()> cacheRoot, QObject *parent)
    : QObject(parent)
    , m_transport(transport)
    , m_cacheRoot(std::move(cacheRoot))
    , m_renderer(std::make_shared<ViewerCloudPreviewCodecRenderer>())
    , m_jpegCheck(defaultPreviewJpegCheck())
    , m_nowMs([] { return QDateTime::currentMSecsSinceEpoch(); })
{
}

ViewerCloudPreviews::~ViewerCloudPreviews() = default;

// False after dispose, after a sign-out and when another account has signed in. publishGenerated
// asks again after the upload because any of these can happen while it runs.
bool ViewerCloudPreviews::isStillOwner(const QString &ownerId) const
{
    const std::optional<ViewerCloudAccount> account = m_transport.account();
    return !m_disposed && account && account->id == ownerId;
}

QFuture<std::optional<ViewerCloudProjectPreview>> ViewerCloudPreviews::loadProjectPreview(
    const ViewerCloudBackup &revision)
{
    ViewerCloudAccount account;
    try {
        account = requireCloudPictureAccount(m_transport, m_disposed);
        // Checked before any cache path is built, so a revision of another user never reaches this
        // account's folder. The exception leaves as a failed future, not as a throw to the caller.
        if (revision.userId != account.id) {
            throw FormatException(
                QStringLiteral("Izbrani predogled ne pripada prijavljenemu računu."));
        }
    } catch (...) {
        return failedFuture<std::optional<ViewerCloudProjectPreview>>(std::current_exception());
    }
    // Account "a", revision "b" and published digest "d" give "a:b:d"; without metadata the last
    // part is "legacy-" and the revision's own digest. Once a revision gains a published preview,
    // its load gets a new key and does not join an older load that knew of none.
    const QString key = account.id + u':' + revision.id + u':'
        + (revision.preview ? revision.preview->sha256
                            : QStringLiteral("legacy-") + revision.sha256);
    const auto running = m_previewLoads.constFind(key);
    if (running != m_previewLoads.constEnd()) {
        return running->result.follow();
    }
    // The id ties the cleanup to its own entry. If load 4 ends after load 5 was stored under the
    // same key, its callback finds id 5 and leaves that entry alone.
    const quint64 id = ++m_lastLoadId;
    const SharedFutureResult<std::optional<ViewerCloudProjectPreview>> shared(
        this, loadOnce(revision, account), [this, key, id] {
            const auto entry = m_previewLoads.constFind(key);
            if (entry != m_previewLoads.constEnd() && entry->id == id) {
                m_previewLoads.remove(key);
            }
        });
    m_previewLoads.insert(key, Load{ id, shared });
    return shared.follow();
}

QFuture<std::optional<ViewerCloudProjectPreview>> ViewerCloudPreviews::loadOnce(
    const ViewerCloudBackup &revision, const ViewerCloudAccount &account)
{
    SharedPromise<std::optional<ViewerCloudProjectPreview>> promise;
    const auto resolve = [promise](std::optional<ViewerCloudProjectPreview> preview) {
        promise.resolve(std::move(preview));
    };
    const auto fail = [promise](std::exception_ptr failure) { promise.fail(failure); };
    // The null failure tells the later steps that nothing was published, so finding no picture is
    // a normal answer and not an error.
    if (!revision.preview) {
        loadFromGeneratedOrPackage(revision, account, nullptr, resolve, fail);
        return promise.future();
    }
    const ViewerCloudPreviewMetadata published = *revision.preview;
    CloudPictureSource source;
    try {
        source =
            CloudPictureSource{ publishedPreviewFile(m_cacheRoot(), account.id, published.sha256),
                published.storagePath, published.byteLength, published.sha256,
                QStringLiteral("Cloud predogled ni prestal preverjanja celovitosti.") };
    } catch (...) {
        // A malformed digest or account id makes the path builder throw. The exception is kept as
        // the published failure while the local sources are still tried.
        loadFromGeneratedOrPackage(revision, account, std::current_exception(), resolve, fail);
        return promise.future();
    }
    whenFinished(this, loadCloudPicture(this, m_transport, source, m_jpegCheck),
        [this, revision, account, published, resolve, fail](QFuture<QByteArray> done) {
            try {
                // A failed download or check is rethrown here and lands in the catch below, which
                // carries it on to the fallback.
                const QByteArray bytes = done.result();
                // With the published picture at hand the generated copy is no longer needed. The
                // deletion is not waited for and its failures are ignored.
                deleteGeneratedPreviewCache(m_cacheRoot(), account.id, revision.sha256);
                resolve(
                    ViewerCloudProjectPreview{ revision.sha256, published.captureCount, bytes });
            } catch (...) {
                loadFromGeneratedOrPackage(
                    revision, account, std::current_exception(), resolve, fail);
            }
        });
    return promise.future();
}

void ViewerCloudPreviews::loadFromGeneratedOrPackage(const ViewerCloudBackup &revision,
    const ViewerCloudAccount &account, std::exception_ptr publishedFailure,
    std::function<void(std::optional<ViewerCloudProjectPreview>)> resolve,
    std::function<void(std::exception_ptr)> fail)
{
    whenFinished(this,
        readGeneratedPreviewCache(this, m_cacheRoot(), account.id, revision.sha256, m_jpegCheck),
        [=, this](QFuture<std::optional<ViewerCloudProjectPreview>> done) {
            // Needs no try, because the cache read answers none in place of failing.
            const std::optional<ViewerCloudProjectPreview> generated = done.result();
            if (!generated) {
                loadFromPackage(revision, account, publishedFailure, resolve, fail);
                return;
            }
            // Only a revision without published metadata is backfilled. Where a published preview
            // exists but could not be loaded, the generated one is just shown.
            if (!revision.preview) {
                backfillGeneratedPreview(revision, *generated);
            }
            resolve(generated);
        });
}

void ViewerCloudPreviews::loadFromPackage(const ViewerCloudBackup &revision,
    const ViewerCloudAccount &account, std::exception_ptr publishedFailure,
    std::function<void(std::optional<ViewerCloudProjectPreview>)> resolve,
    std::function<void(std::exception_ptr)> fail)
{
    const QString package =
        viewerCloudCachedPackagePath(m_cacheRoot(), account.id, revision.sha256);
    // No usable package means the sources are used up: the caller gets the earlier published
    // failure if there was one, otherwise none.
    const auto missing = [publishedFailure, resolve, fail] {
        if (publishedFailure) {
            fail(publishedFailure);
        } else {
            resolve(std::nullopt);
        }
    };
    // Length and digest are tested before the renderer opens the package. An absent or altered
    // package ends the load here; nothing is downloaded in its place.
    whenFinished(this, isVerifiedViewerCloudPath(package, revision.byteLength, revision.sha256),
        [=, this](QFuture<bool> verified) {
            if (!verified.result()) {
                missing();
                return;
            }
            whenFinished(this, m_renderer->renderPackage(revision.projectId, package),
                [=, this](QFuture<std::optional<ViewerCloudGeneratedPreview>> rendered) {
                    std::optional<ViewerCloudGeneratedPreview> made;
                    try {
                        made = rendered.result();
                    } catch (...) {
                        fail(std::current_exception());
                        return;
                    }
                    // A renderer that makes no picture is a normal outcome, so the answer is none
                    // even if a published failure was carried this far.
                    if (!made) {
                        resolve(std::nullopt);
                        return;
                    }
                    const ViewerCloudProjectPreview preview{ revision.sha256, made->captureCount,
                        made->jpegBytes };
                    // The write must finish before the backfill starts, since publishGenerated
                    // uploads the cached JPEG file and gives up when it is not on disk.
                    whenFinished(this,
                        writeGeneratedPreviewCache(account, preview, revision.sha256),
                        [=, this](QFuture<void> written) {
                            try {
                                // The future has already finished, so this does not block; it
                                // rethrows a stored exception, which a QFuture<void> has no result
                                // to deliver.
                                written.waitForFinished();
                            } catch (...) {
                                fail(std::current_exception());
                                return;
                            }
                            if (!revision.preview) {
                                backfillGeneratedPreview(revision, preview);
                            }
                            resolve(preview);
                        });
                });
        });
}

// The copy gets the given digest because the cache function takes no separate one and reads the
// revision from the preview itself.
QFuture<void> ViewerCloudPreviews::writeGeneratedPreviewCache(const ViewerCloudAccount &account,
    const ViewerCloudProjectPreview &preview, const QString &revisionSha256)
{
    ViewerCloudProjectPreview stored = preview;
    stored.revisionSha256 = revisionSha256;
    // The namespace is needed: inside the class the member of the same name hides the free
    // function.
    return korvane::writeGeneratedPreviewCache(this, m_cacheRoot(), account.id, stored);
}

// Guards run from cheap to costly, and a skipped backfill answers with a finished future. Failures
// show only as a later retry time, so callers can chain on the result without handling errors.
QFuture<void> ViewerCloudPreviews::backfillGeneratedPreview(
    const ViewerCloudBackup &revision, const ViewerCloudProjectPreview &preview)
{
    if (!m_transport.account() || !m_transport.previewsSupported) {
        return QtFuture::makeReadyFuture();
    }
    const QString key = previewBackfillKey(revision);
    const auto retry = m_previewBackfillRetryAfter.constFind(key);
    // A failure at clock 1,000,000 stores 1,300,000. A call at 1,299,999 is skipped and one at
    // 1,300,000 goes ahead.
    if (retry != m_previewBackfillRetryAfter.constEnd() && *retry > m_nowMs()) {
        return QtFuture::makeReadyFuture();
    }
    if (m_previewBackfillsInFlight.contains(key)) {
        return QtFuture::makeReadyFuture();
    }
    // Marked before the first asynchronous step, so a second call meanwhile returns at once. From
    // here each path must call finish, or the key stays blocked and the future never ends.
    m_previewBackfillsInFlight.insert(key);
    SharedPromise<void> done;
    const auto finish = [this, key, done](bool backOff) {
        if (backOff) {
            m_previewBackfillRetryAfter.insert(key, m_nowMs() + kBackfillBackOffMs);
        }
        m_previewBackfillsInFlight.remove(key);
        done.resolve();
    };
    ViewerCloudAccount account;
    try {
        account = requireCloudPictureAccount(m_transport, m_disposed);
    } catch (...) {
        finish(false);
        return done.future();
    }
    // Local defects end without back-off, as nothing was sent. The size limit is inclusive: 524288
    // bytes pass and 524289 do not.
    const bool fits = account.id == revision.userId && preview.revisionSha256 == revision.sha256
        && preview.captureCount >= 1
        && preview.captureCount <= ViewerCloudPreviewMetadata::kMaxCaptureCount
        && preview.jpegBytes.size() <= kMaxCloudPictureBytes;
    if (!fits) {
        finish(false);
        return done.future();
    }
    whenFinished(this, m_jpegCheck(preview.jpegBytes), [=, this](QFuture<bool> checked) {
        bool valid = false;
        // A check that throws counts as a failed one, because valid stays false.
        try {
            valid = checked.result();
        } catch (...) {
        }
        if (!valid) {
            finish(false);
            return;
        }
        publishGenerated(revision, preview, account, finish);
    });
    return done.future();
}

// The order is upload, publish the row, write the published copy, delete the generated files. The
// deletion comes last, so a failure at an earlier step leaves the generated preview in place for
// another try.
void ViewerCloudPreviews::publishGenerated(const ViewerCloudBackup &revision,
    const ViewerCloudProjectPreview &preview, const ViewerCloudAccount &account,
    std::function<void(bool backOff)> finish)
{
    const QString sha256 = sha256Hex(preview.jpegBytes);
    // For account "a", project "p", revision key "k" and digest "d" this gives
    // "a/p/k/preview-v1-d.jpg". The digest in the name keeps different pictures of one revision
    // apart.
    const QString storagePath = account.id + u'/' + revision.projectId + u'/' + revision.revisionKey
        + QStringLiteral("/preview-v1-") + sha256 + QStringLiteral(".jpg");
    QString jpegFile;
    try {
        jpegFile = generatedPreviewJpegFile(m_cacheRoot(), account.id, revision.sha256);
    } catch (...) {
        finish(false);
        return;
    }
    // The upload takes a file, not the bytes in memory. If the generated JPEG has gone meanwhile,
    // the backfill ends without a back-off.
    if (!QFileInfo::exists(jpegFile)) {
        finish(false);
        return;
    }
    if (!isStillOwner(account.id)) {
        finish(true);
        return;
    }
    whenFinished(this,
        m_transport.uploadObject(QStringLiteral("image/jpeg"), jpegFile, storagePath),
        [=, this](QFuture<void> uploaded) {
            try {
                uploaded.waitForFinished();
                // Thrown into the catch just below, so a sign-out or account change during the
                // upload counts as a failed upload and no row is published.
                if (!isStillOwner(account.id)) {
                    throw StateFailure(QStringLiteral("Prijava v Korvane račun je potrebna."));
                }
            } catch (...) {
                finish(true);
                return;
            }
            whenFinished(this,
                m_transport.publishPreview(
                    previewPublishParameters(revision, preview, storagePath, sha256)),
                [=, this](QFuture<Json> published) {
                    QString publishedFile;
                    try {
                        const Json answer = published.result();
                        if (!answer.is_object()) {
                            throw FormatException(QStringLiteral(
                                "Korvane Cloud preview publish response is invalid."));
                        }
                        // The answer is parsed against this account and revision, and the local
                        // file is named by the digest in the returned row. An exception in this
                        // block sets the back-off.
                        const ViewerCloudPreviewMetadata row =
                            ViewerCloudPreviewMetadata::fromJson(answer, account.id, revision);
                        publishedFile = publishedPreviewFile(m_cacheRoot(), account.id, row.sha256);
                    } catch (...) {
                        finish(true);
                        return;
                    }
                    whenFinished(this, writeBytesAtomically(publishedFile, preview.jpegBytes),
                        [=, this](QFuture<void> written) {
                            try {
                                written.waitForFinished();
                            } catch (...) {
                                finish(true);
                                return;
                            }
                            // Clears the expired retry time that an earlier failed try may have
                            // left, which finish(false) would not do.
                            m_previewBackfillRetryAfter.remove(previewBackfillKey(revision));
                            // The key is released only after the deletion has ended, so no new
                            // backfill for it starts while these files are being removed.
                            whenFinished(this,
                                deleteGeneratedPreviewCache(
                                    m_cacheRoot(), account.id, revision.sha256),
                                [finish](QFuture<void>) { finish(false); });
                        });
                });
        });
}

// A call during a running walk is dropped and its list is not queued.
void ViewerCloudPreviews::scheduleGeneratedPreviewReconciliation(
    const QList<ViewerCloudBackup> &revisions, const ViewerCloudAccount &account)
{
    if (m_previewReconciliation) {
        return;
    }
    const quint64 walk = ++m_lastWalkId;
    // Set before the first step, because a list with nothing to do ends the walk inside the
    // reconcileFrom call, and endReconciliation must find the entry then.
    m_previewReconciliation = Walk{ walk, SharedPromise<void>() };
    reconcileFrom(std::make_shared<QList<ViewerCloudBackup>>(revisions), 0, account, walk);
}

QFuture<void> ViewerCloudPreviews::reconciliation() const
{
    return m_previewReconciliation ? m_previewReconciliation->done.future()
                                   : QtFuture::makeReadyFuture();
}

// Copies the promise and clears the member before resolving, so code that runs on the resolve sees
// no walk and can schedule a new one. The id keeps a step of an old walk from ending a newer one.
void ViewerCloudPreviews::endReconciliation(quint64 walk)
{
    if (m_previewReconciliation && m_previewReconciliation->id == walk) {
        const SharedPromise<void> done = m_previewReconciliation->done;
        m_previewReconciliation.reset();
        done.resolve();
    }
}

void ViewerCloudPreviews::reconcileFrom(std::shared_ptr<QList<ViewerCloudBackup>> revisions,
    qsizetype index, ViewerCloudAccount account, quint64 walk)
{
    // Revisions one at a time; any failure ends the walk without a word.
    while (index < revisions->size()
        && (revisions->at(index).userId != account.id || revisions->at(index).preview)) {
        ++index;
    }
    if (index >= revisions->size() || m_disposed) {
        endReconciliation(walk);
        return;
    }
    const ViewerCloudBackup revision = revisions->at(index);
    whenFinished(this,
        readGeneratedPreviewCache(this, m_cacheRoot(), account.id, revision.sha256, m_jpegCheck),
        [=, this](QFuture<std::optional<ViewerCloudProjectPreview>> read) {
            const std::optional<ViewerCloudProjectPreview> generated = read.result();
            if (!generated) {
                reconcileFrom(revisions, index + 1, account, walk);
                return;
            }
            // The next revision waits for this backfill, so the walk uploads one picture at a
            // time. A backfill that failed resolves like the others, and the walk moves on.
            whenFinished(this, backfillGeneratedPreview(revision, *generated),
                [=, this](QFuture<void>) { reconcileFrom(revisions, index + 1, account, walk); });
        });
}

} // namespace korvane
