/*
 * Loads, selects and clears the picture chosen for a cloud project's card. Selecting runs as a
 * chain of futures: check the JPEG, write it to the account's cache folder, upload that file, then
 * set the selection on the server. An object already stored under the same path is downloaded and
 * compared before it is used. The project's generation number goes out with each change, and an
 * answer is accepted only with a generation that follows from it. These three operations report
 * their failures through the returned future, including those found before a request is made.
 */
#include "cloud/previews/viewer_cloud_card_images.h"

#include "base/backend_failures.h"
#include "base/files.h"
#include "base/service_failures.h"
#include "base/sha256.h"
#include "cloud/cloud_future.h"
#include "cloud/library/viewer_cloud_cache_writes.h"
#include "cloud/library/viewer_cloud_library_cache.h"
#include "cloud/previews/cloud_picture_loading.h"
#include "cloud/previews/viewer_cloud_preview_files.h"
#include "cloud/supabase_viewer_cloud_transport.h"
#include "cloud/viewer_cloud_conflicts.h"

#include <QRegularExpression>

namespace korvane {

namespace {

const QString kCardImagesUnsupportedText =
    QStringLiteral("Izbira projektne slike v tem Cloud okolju še ni na voljo.");
const QString kCardImageSignInText = QStringLiteral("Prijava v Korvane račun je potrebna.");

// The id becomes part of the storage path in storeAndSelect, so the pattern admits no slash. The
// names "." and ".." consist of permitted characters and have to be refused separately.
bool isValidCardImageCaptureId(const QString &captureId)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9._-]+$"));
    return captureId.size() >= 1 && captureId.size() <= 160 && captureId != u"."
        && captureId != u".." && pattern.match(captureId).hasMatch();
}

// The project's latest revision and its selected asset, if any, belong to the owner and the
// project.
bool cardImageProjectBelongsTo(const ViewerCloudProject &project, const QString &ownerId)
{
    if (project.latestBackup.userId != ownerId
        || project.latestBackup.projectId != project.projectId) {
        return false;
    }
    // A project without a selection, or with a selection that holds no image, passes on its latest
    // backup alone.
    const auto &selection = project.cardImageSelection;
    return !selection || !selection->image
        || (selection->image->userId == ownerId
            && selection->image->projectId == project.projectId);
}

// A project that never had a selection counts as generation 0, so its first selection is expected
// to come back as 1.
qint64 cardImageGeneration(const ViewerCloudProject &project)
{
    return project.cardImageSelection ? project.cardImageSelection->generation : 0;
}

// Runs inside future callbacks, where a thrown exception has no caller to reach. Whatever the step
// throws, including a failure rethrown by result(), becomes the promise's failure instead.
template <typename T>
void settleCardImageStep(const SharedPromise<T> &promise, const std::function<T()> &step)
{
    try {
        if constexpr (std::is_void_v<T>) {
            step();
            promise.resolve();
        } else {
            promise.resolve(step());
        }
    } catch (...) {
        promise.fail(std::current_exception());
    }
}

} // namespace

// Never returns normally, and the callers rely on that: they would otherwise go on with an answer
// that was not set. The pointer must hold an exception. Failures other than BackendDatabaseFailure
// pass through unchanged.
void throwProjectCardImageConflict(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const BackendDatabaseFailure &database) {
        static const QRegularExpression marker(
            QStringLiteral("korvane_cloud_project_card_image_conflict:([0-9]+|none|head)"));
        const QRegularExpressionMatch found = marker.match(database.message());
        // Either sign is enough. Code 40001 without the marker gives a conflict with false, as
        // does a marker ending in ":3" or ":none"; only ":head" gives true.
        if (database.code() == u"40001" || found.hasMatch()) {
            throw ViewerCloudProjectCardImageConflictException(
                found.hasMatch() && found.captured(1) == u"head");
        }
        // A bare throw passes on the original exception with its own type.
        throw;
    }
}

