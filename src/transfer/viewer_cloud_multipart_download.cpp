#include "transfer/viewer_cloud_revision_download.h"

#include "base/failure.h"
#include "base/json.h"
#include "base/sha256.h"
#include "cloud/cloud_future.h"
#include "cloud/library/viewer_cloud_backup.h"
#include "model/background_work_p.h"
#include "transfer/hashing_file_writer.h"
#include "transfer/viewer_cloud_manifest.h"

namespace korvane {

namespace {

const char *const kDamagedPartText = "Del varnostne kopije je poškodovan ali nepopoln.";

// One multipart download: the manifest's parts and the output they are joined into.
struct MultipartRun
{
    ViewerCloudBackup revision;
    QString outputFile;
    std::function<void()> requireCurrent;
    ViewerCloudManifest manifest;
    // The output, hashed as the parts are appended; gone once the run has ended.
    std::shared_ptr<HashingFileWriter> output;
    SharedPromise<QString> promise;
    // The batch in flight: how many of its downloads are still running, its first failure and
    // the bytes of its verified parts, kept until they are appended.
    int running = 0;
    std::exception_ptr batchFailure;
    QList<QByteArray> batchBytes;
};

void checkMultipartCurrency(const MultipartRun &run)
{
    if (run.requireCurrent) {
        run.requireCurrent();
    }
}

// Worker: the part's bytes must be exactly the bytes the manifest names. Checked in memory,
// before any of them reaches the output: the output only ever holds verified parts in order,
// and every byte of the package is written to disk once.
void checkDownloadedPart(const QByteArray &bytes, const ViewerCloudPart &part)
{
    if (bytes.size() != part.byteLength || sha256Hex(bytes) != part.sha256) {
        throw FormatException(QString::fromUtf8(kDamagedPartText));
    }
}

// Ends the run: the output is closed (with its digest on success) before the result is given.
void finishMultipart(const std::shared_ptr<MultipartRun> &run, std::exception_ptr failure)
{
    QString digest;
    if (run->output) {
        try {
            if (!failure) {
                digest = run->output->finish();
            }
        } catch (...) {
            failure = std::current_exception();
        }
        run->output->close();
        run->output.reset();
    }
    run->batchBytes.clear();
    if (failure) {
        run->promise.fail(failure);
    } else {
        run->promise.resolve(digest);
    }
}

} // namespace

QFuture<void> ViewerCloudRevisionDownload::downloadMultipart(const ViewerCloudBackup &revision,
    const QString &outputFile, std::function<void()> requireCurrent)
{
    return fetchMultipart(revision, outputFile, std::move(requireCurrent)).then([](const QString &) {});
}

QFuture<QString> ViewerCloudRevisionDownload::fetchMultipart(const ViewerCloudBackup &revision,
    const QString &outputFile, std::function<void()> requireCurrent)
{
    auto run = std::make_shared<MultipartRun>();
    run->revision = revision;
    run->outputFile = outputFile;
    run->requireCurrent = std::move(requireCurrent);
    try {
        checkMultipartCurrency(*run);
    } catch (...) {
        return failedFuture<QString>(std::current_exception());
    }
    using BatchStart = std::function<void(int)>;
    const auto startBatch = std::make_shared<BatchStart>();
    // The batch at `first` starts together; once all of it has finished its parts are joined
    // and the next batch starts. The function reaches itself weakly; the steps in flight hold it.
    *startBatch = [this, run, weakStart = std::weak_ptr<BatchStart>(startBatch)](int first) {
        const std::shared_ptr<BatchStart> startBatch = weakStart.lock();
        const int count = int(run->manifest.parts.size());
        if (first >= count || !startBatch) {
            finishMultipart(run, nullptr);
            return;
        }
        const int end = std::min(count, first + kPartsInFlight);
        run->running = end - first;
        run->batchFailure = nullptr;
        run->batchBytes = QList<QByteArray>(end - first);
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
                finishMultipart(run, std::current_exception());
                return;
            }
            const std::shared_ptr<HashingFileWriter> output = run->output;
            const QList<QByteArray> parts = std::exchange(run->batchBytes, {});
            whenFinished(this, runWork<void>([output, parts] { output->write(parts); }),
                [run, startBatch, end](QFuture<void> appended) {
                    try {
                        appended.waitForFinished();
                    } catch (...) {
                        finishMultipart(run, std::current_exception());
                        return;
                    }
                    (*startBatch)(end);
                });
        };
        for (int index = first; index < end; ++index) {
            const ViewerCloudPart part = run->manifest.parts[index];
            QFuture<QByteArray> fetched;
            try {
                checkMultipartCurrency(*run);
                fetched = downloadObject(part.path, part.byteLength);
            } catch (...) {
                fetched = failedFuture<QByteArray>(std::current_exception());
            }
            const qsizetype slot = index - first;
            whenFinished(this, fetched, [this, run, part, slot, partDone](QFuture<QByteArray> done) {
                QFuture<void> checked;
                QByteArray bytes;
                try {
                    bytes = done.result();
                    checkMultipartCurrency(*run);
                    checked = runWork<void>([bytes, part] { checkDownloadedPart(bytes, part); });
                } catch (...) {
                    partDone(std::current_exception());
                    return;
                }
                whenFinished(this, checked, [run, bytes, slot, partDone](QFuture<void> verified) {
                    try {
                        verified.waitForFinished();
                        run->batchBytes[slot] = bytes;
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
                        downloadSegmented(run->revision, manifest, run->outputFile, run->requireCurrent),
                        [run](QFuture<void> written) {
                            try {
                                written.waitForFinished();
                                run->promise.resolve(QString()); // written elsewhere: not hashed here
                            } catch (...) {
                                run->promise.fail(std::current_exception());
                            }
                        });
                    return;
                }
                run->manifest = ViewerCloudMultipartManifest::parseManifest(manifest, run->revision);
                run->output = std::make_shared<HashingFileWriter>(run->outputFile);
            } catch (...) {
                finishMultipart(run, std::current_exception());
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
