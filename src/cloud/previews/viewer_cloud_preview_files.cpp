/*
 * Keeps preview pictures in a cache folder per owner and gives them back only after length,
 * SHA-256 and JPEG check have agreed. A generated preview is a pair of files, the JPEG and a JSON
 * record that describes it. Writing stores the JPEG first and the record second, and deleting
 * queues the record first, so the record acts as the mark of a complete pair. File reads run on a
 * background worker and the next step follows when its future ends. Reading turns failures into
 * "none" and removes what did not verify, whereas writing reports failures to the caller.
 */
#include "cloud/previews/viewer_cloud_preview_files.h"

#include "base/async.h"
#include "base/files.h"
#include "base/json.h"
#include "base/sha256.h"
#include "cloud/cloud_future.h"
#include "cloud/library/viewer_cloud_cache_writes.h"
#include "cloud/library/viewer_cloud_library_cache.h"
#include "cloud/library/viewer_cloud_preview_metadata.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cmath>

namespace korvane {

namespace {

// The digest becomes a file name, so anything else is refused before a path is built. Returning
// the text lets the path functions check it in place.
QString checkedPreviewDigest(const QString &sha256)
{
    if (!isSha256Hex(sha256)) {
        throw FormatException(QStringLiteral("Cloud preview digest is invalid."));
    }
    return sha256;
}

QString previewCacheFolder(const QString &cacheRoot, const QString &ownerId)
{
    return joinPath(cloudAccountCacheFolder(cacheRoot, ownerId), QStringLiteral("previews-v1"));
}

// Deletes in the file's queue, so that a delete never overtakes a write queued before it.
QFuture<void> deletePreviewFileInQueue(const QString &file)
{
    return serializeAtomicCacheWrite<void>(
        file, std::function<void()>([file] { deleteFileBestEffort(file); }));
}

// Both deletes queued in order, record first, each in its file's queue; the future ends when
// both are done. The delete that ends last finishes it, on its queue's worker.
QFuture<void> deleteGeneratedPreviewFiles(const QString &recordFile, const QString &jpegFile)
{
    SharedPromise<void> done;
    // The two files have separate queues, so the deletes may end in either order and on different
    // workers. The atomic count goes from 2 to 1 to 0, and just one of them sees 0 and finishes
    // the promise. The start value must match the number of files in the loop.
    auto remaining = std::make_shared<std::atomic<int>>(2);
    for (const QString &file : { recordFile, jpegFile }) {
        (void)serializeAtomicCacheWrite<void>(file, std::function<void()>([file, done, remaining] {
            deleteFileBestEffort(file);
            if (--*remaining == 0) {
                done.resolve();
            }
        }));
    }
    return done.future();
}

// A whole number given as an integer or as a finite real without a fraction.
std::optional<qint64> previewRecordWholeNumber(const Json &value)
{
    if (value.is_number_integer()) {
        return value.get<qint64>();
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // 720.0 gives 720, while 720.5, infinity and NaN are refused. The bound lies below 2^53,
        // up to which a double holds whole numbers exactly, and it keeps the conversion to qint64
        // in range.
        if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 9.0e15) {
            return qint64(number);
        }
    }
    return std::nullopt;
}

// Holds the values that vary between records; version, width and height are compared with fixed
// numbers and then dropped.
struct GeneratedPreviewRecord
{
    int captureCount = 0;
    qint64 byteLength = 0;
    QString sha256;
};

// The checked record; throws FormatException with the cache's texts.
GeneratedPreviewRecord readGeneratedPreviewRecord(
    const QString &recordFile, const QString &revisionSha256)
{
    const QString invalid = QStringLiteral("Generated preview cache is invalid.");
    if (QFileInfo(recordFile).size() > kMaxGeneratedPreviewRecordBytes) {
        throw FormatException(QStringLiteral("Generated preview cache is too large."));
    }
    QFile file(recordFile);
    if (!file.open(QIODevice::ReadOnly)) {
        throw FormatException(invalid);
    }
    // The read is bounded as well, so a file that grows after the size test above cannot fill
    // memory.
    const Json record = parseJson(file.read(kMaxGeneratedPreviewRecordBytes + 1));
    if (!record.is_object()) {
        throw FormatException(invalid);
    }
    // A missing key becomes a JSON null, which fails the comparisons and type tests below just as
    // a wrong value does.
    const auto member = [&record](const char *key) {
        const auto found = record.find(key);
        return found == record.end() ? Json() : *found;
    };
    const std::optional<qint64> byteLength = previewRecordWholeNumber(member("byteLength"));
    const std::optional<qint64> captureCount = previewRecordWholeNumber(member("captureCount"));
    const Json sha = member("sha256");
    // The revision inside the record must match the one asked for, so a record lying under another
    // revision's name is refused. The optionals are tested before they are dereferenced.
    const bool valid = member("revisionSha256") == Json(revisionSha256.toStdString())
        && previewRecordWholeNumber(member("variantVersion")) == 1
        && previewRecordWholeNumber(member("width")) == 720
        && previewRecordWholeNumber(member("height")) == 405 && byteLength && *byteLength >= 1
        && *byteLength <= kMaxCloudPictureBytes && captureCount && *captureCount >= 1
        && *captureCount <= ViewerCloudPreviewMetadata::kMaxCaptureCount && sha.is_string()
        && isSha256Hex(qStringFromJson(sha));
    if (!valid) {
        throw FormatException(invalid);
    }
    // The range check has to come before this narrowing of the count to int.
    return GeneratedPreviewRecord{ int(*captureCount), *byteLength, qStringFromJson(sha) };
}

} // namespace

