/*
 * Uploads a finished package as one object or, above the part size, as a row of parts followed by
 * a manifest listing them. One shared PartedUpload travels through the callbacks: a part is cut on
 * a worker, stored, and then the next index starts, until the byte length is covered. The manifest
 * goes up only after the last part is stored. Once parts are being cut, success and failure both
 * end in finishPartedUpload, which clears the temporary folder and settles the promise.
 */
#include "transfer/viewer_cloud_manifest.h"

#include "base/files.h"
#include "base/sha256.h"
#include "cloud/cloud_future.h"
#include "cloud/library/viewer_cloud_cache_writes.h"
#include "model/background_work_p.h"

#include <QDir>
#include <QFile>
#include <QPointer>

namespace korvane {

namespace {

// One upload of a package in parts: the parts go up in index order, the manifest last.
struct PartedUpload
{
    // Turns null by itself if the object is destroyed between two steps; the upload does not keep
    // it alive.
    QPointer<QObject> context;
    QString basePath;
    // The length the caller states. It decides how many parts are cut.
    qint64 byteLength = 0;
    QString packageFile;
    // Written into the manifest as the caller gave it; the whole package is not hashed again here.
    QString sha256;
    ViewerCloudObjectStore store;
    QString folder;
    QList<ViewerCloudPart> parts;
    SharedPromise<QString> promise;
};

// Worker: the part at `index` read from the package, written flushed into the folder.
ViewerCloudPart cutPackagePart(const PartedUpload &upload, int index, QString *localFile)
{
    const qint64 offset = qint64(index) * ViewerCloudMultipartManifest::kPartBytes;
    // The last part may be shorter. With part size P and a package of 2P + 10 bytes, index 2
    // starts at 2P and wants 10 bytes.
    const qint64 wanted =
        std::min(upload.byteLength - offset, ViewerCloudMultipartManifest::kPartBytes);
    QFile package(upload.packageFile);
    QByteArray bytes;
    if (package.open(QIODevice::ReadOnly) && package.seek(offset)) {
        bytes = package.read(wanted);
    }
    // A failed open or seek leaves `bytes` empty and a truncated package gives too few, so this
    // one comparison catches all three. `wanted` is at least 1, because uploadPartFrom stops
    // before an offset reaches the end.
    if (bytes.size() != wanted) {
        throw FileException(FileFailure::readFailed,
            QStringLiteral("Korvane paketa ni bilo mogoče prebrati v celoti."));
    }
    const QString name = ViewerCloudMultipartManifest::partName(index);
    *localFile = joinPath(upload.folder, name);
    writeFlushedFile(*localFile, bytes);
    return { upload.basePath + u'/' + name, wanted, sha256Hex(bytes) };
}

// The folder goes first, so removal has already been tried when a waiter learns the outcome. A
// successful result is the manifest's path, not that of a part.
void finishPartedUpload(const std::shared_ptr<PartedUpload> &upload, std::exception_ptr failure)
{
    // The folder holds the user's package: it never outlives the upload.
    QDir(upload->folder).removeRecursively();
    if (failure) {
        upload->promise.fail(failure);
    } else {
        upload->promise.resolve(upload->basePath + ViewerCloudMultipartManifest::manifestSuffix());
    }
}

void storeManifest(const std::shared_ptr<PartedUpload> &upload)
{
    // This block catches a failed manifest write or a store call that throws at once; a failure
    // reported later through the future is caught in the callback.
    try {
        const QString file = joinPath(upload->folder, QStringLiteral("manifest.json"));
        writeFlushedFile(file,
            ViewerCloudMultipartManifest::manifestBytes(
                upload->byteLength, upload->sha256, upload->parts));
        whenFinished(upload->context.data(),
            upload->store(ViewerCloudMultipartManifest::manifestMediaType(), file,
                upload->basePath + ViewerCloudMultipartManifest::manifestSuffix()),
            [upload](QFuture<void> stored) {
                try {
                    stored.waitForFinished();
                    finishPartedUpload(upload, nullptr);
                } catch (...) {
                    finishPartedUpload(upload, std::current_exception());
                }
            });
    } catch (...) {
        finishPartedUpload(upload, std::current_exception());
    }
}

void uploadPartFrom(const std::shared_ptr<PartedUpload> &upload, int index)
{
    // Ends the recursion without cutting an empty part: for exactly 2P bytes, indices 0 and 1 are
    // uploaded and index 2 goes straight to the manifest.
    if (qint64(index) * ViewerCloudMultipartManifest::kPartBytes >= upload->byteLength) {
        storeManifest(upload);
        return;
    }
    // Filled by the worker and read only after `cut` has finished, so the two threads never use
    // the string at the same time.
    auto localFile = std::make_shared<QString>();
    QFuture<ViewerCloudPart> cut = runWork<ViewerCloudPart>(
        [upload, index, localFile] { return cutPackagePart(*upload, index, localFile.get()); });
    whenFinished(
        upload->context.data(), cut, [upload, index, localFile](QFuture<ViewerCloudPart> done) {
            try {
                const ViewerCloudPart part = done.result();
                upload->parts.append(part);
                whenFinished(upload->context.data(),
                    upload->store(
                        ViewerCloudMultipartManifest::partMediaType(), *localFile, part.path),
                    [upload, index](QFuture<void> stored) {
                        try {
                            stored.waitForFinished();
                            // The next part is cut only once this one is stored. That keeps
                            // `parts` in index order and one part at a time in memory, while the
                            // local part files stay until the folder is removed.
                            uploadPartFrom(upload, index + 1);
                        } catch (...) {
                            finishPartedUpload(upload, std::current_exception());
                        }
                    });
            } catch (...) {
                finishPartedUpload(upload, std::current_exception());
            }
        });
}

} // namespace

QFuture<QString> ViewerCloudMultipartManifest::uploadPackage(QObject *context,
    const QString &basePath, qint64 byteLength, const QString &packageFile, const QString &sha256,
    ViewerCloudObjectStore store, const QString &folderPrefix)
{
    // A package of exactly kPartBytes still goes up whole, with no temporary folder and no
    // manifest.
    if (byteLength <= kPartBytes) {
        const QString path = basePath + QStringLiteral(".korvane");
        // The store answers on this thread (the client's replies), where then is safe.
        return store(packageMediaType(), packageFile, path).then(QtFuture::Launch::Sync, [path] {
            return path;
        });
    }
    auto upload = std::make_shared<PartedUpload>();
    upload->context = context;
    upload->basePath = basePath;
    upload->byteLength = byteLength;
    upload->packageFile = packageFile;
    upload->sha256 = sha256;
    upload->store = std::move(store);
    try {
        upload->folder = createPrivateTempDir(folderPrefix);
    } catch (...) {
        return failedFuture<QString>(std::current_exception());
    }
    uploadPartFrom(upload, 0);
    return upload->promise.future();
}

} // namespace korvane
