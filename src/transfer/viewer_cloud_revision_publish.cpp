/*
 * Publishes a local package as a new revision of a cloud project. The file is verified on a
 * worker, the writer's device id is awaited, upload and preview run side by side, and a database
 * call then commits the revision. One load scope accompanies the chain and is checked again after
 * the longer waits, while the call's parameters are completed on the way. Only verification,
 * device id, upload, commit and those scope checks decide the outcome; a failed preview or cache
 * copy is swallowed. Callers get the committed row once the cache copy has ended.
 */
#include "transfer/viewer_cloud_revision_publish.h"

#include "base/failure.h"
#include "base/files.h"
#include "base/service_failures.h"
#include "base/sha256.h"
#include "base/when_finished.h"
#include "cloud/backend_client.h"
#include "cloud/backend_client_failures.h"
#include "cloud/cloud_future.h"
#include "cloud/library/viewer_cloud_backup.h"
#include "cloud/library/viewer_cloud_cache_writes.h"
#include "cloud/library/viewer_cloud_load_scope.h"
#include "cloud/library/viewer_cloud_project.h"
#include "cloud/previews/viewer_cloud_preview_codec.h"
#include "cloud/supabase_viewer_cloud_transport.h"
#include "cloud/viewer_cloud_conflicts.h"
#include "model/background_work_p.h"
#include "model/viewer_cloud_revision_artifact.h"
#include "transfer/viewer_cloud_revision_download.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace korvane {

namespace {

const char *const kInvalidIdentityText = "Nova Cloud revizija nima veljavne identitete.";

[[noreturn]] void refuseRevisionIdentity()
{
    throw FormatException(QString::fromUtf8(kInvalidIdentityText));
}

bool isKnownMutationKind(const QString &kind)
{
    return kind == ViewerCloudRevisionPublish::photoImportKind()
        || kind == ViewerCloudRevisionPublish::projectCreateKind();
}

// Accepts the fixed name or "viewer-" with a lower-case version 4 UUID: the third group begins
// with 4 and the fourth with 8, 9, a or b.
bool isWriterDeviceId(const QString &id)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^viewer-[a-f0-9]{8}-[a-f0-9]{4}-4[a-f0-9]{3}-[89ab][a-f0-9]{3}-[a-f0-9]{12}$"));
    return id == u"viewer-windows" || pattern.match(id).hasMatch();
}

// Worker: the file holds exactly the package its writer recorded.
void verifyPackageIdentity(const QString &file, qint64 byteLength, const QString &sha256)
{
    static const QRegularExpression lowerHexSha(QStringLiteral("^[a-f0-9]{64}$"));
    // Length and digest form are tested before the file is touched, so malformed values cost no
    // hashing. A digest in upper case is refused.
    if (byteLength < 1 || byteLength > ViewerCloudBackup::kMaxByteLength
        || !lowerHexSha.match(sha256).hasMatch()
        || !ViewerCloudRevisionDownload::isVerifiedPathNow(file, byteLength, sha256)) {
        refuseRevisionIdentity();
    }
}

// The head moved: the code the backend gives a lost compare-and-set, or its marker.
bool isHeadConflict(const BackendDatabaseFailure &failure)
{
    // The pattern is not anchored, so the marker counts anywhere in the message, followed by 64
    // hexadecimal digits or the word "none". Either sign alone is enough.
    static const QRegularExpression marker(
        QStringLiteral("korvane_cloud_head_conflict:([a-f0-9]{64}|none)"));
    return failure.code() == u"40001" || marker.match(failure.message()).hasMatch();
}

// Worker: a checked copy of the published file beside the cache target, renamed to it
// unless the target appeared meanwhile. Throws on every failure; the caller swallows it.
void copyIntoPackageCache(const QString &file, const QString &target,
    const ViewerCloudBackup &revision, const QString &temporary)
{
    createCacheFolder(QFileInfo(target).path());
    // Returning without a temporary file tells the caller that there is nothing to rename.
    if (ViewerCloudRevisionDownload::isVerifiedPathNow(
            target, revision.byteLength, revision.sha256)) {
        return;
    }
    // QFile::copy does not overwrite, so the temporary name must be unused. The copy is hashed
    // itself, because the source may have changed since it was verified for the upload. A copy
    // that fails the check stays behind for the caller to delete.
    if (!QFile::copy(file, temporary)
        || !ViewerCloudRevisionDownload::isVerifiedPathNow(
            temporary, revision.byteLength, revision.sha256)) {
        throw FileException(
            FileFailure::writeFailed, QStringLiteral("Could not copy %1.").arg(file));
    }
}

