/*
 * Opens projects that other accounts share through a team, revalidates those already open, and
 * loads their card pictures. Each operation takes a scope for the signed-in account, runs as a
 * chain of asynchronous steps that check the scope again after waiting, and settles one promise
 * whose final continuation closes the scope. The backend is asked both before and after the slow
 * work, so a change in between ends in a conflict instead of a mixed result. Two tables keyed by
 * the opened project's address record who opened it and let dispose() reach it.
 */
#include "teams/shared_open/viewer_cloud_shared_projects.h"

#include "base/files.h"
#include "base/service_failures.h"
#include "base/sha256.h"
#include "cloud/cloud_future.h"
#include "cloud/library/viewer_cloud_library_loader.h"
#include "cloud/library/viewer_cloud_load_scope.h"
#include "cloud/previews/viewer_cloud_preview_codec.h"
#include "cloud/previews/viewer_project_covers.h"
#include "cloud/supabase_viewer_cloud_transport.h"
#include "cloud/viewer_cloud_service.h"
#include "cloud/viewer_team_exception.h"
#include "teams/viewer_team_service.h"
#include "transfer/viewer_cloud_revision_download.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

namespace korvane {

namespace {

using FailureSink = std::function<void(std::exception_ptr)>;

// Runs `next` with the result of `future` on `context`'s thread; what fails goes to `fail`.
template <typename T, typename Next>
void sharedStep(QObject *context, QFuture<T> future, FailureSink fail, Next next)
{
    whenSucceeded(context, std::move(future), std::move(next), std::move(fail));
}

bool isSameRevision(const ViewerCloudBackup &first, const ViewerCloudBackup &second)
{
    // Both must agree: the same id with another hash counts as a different revision.
    return first.id == second.id && first.sha256 == second.sha256;
}

// An owner-only folder of its own in the system's temporary folder.
QString makeSharedDownloadFolder()
{
    // QTemporaryDir replaces the six X characters with random ones, so downloads running side by
    // side get separate folders.
    QTemporaryDir folder(QDir::temp().filePath(
        QString::fromLatin1(ViewerCloudSharedProjects::kFolderPrefix) + QStringLiteral("XXXXXX")));
    if (!folder.isValid()) {
        throw FileException(
            FileFailure::writeFailed, QStringLiteral("Could not create a download folder."));
    }
    // Otherwise the folder would be deleted when this function returns. From here on the caller
    // has to remove it, through the failure handler while opening and through the opened project's
    // clean-up afterwards.
    folder.setAutoRemove(false);
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder.path();
}

void removeFolderQuietly(const QString &folder)
{
    // An empty path must not reach QDir, which would take it as the current directory and delete
    // that. It does occur: an opening that fails before its folder is made passes an empty string.
    if (!folder.isEmpty()) {
        QDir(folder).removeRecursively();
    }
}

} // namespace

ViewerCloudSharedProjects::ViewerCloudSharedProjects(ViewerCloudService &service,
    ViewerTeamService &teams, ViewerCloudRevisionDownload &downloads, QObject *parent)
    : QObject(parent)
    , m_service(service)
    , m_teams(teams)
    , m_downloads(downloads)
{
}

ViewerCloudSharedProjects::~ViewerCloudSharedProjects()
{
    dispose();
}

bool ViewerCloudSharedProjects::isUsable() const
{
    // The account is tested last and must be present, so callers may dereference account()
    // directly after a true answer.
    return !m_disposed && !m_service.isDisposed() && m_service.account().has_value();
}

ViewerCloudSharedProjects::Scope ViewerCloudSharedProjects::openScope(const QString &accountId)
{
    const Scope scope = ViewerCloudLibraryLoadScope::open(m_service.transport(), accountId);
    // Kept here as well, so that dispose() can close the scopes of operations still under way.
    m_scopes.insert(scope);
    // Sign-in and sign-out invalidate it with the library's own scopes.
    m_service.library().holdScope(scope);
    return scope;
}

void ViewerCloudSharedProjects::closeScope(const Scope &scope)
{
    scope->dispose();
    // Erasing by value tolerates a scope that is already gone, which happens when dispose() closed
    // it before the operation's own last step ran.
    m_scopes.erase(scope);
    // A service that is already disposed is not asked for its library any more.
    if (!m_service.isDisposed()) {
        m_service.library().releaseScope(scope);
    }
}

std::optional<QString> ViewerCloudSharedProjects::openerOf(
    const ViewerTeamOpenedProject *opened) const
{
    // The address serves only as a key and is not dereferenced. No value means the project was
    // never kept here or has been cleaned up since.
    const auto found = m_openedBy.find(opened);
    return found == m_openedBy.end() ? std::nullopt : std::optional(found->second);
}

// Writes the revision's bytes to `file`, either through the multipart download or as one object
// streamed chunk by chunk. The returned future fails when the file cannot be opened or written, or
// when a single object has the wrong length. The hash is not compared for a single object;
// openSharedProject() does that on the finished file.
QFuture<void> ViewerCloudSharedProjects::downloadRevision(
    const ViewerCloudBackup &revision, const QString &file, const Scope &scope)
{
    const auto requireCurrent = [scope] { scope->requireCurrent(); };
    if (revision.isMultipart()) {
        // Parts and segments of another owner's revision: the scope, not the owner, guards it.
        return m_downloads.downloadMultipart(revision, file, requireCurrent);
    }
    // File, byte count and failure flag are shared between the chunk sink and the continuation,
    // both of which run after this method has returned.
    auto output = std::make_shared<QFile>(file);
    if (!output->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return failedFuture<void>(FileException(
            FileFailure::writeFailed, QStringLiteral("Could not write %1.").arg(file)));
    }
    auto written = std::make_shared<qint64>(0);
    auto writeFailed = std::make_shared<bool>(false);
    // Bytes are counted as received, whether or not they could be written. After one short write
    // the flag stays set and, through the short-circuit, later chunks are no longer written, so
    // the file gets no gap followed by more data.
    const auto sink = [output, written, writeFailed](const QByteArray &chunk) {
        *written += chunk.size();
        *writeFailed = *writeFailed || output->write(chunk) != chunk.size();
    };
    return continueOn(this,
        m_downloads.downloadObject(revision.storagePath, revision.byteLength, sink),
        [output, written, writeFailed, requireCurrent, expected = revision.byteLength](
            QFuture<QByteArray> done) {
            finishedResult(done); // rethrows the download's failure
            requireCurrent();
            // flush() pushes out what QFile still buffers, so a full disk shows up here rather
            // than unnoticed on close. Write trouble is reported before the length, as the count
            // covers received bytes and could look right for a damaged file.
            if (*writeFailed || !output->flush()) {
                throw FileException(FileFailure::writeFailed,
                    QStringLiteral("Could not write %1.").arg(output->fileName()));
            }
            output->close();
            // With 1000 bytes expected, 999 or 1001 received both fail.
            if (*written != expected) {
                throw FormatException(
                    QStringLiteral("Dolžina ali SHA-256 prenesene kopije se ne ujema."));
            }
        });
}

// Wraps the downloaded package in an opened project and enters it in both tables. The caller gets
// the owning pointer, while m_opened holds only a weak one, so the table does not keep a project
// alive.
std::shared_ptr<ViewerTeamOpenedProject> ViewerCloudSharedProjects::keepOpened(
    const ViewerTeamSharedProject &project, const QString &file, const QString &folder,
    const QString &accountId)
{
    // The clean-up needs the project's address as its key, but is passed to the constructor before
    // that address exists. The slot is filled right afterwards. Capturing the shared pointer
    // instead would make the project own itself.
    auto slot = std::make_shared<const ViewerTeamOpenedProject *>(nullptr);
    QPointer<ViewerCloudSharedProjects> self(this);
    auto opened =
        std::make_shared<ViewerTeamOpenedProject>(project, file, folder, [self, slot, folder] {
            // The folder is removed even when this object has gone first; only the table entries
            // depend on it.
            if (self) {
                self->m_openedBy.erase(*slot);
                self->m_opened.erase(*slot);
            }
            removeFolderQuietly(folder);
            return QtFuture::makeReadyFuture();
        });
    *slot = opened.get();
    m_openedBy[opened.get()] = accountId;
    m_opened[opened.get()] = opened;
    return opened;
}

// Runs resolve, download, verification and a second resolve in turn, and hands out the project
// only when all have passed. Any failure on the way removes the download folder and fails the
// promise.
QFuture<std::shared_ptr<ViewerTeamOpenedProject>> ViewerCloudSharedProjects::openSharedProject(
    const ViewerTeamSharedProject &shared)
{
    using Opened = std::shared_ptr<ViewerTeamOpenedProject>;
    if (!isUsable()) {
        return failedFuture<Opened>(ViewerTeamException(ViewerTeamFailure::signInRequired));
    }
    // Taken once at the start: the scope is bound to this account, and it is recorded as the
    // opener, which revalidateSharedProject() later compares with the account signed in then.
    const QString accountId = m_service.account()->id;
    const Scope scope = openScope(accountId);
    struct Opening
    {
        ViewerCloudBackup revision;
        QString folder;
        QString file;
    };
    // Shared by the steps and the failure handler, so the handler sees the folder as soon as it is
    // made.
    auto opening = std::make_shared<Opening>();
    SharedPromise<Opened> promise;
    const FailureSink fail = [promise, opening](std::exception_ptr failure) {
        removeFolderQuietly(opening->folder);
        promise.fail(failure);
    };
    const QString ownerId = shared.project.ownerId;
    const QString projectId = shared.project.projectId;
    const QString teamId = shared.teamId;
    sharedStep(this, m_teams.resolveSharedProject(ownerId, projectId, teamId), fail,
        [this, scope, opening, fail, promise, ownerId, projectId, teamId, accountId](
            const ViewerTeamSharedProject &first) {
            // Checked before the folder is made, so an opening whose scope has ended meanwhile
            // leaves nothing on disk.
            scope->requireCurrent();
            opening->revision = first.backup;
            opening->folder = makeSharedDownloadFolder();
            opening->file = QDir(opening->folder).filePath(QString::fromLatin1(kPackageFileName));
            sharedStep(this, downloadRevision(first.backup, opening->file, scope), fail,
                [this, scope, opening, fail, promise, ownerId, projectId, teamId, accountId]() {
                    scope->requireCurrent();
                    // Checks the closed file on disk, which covers both download paths, against
                    // the length and hash of the first reading.
                    const QFuture<bool> verified = ViewerCloudRevisionDownload::isVerifiedPath(
                        opening->file, opening->revision.byteLength, opening->revision.sha256);
                    sharedStep(this, verified, fail,
                        [this, scope, opening, fail, promise, ownerId, projectId, teamId,
                            accountId](bool ok) {
                            scope->requireCurrent();
                            if (!ok) {
                                throw ViewerTeamException::invalidData();
                            }
                            // The download may take long, so the project is looked up again. If
                            // the owner has saved a new revision meanwhile, the package just
                            // fetched is outdated and the opening ends in a conflict.
                            sharedStep(this,
                                m_teams.resolveSharedProject(ownerId, projectId, teamId), fail,
                                [this, scope, opening, promise, accountId](
                                    const ViewerTeamSharedProject &second) {
                                    scope->requireCurrent();
                                    if (!isSameRevision(opening->revision, second.backup)) {
                                        throw ViewerTeamException(ViewerTeamFailure::conflict);
                                    }
                                    // The second reading is kept, not the first, since its
                                    // revision is the same but its other details are fresher.
                                    promise.resolve(keepOpened(
                                        second, opening->file, opening->folder, accountId));
                                });
                        });
                });
        });
    // Runs for success and failure alike: the scope is closed first, then finishedResult() passes
    // on the value or rethrows.
    return continueOn(this, promise.future(), [this, scope](QFuture<Opened> done) {
        closeScope(scope);
        return finishedResult(done);
    });
}

// Confirms that an opened project may still be used: the backend must report the same identity and
// revision before and after the local package is verified. On success it returns the fresh
// reading.
QFuture<ViewerTeamSharedProject> ViewerCloudSharedProjects::revalidateSharedProject(
    const std::shared_ptr<ViewerTeamOpenedProject> &opened)
{
    if (!isUsable()) {
        return failedFuture<ViewerTeamSharedProject>(
            ViewerTeamException(ViewerTeamFailure::signInRequired));
    }
    const QString accountId = m_service.account()->id;
    // An empty optional differs from every account id, so a project that has been cleaned up is
    // refused here in the same way as one opened by another account.
    if (!opened || openerOf(opened.get()) != accountId) {
        return failedFuture<ViewerTeamSharedProject>(ViewerTeamException::accountChanged());
    }
    const Scope scope = openScope(accountId);
    // A copy, so both readings are compared with the state at the start even if the opened
    // project's metadata changes meanwhile.
    const ViewerTeamSharedProject kept = opened->project();
    // Each reading: still open under this account, the same identity and the same revision.
    const auto checkReading = [this, scope, opened, kept, accountId](
                                  const ViewerTeamSharedProject &fresh) {
        scope->requireCurrent();
        // The entry is looked up again because the project can be disposed while a request is
        // running, which removes it from the table.
        if (openerOf(opened.get()) != accountId) {
            throw ViewerTeamException::accountChanged();
        }
        if (fresh.identity() != kept.identity()
            || !isSameOpenedRevision(kept.backup, fresh.backup)) {
            throw ViewerTeamException(ViewerTeamFailure::conflict);
        }
    };
    SharedPromise<ViewerTeamSharedProject> promise;
    // Unlike in openSharedProject(), a failure leaves the folder alone, because it belongs to the
    // opened project and goes with that project's clean-up.
    const FailureSink fail = [promise](std::exception_ptr failure) { promise.fail(failure); };
    const auto resolve = [this, kept] {
        return m_teams.resolveSharedProject(
            kept.project.ownerId, kept.project.projectId, kept.teamId);
    };
    sharedStep(this, resolve(), fail,
        [this, scope, opened, kept, accountId, checkReading, resolve, fail, promise](
            const ViewerTeamSharedProject &first) {
            checkReading(first);
            // Reads the package on disk again, so a file altered or shortened since the download
            // is noticed.
            const QFuture<bool> verified = ViewerCloudRevisionDownload::isVerifiedPath(
                opened->packagePath(), kept.backup.byteLength, kept.backup.sha256);
            sharedStep(this, verified, fail,
                [this, scope, opened, accountId, checkReading, resolve, fail, promise](bool ok) {
                    scope->requireCurrent();
                    if (openerOf(opened.get()) != accountId) {
                        throw ViewerTeamException::accountChanged();
                    }
                    if (!ok) {
                        throw ViewerTeamException::invalidData();
                    }
                    sharedStep(this, resolve(), fail,
                        [opened, checkReading, promise](const ViewerTeamSharedProject &second) {
                            checkReading(second);
                            // Updated only after the second reading has passed, so a failed
                            // revalidation leaves the opened project as it was.
                            opened->updateValidatedProjectMetadata(second);
                            promise.resolve(second);
                        });
                });
        });
    return continueOn(this, promise.future(), [this, scope](QFuture<ViewerTeamSharedProject> done) {
        closeScope(scope);
        return finishedResult(done);
    });
}

QFuture<ViewerTeamProjectPreviewMetadata> ViewerCloudSharedProjects::readPreviewMetadata(
    const ViewerTeamSharedProject &shared, const Scope &scope)
{
    Json parameters = Json::object();
    parameters["p_team_id"] = shared.teamId.toStdString();
    parameters["p_owner_id"] = shared.project.ownerId.toStdString();
    parameters["p_project_id"] = shared.project.projectId.toStdString();
    QFuture<Json> answer =
        m_service.transport().teamRpc(QStringLiteral("viewer_team_project_preview"), parameters);
    return continueOn(this, answer, [scope, shared](QFuture<Json> done) {
        const Json reply = finishedResult(done);
        scope->requireCurrent();
        ViewerTeamProjectPreviewMetadata metadata =
            ViewerTeamProjectPreviewMetadata::fromJson(reply);
        // The reply has to describe the very project and revision the caller asked about; a newer
        // revision gives a conflict, not a picture for the wrong state.
        if (metadata.project.identity() != shared.identity()
            || !isSameRevision(metadata.project.backup, shared.backup)) {
            throw ViewerTeamException(ViewerTeamFailure::conflict);
        }
        return metadata;
    });
}

// Fetches one picture for a shared project's card: metadata, bounded download, checks, conversion
// where needed, then the metadata again. Having no picture is a normal result with no value, while
// damaged data or a change on the way is a failure.
QFuture<std::optional<ViewerTeamProjectPreview>>
ViewerCloudSharedProjects::loadSharedProjectPreview(const ViewerTeamSharedProject &shared)
{
    using Picture = std::optional<ViewerTeamProjectPreview>;
    // Without a signed-in account this yields no picture instead of the sign-in failure the other
    // operations report.
    if (!isUsable()) {
        return QtFuture::makeReadyFuture(Picture());
    }
    const Scope scope = openScope(m_service.account()->id);
    SharedPromise<Picture> promise;
    const FailureSink fail = [promise](std::exception_ptr failure) { promise.fail(failure); };
    sharedStep(this, readPreviewMetadata(shared, scope), fail,
        [this, scope, shared, fail, promise](const ViewerTeamProjectPreviewMetadata &first) {
            // The owner's chosen card image first, else the published preview.
            QString path;
            qint64 length = 0;
            QString sha256;
            if (first.cardImage) {
                path = first.cardImage->storagePath;
                length = first.cardImage->byteLength;
                sha256 = first.cardImage->sha256;
            } else if (first.preview) {
                path = first.preview->storagePath;
                length = first.preview->byteLength;
                sha256 = first.preview->sha256;
            } else {
                promise.resolve(Picture());
                return;
            }
            sharedStep(this, m_service.transport().downloadBounded(path, length), fail,
                [this, scope, shared, first, length, sha256, fail, promise](
                    const QByteArray &bytes) {
                    scope->requireCurrent();
                    // The length is compared first, so bytes of the wrong size are rejected
                    // without hashing them.
                    if (bytes.size() != length || sha256Hex(bytes) != sha256) {
                        throw ViewerTeamException::invalidData();
                    }
                    // A matching hash shows only that the bytes are the announced ones, not that
                    // they form a usable JPEG, hence this separate check.
                    sharedStep(this, validateViewerCloudPreviewJpeg(bytes), fail,
                        [this, scope, shared, first, bytes, fail, promise](bool isPicture) {
                            if (!isPicture) {
                                throw ViewerTeamException::invalidData();
                            }
                            scope->requireCurrent();
                            // A card image is used as downloaded, whereas a published preview is
                            // first made into a cover with the help of its capture count.
                            // Dereferencing first.preview is valid here, because the case with
                            // neither has already returned.
                            const QFuture<QByteArray> picture = first.cardImage
                                ? QtFuture::makeReadyFuture(bytes)
                                : createViewerProjectCoverFromCloudPreview(
                                    first.preview->captureCount, bytes);
                            sharedStep(this, picture, fail,
                                [this, scope, shared, first, fail, promise](
                                    const QByteArray &cover) {
                                    scope->requireCurrent();
                                    sharedStep(this, readPreviewMetadata(shared, scope), fail,
                                        [first, cover, promise](
                                            const ViewerTeamProjectPreviewMetadata &second) {
                                            // Download and conversion take time, so a picture
                                            // replaced meanwhile is caught by comparing the
                                            // fingerprints of both readings.
                                            if (second.fingerprint() != first.fingerprint()) {
                                                throw ViewerTeamException(
                                                    ViewerTeamFailure::conflict);
                                            }
                                            // Identity and revision hash travel with the picture,
                                            // so the receiver can tell which state of the project
                                            // it shows.
                                            promise.resolve(Picture(
                                                ViewerTeamProjectPreview{ first.project.identity(),
                                                    first.project.backup.sha256, cover,
                                                    first.captureCount }));
                                        });
                                });
                        });
                });
        });
    return continueOn(this, promise.future(), [this, scope](QFuture<Picture> done) {
        closeScope(scope);
        return finishedResult(done);
    });
}

void ViewerCloudSharedProjects::dispose()
{
    if (m_disposed) {
        return;
    }
    // Set before the clean-up starts, so isUsable() turns away new operations from here on and a
    // repeated call, such as the destructor's, returns at once.
    m_disposed = true;
    // Each clean-up takes its project out of the tables, so walk a copy.
    const auto opened = m_opened;
    for (const auto &[key, weak] : opened) {
        // The lock gives null when the last owner has already let the project go; there is then
        // nothing left to dispose.
        if (const auto project = weak.lock()) {
            project->dispose();
        }
    }
    // Removes what the loop left behind, such as entries of projects that no longer exist.
    m_openedBy.clear();
    m_opened.clear();
    // closeScope() erases from m_scopes and takes its scope by reference, so walking the set
    // itself would invalidate both the iterator and the argument.
    const std::set<Scope> scopes = m_scopes;
    for (const Scope &scope : scopes) {
        closeScope(scope);
    }
}

} // namespace korvane
