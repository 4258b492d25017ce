#pragma once

#include "model/measurement_document.h"
#include "model/photo_perspective_correction.h"

#include <QByteArray>

namespace korvane {

// What the perspective editor was used for: a corrected photo, or lines re-aligned to an
// edge of the photo as it is.
enum class ViewerPerspectiveAction { correctPhoto, alignKorvanes };

// What the perspective editor returns when the user applies it.
struct ViewerPerspectiveEditResult
{
    ViewerPerspectiveAction action = ViewerPerspectiveAction::correctPhoto;
    PhotoPerspectiveCorrection correction;
    QByteArray pngBytes; // the corrected photo; empty for alignKorvanes
    int width = 0;
    int height = 0;
    MeasurementDocument document;
};

} // namespace korvane
