/*
 * Stores a move's package in cloud storage under a path derived from its content, so that
 * repeating an upload finds its own earlier objects. upload builds the path and hands the cutting
 * and the manifest to ViewerCloudMultipartManifest, which stores its objects through put. put
 * tries to create the object; when the path is taken, compareExistingMoveObject reads it back and
 * accepts only identical bytes. The guard runs again after each wait, so a changed account stops
 * the chain before its next step.
 */
#include "transfer/viewer_capture_move_upload.h"

#include "base/failure.h"
#include "base/files.h"
#include "base/sha256.h"
#include "base/when_finished.h"
#include "cloud/cloud_future.h"
#include "model/background_work_p.h"
#include "transfer/viewer_cloud_manifest.h"

#include <QFileInfo>

namespace korvane::captureMoveUpload {

namespace {

FormatException differentExistingObject()
{
    return FormatException(QStringLiteral("Obstoječi nespremenljivi objekt ima drugačne podatke."));
}

// Worker: the stored bytes are the local file's, by length and SHA-256.
bool isSameAsLocalFile(const QString &filePath, const QByteArray &stored)
{
    // The lengths are compared first, which saves hashing the file when they differ.
    return QFileInfo(filePath).size() == stored.size()
        && sha256HexOfFile(filePath) == sha256Hex(stored);
}

// An object that was there already: read back at most the local length and compared.
void compareExistingMoveObject(QObject *context, ViewerCloudCaptureMoveTransport &transport,
    const Guard &guard, const QString &filePath, const QString &storagePath,
    const SharedPromise<void> &promise)
{
    // Serves both as the download limit and as the length the stored object must have.
    const qint64 localLength = QFileInfo(filePath).size();
    whenFinished(context, transport.downloadObject(storagePath, localLength),
        [context, guard, filePath, localLength, promise](QFuture<QByteArray> fetched) {
            try {
                const QByteArray stored = fetched.result();
                guard();
                // A different length settles the matter without starting a worker.
                if (stored.size() != localLength) {
                    throw differentExistingObject();
                }
                // Hashing reads the whole file, so it runs on a worker and the comparison
                // continues on the context's thread.
                whenFinished(context, runWork<bool>([filePath, stored] {
                    return isSameAsLocalFile(filePath, stored);
                }),
                    [guard, promise](QFuture<bool> same) {
                        try {
                            if (!same.result()) {
                                throw differentExistingObject();
                            }
                            // The account may have changed during hashing; matching bytes alone do
                            // not complete the upload.
                            guard();
                            promise.resolve();
                        } catch (...) {
                            promise.fail(std::current_exception());
                        }
                    });
            } catch (...) {
                promise.fail(std::current_exception());
            }
        });
}

} // namespace

QFuture<void> put(QObject *context, ViewerCloudCaptureMoveTransport &transport, Guard guard,
    const QString &mediaType, const QString &filePath, const QString &storagePath)
{
    QFuture<bool> created;
    // A guard that throws here stops the upload before storage is touched; the caller gets a
    // failed future, not an exception.
    try {
        guard();
        created = transport.createImmutableObject(mediaType, filePath, storagePath);
    } catch (...) {
        return failedFuture<void>(std::current_exception());
    }
    SharedPromise<void> promise;
    whenFinished(context, created,
        [context, &transport, guard, filePath, storagePath, promise](QFuture<bool> done) {
            try {
                // False means that the path was already taken, which is not an error yet: an
                // interrupted earlier attempt may have stored the same bytes.
                const bool isNew = done.result();
                guard();
                if (isNew) {
                    promise.resolve();
                    return;
                }
                compareExistingMoveObject(
                    context, transport, guard, filePath, storagePath, promise);
            } catch (...) {
                promise.fail(std::current_exception());
            }
        });
    return promise.future();
}

QFuture<QString> upload(QObject *context, ViewerCloudCaptureMoveTransport &transport, Guard guard,
    const QString &ownerId, const QString &projectId,
    const ViewerCloudCaptureMoveRevision &revision)
{
    // The hash is part of the path: owner o1 and project p1 give o1/p1/ followed by the SHA-256. A
    // retry of the same revision meets the same path, other content gets another.
    const QString basePath = ownerId + u'/' + projectId + u'/' + revision.sha256;
    // Passed to the manifest code as its way to store, so a single package, a part and a manifest
    // get the same guard and comparison. The transport is held by reference.
    ViewerCloudObjectStore store = [context, &transport, guard](const QString &mediaType,
                                       const QString &filePath, const QString &storagePath) {
        return put(context, transport, guard, mediaType, filePath, storagePath);
    };
    QFuture<QString> uploaded = ViewerCloudMultipartManifest::uploadPackage(context, basePath,
        revision.byteLength, revision.packageFile, revision.sha256, std::move(store),
        QStringLiteral("korvane-capture-move-"));
    return continueOn(context, uploaded, [](QFuture<QString> done) {
        try {
            return finishedResult(done);
        } catch (const FileException &failure) {
            // The parts' cutter found the package shorter than its length.
            if (failure.kind() == FileFailure::readFailed
                && failure.message() == u"Korvane paketa ni bilo mogoče prebrati v celoti.") {
                throw FormatException(QStringLiteral("Paket premika ni popoln."));
            }
            throw;
        }
    });
}

} // namespace korvane::captureMoveUpload
