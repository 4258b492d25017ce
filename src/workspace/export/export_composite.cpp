/*
 * Renders a capture's photo with its overlays into one image, as a chain of asynchronous steps.
 * renderExportComposite() checks the bytes, starts a promise and waits for the catalog icons; the
 * photo is then decoded in the background, and paintComposite() draws over it in a continuation
 * bound to the application object. The request is moved into a shared constant object that the
 * later steps hold, and a failure in any of them ends the same promise through one handler.
 */
#include "workspace/export/export_composite.h"

#include "base/async.h"
#include "base/failure.h"
#include "canvas/sketch_document_painter.h"
#include "canvas/sketch_marker_icons.h"
#include "look/viewer_theme_scope.h"
#include "markers/icon_catalog/tarnel_icon_catalog_controller.h"
#include "markers/icon_catalog/tarnel_icon_catalog_pictures.h"
#include "markers/overlays/tarnel_room_overlay_picture.h"
#include "markers/overlays/viewer_tarnel_door_overlay_picture.h"
#include "workspace/export/export_image_codec.h"
#include "workspace/export/export_room_icon_loader.h"

#include <QCoreApplication>
#include <QPainter>

#include <memory>

namespace korvane {

namespace {

// The catalog is asked for again when painting instead of carrying its pointer across the
// asynchronous steps.
const TarnelIconCatalogController *catalogOf(const ViewerExportEnvironment &environment)
{
    return environment.catalog ? environment.catalog() : nullptr;
}

// Without a catalog or its pictures there is nothing to wait for, and a finished future lets the
// chain go on.
QFuture<void> prepareCatalogIcons(
    const ViewerExportEnvironment &environment, const MeasurementDocument &document)
{
    const TarnelIconCatalogController *catalog = catalogOf(environment);
    if (!catalog || !catalog->pictures()) {
        return QtFuture::makeReadyFuture();
    }
    return catalog->pictures()->prepareMaterial(viewerDocumentMarkerIcons(document));
}

// Draws everything over the decoded photo, on the UI thread: the recorded overlays are
// prepared here and freed when this returns or throws.
void paintComposite(QImage &image, const ViewerExportEnvironment &environment,
    const ExportCompositeRequest &request)
{
    // Everything is laid out in the pixels of the decoded image, so the drawing is made at the
    // capped size and not scaled afterwards.
    const QRectF area(QPointF(0, 0), QSizeF(image.size()));
    const TarnelIconCatalogController *catalog = catalogOf(environment);
    const ViewerExportPlanMarkers markers = environment.markerProjector
        ? environment.markerProjector(request.capture)
        : ViewerExportPlanMarkers{};
    std::unique_ptr<TarnelRoomOverlayPicture> rooms;
    if (markers.roomAnchors) {
        const ViewerRoomIconCatalog *installed = environment.installedRoomIcons;
        rooms = prepareTarnelRoomOverlayPicture(
            *markers.roomAnchors, catalog, area,
            [installed](const TarnelRoomAnchor &anchor, bool generic) {
                return loadExportRoomIcon(anchor, generic, installed);
            },
            request.capture.tarnelTextNotes);
    }
    std::unique_ptr<ViewerTarnelDoorOverlayPicture> doors;
    if (!markers.doors.isEmpty()) {
        doors = prepareViewerTarnelDoorOverlayPicture(
            catalog, area, markers.doors, request.measuredAnchorIds);
    }

    // Declared after the overlays, the painter is destroyed before them and has ended by the time
    // their pictures are freed. What is painted later covers what came before, so the order of the
    // calls below is the stacking order.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (rooms) {
        rooms->paint(painter);
    }
    if (doors) {
        doors->paint(painter);
    }
    SketchPainterOptions options;
    options.linesOnly = request.linesOnly;
    options.hiddenLineIds = request.hiddenLineIds;
    options.showMeasurementUnits = request.showMeasurementUnits;
    options.iconPictures = catalog ? catalog->pictures() : nullptr;
    SketchDocumentPainter(area, request.capture.document, options).paint(painter);
    if (request.overlayPainter) {
        painter.save();
        request.overlayPainter(painter, area.size());
        painter.restore();
    }
}

struct DecodedPhoto
{
    QImage image;
};

} // namespace