ViewerCloudCardImages::ViewerCloudCardImages(
    SupabaseViewerCloudTransport &transport, std::function<QString()> cacheRoot, QObject *parent)
    : QObject(parent)
    , m_transport(transport)
    , m_cacheRoot(std::move(cacheRoot))
    , m_jpegCheck(defaultPreviewJpegCheck())
{
}

ViewerCloudCardImages::~ViewerCloudCardImages() = default;

// The digest is checked before it becomes a file name. Since the name comes from the content, a
// picture selected for several projects of one account shares a single cache file.
QString ViewerCloudCardImages::projectCardImageFile(
    const QString &cacheRoot, const QString &ownerId, const QString &sha256)
{
    if (!isSha256Hex(sha256)) {
        throw FormatException(QStringLiteral("Cloud project card image digest is invalid."));
    }
    return joinPath(cloudAccountCacheFolder(cacheRoot, ownerId),
        QStringLiteral("project-card-images-v1"), sha256 + QStringLiteral(".jpg"));
}

// Shared entry check of selecting and clearing. The order decides which failure is reported: first
// the account, then the missing support, then a project of another owner, with the text the caller
// supplies.
ViewerCloudAccount ViewerCloudCardImages::requireChangeableProject(
    const ViewerCloudProject &project, const QString &foreignText) const
{
    const ViewerCloudAccount account = requireCloudPictureAccount(m_transport, m_disposed);
    if (!m_transport.cardImagesSupported) {
        throw StateFailure(kCardImagesUnsupportedText);
    }
    if (!cardImageProjectBelongsTo(project, account.id)) {
        throw FormatException(foreignText);
    }
    return account;
}

// The account returned at the start of an operation can be signed out or replaced while a request
// runs, so later steps ask again and compare the id.
bool ViewerCloudCardImages::isStillOwner(const QString &ownerId) const
{
    const std::optional<ViewerCloudAccount> account = m_transport.account();
    return !m_disposed && account && account->id == ownerId;
}

QFuture<std::optional<ViewerCloudProjectCardImage>> ViewerCloudCardImages::loadProjectCardImage(
    const ViewerCloudProject &project)
{
    using Result = std::optional<ViewerCloudProjectCardImage>;
    // Comes before the account check, so a project without a picture gives an empty result even
    // when nobody is signed in.
    if (!project.cardImageSelection || !project.cardImageSelection->image) {
        return QtFuture::makeReadyFuture(Result());
    }
    // Copied because the callback below uses it after the caller's project may be gone.
    const ViewerCloudProjectCardImageMetadata asset = *project.cardImageSelection->image;
    ViewerCloudAccount account;
    CloudPictureSource source;
    try {
        account = requireCloudPictureAccount(m_transport, m_disposed);
        if (asset.userId != account.id || asset.projectId != project.projectId
            || project.latestBackup.userId != account.id) {
            throw FormatException(
                QStringLiteral("Izbrana projektna slika ne pripada prijavljenemu računu."));
        }
        source = CloudPictureSource{ projectCardImageFile(m_cacheRoot(), account.id, asset.sha256),
            asset.storagePath, asset.byteLength, asset.sha256,
            QStringLiteral("Cloud projektna slika ni prestala preverjanja celovitosti.") };
    } catch (...) {
        return failedFuture<Result>(std::current_exception());
    }
    // The generation is part of the key because the result carries the asset's metadata: the same
    // bytes selected again under a new generation must not be answered with the older metadata.
    // The account id keeps a load of one account from being joined by another.
    const QString key = account.id + u':' + asset.assetId + u':' + asset.sha256 + u':'
        + QString::number(asset.generation);
    const auto running = m_cardImageLoads.constFind(key);
    if (running != m_cardImageLoads.constEnd()) {
        // A second request for the same picture joins the running load instead of downloading it
        // again.
        return running->future;
    }
    SharedPromise<Result> promise;
    whenFinished(this, loadCloudPicture(this, m_transport, source, m_jpegCheck),
        [promise, asset](QFuture<QByteArray> done) {
            settleCardImageStep<Result>(promise, [&] {
                return Result(ViewerCloudProjectCardImage{ asset, done.result() });
            });
        });
    const quint64 id = ++m_lastLoadId;
    // Stored before the removal below is attached, so a load that finishes at once still finds its
    // entry.
    m_cardImageLoads.insert(key, Load{ id, promise.future() });
    whenFinished(this, promise.future(), [this, key, id](auto) {
        const auto entry = m_cardImageLoads.constFind(key);
        // The entry is removed only if it still belongs to this load. Without the id, a load
        // finishing late could drop a newer one stored under the same key.
        if (entry != m_cardImageLoads.constEnd() && entry->id == id) {
            m_cardImageLoads.remove(key);
        }
    });
    return promise.future();
}

