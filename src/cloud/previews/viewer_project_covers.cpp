/*
 * Makes a JPEG card cover from the first tile of a contact sheet or from one photo file. Both ways
 * check the input before decoding the picture they crop, and meet in encodeCover. The plain
 * functions throw on bad input; the two that return futures run them on a worker through
 * coverInBackground, which carries what they throw into the future.
 */
#include "cloud/previews/viewer_project_covers.h"

#include "base/async.h"
#include "base/failure.h"
#include "base/files.h"
#include "base/service_failures.h"
#include "base/text.h"
#include "cloud/cloud_future.h"
#include "cloud/previews/preview_canvas.h"
#include "cloud/previews/preview_jpeg.h"
#include "cloud/previews/preview_photo_decoding.h"

#include <QFile>
#include <QFileInfo>

namespace korvane {

namespace {

constexpr int kMaxCoverCaptureCount = 500;

// Marked as not returning, so callers can use a value right after the check that guards it.
[[noreturn]] void failCover(const char *text)
{
    throw FormatException(QString::fromLatin1(text));
}

// The first tile of the sheet (at 0, 0) by the number of captures it stands for.
QSize firstTileSize(int captureCount)
{
    if (captureCount == 1) {
        return { kPreviewWidth, kPreviewHeight };
    }
    // Counts 2 and 3 take the first cell of contactSheetCells(2), and 4 or more that of
    // contactSheetCells(4).
    return contactSheetCells(captureCount <= 3 ? 2 : 4).first().size();
}

QByteArray readCoverSource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw FileException(FileFailure::readFailed, file.errorString());
    }
    // At most one byte past the limit, so a file that grew since its size was read is refused.
    QByteArray bytes = file.read(kMaxCoverSourceBytes + 1);
    // QFile::read also returns an empty array on an error, so a read that fails is reported as
    // outside limits too.
    if (bytes.isEmpty() || bytes.size() > kMaxCoverSourceBytes) {
        failCover("Project cover source is outside limits.");
    }
    return bytes;
}

// The work runs after the caller has returned, so it must own what it uses; both callers capture
// by value.
template <typename Work>
QFuture<QByteArray> coverInBackground(Work work)
{
    SharedPromise<QByteArray> promise;
    runInBackground([promise, work = std::move(work)] {
        try {
            promise.resolve(work());
        } catch (...) {
            promise.fail(std::current_exception());
        }
    });
    return promise.future();
}

} // namespace

QByteArray encodeCover(const QImage &image)
{
    return encodePreviewCanvas(coverImage(image, kPreviewHeight, kPreviewWidth));
}

QByteArray createCoverFromCloudPreview(const QByteArray &previewJpeg, int captureCount)
{
    if (captureCount < 1 || captureCount > kMaxCoverCaptureCount) {
        failCover("Cloud preview capture count is invalid.");
    }
    // QImage::copy fills whatever lies outside the image with blank pixels, so bytes that are no
    // valid preview are refused before the tile is cut out.
    if (!isValidPreviewJpeg(previewJpeg)) {
        failCover("Cloud contact-sheet preview is invalid.");
    }
    const QImage sheet = decodeJpegRgb(previewJpeg);
    return encodeCover(sheet.copy(QRect(QPoint(0, 0), firstTileSize(captureCount))));
}

QByteArray createCoverFromSource(const QString &sourceImagePath)
{
    const QFileInfo source(sourceImagePath);
    if (!source.isFile()) {
        failCover("Project cover source does not exist.");
    }
    // Checked before reading, so an oversize file is never loaded: 209,715,200 bytes pass, one
    // more does not.
    if (source.size() < 1 || source.size() > kMaxCoverSourceBytes) {
        failCover("Project cover source is outside limits.");
    }
    const QByteArray bytes = readCoverSource(sourceImagePath);
    // The size comes from the header, so an oversize photo is refused before it is decoded.
    const std::optional<PreviewPhotoHeader> header = readPreviewPhotoHeader(bytes);
    if (!header) {
        failCover("Project cover source cannot be decoded.");
    }
    if (!header->isWithinPixelLimit()) {
        failCover("Project cover pixel size is outside limits.");
    }
    const QImage image = decodePreviewPhoto(bytes, OversizePhotos::refuse);
    // A readable header does not promise readable pixels, so a failed decode is checked
    // separately.
    if (image.isNull()) {
        failCover("Project cover source cannot be decoded.");
    }
    return encodeCover(image);
}

// Takes the count before the bytes, the reverse of the function it calls.
QFuture<QByteArray> createViewerProjectCoverFromCloudPreview(
    int captureCount, const QByteArray &previewJpeg)
{
    return coverInBackground([captureCount, previewJpeg] {
        return createCoverFromCloudPreview(previewJpeg, captureCount);
    });
}

QFuture<QByteArray> createViewerProjectCoverFromSource(const QString &sourceImagePath)
{
    if (trimmedText(sourceImagePath).isEmpty()) {
        throw ArgumentFailure(ArgumentFailureKind::invalidValue,
            QStringLiteral("Provide exactly one non-empty sourceImagePath or sourceImageBytes."));
    }
    // The path is passed on untrimmed, so spaces that belong to a file name are kept.
    return coverInBackground([sourceImagePath] { return createCoverFromSource(sourceImagePath); });
}

} // namespace korvane