QString publishedPreviewFile(
    const QString &cacheRoot, const QString &ownerId, const QString &sha256)
{
    return joinPath(previewCacheFolder(cacheRoot, ownerId), QStringLiteral("published"),
        checkedPreviewDigest(sha256) + QStringLiteral(".jpg"));
}

QString generatedPreviewDirectory(const QString &cacheRoot, const QString &ownerId)
{
    return joinPath(previewCacheFolder(cacheRoot, ownerId), QStringLiteral("generated"));
}

// Named after the revision, not after the picture's own bytes. The name therefore cannot prove the
// content, which is why the record carries the JPEG's length and SHA-256.
QString generatedPreviewJpegFile(
    const QString &cacheRoot, const QString &ownerId, const QString &revisionSha256)
{
    return joinPath(generatedPreviewDirectory(cacheRoot, ownerId),
        checkedPreviewDigest(revisionSha256) + QStringLiteral(".jpg"));
}

// Shares its base name with the JPEG, so the revision alone is enough to find both files.
QString generatedPreviewRecordFile(
    const QString &cacheRoot, const QString &ownerId, const QString &revisionSha256)
{
    return joinPath(generatedPreviewDirectory(cacheRoot, ownerId),
        checkedPreviewDigest(revisionSha256) + QStringLiteral(".json"));
}

// The counterpart of readGeneratedPreviewRecord. Keys and fixed numbers must change in both places
// together; otherwise a record just written would be refused on the next read and deleted with its
// JPEG.
QByteArray generatedPreviewRecord(const ViewerCloudProjectPreview &preview)
{
    Json record = Json::object();
    record["revisionSha256"] = jsonString(preview.revisionSha256);
    record["variantVersion"] = 1;
    record["width"] = 720;
    record["height"] = 405;
    record["captureCount"] = preview.captureCount;
    record["byteLength"] = preview.jpegBytes.size();
    record["sha256"] = jsonString(sha256Hex(preview.jpegBytes));
    return writeJsonBytes(record);
}

// Works in two stages: a worker compares length and digest, then `check` judges the same bytes as
// a JPEG. A failure in either stage resolves to none, not to an exception.
QFuture<std::optional<QByteArray>> readVerifiedPreviewFile(QObject *context, const QString &file,
    qint64 expectedLength, const QString &expectedSha256, ViewerCloudPreviewJpegCheck check)
{
    SharedPromise<std::optional<QByteArray>> promise;
    QFuture<std::optional<QByteArray>> read =
        runInBackground([file, expectedLength, expectedSha256]() -> std::optional<QByteArray> {
            QFile in(file);
            // A missing file is a plain miss with nothing to delete.
            if (!in.exists()) {
                return std::nullopt;
            }
            // Length and limit are tested before opening, so a file of the wrong size is not
            // loaded at all.
            if (in.size() == expectedLength && expectedLength <= kMaxCloudPictureBytes
                && in.open(QIODevice::ReadOnly)) {
                // Asks for one byte more than expected: with 100 expected, a file that has
                // meanwhile grown yields 101 bytes and fails the comparison.
                QByteArray bytes = in.read(expectedLength + 1);
                if (bytes.size() == expectedLength && sha256Hex(bytes) == expectedSha256) {
                    return bytes;
                }
            }
            // Closed first, because some systems refuse to delete a file that is still open.
            in.close();
            deleteFileBestEffort(file);
            return std::nullopt;
        });
    whenFinished(
        context, read, [context, promise, file, check](QFuture<std::optional<QByteArray>> done) {
            std::optional<QByteArray> bytes;
            try {
                bytes = done.result();
            } catch (...) {
            }
            if (!bytes) {
                promise.resolve(std::nullopt);
                return;
            }
            whenFinished(
                context, check(*bytes), [context, promise, file, bytes](QFuture<bool> checked) {
                    // Starts as false, so a check that fails with an exception counts as a
                    // refusal.
                    bool valid = false;
                    try {
                        valid = checked.result();
                    } catch (...) {
                    }
                    if (!valid) {
                        // The answer waits for the queued delete, so a caller told "none" does not
                        // find the refused file still waiting to be removed.
                        whenFinished(context, deletePreviewFileInQueue(file),
                            [promise](QFuture<void>) { promise.resolve(std::nullopt); });
                        return;
                    }
                    promise.resolve(bytes);
                });
        });
    return promise.future();
}

