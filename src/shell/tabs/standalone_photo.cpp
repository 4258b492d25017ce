/*
 * Reads one photo file into memory and describes it as a capture. Pixel size, metadata, byte
 * length and hash are all taken from the same single read, so they agree with each other even if
 * the file changes meanwhile. File name and media type come from the text of the path, and the
 * time from the file system. Any failure leaves as an exception, so a caller gets a complete photo
 * or none.
 */
#include "shell/tabs/standalone_photo.h"

#include "base/files.h"
#include "base/sha256.h"
#include "model/source_image_size.h"
#include "shell/tabs/viewer_open_paths.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace korvane {

namespace {

FormatException emptyOrTooLarge()
{
    return FormatException(
        QStringLiteral("Fotografija je prazna ali presega varnostno omejitev 200 MB."));
}

bool isAllowedLength(qint64 length)
{
    // Both ends are included: 1 byte and 209715200 bytes pass, 0 and 209715201 fail.
    return length >= 1 && length <= kMaxStandalonePhotoBytes;
}

// The length is checked before anything is read, and the read stops one byte past the limit,
// so a file that grew after its length was asked still fails and never fills memory.
QByteArray readPhotoBytes(const QString &path)
{
    QFile file(path);
    if (!isAllowedLength(file.size())) {
        throw emptyOrTooLarge();
    }
    if (!file.open(QIODevice::ReadOnly)) {
        throw FileException(FileFailure::readFailed,
            QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
    }
    QByteArray bytes = file.read(kMaxStandalonePhotoBytes + 1);
    // Tested before the length, so that a failed read is not reported as an empty photo.
    if (file.error() != QFileDevice::NoError) {
        throw FileException(FileFailure::readFailed,
            QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
    }
    // The length is judged again on what was really read, which also catches a file emptied since
    // the first check.
    if (!isAllowedLength(bytes.size())) {
        throw emptyOrTooLarge();
    }
    return bytes;
}

} // namespace

QString standaloneCaptureId()
{
    // The id is the same for all standalone photos, so it cannot tell two of them apart.
    return QStringLiteral("standalone-image");
}

KorvaneCapture standaloneCaptureFor(
    const QString &fileName, const QSize &pixelSize, const Instant &modifiedAt)
{
    KorvaneCapture capture;
    capture.id = standaloneCaptureId();
    capture.projectId = standaloneCaptureId();
    capture.roomName = QStringLiteral("Samostojna fotografija");
    capture.photoName = fileName;
    capture.imageAssetName = fileName;
    capture.originalFileName = fileName;
    capture.sortOrder = 0;
    capture.kind = KorvaneCaptureKind::photo;
    capture.storedPurpose = KorvaneCapturePurpose::annotation;
    capture.imageWidth = pixelSize.width();
    capture.imageHeight = pixelSize.height();
    capture.createdAt = modifiedAt;
    capture.updatedAt = modifiedAt;
    // The document is made with the capture's own id and time, so the two records match.
    capture.document = MeasurementDocument::createEmpty(standaloneCaptureId(), modifiedAt);
    return capture;
}

StandalonePhoto readStandalonePhoto(const QString &absolutePath)
{
    const QFileInfo info(absolutePath);
    // Asked first because a missing file has size 0 and would otherwise be reported as empty.
    if (!info.exists()) {
        throw FormatException(QStringLiteral("Izbrana fotografija ne obstaja."));
    }
    StandalonePhoto photo;
    photo.bytes = readPhotoBytes(absolutePath);
    const QSize pixelSize = sourceImageSize(photo.bytes);
    const QString fileName = fileNameOf(absolutePath);
    const Instant modifiedAt = Instant::fromDateTime(info.lastModified());

    const KorvaneCapture capture = standaloneCaptureFor(fileName, pixelSize, modifiedAt);
    // An invalid document fails here, before the hash is computed over the whole photo.
    capture.document.validate();

    const QString mediaType = mediaTypeFor(absolutePath);
    photo.metadata = ViewerPhotoMetadata::fromImageBytes(photo.bytes, mediaType);
    photo.capture = ViewerCapture{ .capture = capture,
        .sourcePath = absolutePath,
        .mediaType = mediaType,
        .byteLength = photo.bytes.size(),
        .sha256 = sha256Hex(photo.bytes) };
    return photo;
}

} // namespace korvane
