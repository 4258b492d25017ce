#pragma once

#include "base/background_outcome.h"
#include "floorplans/import/prepared_floor_plan.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <optional>

namespace korvane {

// Turns a floor-plan file the user chose into one PNG: a raster image (JPEG, PNG, WebP, HEIC
// or HEIF, the last two only where an installed Qt image plugin reads them), one page of a
// PDF, or a 2D ASCII DXF drawing. Binary DXF and DWG are refused with advice to export them.
// Stateless; every failure is a FloorPlanImportException whose kind the screens word.
class FloorPlanImportService
{
public:
    // Input larger than this is refused before anything is decoded.
    static constexpr qint64 maximumFileBytes = 104'857'600; // 100 MiB
    // The longer side of a PNG made from an image or a PDF page.
    static constexpr int longestSide = 3200;
    // A PDF page is enlarged at most this many times to reach the longer side.
    static constexpr double maximumPdfScale = 4;
    // An image declaring more pixels is refused before its pixels are decoded: 120 Mi pixels
    // take 480 MiB once decoded, the most one floor plan may cost.
    static constexpr qint64 maximumImagePixels = 125'829'120;

    // Prepares the file off the UI thread. `fileName` is the file's name without folders; only
    // its extension matters. `pdfPageNumber` is the wished page of a PDF, 1-based; it is
    // clamped to the document's pages.
    QFuture<BackgroundOutcome<PreparedFloorPlan>> prepare(
        const QByteArray &bytes, const QString &fileName, int pdfPageNumber = 1) const;

    // The same on the calling thread; throws FloorPlanImportException.
    static PreparedFloorPlan prepareNow(
        const QByteArray &bytes, const QString &fileName, int pdfPageNumber = 1);

    // The format the file name's extension gives (the part after the last ".", or the whole
    // name without one, trimmed and lower-cased); none for an extension not offered.
    static std::optional<FloorPlanSourceFormat> formatOfFileName(const QString &fileName);
    static QString extensionOf(const QString &fileName);
};

} // namespace korvane
