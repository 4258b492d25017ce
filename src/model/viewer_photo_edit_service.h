#pragma once

#include "model/korvane_capture.h"
#include "model/measurement_document.h"
#include "model/viewer_project_package.h"

#include <QByteArray>
#include <QFuture>

namespace korvane {

// A perspective-corrected photo waiting to be written into the next revision: the capture
// now points at the corrected PNG stored beside the open package.
struct ViewerPhotoEdit
{
    ViewerCapture capture; // media type "image/png", the PNG's length and SHA-256
    QByteArray pngBytes;

    bool operator==(const ViewerPhotoEdit &) const = default;
};

// Turns the perspective editor's result into a ViewerPhotoEdit. The PNG is stored as
// "viewer-edits/<sha256>.png" in the package's extraction folder, so it disappears with
// the package and the same bytes always give the same file. Stateless.
class ViewerPhotoEditService
{
public:
    // Fails with the checks' FormatException, "Popravek ne pripada odprtemu projektu.",
    // "Dimenzije popravljene fotografije niso veljavne." or a FileException.
    QFuture<ViewerPhotoEdit> prepare(const ViewerProjectPackage &package,
        const ViewerCapture &capture, const QByteArray &pngBytes, int width, int height,
        const PhotoPerspectiveCorrection &correction, const MeasurementDocument &document) const;

    ViewerPhotoEdit prepareNow(const ViewerProjectPackage &package, const ViewerCapture &capture,
        const QByteArray &pngBytes, int width, int height,
        const PhotoPerspectiveCorrection &correction, const MeasurementDocument &document) const;
};

} // namespace korvane
