/*
 * Rebuilds a package from its segments through steps that share one heap-held run. `download`
 * checks the plan, makes the folders and opens the joined file. `continueSegmentRun` appends
 * cached segments until one is missing, starts its fetch and returns; `takeFetchedSegment` checks,
 * caches and appends the arrived bytes, then goes back to that loop. When no segment is left,
 * `finishSegmentRun` checks the whole file and renames it to the output path. A failure in any of
 * these steps goes to `failSegmentRun`, which cleans up and fails the promise.
 */
#include "transfer/korvane_segment_transfer.h"

#include "base/failure.h"
#include "base/files.h"
#include "base/sha256.h"
#include "cloud/cloud_future.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <memory>
#include <optional>

#include <unistd.h>

namespace korvane {

namespace {

// Pending callbacks hold it by shared_ptr, which keeps the open file and the promise alive between
// fetches.
struct SegmentRun
{
    QObject *context = nullptr;
    KorvaneSegmentFetch fetch;
    std::function<void()> requireCurrent;
    KorvaneSegmentPlan plan;
    QString projectFolder;
    QString outputFile;
    QString rebuildFolder;
    QFile joined;
    // Raised only after a segment is written, so the joined file holds segments 0 to next - 1 in
    // plan order.
    qsizetype next = 0;
    SharedPromise<QString> promise;

    // The plan's default constructor is private, so a checked plan must be given when the run is
    // made.
    explicit SegmentRun(KorvaneSegmentPlan checkedPlan)
        : plan(std::move(checkedPlan))
    {
    }
};

void makeSegmentFolder(const QString &folder)
{
    if (!QDir().mkpath(folder)) {
        throw FileException(FileFailure::createFailed,
            QStringLiteral("Could not create the folder %1.").arg(folder));
    }
}

// Renames with replacement; false when the file system refused.
bool replaceSegmentFile(const QString &from, const QString &to)
{
    // The error_code overload returns a failure instead of throwing, so each caller decides
    // whether it matters.
    std::error_code error;
    std::filesystem::rename(from.toStdString(), to.toStdString(), error);
    return !error;
}

// Removes a temporary folder; a failure leaves it behind and is not reported.
void removeSegmentFolderQuietly(const QString &folder)
{
    // A run can fail before its folder exists, and QDir takes an empty path as the current
    // directory, which must not be deleted.
    if (!folder.isEmpty()) {
        QDir(folder).removeRecursively();
    }
}

QString cachedSegmentPath(const SegmentRun &run, const KorvaneCloudSegment &segment)
{
    return joinPath(run.projectFolder, segment.sha256 + QStringLiteral(".bin"));
}

// The cached bytes when the copy still has the segment's length and digest. The bytes are
// read once and those bytes are hashed, so what is appended is what was checked.
std::optional<QByteArray> readCachedSegment(const QString &path, const KorvaneCloudSegment &segment)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != segment.byteLength) {
        return std::nullopt;
    }
    // Asks for one byte too many to notice a file that grew after the size check: a 100-byte
    // segment may give 101 bytes, which the next test refuses.
    QByteArray bytes = file.read(segment.byteLength + 1);
    if (bytes.size() != segment.byteLength || sha256Hex(bytes) != segment.sha256) {
        return std::nullopt;
    }
    return bytes;
}

// Puts verified bytes into the cache through a "verified-" folder and a rename; only the
// creation of that folder may fail the download.
void cacheVerifiedSegment(
    const SegmentRun &run, const KorvaneCloudSegment &segment, const QByteArray &bytes)
{
    const QString staging = createPrivateTempDir(QStringLiteral("verified-"), run.projectFolder);
    const QString stagedFile = joinPath(staging, QStringLiteral("segment.bin"));
    QFile file(stagedFile);
    // The data must be on disk before the rename gives it the cache name; a short write or failed
    // sync leaves the segment uncached.
    bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()
        && file.flush() && ::fsync(file.handle()) == 0;
    file.close();
    if (written) {
        // The result may be ignored: the caller appends the bytes from memory, and a later
        // download fetches the segment again.
        replaceSegmentFile(stagedFile, cachedSegmentPath(run, segment));
    }
    removeSegmentFolderQuietly(staging);
}

// Flushes each time so that a full disk shows at this segment; QFile's close() returns no result
// to check.
void appendSegment(SegmentRun &run, const QByteArray &bytes)
{
    if (run.joined.write(bytes) != bytes.size() || !run.joined.flush()) {
        throw FileException(FileFailure::writeFailed, run.joined.errorString());
    }
}

// Fails the promise last, so whoever waits on it finds the file closed and the folder already
// dealt with.
void failSegmentRun(const std::shared_ptr<SegmentRun> &run, std::exception_ptr failure)
{
    run->joined.close();
    removeSegmentFolderQuietly(run->rebuildFolder);
    run->promise.fail(failure);
}