// Cheap checks of the account, id and size run first, then the JPEG check, and only a picture that
// passes goes on to storeAndSelect. Nothing is written or uploaded before that.
QFuture<ViewerCloudProjectCardImageMetadata> ViewerCloudCardImages::selectProjectCardImage(
    const QString &captureId, const QByteArray &jpegBytes, const ViewerCloudProject &project)
{
    using Result = ViewerCloudProjectCardImageMetadata;
    const QString invalidText = QStringLiteral("Projektna slika ni veljaven 720 × 405 JPEG.");
    ViewerCloudAccount account;
    try {
        account = requireChangeableProject(
            project, QStringLiteral("Projekt za izbiro slike ne pripada prijavljenemu računu."));
        if (!isValidCardImageCaptureId(captureId) || jpegBytes.isEmpty()
            || jpegBytes.size() > kMaxCloudPictureBytes) {
            throw FormatException(invalidText);
        }
    } catch (...) {
        return failedFuture<Result>(std::current_exception());
    }
    SharedPromise<Result> promise;
    whenFinished(this, m_jpegCheck(jpegBytes),
        [this, promise, invalidText, captureId, jpegBytes, project, account](
            QFuture<bool> checked) {
            // Stays false when the check itself throws, so a check that could not be completed is
            // reported like an invalid picture.
            bool valid = false;
            try {
                valid = checked.result();
            } catch (...) {
            }
            if (!valid) {
                promise.fail(FormatException(invalidText));
                return;
            }
            whenFinished(this, storeAndSelect(captureId, jpegBytes, project, account),
                [promise](QFuture<Result> done) {
                    settleCardImageStep<Result>(promise, [&] { return done.result(); });
                });
        });
    return promise.future();
}

