#include "transfer/viewer_cloud_revision_download.h"

#include "base/failure.h"
#include "base/files.h"
#include "base/json.h"
#include "cloud/cloud_future.h"
#include "cloud/library/viewer_cloud_backup.h"
#include "transfer/file_region_hash.h"
#include "transfer/streamed_file_write.h"
#include "transfer/viewer_cloud_manifest.h"

#include <QFile>

namespace korvane {

namespace {

const char *const kDamagedPartText = "Del varnostne kopije je poškodovan ali nepopoln.";

// One multipart download: the manifest's parts and the output they are written into.
struct MultipartRun
{
    ViewerCloudBackup revision;
    QString outputFile;
    std::function<void()> requireCurrent;
    ViewerCloudManifest manifest;
    QList<qint64> partOffsets; // where each part begins in the output
    SharedPromise<QString> promise;
    // The batch in flight: how many of its downloads are still running and its first failure.
    int running = 0;
    std::exception_ptr batchFailure;
    // The package's hash, taken batch after batch in index order on a worker.
    std::unique_ptr<FileRegionHash> packageHash;
};

void checkMultipartCurrency(const MultipartRun &run)
{
    if (run.requireCurrent) {
        run.requireCurrent();
    }
}

// The part's bytes must be exactly the bytes the manifest names.
void checkWrittenPart(StreamedFileWrite &written, const ViewerCloudPart &part)
{
    if (written.written() != part.byteLength || written.hexDigest() != part.sha256) {
        throw FormatException(QString::fromUtf8(kDamagedPartText));
    }
}

// Ends the run once the package's hash has stopped reading the output: the result is its
// digest, or the run's failure, else the hash's. The handler holds the promise, never the run:
// it may be let go on the hash's worker, and the run's last owner must not be there, where
// ending the hash's queue would wait for itself.
void finishMultipart(
    QObject *context, const std::shared_ptr<MultipartRun> &run, std::exception_ptr failure)
{
    whenFinished(context, run->packageHash->result(),
        [promise = run->promise, failure](QFuture<QString> hashed) {
            if (failure) {
                promise.fail(failure);
                return;
            }
            try {
                promise.resolve(hashed.result());
            } catch (...) {
                promise.fail(std::current_exception());
            }
        });
}

} // namespace

QFuture<void> ViewerCloudRevisionDownload::downloadMultipart(const ViewerCloudBackup &revision,
    const QString &outputFile, std::function<void()> requireCurrent)
{
    // The download finishes on this thread (its steps run here): then is safe.
    return fetchMultipart(revision, outputFile, std::move(requireCurrent))
        .then([](const QString &) {});
}

QFuture<QString> ViewerCloudRevisionDownload::fetchMultipart(const ViewerCloudBackup &revision,
    const QString &outputFile, std::function<void()> requireCurrent)
{
    auto run = std::make_shared<MultipartRun>();
    run->revision = revision;
    run->outputFile = outputFile;
    run->packageHash = std::make_unique<FileRegionHash>(outputFile);
    run->requireCurrent = std::move(requireCurrent);
    try {
        checkMultipartCurrency(*run);
    } catch (...) {
        return failedFuture<QString>(std::current_exception());
    }
    using BatchStart = std::function<void(int)>;
    const auto startBatch = std::make_shared<BatchStart>();
    // The batch at `first` starts together, each part streaming into its place in the output;
    // once all of it has finished, its stretch of the output joins the package's hash and the
    // next batch starts. The function reaches itself weakly; the steps in flight hold it.
    *startBatch = [this, run, weakStart = std::weak_ptr<BatchStart>(startBatch)](int first) {
        const std::shared_ptr<BatchStart> startBatch = weakStart.lock();
        const int count = int(run->manifest.parts.size());
        if (first >= count || !startBatch) {
            finishMultipart(this, run, nullptr);
            return;
        }
        const int end = std::min(count, first + kPartsInFlight);
        run->running = end - first;
        run->batchFailure = nullptr;
        const auto partDone = [this, run, startBatch, first, end](std::exception_ptr failure) {
            if (failure && !run->batchFailure) {
                run->batchFailure = failure;
            }
            if (--run->running > 0) {
                return;
            }
            try {
                if (run->batchFailure) {
                    std::rethrow_exception(run->batchFailure);
                }
                checkMultipartCurrency(*run);
            } catch (...) {
                finishMultipart(this, run, std::current_exception());
                return;
            }
            const qint64 offset = run->partOffsets[first];
            const qint64 length = run->partOffsets[end] - offset;
            run->packageHash->addRegion(offset, length);
            (*startBatch)(end);
        };
        for (int index = first; index < end; ++index) {
            const ViewerCloudPart part = run->manifest.parts[index];
            std::shared_ptr<StreamedFileWrite> stream;
            QFuture<QByteArray> fetched;
            try {
                checkMultipartCurrency(*run);
                stream = StreamedFileWrite::open(run->outputFile, run->partOffsets[index], false);
                fetched = downloadObject(part.path, part.byteLength,
                    [stream](const QByteArray &chunk) { stream->append(chunk); });
            } catch (...) {
                partDone(std::current_exception());
                continue;
            }
            whenFinished(
                this, fetched, [this, run, part, stream, partDone](QFuture<QByteArray> done) {
                    // The part ends once its last write has and its file is closed, so that
                    // nothing deletes the output under a write.
                    whenFinished(this, stream->finish(),
                        [run, part, stream, done, partDone](QFuture<void> written) mutable {
                            try {
                                done.waitForFinished();
                                written.waitForFinished();
                                checkMultipartCurrency(*run);
                                checkWrittenPart(*stream, part);
                                partDone(nullptr);
                            } catch (...) {
                                partDone(std::current_exception());
                            }
                        });
                });
        }
    };
    whenFinished(this, downloadObject(revision.storagePath, kMaxManifestDownloadBytes),
        [this, run, startBatch](QFuture<QByteArray> done) {
            QByteArray manifest;
            try {
                manifest = done.result();
                checkMultipartCurrency(*run);
                if (isSegmentedManifest(manifest)) {
                    whenFinished(this,
                        downloadSegmented(
                            run->revision, manifest, run->outputFile, run->requireCurrent),
                        [run](QFuture<void> written) {
                            try {
                                written.waitForFinished();
                                run->promise.resolve(
                                    QString()); // written elsewhere: not hashed here
                            } catch (...) {
                                run->promise.fail(std::current_exception());
                            }
                        });
                    return;
                }
                run->manifest =
                    ViewerCloudMultipartManifest::parseManifest(manifest, run->revision);
                run->partOffsets.append(0);
                for (const ViewerCloudPart &part : run->manifest.parts) {
                    run->partOffsets.append(run->partOffsets.last() + part.byteLength);
                }
                // The output starts empty; each part then writes its own stretch of it.
                QFile output(run->outputFile);
                if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                    throw FileException(FileFailure::writeFailed,
                        QStringLiteral("Could not write %1.").arg(run->outputFile));
                }
            } catch (...) {
                finishMultipart(this, run, std::current_exception());
                return;
            }
            (*startBatch)(0);
        });
    return run->promise.future();
}

bool ViewerCloudRevisionDownload::isSegmentedManifest(const QByteArray &manifest)
{
    if (manifest.isEmpty() || manifest.size() > kMaxManifestDownloadBytes) {
        return false;
    }
    try {
        const Json value = parseJson(manifest);
        const auto format = value.is_object() ? value.find("format") : value.end();
        return value.is_object() && format != value.end() && format->is_string()
            && format->get<std::string>() == "korvane-cloud-segments-v2";
    } catch (const FormatException &) {
        return false; // the multipart reader words the failure
    }
}

} // namespace korvane
