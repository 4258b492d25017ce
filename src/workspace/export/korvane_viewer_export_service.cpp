/*
 * Turns a capture and its source bytes into PNG, JPG or PDF bytes. The PNG methods build a
 * composite request, pass it through `renderAnnotatedImage` and encode the outcome in the
 * background, so their results and failures arrive in a future. The static methods work at once on
 * bytes the caller already has and throw directly. `encodeJpg` and `renderPdf` take a finished
 * PNG, so one of the PNG methods comes before them.
 */
#include "workspace/export/korvane_viewer_export_service.h"

#include "base/async.h"
#include "base/failure.h"
#include "base/service_failures.h"
#include "model/source_image_size.h"
#include "workspace/export/export_image_codec.h"
#include "workspace/export/export_photo_sheet.h"
#include "workspace/export/viewer_export_file_names.h"
#include "workspace/source_image_check.h"

#include <QCoreApplication>
#include <QTransform>

#include <functional>

namespace korvane {

namespace {

// Encodes the rendered picture as PNG off the UI thread, and hands the PNG to `then` there.
QFuture<QByteArray> encodePngInBackground(
    QFuture<QImage> image, std::function<QByteArray(const QByteArray &png)> then = {})
{
    // `finishedResult` is evaluated in this continuation, before the background job starts, so the
    // job holds a finished image and not the future.
    return continueOn(QCoreApplication::instance(), image, [then](QFuture<QImage> done) {
        return runInBackground([rendered = finishedResult(done), then] {
            QByteArray png = encodeExportPng(rendered);
            if (png.isEmpty()) {
                // An empty array is how a failed encoding shows. Throwing here puts the failure
                // into the returned future, and `then` never sees empty bytes.
                throw StateFailure(
                    QStringLiteral("Slike PNG z meritvami ni bilo mogoče pripraviti."));
            }
            // `then` runs on the background thread too, so it must not touch widgets and should
            // own what it captures.
            return then ? then(png) : png;
        });
    });
}

// A photo with its lines, labels and overlay, at most `maxOutputSide` pixels on its longer side.
ExportCompositeRequest annotatedRequest(const KorvaneCapture &capture,
    const QSet<QString> &hiddenLineIds, const QSet<QString> &measuredAnchorIds,
    const ViewerExportOverlayPainter &overlayPainter, bool showMeasurementUnits,
    const QByteArray &sourceBytes, int maxOutputSide)
{
    // Designated initialisers have to follow the order in which the struct declares its members,
    // here and in the thumbnail's request.
    return { .capture = capture,
        .hiddenLineIds = hiddenLineIds,
        .maxOutputSide = maxOutputSide,
        .measuredAnchorIds = measuredAnchorIds,
        .showMeasurementUnits = showMeasurementUnits,
        .sourceBytes = sourceBytes,
        .linesOnly = false,
        .overlayPainter = overlayPainter };
}

// Cuts the visible part out of an encoded composite: decode, turn, crop, encode again. It uses
// nothing but its arguments, which lets it run as the background step of `renderViewportPng`.
QByteArray cropViewport(
    const QByteArray &png, const QSizeF &canvasSize, int quarterTurns, const QRectF &visibleRect)
{
    QImage image = decodeExportImage(png);
    if (image.isNull()) {
        throw FormatException(QStringLiteral("Izvožene slike ni bilo mogoče prebrati."));
    }
    // The turn comes before the crop because the crop is worked out from the turned size: one turn
    // makes a 4000 x 3000 image 3000 x 4000. Qt's positive angles turn it clockwise.
    const int turns = normalizedQuarterTurns(quarterTurns);
    if (turns != 0) {
        image = image.transformed(QTransform().rotate(90.0 * turns));
    }
    const QRect crop = viewportCropRect(image.size(), canvasSize, visibleRect);
    return encodeExportPng(image.copy(crop));
}

} // namespace

KorvaneViewerExportService::KorvaneViewerExportService(ViewerExportEnvironment environment)
    : m_environment(std::move(environment))
{
}

QSize KorvaneViewerExportService::sourceImageSize(const QByteArray &bytes)
{
    if (bytes.isEmpty()) {
        throw FormatException(QStringLiteral("Izvorna fotografija je prazna."));
    }
    // The namespace is spelled out because the bare name would find this method again and recurse
    // without end. The same holds in `validateSourceImage`.
    return korvane::sourceImageSize(bytes);
}

void KorvaneViewerExportService::validateSourceImage(
    const KorvaneCapture &capture, const QByteArray &bytes)
{
    if (bytes.isEmpty()) {
        throw FormatException(QStringLiteral("Izvorna fotografija je prazna."));
    }
    korvane::validateSourceImage(capture, bytes);
}

QFuture<QImage> KorvaneViewerExportService::renderAnnotatedImage(
    ExportCompositeRequest request) const
{
    return renderExportComposite(m_environment, std::move(request));
}

QFuture<QByteArray> KorvaneViewerExportService::renderAnnotatedPng(const KorvaneCapture &capture,
    const QSet<QString> &hiddenLineIds, const QSet<QString> &measuredAnchorIds,
    const ViewerExportOverlayPainter &overlayPainter, bool showMeasurementUnits,
    const QByteArray &sourceBytes, int maxOutputSide) const
{
    return encodePngInBackground(renderAnnotatedImage(annotatedRequest(capture, hiddenLineIds,
        measuredAnchorIds, overlayPainter, showMeasurementUnits, sourceBytes, maxOutputSide)));
}

QFuture<QByteArray> KorvaneViewerExportService::renderAnnotatedThumbnailPng(
    const KorvaneCapture &capture, const QSet<QString> &measuredAnchorIds,
    bool showMeasurementUnits, const QByteArray &sourceBytes) const
{
    // No hidden line ids and no overlay painter are passed, so a thumbnail does not follow what
    // the view currently hides or overlays.
    return encodePngInBackground(renderAnnotatedImage({ .capture = capture,
        .hiddenLineIds = {},
        .maxOutputSide = kThumbnailMaxSide,
        .measuredAnchorIds = measuredAnchorIds,
        .showMeasurementUnits = showMeasurementUnits,
        .sourceBytes = sourceBytes,
        .linesOnly = true,
        .overlayPainter = {} }));
}

QFuture<QByteArray> KorvaneViewerExportService::renderViewportPng(const KorvaneCapture &capture,
    const QSizeF &canvasSize, const QSet<QString> &hiddenLineIds,
    const QSet<QString> &measuredAnchorIds, const ViewerExportOverlayPainter &overlayPainter,
    int quarterTurns, bool showMeasurementUnits, const QByteArray &sourceBytes,
    const QRectF &visibleRect) const
{
    // The comparisons are written as negated so that NaN is refused as well: `NaN > 0` is false,
    // and a test for `<= 0` would let it through.
    if (!(canvasSize.width() > 0) || !(canvasSize.height() > 0)
        || !(visibleRect.left() < visibleRect.right())
        || !(visibleRect.top() < visibleRect.bottom())) {
        // Reported through the future, so callers of the PNG methods handle this failure in the
        // same place as a rendering failure.
        return failedExportFuture<QByteArray>(std::make_exception_ptr(
            FormatException(QStringLiteral("Trenutni vidni izrez slike ni veljaven."))));
    }
    // The whole photo is rendered up to `kExportMaxSide` and cropped afterwards, so a strongly
    // zoomed view yields a small picture. The lambda copies its values, as it runs after this
    // method has returned.
    return encodePngInBackground(
        renderAnnotatedImage(annotatedRequest(capture, hiddenLineIds, measuredAnchorIds,
            overlayPainter, showMeasurementUnits, sourceBytes, kExportMaxSide)),
        [canvasSize, quarterTurns, visibleRect](const QByteArray &png) {
            return cropViewport(png, canvasSize, quarterTurns, visibleRect);
        });
}

QByteArray KorvaneViewerExportService::encodeJpg(const QByteArray &png)
{
    const QImage image = decodeExportImage(png);
    if (image.isNull()) {
        throw FormatException(QStringLiteral("PNG slike ni bilo mogoče pretvoriti v JPG."));
    }
    return encodeExportJpeg(image);
}

QByteArray KorvaneViewerExportService::renderPdf(
    const QByteArray &png, const KorvaneCapture &capture, bool standaloneImage)
{
    if (png.isEmpty()) {
        throw FormatException(QStringLiteral("Slika PNG z meritvami je prazna."));
    }
    return renderExportPhotoSheet(decodeExportImage(png), capture, standaloneImage);
}

QString KorvaneViewerExportService::fileNameFor(const KorvaneCapture &capture,
    const QString &extension, const ViewerProjectPackage *package, bool standaloneImage)
{
    if (!standaloneImage) {
        return ViewerExportFileNames::photoFileName(capture, extension, package);
    }
    // The room is cleared in a copy, which leaves the caller's capture as it was. The given
    // `package` is ignored for a standalone photo.
    KorvaneCapture alone = capture;
    alone.roomName.clear();
    return ViewerExportFileNames::photoFileName(alone, extension, nullptr);
}

} // namespace korvane
