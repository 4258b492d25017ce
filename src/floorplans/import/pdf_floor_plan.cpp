/*
 * Renders one page of an in-memory PDF into an opaque PNG: the document is loaded, the wished page
 * clamped and measured, a scale chosen, and the page drawn and encoded. Failures with their own
 * text pass through unchanged, while other standard exceptions are reported as a PDF that could
 * not be opened. The small helpers return the exception instead of throwing it, so each throw
 * stands where the failure is found.
 */
#include "floorplans/import/floor_plan_import_exception.h"
#include "floorplans/import/floor_plan_import_service.h"
#include "floorplans/import/floor_plan_preparations_p.h"
#include "floorplans/import/png_encoding.h"

#include <QBuffer>
#include <QImage>
#include <QMetaEnum>
#include <QPainter>
#include <QPdfDocument>

#include <cmath>
#include <stdexcept>

namespace korvane {

namespace {

FloorPlanImportException unreadable(const QString &message)
{
    return FloorPlanImportException(FloorPlanImportFailure::unreadableFile, message);
}

FloorPlanImportException pageNotRendered()
{
    return unreadable(QStringLiteral("Izbrane PDF strani ni bilo mogoče izrisati."));
}

// A side never drops below one pixel: a page of 10000 × 1 points has scale 0.32, and its short
// side would round to 0, giving a null image.
int scaledSide(double side, double scale)
{
    return std::max(1, int(std::round(side * scale)));
}

// The page rendered at `size` over white: the engine leaves what the page does not paint
// transparent.
QImage renderOnWhite(QPdfDocument &document, int pageIndex, const QSize &size)
{
    const QImage rendered = document.render(pageIndex, size);
    if (rendered.isNull()) {
        throw pageNotRendered();
    }
    QImage page(size, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.drawImage(QPoint(0, 0), rendered);
    return page;
}

PreparedFloorPlan renderPage(QPdfDocument &document, int pdfPageNumber)
{
    const int pageCount = document.pageCount();
    if (pageCount <= 0) {
        throw unreadable(QStringLiteral("PDF nima nobene strani."));
    }
    // The count must be checked first, since std::clamp needs its lower bound not above the upper.
    // With 4 pages, 0 becomes 1 and 9 becomes 4; the engine counts from 0, hence the subtraction
    // below.
    const int pageNumber = std::clamp(pdfPageNumber, 1, pageCount);
    const QSizeF points = document.pagePointSize(pageNumber - 1);
    const double width = points.width();
    const double height = points.height();
    // A page of no size (or none the engine could measure) would give an endless scale.
    if (!std::isfinite(width) || !std::isfinite(height) || !(width > 0) || !(height > 0)) {
        throw pageNotRendered();
    }
    const double longest = FloorPlanImportService::longestSide;
    // The smallest factor wins, so both sides fit. A page of 595 × 842 points gets about 3.80 and
    // becomes 2261 × 3200; one of 400 × 300 stops at 4 and becomes 1600 × 1200.
    const double scale =
        std::min({ longest / width, longest / height, FloorPlanImportService::maximumPdfScale });
    const QSize size(scaledSide(width, scale), scaledSide(height, scale));
    const QImage page = renderOnWhite(document, pageNumber - 1, size);
    QByteArray png = encodePng(page);
    if (png.isEmpty()) {
        throw unreadable(QStringLiteral("PDF predogleda ni bilo mogoče pripraviti."));
    }
    return { std::move(png), page.width(), page.height(), FloorPlanSourceFormat::pdf, pageNumber,
        pageCount };
}

QString errorText(QPdfDocument::Error error)
{
    return QString::fromLatin1(QMetaEnum::fromType<QPdfDocument::Error>().valueToKey(int(error)));
}

} // namespace

PreparedFloorPlan preparePdfFloorPlan(const QByteArray &bytes, int pdfPageNumber)
{
    try {
        // Declared before the document, the buffer outlives it, as the document reads from it
        // without owning it.
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QPdfDocument document;
        // A device that can seek is read at once, without an event loop.
        document.load(&buffer);
        if (document.status() != QPdfDocument::Status::Ready) {
            throw std::runtime_error(errorText(document.error()).toStdString());
        }
        return renderPage(document, pdfPageNumber);
    } catch (const FloorPlanImportException &) {
        throw;
    } catch (const std::exception &failure) {
        throw unreadable(QStringLiteral("PDF-ja ni bilo mogoče odpreti: ")
            + QString::fromStdString(failure.what()));
    }
}

} // namespace korvane
