#pragma once

#include "base/instant.h"
#include "model/photo_metadata.h"
#include "model/viewer_project_package.h"

#include <QByteArray>
#include <QSize>
#include <QString>

namespace korvane {

// A photo opened on its own is shown as a one-capture project that exists only in memory: its
// capture and document are built here, never written.

// Photos of 200 MiB at most: the capture app never makes larger ones, and the whole file is
// held in memory while it is shown.
constexpr qint64 kMaxStandalonePhotoBytes = 200 * 1024 * 1024;

// The id and project id of the one capture of a standalone photo.
QString standaloneCaptureId();

// The capture record: named after the file, of the photo's pixel size, created and updated at
// the file's last change, with an empty document on the one default layer.
KorvaneCapture standaloneCaptureFor(
    const QString &fileName, const QSize &pixelSize, const Instant &modifiedAt);

// A standalone photo as read from its file.
struct StandalonePhoto
{
    ViewerCapture capture; // its source is the photo file itself
    QByteArray bytes;
    ViewerPhotoMetadata metadata;
};

// Reads the photo at `absolutePath` and builds its capture; on a background worker, as it reads
// up to 200 MiB. Throws FormatException "Izbrana fotografija ne obstaja." for a missing file,
// "Fotografija je prazna ali presega varnostno omejitev 200 MB." for an empty or larger one
// (also when it grew past the limit after its length was read), the failure of
// sourceImageSize for bytes that are no image, FileException when it cannot be read, and the
// document's own check failure.
StandalonePhoto readStandalonePhoto(const QString &absolutePath);

} // namespace korvane