// Each step starts only after the one before it has succeeded: cache file, upload, selection. A
// failure in between leaves the earlier results in place, but the project's selection is not
// changed.
QFuture<ViewerCloudProjectCardImageMetadata> ViewerCloudCardImages::storeAndSelect(
    const QString &captureId, const QByteArray &jpegBytes, const ViewerCloudProject &project,
    const ViewerCloudAccount &account)
{
    using Result = ViewerCloudProjectCardImageMetadata;
    const QString sha256 = sha256Hex(jpegBytes);
    // For owner "u1", project "p1" and capture "c7" the path is "u1/p1/card-images/v1/c7-", then
    // the digest and ".jpg". The same picture of the same capture leads to the same path, so
    // repeating a selection meets the object stored the first time.
    const QString storagePath = account.id + u'/' + project.projectId
        + QStringLiteral("/card-images/v1/") + captureId + u'-' + sha256 + QStringLiteral(".jpg");
    QString cacheFile;
    try {
        cacheFile = projectCardImageFile(m_cacheRoot(), account.id, sha256);
    } catch (...) {
        return failedFuture<Result>(std::current_exception());
    }
    SharedPromise<Result> promise;
    // Shared by the two ways to success: a newly created object and an existing one that passed
    // the comparison. It captures by value, as it runs after this function has returned.
    const auto select = [=, this] {
        whenFinished(this, setSelection(captureId, jpegBytes, storagePath, project, account),
            [promise](QFuture<Result> done) {
                settleCardImageStep<Result>(promise, [&] { return done.result(); });
            });
    };
    whenFinished(
        this, writeBytesAtomically(cacheFile, jpegBytes), [=, this](QFuture<void> written) {
            try {
                // The future has finished already, so this does not block; it is called to rethrow
                // a failed write. The upload reads cacheFile and must not start without it.
                written.waitForFinished();
                if (!isStillOwner(account.id)) {
                    throw StateFailure(kCardImageSignInText);
                }
            } catch (...) {
                promise.fail(std::current_exception());
                return;
            }
            whenFinished(this,
                m_transport.createImmutableObject(
                    QStringLiteral("image/jpeg"), cacheFile, storagePath),
                [=, this](QFuture<bool> created) {
                    bool fresh = false;
                    try {
                        // False is no failure here: it means that the path was already taken.
                        fresh = created.result();
                    } catch (...) {
                        promise.fail(std::current_exception());
                        return;
                    }
                    if (fresh) {
                        select();
                        return;
                    }
                    // The object was there already: it must hold exactly this picture.
                    const QString existingText = QStringLiteral(
                        "Obstoječa projektna slika ni prestala preverjanja celovitosti.");
                    // The expected length serves as the download limit, since a longer object
                    // could not match anyway.
                    whenFinished(this, m_transport.downloadBounded(storagePath, jpegBytes.size()),
                        [=, this](QFuture<QByteArray> downloaded) {
                            QByteArray existing;
                            try {
                                existing = downloaded.result();
                            } catch (...) {
                                promise.fail(std::current_exception());
                                return;
                            }
                            if (existing.size() != jpegBytes.size()
                                || sha256Hex(existing) != sha256) {
                                promise.fail(FormatException(existingText));
                                return;
                            }
                            // The stored bytes also pass the JPEG check before they are selected;
                            // as above, a check that throws counts as not valid.
                            whenFinished(this, m_jpegCheck(existing), [=](QFuture<bool> checked) {
                                bool valid = false;
                                try {
                                    valid = checked.result();
                                } catch (...) {
                                }
                                if (!valid) {
                                    promise.fail(FormatException(existingText));
                                    return;
                                }
                                select();
                            });
                        });
                });
        });
    return promise.future();
}

// Asks the server to make the stored object the project's picture and accepts the answer only if
// it describes that same object.
QFuture<ViewerCloudProjectCardImageMetadata> ViewerCloudCardImages::setSelection(
    const QString &captureId, const QByteArray &jpegBytes, const QString &storagePath,
    const ViewerCloudProject &project, const ViewerCloudAccount &account)
{
    using Result = ViewerCloudProjectCardImageMetadata;
    // The generation from the project as the caller last saw it, not a freshly read one. A change
    // made elsewhere in the meantime can therefore show up as a conflict rather than be
    // overwritten unnoticed.
    const qint64 expected = cardImageGeneration(project);
    const QString sha256 = sha256Hex(jpegBytes);
    // Upload, download and checks may have taken a while since the last look at the account.
    if (!isStillOwner(account.id)) {
        return failedFuture<Result>(StateFailure(kCardImageSignInText));
    }
    Json parameters = Json::object();
    parameters["p_project_id"] = jsonString(project.projectId);
    parameters["p_source_backup_id"] = jsonString(project.latestBackup.id);
    parameters["p_source_revision_key"] = jsonString(project.latestBackup.revisionKey);
    parameters["p_capture_id"] = jsonString(captureId);
    parameters["p_storage_path"] = jsonString(storagePath);
    parameters["p_byte_length"] = jpegBytes.size();
    parameters["p_sha256"] = jsonString(sha256);
    parameters["p_media_type"] = "image/jpeg";
    parameters["p_width"] = 720;
    parameters["p_height"] = 405;
    parameters["p_variant_version"] = 1;
    parameters["p_expected_generation"] = expected;
    SharedPromise<Result> promise;
    // The lambda holds its own copies of the project and the other arguments, because the
    // references end with this call.
    whenFinished(this, m_transport.setProjectCardImage(parameters), [=](QFuture<Json> done) {
        settleCardImageStep<Result>(promise, [&] {
            Json answer;
            try {
                answer = done.result();
            } catch (...) {
                throwProjectCardImageConflict(std::current_exception());
            }
            if (!answer.is_object()) {
                throw FormatException(
                    QStringLiteral("Korvane Cloud project card image response is invalid."));
            }
            const Result asset = Result::fromJson(answer, account.id);
            // The answer has to repeat what was sent. A well-formed answer about another project,
            // capture or file is refused.
            if (asset.projectId != project.projectId || asset.captureId != captureId
                || asset.storagePath != storagePath || asset.byteLength != jpegBytes.size()
                || asset.sha256 != sha256) {
                throw FormatException(
                    QStringLiteral("Cloud odgovor za projektno sliko se ne ujema z zahtevo."));
            }
            const auto &current = project.cardImageSelection;
            const bool sameContent = current && current->image
                && current->image->captureId == captureId
                && current->image->storagePath == storagePath
                && current->image->byteLength == jpegBytes.size()
                && current->image->sha256 == sha256;
            // With an expected generation of 4, a new picture must come back as 5. If the same
            // capture, path, length and digest were selected already, 4 is accepted too, as
            // nothing needed to change.
            if (asset.generation != expected + 1
                && !(sameContent && asset.generation == expected)) {
                throw FormatException(
                    QStringLiteral("Cloud odgovor za projektno sliko vsebuje napačno generacijo."));
            }
            return asset;
        });
    });
    return promise.future();
}

