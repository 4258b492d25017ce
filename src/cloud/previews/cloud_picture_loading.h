#pragma once

#include "cloud/previews/viewer_cloud_project_preview.h"
#include "cloud/viewer_cloud_account.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QString>

namespace korvane {

class SupabaseViewerCloudTransport;

// The signed-in account for an operation of the previews or card images: a disposed service
// fails with ViewerCloudLoadException (unavailable), a signed-out one with StateFailure
// "Prijava v Korvane račun je potrebna.".
ViewerCloudAccount requireCloudPictureAccount(
    const SupabaseViewerCloudTransport &transport, bool disposed);

// One picture stored once per content (a published preview, a card image): the verified
// local file when it holds exactly the expected bytes, else the object downloaded through a
// signed link limited to its length, checked for length, digest and JPEG (else
// FormatException `integrityText`) and written to the local file. A local file that fails its
// checks is deleted. The download's own failures pass through.
struct CloudPictureSource
{
    QString cacheFile;
    QString storagePath;
    qint64 byteLength = 0;
    QString sha256;
    QString integrityText;
};
QFuture<QByteArray> loadCloudPicture(QObject *context, SupabaseViewerCloudTransport &transport,
    const CloudPictureSource &source, ViewerCloudPreviewJpegCheck check);

// The default check: the preview codec's JPEG test.
ViewerCloudPreviewJpegCheck defaultPreviewJpegCheck();

} // namespace korvane
