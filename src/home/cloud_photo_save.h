#pragma once

#include "model/viewer_project_package.h"

#include <QFuture>
#include <QString>

#include <functional>

namespace korvane {

class KorvaneViewerPage;

// An image file name's extension: the lower-cased name is tested for ".jpeg", ".jpg", ".png"
// and ".webp" in this order; anything else, no name included, gives "jpg".
QString imageFileExtension(const QString &fileName);

// The extension a cloud photo is saved with, from the media type of its bytes: png, webp, heic
// or heif; a JPEG keeps "jpeg" when the phone's file name ends so, else "jpg"; another type
// takes the phone's file name's.
QString cloudPhotoExtension(const ViewerCapture &capture);

// Copies the capture's extracted photo to `target` on a worker, verified (copyFileVerified): it
// replaces a file there only when its SHA-256 is the capture's, else fails with "Fotografija ni
// prestala preverjanja SHA-256.". `written` sees the unchecked copy (tests).
QFuture<QString> saveViewerCloudPhotoCopy(const ViewerCapture &capture, const QString &target,
    std::function<void(const QString &temporary)> written = {});

// The project tree's "Prenesi v lokalno" of a photo of the open cloud project: asks where the
// photo goes (offering the export's photo name), then writes its bytes exactly as the package
// holds them, without drawing, and says so in the status line. Nothing while the page is busy
// or the open tab is no cloud project's.
void saveViewerCloudPhotoLocally(KorvaneViewerPage &page, const ViewerCapture &capture);

} // namespace korvane