// Two digests appear here: revisionSha256 names the package the picture was made from, while
// sha256 and byteLength describe the JPEG. Width and height are fixed values, not read from the
// picture.
QByteArray generatedPreviewJson(const QString &sha256, const ViewerCloudGeneratedPreview &preview)
{
    return writeJsonBytes(Json{ { "revisionSha256", jsonString(sha256) }, { "variantVersion", 1 },
        { "width", 720 }, { "height", 405 }, { "captureCount", preview.captureCount },
        { "byteLength", preview.jpegBytes.size() },
        { "sha256", jsonString(sha256Hex(preview.jpegBytes)) } });
}

} // namespace

// The backfill starts as a function that does nothing, so the chain can call it without a test.
// The renderer may be null, which means no preview; writerDeviceId has to be callable, as it is
// invoked unchecked.
ViewerCloudRevisionPublish::ViewerCloudRevisionPublish(ViewerCloudRevisionDownload &downloads,
    std::shared_ptr<ViewerCloudPreviewRenderer> previewRenderer, WriterDeviceId writerDeviceId,
    QObject *parent)
    : QObject(parent)
    , m_downloads(downloads)
    , m_previewRenderer(std::move(previewRenderer))
    , m_writerDeviceId(std::move(writerDeviceId))
    , m_previewBackfill([](const ViewerCloudBackup &, const ViewerCloudGeneratedPreview &) {})
{
}

ViewerCloudRevisionPublish::~ViewerCloudRevisionPublish() = default;

// Continues an existing project, whereas a first revision goes straight to publishVerifiedPackage.
// Exceptions from the checks come back as a failed future.
QFuture<ViewerCloudBackup> ViewerCloudRevisionPublish::publishPackage(const QString &file,
    qint64 byteLength, const QString &sha256, const Instant &projectUpdatedAt,
    const ViewerCloudProject &project, const QString &mutationKind)
{
    try {
        const ViewerCloudAccount account = m_downloads.requireAccount();
        if (!isKnownMutationKind(mutationKind)) {
            throw FormatException(QStringLiteral("Neveljavna vrsta Viewer spremembe."));
        }
        const ViewerCloudBackup &latest = project.latestBackup;
        // The latest backup supplies the expected head below, so it has to belong to the signed-in
        // account and to this very project.
        if (latest.userId != account.id || latest.projectId != project.projectId) {
            refuseRevisionIdentity();
        }
        // The key of the revision the caller knows goes along as the expected head. If another
        // writer has published since, the commit fails with ViewerCloudHeadConflictException.
        return publishVerifiedPackage(byteLength, latest.revisionKey, mutationKind, account, file,
            project.projectId, project.projectName, projectUpdatedAt, sha256);
    } catch (...) {
        return failedFuture<ViewerCloudBackup>(std::current_exception());
    }
}