// The comma expression gives the static a value to hold; C++ runs such an initialiser once, even
// when several threads arrive together.
void ensureExportFont()
{
    // The look's font load registers every shipped face once per process (the document
    // painter's labels ask for the family); later renders find it done.
    static const bool loaded = (loadViewerFonts(), true);
    Q_UNUSED(loaded);
}

QFuture<QImage> renderExportComposite(
    const ViewerExportEnvironment &environment, ExportCompositeRequest request)
{
    // Checked before any other work, so an empty photo fails without icons being requested.
    if (request.sourceBytes.isEmpty()) {
        return failedExportFuture<QImage>(std::make_exception_ptr(
            FormatException(QStringLiteral("Izvorna fotografija je prazna."))));
    }
    if (!request.linesOnly) {
        ensureExportFont();
    }
    // Worked out while the request is still whole, as it is moved away below. A recorded 12000 ×
    // 9000 under the default cap of 8192 gives 8192 × 6144.
    const QSize decodeSize = exportDecodeSize(
        request.capture.imageWidth, request.capture.imageHeight, request.maxOutputSide);
    QObject *uiThread = QCoreApplication::instance();
    // QPromise cannot be copied, so the callbacks share one. If the last of them went without
    // finishing it, Qt would cancel the future.
    auto promise = std::make_shared<QPromise<QImage>>();
    QFuture<QImage> result = promise->future();
    promise->start();
    // setException() only stores the failure; finish() is what ends the future for those waiting
    // on it.
    const auto fail = [promise](std::exception_ptr failure) {
        promise->setException(failure);
        promise->finish();
    };
    // Must come before the move on the next line, which takes the document out of request.
    QFuture<void> icons = prepareCatalogIcons(environment, request.capture.document);
    auto shared = std::make_shared<const ExportCompositeRequest>(std::move(request));
    whenFinished(uiThread, icons,
        [environment, shared, decodeSize, promise, fail, uiThread](QFuture<void> prepared) {
            try {
                prepared.waitForFinished(); // rethrows the icons' failure
            } catch (...) {
                fail(std::current_exception());
                return;
            }
            // The captured pointer keeps the source bytes alive for as long as the background
            // thread reads them.
            QFuture<DecodedPhoto> decoded = runInBackground([shared, decodeSize] {
                return DecodedPhoto{ decodeExportPhoto(shared->sourceBytes, decodeSize) };
            });
            // The photo is taken out of the future, so the image painted on is the only
            // copy of its pixels: a copy left in the future's results would make the
            // painter copy all of them first.
            whenFinished(uiThread, decoded,
                [environment, shared, promise, fail](QFuture<DecodedPhoto> result) {
                    DecodedPhoto photo;
                    try {
                        photo = result.takeResult(); // rethrows what the decoding threw
                    } catch (...) {
                        fail(std::current_exception());
                        return;
                    }
                    // Undecodable bytes come back as a null image and not as an exception, so they
                    // are turned into a failure here, before a painter is opened on nothing.
                    if (photo.image.isNull()) {
                        fail(std::make_exception_ptr(FormatException(
                            QStringLiteral("Izvorne fotografije ni bilo mogoče prebrati."))));
                        return;
                    }
                    QImage image = std::move(photo.image);
                    // QPainter cannot paint on an indexed image, for example, and works fastest on
                    // these two formats. A greyscale photo without alpha becomes RGB32, while an
                    // image with transparency keeps it.
                    if (image.format() != QImage::Format_RGB32
                        && image.format() != QImage::Format_ARGB32_Premultiplied) {
                        image.convertTo(image.hasAlphaChannel()
                                ? QImage::Format_ARGB32_Premultiplied
                                : QImage::Format_RGB32);
                    }
                    // When an overlay throws, the half-painted image is dropped and the future
                    // carries only the exception.
                    try {
                        paintComposite(image, environment, *shared);
                    } catch (...) {
                        fail(std::current_exception());
                        return;
                    }
                    promise->addResult(std::move(image));
                    promise->finish();
                });
        });
    return result;
}

} // namespace korvane
