/*
 * Takes a chosen file from raw bytes to a finished preview by a chain of refusals that ends in one
 * of three preparations. The background entry only wraps the synchronous one, so both apply the
 * same checks in the same order. The route depends on the file name alone: a PDF renamed to
 * plan.png goes to the image preparation and fails there on its content.
 */
#include "floorplans/import/floor_plan_import_service.h"

#include "base/async.h"
#include "floorplans/import/floor_plan_import_exception.h"
#include "floorplans/import/floor_plan_preparations_p.h"

namespace korvane {

QFuture<BackgroundOutcome<PreparedFloorPlan>> FloorPlanImportService::prepare(
    const QByteArray &bytes, const QString &fileName, int pdfPageNumber) const
{
    // The outer lambda holds copies because the caller's references may be gone when it runs; the
    // inner one borrows from those copies.
    return runInBackground([bytes, fileName, pdfPageNumber] {
        return BackgroundOutcome<PreparedFloorPlan>::capture(
            [&] { return prepareNow(bytes, fileName, pdfPageNumber); });
    });
}

PreparedFloorPlan FloorPlanImportService::prepareNow(
    const QByteArray &bytes, const QString &fileName, int pdfPageNumber)
{
    if (bytes.isEmpty()) {
        throw FloorPlanImportException(
            FloorPlanImportFailure::emptyFile, QStringLiteral("Izbrana datoteka je prazna."));
    }
    // The limit is inclusive: exactly 104857600 bytes pass, one byte more is refused.
    if (bytes.size() > maximumFileBytes) {
        throw FloorPlanImportException(
            FloorPlanImportFailure::fileTooLarge, QStringLiteral("Tloris je večji od 100 MB."));
    }
    const std::optional<FloorPlanSourceFormat> format = formatOfFileName(fileName);
    if (!format) {
        throw FloorPlanImportException(FloorPlanImportFailure::unsupportedFormat,
            QStringLiteral("Format .") + extensionOf(fileName)
                + QStringLiteral(" ni podprt. Uporabi PNG, JPG, PDF ali ASCII DXF."));
    }
    switch (*format) {
    case FloorPlanSourceFormat::dwg:
        throw FloorPlanImportException(FloorPlanImportFailure::unsupportedDwg,
            QStringLiteral("DWG potrebuje licenciran CAD pretvornik. V CAD programu ga izvozi "
                           "kot PDF ali ASCII DXF in nato ponovi uvoz."));
    case FloorPlanSourceFormat::dxf:
        return prepareDxfFloorPlan(bytes);
    case FloorPlanSourceFormat::pdf:
        return preparePdfFloorPlan(bytes, pdfPageNumber);
    // Images leave the switch for the return below it, and so would a format added without its own
    // case.
    case FloorPlanSourceFormat::image:
        break;
    }
    return prepareImageFloorPlan(bytes);
}

QString FloorPlanImportService::extensionOf(const QString &fileName)
{
    // "Tloris.v2.PDF" gives "pdf"; "plan." gives an empty text, which matches no format, while a
    // file named just "pdf" counts as a PDF.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? fileName : fileName.mid(dot + 1)).trimmed().toLower();
}

std::optional<FloorPlanSourceFormat> FloorPlanImportService::formatOfFileName(
    const QString &fileName)
{
    const QString extension = extensionOf(fileName);
    static const QStringList images = { QStringLiteral("jpg"), QStringLiteral("jpeg"),
        QStringLiteral("png"), QStringLiteral("webp"), QStringLiteral("heic"),
        QStringLiteral("heif") };
    if (images.contains(extension)) {
        return FloorPlanSourceFormat::image;
    }
    if (extension == QLatin1String("pdf")) {
        return FloorPlanSourceFormat::pdf;
    }
    if (extension == QLatin1String("dxf")) {
        return FloorPlanSourceFormat::dxf;
    }
    if (extension == QLatin1String("dwg")) {
        return FloorPlanSourceFormat::dwg;
    }
    return std::nullopt;
}

} // namespace korvane