// Relies on the caller for the account, project id and name; the file is verified here. The file
// must stay in place until the returned future ends, because upload, preview and cache copy each
// read it, the last one after the commit.
QFuture<ViewerCloudBackup> ViewerCloudRevisionPublish::publishVerifiedPackage(qint64 byteLength,
    const std::optional<QString> &expectedRevisionKey, const QString &mutationKind,
    const ViewerCloudAccount &account, const QString &file, const QString &projectId,
    const QString &projectName, const Instant &projectUpdatedAt, const QString &sha256)
{
    const std::shared_ptr<ViewerCloudLibraryLoadScope> scope =
        ViewerCloudLibraryLoadScope::open(m_downloads.transport(), account.id);
    SharedPromise<ViewerCloudBackup> promise;
    // Failures caught in the chain end here, so the scope is closed before the caller sees the
    // exception.
    const auto fail = [promise, scope](std::exception_ptr failure) {
        scope->dispose();
        promise.fail(failure);
    };
    // The digest serves as revision key too, so two parameters carry the same text. Storage path
    // and device id start as null and are filled in by later steps, before the commit reads them.
    Json parameters{ { "p_project_id", jsonString(projectId) },
        { "p_project_name", jsonString(projectName) }, { "p_storage_path", nullptr },
        { "p_revision_key", jsonString(sha256) }, { "p_byte_length", byteLength },
        { "p_sha256", jsonString(sha256) },
        { "p_project_updated_at", jsonString(formatIso8601Utc(projectUpdatedAt)) },
        { "p_expected_revision_key",
            expectedRevisionKey ? jsonString(*expectedRevisionKey) : Json() },
        { "p_writer_device_id", nullptr }, { "p_mutation_kind", jsonString(mutationKind) } };
    const QFuture<void> verified = runWork<void>(
        [file, byteLength, sha256] { verifyPackageIdentity(file, byteLength, sha256); });
    // The lambdas capture by value and are mutable, so each step changes its own copy of the
    // parameters. A value reaches the next step only if it is set before the nested lambda is
    // created.
    whenFinished(this, verified, [=, this](QFuture<void> checked) mutable {
        try {
            checked.waitForFinished();
        } catch (...) {
            fail(std::current_exception());
            return;
        }
        whenFinished(this, m_writerDeviceId(), [=, this](QFuture<QString> writer) mutable {
            QFuture<QString> uploaded;
            QFuture<std::optional<ViewerCloudGeneratedPreview>> preview;
            try {
                parameters["p_writer_device_id"] = jsonString(writer.result());
                scope->requireCurrent();
                // The path has the form "<account id>/<project id>/<sha256>". Its ownership is
                // checked before the upload starts.
                const QString basePath = account.id + u'/' + projectId + u'/' + sha256;
                SupabaseViewerCloudTransport::requireOwnedStoragePath(basePath, account.id);
                // Started but not awaited, so rendering runs while the package uploads.
                preview = preparePackagePreviewBestEffort(account.id, projectId, file, sha256);
                uploaded = uploadVerified(basePath, byteLength, file, sha256);
            } catch (...) {
                fail(std::current_exception());
                return;
            }
            // Both futures are awaited before either is read. A failed upload is therefore
            // reported only after the renderer has finished with the file.
            whenFinished(this, uploaded, [=, this](QFuture<QString> stored) mutable {
                whenFinished(this, preview,
                    [=, this](QFuture<std::optional<ViewerCloudGeneratedPreview>> made) mutable {
                        QFuture<ViewerCloudBackup> committed;
                        try {
                            parameters["p_storage_path"] = jsonString(stored.result());
                            // The last check before the commit: if the account changed during the
                            // upload, the object is already stored but no revision is published.
                            scope->requireCurrent();
                            committed = commitRevision(parameters, account.id);
                        } catch (...) {
                            fail(std::current_exception());
                            return;
                        }
                        // Read outside a try block because preparePackagePreviewBestEffort turns
                        // failures to render or store the preview into an empty optional.
                        const std::optional<ViewerCloudGeneratedPreview> rendered = made.result();
                        whenFinished(this, committed, [=, this](QFuture<ViewerCloudBackup> reply) {
                            ViewerCloudBackup row;
                            try {
                                row = reply.result();
                                // By now the commit has succeeded. If this check throws, the
                                // future fails although the revision exists in the cloud, so a
                                // failure does not prove that nothing was published.
                                scope->requireCurrent();
                            } catch (...) {
                                fail(std::current_exception());
                                return;
                            }
                            // The local file may enter the cache only under a row that describes
                            // it. With a different project, digest or length the copy is skipped,
                            // yet the row is still returned; requirePublishedRevision is the check
                            // that refuses it.
                            const bool samePackage = row.projectId == projectId
                                && row.sha256 == sha256 && row.byteLength == byteLength;
                            const QFuture<void> cached = samePackage
                                ? cachePublishedPackageBestEffort(file, row)
                                : QtFuture::makeReadyFuture();
                            // The result of the copy is ignored. The scope is closed first, then
                            // the preview is handed over, and the caller is told last.
                            whenFinished(this, cached, [=, this](QFuture<void>) {
                                scope->dispose();
                                if (rendered) {
                                    m_previewBackfill(row, *rendered);
                                }
                                promise.resolve(row);
                            });
                        });
                    });
            });
        });
    });
    return promise.future();
}