// Clearing leaves a tombstone: a selection that keeps its generation but has no image. The
// returned one replaces the caller's selection, so that the next change sends the right
// generation.
QFuture<ViewerCloudProjectCardImageSelection> ViewerCloudCardImages::clearProjectCardImage(
    const ViewerCloudProject &project)
{
    using Result = ViewerCloudProjectCardImageSelection;
    ViewerCloudAccount account;
    try {
        account = requireChangeableProject(
            project, QStringLiteral("Projektna slika ne pripada prijavljenemu računu."));
    } catch (...) {
        return failedFuture<Result>(std::current_exception());
    }
    const auto &current = project.cardImageSelection;
    const qint64 expected = cardImageGeneration(project);
    const bool assetSelected = current && current->image;
    // An image selected at generation 4 gives a tombstone at 5. A project already cleared at 5
    // stays at 5, and one that never had a selection, which sends 0, gets its first tombstone at
    // 1.
    const qint64 answerGeneration = assetSelected ? expected + 1 : (current ? expected : 1);
    Json parameters = Json::object();
    parameters["p_project_id"] = jsonString(project.projectId);
    parameters["p_expected_generation"] = expected;
    SharedPromise<Result> promise;
    whenFinished(this, m_transport.clearProjectCardImage(parameters),
        [=, projectId = project.projectId](QFuture<Json> done) {
            settleCardImageStep<Result>(promise, [&] {
                Json answer;
                try {
                    answer = done.result();
                } catch (...) {
                    throwProjectCardImageConflict(std::current_exception());
                }
                if (!answer.is_object()) {
                    throw FormatException(QStringLiteral(
                        "Korvane Cloud project card image clear response is invalid."));
                }
                const auto cleared = answer.find("cleared");
                // Tested before the value is read below, so a missing or wrongly typed field gives
                // this message rather than an error of the JSON library.
                if (cleared == answer.end() || !cleared->is_boolean()) {
                    throw FormatException(QStringLiteral(
                        "Cloud odgovor za odstranitev projektne slike je neveljaven."));
                }
                const Result tombstone = Result::fromJson(answer, account.id);
                // The tombstone must be empty, belong to this owner and project and carry the
                // generation worked out above. If no image was selected, an answer that claims to
                // have cleared one contradicts the request and is refused.
                if (tombstone.image || tombstone.userId != account.id
                    || tombstone.projectId != projectId || tombstone.generation != answerGeneration
                    || (!assetSelected && cleared->get<bool>())) {
                    throw FormatException(
                        QStringLiteral("Cloud tombstone projektne slike se ne ujema z zahtevo."));
                }
                return tombstone;
            });
        });
    return promise.future();
}

} // namespace korvane