QFuture<std::optional<ViewerCloudProjectPreview>> readGeneratedPreviewCache(QObject *context,
    const QString &cacheRoot, const QString &ownerId, const QString &revisionSha256,
    ViewerCloudPreviewJpegCheck check)
{
    QString jpegFile;
    QString recordFile;
    // A text that is no digest cannot name a cached file, so it counts as a miss here.
    try {
        jpegFile = generatedPreviewJpegFile(cacheRoot, ownerId, revisionSha256);
        recordFile = generatedPreviewRecordFile(cacheRoot, ownerId, revisionSha256);
    } catch (...) {
        return QtFuture::makeReadyFuture(std::optional<ViewerCloudProjectPreview>());
    }
    // Three outcomes: not present is a plain miss, present without a record means the record is
    // unusable and both files go, and present with a record leads on to the JPEG.
    struct RecordRead
    {
        bool present = false;
        std::optional<GeneratedPreviewRecord> record;
    };
    QFuture<RecordRead> read = runInBackground([jpegFile, recordFile, revisionSha256] {
        // A lone file is left in place. The writer stores the JPEG before the record, so a JPEG
        // without one may belong to a write still under way.
        if (!QFileInfo::exists(recordFile) || !QFileInfo::exists(jpegFile)) {
            return RecordRead{};
        }
        try {
            return RecordRead{ true, readGeneratedPreviewRecord(recordFile, revisionSha256) };
        } catch (...) {
            return RecordRead{ true, std::nullopt };
        }
    });
    SharedPromise<std::optional<ViewerCloudProjectPreview>> promise;
    // Resolves to none after both deletes have ended. Removing the pair together avoids leaving a
    // record that describes a JPEG already gone.
    const auto dropBoth = [context, jpegFile, recordFile, promise] {
        whenFinished(context, deleteGeneratedPreviewFiles(recordFile, jpegFile),
            [promise](QFuture<void>) { promise.resolve(std::nullopt); });
    };
    whenFinished(context, read, [=](QFuture<RecordRead> done) {
        RecordRead found;
        try {
            found = done.result();
        } catch (...) {
        }
        if (!found.present) {
            promise.resolve(std::nullopt);
            return;
        }
        if (!found.record) {
            dropBoth();
            return;
        }
        // Copied out because `found` ends with this callback, while the inner one runs later.
        const GeneratedPreviewRecord record = *found.record;
        whenFinished(context,
            readVerifiedPreviewFile(context, jpegFile, record.byteLength, record.sha256, check),
            [=](QFuture<std::optional<QByteArray>> verified) {
                // Needs no try, since readVerifiedPreviewFile reports its failures as none.
                const std::optional<QByteArray> bytes = verified.result();
                if (!bytes) {
                    dropBoth();
                    return;
                }
                promise.resolve(
                    ViewerCloudProjectPreview{ revisionSha256, record.captureCount, *bytes });
            });
    });
    return promise.future();
}

// Unlike reading, a bad digest or a failed write reaches the caller through the future.
QFuture<void> writeGeneratedPreviewCache(QObject *context, const QString &cacheRoot,
    const QString &ownerId, const ViewerCloudProjectPreview &preview)
{
    QString jpegFile;
    QString recordFile;
    try {
        jpegFile = generatedPreviewJpegFile(cacheRoot, ownerId, preview.revisionSha256);
        recordFile = generatedPreviewRecordFile(cacheRoot, ownerId, preview.revisionSha256);
    } catch (...) {
        return failedFuture<void>(std::current_exception());
    }
    SharedPromise<void> promise;
    // The record is built, hash included, when the callback is created on the calling thread.
    // `preview` is only a reference and may be gone when the callback runs.
    whenFinished(context, writeBytesAtomically(jpegFile, preview.jpegBytes),
        [context, promise, recordFile, record = generatedPreviewRecord(preview)](
            QFuture<void> jpeg) {
            try {
                // On a finished future this does not block; it rethrows a stored exception.
                jpeg.waitForFinished();
            } catch (...) {
                promise.fail(std::current_exception());
                return;
            }
            // Starts after the JPEG is in place, so a failed JPEG write adds no record for it.
            whenFinished(context, writeBytesAtomically(recordFile, record),
                [promise](QFuture<void> written) {
                    try {
                        written.waitForFinished();
                        promise.resolve();
                    } catch (...) {
                        promise.fail(std::current_exception());
                    }
                });
        });
    return promise.future();
}

QFuture<void> deleteGeneratedPreviewCache(
    const QString &cacheRoot, const QString &ownerId, const QString &revisionSha256)
{
    try {
        // Both paths are built before anything is queued, so a bad digest deletes neither file.
        // The record must be the first argument, as it is queued first.
        return deleteGeneratedPreviewFiles(
            generatedPreviewRecordFile(cacheRoot, ownerId, revisionSha256),
            generatedPreviewJpegFile(cacheRoot, ownerId, revisionSha256));
    } catch (...) {
        // Without a valid digest there is nothing to delete, so the call counts as done.
        return QtFuture::makeReadyFuture();
    }
}

} // namespace korvane