QFuture<QString> ViewerCloudRevisionPublish::uploadVerified(
    const QString &basePath, qint64 byteLength, const QString &file, const QString &sha256)
{
    // A store that has been set replaces the transport for the whole upload. The default captures
    // the transport's address, so the transport has to outlive the upload.
    ViewerCloudObjectStore store = m_store;
    if (!store) {
        SupabaseViewerCloudTransport *transport = &m_downloads.transport();
        store = [transport](const QString &mediaType, const QString &local, const QString &path) {
            return transport->uploadObject(mediaType, local, path);
        };
    }
    return ViewerCloudMultipartManifest::uploadPackage(
        this, basePath, byteLength, file, sha256, store);
}

QFuture<Json> ViewerCloudRevisionPublish::publishRevision(const Json &parameters)
{
    SupabaseViewerCloudTransport &transport = m_downloads.transport();
    try {
        transport.requireUser();
        const auto &session = transport.client().auth().currentSession();
        // The call needs the session's access token, so the session is tested before it is
        // dereferenced, in addition to the user check above.
        if (!session) {
            throw StateFailure(QStringLiteral("Prijava v Korvane račun je potrebna."));
        }
        return transport.client().rpc(QStringLiteral("publish_korvane_viewer_revision"), parameters,
            session->accessToken, SupabaseViewerCloudTransport::kGuardedCallTimeout);
    } catch (...) {
        return failedFuture<Json>(std::current_exception());
    }
}

QFuture<ViewerCloudBackup> ViewerCloudRevisionPublish::commitRevision(
    const Json &parameters, const QString &accountId)
{
    // The device id is tested only here, after the upload, and a bad one gets the same text as a
    // bad mutation kind. Either way the database call is not sent.
    if (!isKnownMutationKind(qStringFromJson(parameters.at("p_mutation_kind")))
        || !isWriterDeviceId(qStringFromJson(parameters.at("p_writer_device_id")))) {
        return failedFuture<ViewerCloudBackup>(
            FormatException(QStringLiteral("Neveljavna vrsta Viewer spremembe.")));
    }
    return continueOn(this, publishRevision(parameters), [accountId](QFuture<Json> done) {
        Json reply;
        try {
            reply = finishedResult(done);
        } catch (const BackendDatabaseFailure &failure) {
            // A moved head gets an exception type of its own, so that callers can tell it from
            // other database failures, which pass through unchanged.
            if (isHeadConflict(failure)) {
                throw ViewerCloudHeadConflictException();
            }
            throw;
        }
        // A reply such as null or an array is refused before fromJson looks for fields in it.
        if (!reply.is_object()) {
            throw FormatException(QStringLiteral("Korvane Cloud publish response is invalid."));
        }
        return ViewerCloudBackup::fromJson(reply, accountId);
    });
}

// Fills the package cache from the local file, which spares a later download of the same revision.
// Failures are swallowed: the revision is already published, and a missing cache file only means
// that it is fetched when needed.
QFuture<void> ViewerCloudRevisionPublish::cachePublishedPackageBestEffort(
    const QString &file, const ViewerCloudBackup &revision, std::function<void()> requireCurrent)
{
    SupabaseViewerCloudTransport &transport = m_downloads.transport();
    // Asked before the copy and again before the rename, since the user may sign out or switch
    // accounts while the worker runs. An exception from `requireCurrent` is caught at both places
    // and means stop, like a false answer.
    const auto stillOwner = [&transport, revision, requireCurrent] {
        if (requireCurrent) {
            requireCurrent();
        }
        const std::optional<ViewerCloudAccount> account = transport.account();
        return account && account->id == revision.userId;
    };
    QString target;
    try {
        if (!stillOwner()) {
            return QtFuture::makeReadyFuture();
        }
        target = m_downloads.cachedPackageFileOf(revision, revision.userId);
    } catch (...) {
        return QtFuture::makeReadyFuture();
    }
    const QString temporary = atomicCacheTemporary(target);
    QFuture<void> copied = runWork<void>([file, target, revision, temporary] {
        copyIntoPackageCache(file, target, revision, temporary);
    });
    return continueOn(this, copied, [stillOwner, temporary, target](QFuture<void> done) {
        try {
            done.waitForFinished();
            // The temporary file is missing when the worker found a verified target. A target that
            // has appeared in the meantime is left as it is.
            if (QFile::exists(temporary) && stillOwner() && !QFile::exists(target)) {
                renameOver(temporary, target);
            }
        } catch (...) {
        }
        // Reached after success, refusal and failure alike; after a rename the file is already
        // gone. Because the exception was swallowed above, the returned future succeeds.
        deleteFileBestEffort(temporary);
    });
}