// Throws instead of cleaning up; the catch in `continueSegmentRun` does that.
void finishSegmentRun(const std::shared_ptr<SegmentRun> &run)
{
    // Closed first, because the size and digest below are read back through the path.
    run->joined.close();
    run->requireCurrent();
    const QString joinedPath = run->joined.fileName();
    if (QFileInfo(joinedPath).size() != run->plan.byteLength()
        || korvaneSegmentFileSha256(joinedPath) != run->plan.sha256()) {
        throw FormatException(QStringLiteral("Reconstructed package checksum mismatch."));
    }
    if (!replaceSegmentFile(joinedPath, run->outputFile)) {
        throw FileException(FileFailure::writeFailed,
            QStringLiteral("Could not move the package to %1.").arg(run->outputFile));
    }
    removeSegmentFolderQuietly(run->rebuildFolder);
    run->promise.resolve(run->outputFile);
}

// Declared early because it and `takeFetchedSegment` call each other.
void continueSegmentRun(const std::shared_ptr<SegmentRun> &run);

void takeFetchedSegment(const std::shared_ptr<SegmentRun> &run, const KorvaneCloudSegment &segment,
    QFuture<QByteArray> fetched)
{
    try {
        // Rethrows the exception of a failed fetch, so it takes the same way out as a bad digest.
        const QByteArray bytes = fetched.result();
        run->requireCurrent();
        if (bytes.size() != segment.byteLength || sha256Hex(bytes) != segment.sha256) {
            throw FormatException(QStringLiteral("Downloaded segment checksum mismatch."));
        }
        cacheVerifiedSegment(*run, segment, bytes);
        appendSegment(*run, bytes);
        ++run->next;
    } catch (...) {
        failSegmentRun(run, std::current_exception());
        return;
    }
    // Stays outside the try: the call handles its own failures, and catching here too could fail
    // the run twice.
    continueSegmentRun(run);
}

// Appends cached segments until one must be fetched, then waits for it; strictly one at a time.
void continueSegmentRun(const std::shared_ptr<SegmentRun> &run)
{
    try {
        // A loop, not recursion, so a long run of cached segments does not deepen the stack.
        while (run->next < run->plan.segments().size()) {
            const KorvaneCloudSegment &segment = run->plan.segments().at(run->next);
            run->requireCurrent();
            if (const std::optional<QByteArray> cached =
                    readCachedSegment(cachedSegmentPath(*run, segment), segment)) {
                appendSegment(*run, *cached);
                ++run->next;
                continue;
            }
            // The callback keeps its own copy of `segment`; `next` stays put until the bytes are
            // appended.
            whenFinished(run->context, run->fetch(segment.path, segment.byteLength),
                [run, segment](
                    QFuture<QByteArray> fetched) { takeFetchedSegment(run, segment, fetched); });
            return;
        }
        finishSegmentRun(run);
    } catch (...) {
        failSegmentRun(run, std::current_exception());
    }
}

} // namespace

// The line feed keeps pairs apart that would otherwise join alike, such as "ab" with "c" and "a"
// with "bc".
QString KorvaneSegmentTransfer::projectFolderName(const QString &ownerId, const QString &projectId)
{
    return sha256Hex(ownerId + u'\n' + projectId);
}

// Works in the caller's thread up to the first fetch, so with every segment cached the future is
// finished on return. Setup failures also arrive through the future.
QFuture<QString> KorvaneSegmentTransfer::download(QObject *context, const QString &cacheFolder,
    KorvaneSegmentFetch fetch, const QString &outputFile, const KorvaneSegmentPlan &plan,
    std::function<void()> requireCurrent)
{
    auto run = std::make_shared<SegmentRun>(plan);
    run->context = context;
    run->fetch = std::move(fetch);
    run->requireCurrent = std::move(requireCurrent);
    run->outputFile = outputFile;
    try {
        run->requireCurrent();
        plan.validate();
        run->projectFolder =
            joinPath(cacheFolder, projectFolderName(plan.ownerId(), plan.projectId()));
        makeSegmentFolder(run->projectFolder);
        const QString outputFolder = QFileInfo(outputFile).absolutePath();
        makeSegmentFolder(outputFolder);
        // Lies in the output's own folder so that the final rename need not cross file systems,
        // which rename cannot do.
        run->rebuildFolder = createPrivateTempDir(QStringLiteral("segment-rebuild-"), outputFolder);
        run->joined.setFileName(joinPath(run->rebuildFolder, QStringLiteral("project.korvane")));
        if (!run->joined.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            throw FileException(FileFailure::createFailed, run->joined.errorString());
        }
    } catch (...) {
        failSegmentRun(run, std::current_exception());
        return run->promise.future();
    }
    continueSegmentRun(run);
    return run->promise.future();
}

} // namespace korvane
