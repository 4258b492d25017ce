#pragma once

#include "model/korvane_capture.h"
#include "workspace/export/export_plan_markers.h"

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QSet>
#include <QSizeF>
#include <QString>

#include <functional>

class QPainter;

namespace korvane {

class TarnelIconCatalogController;
class ViewerRoomIconCatalog;

// Draws what the review shows (comments, missing-measurement requests) over a finished
// picture of `size`.
using ViewerExportOverlayPainter = std::function<void(QPainter &painter, const QSizeF &size)>;

// Long side of exported photos, of report photos and of thumbnails.
inline constexpr int kExportMaxSide = 8192;
inline constexpr int kReportMaxSide = 2200;
inline constexpr int kThumbnailMaxSide = 320;

// What an export draws over photos besides the document: the icon catalog in force, asked
// each time a composite is drawn (none: no catalog icons), the plan markers of floor plans
// (none: nothing over plans) and the sibling program's installed room icons (none: the app's
// own).
struct ViewerExportEnvironment
{
    std::function<const TarnelIconCatalogController *()> catalog{};
    ViewerExportMarkerProjector markerProjector;
    const ViewerRoomIconCatalog *installedRoomIcons = nullptr;
};

// One composite: the capture as shown, drawn over its photo.
struct ExportCompositeRequest
{
    KorvaneCapture capture;
    QSet<QString> hiddenLineIds;
    int maxOutputSide = kExportMaxSide;
    QSet<QString> measuredAnchorIds;
    bool showMeasurementUnits = true;
    QByteArray sourceBytes;
    bool linesOnly = false;
    ViewerExportOverlayPainter overlayPainter;
};

// The one renderer of annotated photos: the photo decoded straight at the capped size, the
// plan's room badges and notes, its door, measure and stairs markers, the document's visible
// layers and the review overlay, in that order. Decoding runs off the UI thread; the catalog's
// icons are made ready and the drawing done on the UI thread, so call it there. The future
// carries the image, or FormatException "Izvorna fotografija je prazna.", an undecodable
// photo or a failure of the overlays.
QFuture<QImage> renderExportComposite(
    const ViewerExportEnvironment &environment, ExportCompositeRequest request);

// Loads the export font family once per process; later calls find it loaded.
void ensureExportFont();

// A future that has already failed with `failure`.
template <typename T>
QFuture<T> failedExportFuture(std::exception_ptr failure);

} // namespace korvane

#include "workspace/export/export_composite_p.h"
