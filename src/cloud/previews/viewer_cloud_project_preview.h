#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <functional>

namespace korvane {

// A preview ready for display: the verified JPEG of one revision's contact sheet.
struct ViewerCloudProjectPreview
{
    QString revisionSha256; // the revision's sha256, which equals its revision key
    int captureCount = 0;
    QByteArray jpegBytes;

    bool operator==(const ViewerCloudProjectPreview &) const = default;
};

// Whether bytes are an acceptable 720 × 405 preview or card-image JPEG; answers on a worker.
using ViewerCloudPreviewJpegCheck = std::function<QFuture<bool>(const QByteArray &jpegBytes)>;

} // namespace korvane