QFuture<std::optional<ViewerCloudGeneratedPreview>>
ViewerCloudRevisionPublish::preparePackagePreviewBestEffort(
    const QString &accountId, const QString &projectId, const QString &file, const QString &sha256)
{
    using Preview = std::optional<ViewerCloudGeneratedPreview>;
    QFuture<Preview> rendered;
    try {
        // Without a renderer the answer is an empty preview at once, the same value that a failed
        // rendering gives.
        if (!m_previewRenderer) {
            return QtFuture::makeReadyFuture(Preview());
        }
        rendered = m_previewRenderer->renderPackage(projectId, file);
    } catch (...) {
        return QtFuture::makeReadyFuture(Preview());
    }
    SharedPromise<Preview> promise;
    whenFinished(this, rendered, [this, promise, accountId, sha256](QFuture<Preview> done) {
        Preview preview;
        try {
            // Reading the result rethrows a rendering failure. Once swallowed it leaves the
            // optional empty, so failure and "no preview" take the same path below.
            preview = done.result();
        } catch (...) {
        }
        if (!preview) {
            promise.resolve(Preview());
            return;
        }
        // The preview is passed on only after it has been written to the local cache. If writing
        // fails the result is empty, and the backfill is not called for this revision.
        whenFinished(this, writeGeneratedPreviewCacheForRevision(accountId, sha256, *preview),
            [promise, preview](QFuture<void> written) {
                try {
                    written.waitForFinished();
                    promise.resolve(preview);
                } catch (...) {
                    promise.resolve(Preview());
                }
            });
    });
    return promise.future();
}

QFuture<void> ViewerCloudRevisionPublish::writeGeneratedPreviewCacheForRevision(
    const QString &accountId, const QString &sha256, const ViewerCloudGeneratedPreview &preview)
{
    QString folder;
    try {
        // Only the digest is filled in, because cachedPackageFileOf reads nothing else from the
        // revision. The call also checks that the account id is a UUID before it becomes part of a
        // path.
        ViewerCloudBackup named;
        named.sha256 = sha256;
        // Beside the account's packages: "<cache>/<account>/previews-v1/generated".
        folder = joinPath(QFileInfo(m_downloads.cachedPackageFileOf(named, accountId)).path(),
            QStringLiteral("previews-v1"), QStringLiteral("generated"));
    } catch (...) {
        return failedFuture<void>(std::current_exception());
    }
    const QString json = joinPath(folder, sha256 + QStringLiteral(".json"));
    // Built before the first write, because `preview` is a reference that may be gone when the
    // continuation runs.
    const QByteArray description = generatedPreviewJson(sha256, preview);
    // The picture is written first and its description second, so a description written here has
    // its picture beside it.
    return continueOn(this,
        writeBytesAtomically(joinPath(folder, sha256 + QStringLiteral(".jpg")), preview.jpegBytes),
        [json, description](QFuture<void> jpeg) {
            jpeg.waitForFinished(); // rethrows the picture's failure: then no description
            return writeBytesAtomically(json, description);
        });
}

// Compares the committed row with the package that was sent, because publishVerifiedPackage also
// returns a row that differs. Project, digest and length must agree; a single mismatch throws.
void requirePublishedRevision(const ViewerCloudBackup &revision,
    const ViewerCloudRevisionArtifact &artifact, const QString &projectId)
{
    if (revision.projectId != projectId || revision.sha256 != artifact.sha256
        || revision.byteLength != artifact.byteLength) {
        throw FormatException(QStringLiteral("Nova Cloud revizija nima veljavne identitete."));
    }
}

} // namespace korvane
