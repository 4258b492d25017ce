#pragma once

#include "workspace/export/export_composite.h"

#include <QByteArray>
#include <QFuture>
#include <QRectF>
#include <QSet>
#include <QSize>
#include <QSizeF>
#include <QString>

namespace korvane {

struct ViewerProjectPackage;

// The one renderer of annotated photos and the documents made of them: the full-size PNG, the
// recent files' thumbnail, the crop of the zoomed view, the JPG conversion, the one-page PDF
// photo sheet, and the suggested file name. It keeps nothing but what it draws with, so the
// page makes one wherever it needs one. Call it on the UI thread.
class KorvaneViewerExportService
{
public:
    KorvaneViewerExportService(ViewerExportEnvironment environment = {});

    const ViewerExportEnvironment &environment() const { return m_environment; }

    // The photo's pixel size from its header; throws FormatException "Izvorna fotografija je
    // prazna." for no bytes.
    static QSize sourceImageSize(const QByteArray &bytes);
    // Throws FormatException when the photo's size differs from the capture's record.
    static void validateSourceImage(const KorvaneCapture &capture, const QByteArray &bytes);

    QFuture<QByteArray> renderAnnotatedPng(const KorvaneCapture &capture,
        const QSet<QString> &hiddenLineIds, const QSet<QString> &measuredAnchorIds,
        const ViewerExportOverlayPainter &overlayPainter, bool showMeasurementUnits,
        const QByteArray &sourceBytes, int maxOutputSide = kExportMaxSide) const;
    // Lines only, at most 320 px on the long side, without the export font.
    QFuture<QByteArray> renderAnnotatedThumbnailPng(const KorvaneCapture &capture,
        const QSet<QString> &measuredAnchorIds, bool showMeasurementUnits,
        const QByteArray &sourceBytes) const;
    // The part of the full composite that the viewport shows, turned as the view is turned.
    // FormatException "Trenutni vidni izrez slike ni veljaven." for a canvas without area or
    // an empty visible rectangle.
    QFuture<QByteArray> renderViewportPng(const KorvaneCapture &capture, const QSizeF &canvasSize,
        const QSet<QString> &hiddenLineIds, const QSet<QString> &measuredAnchorIds,
        const ViewerExportOverlayPainter &overlayPainter, int quarterTurns,
        bool showMeasurementUnits, const QByteArray &sourceBytes, const QRectF &visibleRect) const;
    // The composite as an image, for exports that encode it themselves.
    QFuture<QImage> renderAnnotatedImage(ExportCompositeRequest request) const;

    // JPEG at quality 92; FormatException "PNG slike ni bilo mogoče pretvoriti v JPG." when the
    // PNG does not decode.
    static QByteArray encodeJpg(const QByteArray &png);
    // The one-page PDF photo sheet; FormatException "Slika PNG z meritvami je prazna." for no
    // bytes.
    static QByteArray renderPdf(
        const QByteArray &png, const KorvaneCapture &capture, bool standaloneImage = false);

    // The name the save dialog suggests: the project export's name of the photo; a standalone
    // photo is named without its room and package.
    static QString fileNameFor(const KorvaneCapture &capture, const QString &extension,
        const ViewerProjectPackage *package, bool standaloneImage = false);

private:
    ViewerExportEnvironment m_environment;
};

} // namespace korvane
