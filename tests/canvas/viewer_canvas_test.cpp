/*
 * Checks the canvas's view geometry and its link markers: fitting, zooming, turning, mapping
 * points, the mini map, capturing the visible view, and hovering over photo links and floor plan
 * markers. Helpers build a synthetic photo and document, and ShownCanvas shows the widget at a
 * given size and waits until it is decoded. Zooms and turns may be animated, so the view tests
 * call settle after each change before reading the transform. The gallery test writes pictures for
 * viewing by eye.
 */
#include "canvas/viewer_canvas.h"

#include "support/test_paths.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>

#include <gtest/gtest.h>

using namespace korvane;

namespace {

QByteArray encodedPhoto(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(0x6B, 0x8E, 0x9F));
    gradient.setColorAt(1, QColor(0xD8, 0xC3, 0xA5));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(QColor(0x30, 0x30, 0x30), size.width() / 200.0));
    painter.drawRect(
        QRectF(size.width() * 0.2, size.height() * 0.25, size.width() * 0.5, size.height() * 0.55));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

MeasurementDocument documentWithLines(int count)
{
    MeasurementDocument document =
        MeasurementDocument::createEmpty(QStringLiteral("cap-1"), Instant::now());
    for (int i = 0; i < count; ++i) {
        MeasurementLine line;
        line.id = QStringLiteral("line-%1").arg(i);
        const double t = (i % 25) / 25.0;
        // The integer division is intended: it gives the row, which the floating-point division
        // then scales.
        const double u = (i / 25) / 20.0;
        line.start = NormalizedPoint{ 0.05 + 0.9 * t, 0.05 + 0.9 * u };
        line.end = NormalizedPoint{ std::min(1.0, 0.08 + 0.9 * t), std::min(1.0, 0.09 + 0.9 * u) };
        line.valueMm = 1000 + 37.0 * i;
        line.layerId = document.activeLayerId;
        document.lines.push_back(line);
    }
    return document;
}

// The encoded picture has a tenth of the declared width and height, which keeps encoding quick.
// The expected numbers in the tests follow from the declared size.
KorvaneViewerCanvasInputs inputsFor(int width, int height, MeasurementDocument document)
{
    KorvaneViewerCanvasInputs inputs;
    inputs.imageBytes = encodedPhoto(QSize(width / 10, height / 10));
    inputs.captureId = QStringLiteral("cap-1");
    inputs.imageWidth = width;
    inputs.imageHeight = height;
    inputs.document = std::move(document);
    return inputs;
}

// Processes events until decoding and zoom animation are done, for a bounded number of rounds. A
// transform read earlier could be a value from the middle of an animation.
void settle(KorvaneViewerCanvas &canvas)
{
    for (int i = 0; i < 500 && (!canvas.isPhotoDecoded() || canvas.isZoomAnimating()); ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    QApplication::processEvents();
}

struct ShownCanvas
{
    KorvaneViewerCanvas canvas;
    // The viewport size is fixed before the inputs arrive, and the canvas has settled at its
    // fitted view when the constructor returns.
    ShownCanvas(QSize viewport, KorvaneViewerCanvasInputs inputs)
    {
        canvas.resize(viewport);
        canvas.setInputs(std::move(inputs));
        canvas.show();
        settle(canvas);
    }
};

} // namespace

// The photo of 6000 by 4000 is handled at 2400 by 1600, 0.4 of each side. The fit scale is the
// smaller of 1000 / 2400 and 800 / 1600, so 0.41667; the drawn height is 666.67 and half of the
// remaining 133.33 is the top margin of 66.67.
TEST(ViewerCanvasTest, FitsAndZoomsWithinItsLimits)
{
    ShownCanvas shown(QSize(1000, 800), inputsFor(6000, 4000, documentWithLines(3)));
    KorvaneViewerCanvas &canvas = shown.canvas;
    EXPECT_EQ(canvas.sourceSize(), QSizeF(2400, 1600));
    EXPECT_NEAR(canvas.transform().scale, 0.416666, 1e-5);
    EXPECT_NEAR(canvas.transform().translation.y(), 66.6666, 1e-3);
    EXPECT_EQ(canvas.visibleRect(), QRectF(0, 0, 2400, 1600));

    // Zoom is measured relative to the fit scale, so 1 means the whole photo fits.
    const auto zoom = [&] { return canvas.transform().scale / canvas.fitScale(); };
    canvas.zoomBy(1.12);
    settle(canvas);
    EXPECT_NEAR(zoom(), 1.12, 1e-9);
    canvas.zoomBy(1 / 1.12);
    settle(canvas);
    EXPECT_NEAR(zoom(), 1, 1e-9);
    EXPECT_NEAR(canvas.transform().translation.y(), 66.6666, 1e-3);

    // A factor of 25 is cut to the upper limit of 20, and a further step from there changes
    // nothing.
    canvas.zoomBy(25);
    settle(canvas);
    canvas.zoomBy(1.12);
    settle(canvas);
    EXPECT_NEAR(zoom(), 20, 1e-9);

    // A turn refits the turned photo.
    canvas.rotateClockwise();
    settle(canvas);
    EXPECT_EQ(canvas.canvasSize(), QSizeF(1600, 2400));
    // Turned, the photo is 1600 by 2400, so the height now limits the scale: 800 / 2400 is less
    // than 1000 / 1600. The earlier zoom of 20 is gone.
    EXPECT_NEAR(canvas.transform().scale, 800.0 / 2400, 1e-9);
    EXPECT_EQ(canvas.quarterTurns(), 1);
}

// The capture id decides whether the view is kept. Changing the document under the same id must
// leave the transform exactly as it was, hence the comparison without tolerance; a new id refits,
// even with the same image bytes.
TEST(ViewerCanvasTest, EditsKeepTheViewAndOtherCapturesRefit)
{
    ShownCanvas shown(QSize(1000, 800), inputsFor(2400, 1600, documentWithLines(3)));
    KorvaneViewerCanvas &canvas = shown.canvas;
    canvas.zoomBy(2);
    settle(canvas);
    const CanvasTransform zoomed = canvas.transform();

    KorvaneViewerCanvasInputs edited = canvas.inputs();
    edited.document = documentWithLines(4);
    canvas.setInputs(edited);
    settle(canvas);
    EXPECT_EQ(canvas.transform(), zoomed);

    KorvaneViewerCanvasInputs other = canvas.inputs();
    other.captureId = QStringLiteral("cap-2");
    canvas.setInputs(other);
    settle(canvas);
    EXPECT_NEAR(canvas.relativeZoom(), 1, 1e-9);
}

// The photo fills the viewport's width and is centred in its height, so the viewport's centre is
// the photo's centre. Points above y 66.67 are off the photo and give no value.
TEST(ViewerCanvasTest, PointsMapBetweenViewportAndPhoto)
{
    ShownCanvas shown(QSize(1000, 800), inputsFor(2400, 1600, documentWithLines(0)));
    KorvaneViewerCanvas &canvas = shown.canvas;
    const auto centre = canvas.normalizedPointAt(QPointF(500, 400));
    ASSERT_TRUE(centre.has_value());
    EXPECT_NEAR(centre->x, 0.5, 1e-9);
    EXPECT_NEAR(centre->y, 0.5, 1e-9);
    EXPECT_FALSE(
        canvas.normalizedPointAt(QPointF(500, 10)).has_value()); // the band above the photo

    canvas.focusNormalizedPoint(NormalizedPoint{ 0.9, 0.9 });
    settle(canvas); // at the fit scale the photo cannot move
    EXPECT_NEAR(canvas.transform().translation.y(), 66.6666, 1e-3);
}

// The sizes match a box of 180 by 130. Upright, the width limits: 180 / 2400 gives a height of
// 120. Turned, the height limits: 130 / 2400 gives a width of 86.67.
TEST(ViewerCanvasTest, MiniMapFitsTheTurnedPhoto)
{
    ShownCanvas shown(QSize(1000, 800), inputsFor(2400, 1600, documentWithLines(0)));
    EXPECT_EQ(shown.canvas.miniMapRect().size(), QSizeF(180, 120));
    shown.canvas.rotateClockwise();
    settle(shown.canvas);
    EXPECT_NEAR(shown.canvas.miniMapRect().width(), 86.6666, 1e-3);
    EXPECT_NEAR(shown.canvas.miniMapRect().height(), 130, 1e-9);
}

// A canvas that has inputs but was neither sized nor shown has to refuse the capture with a typed
// failure instead of returning an empty picture.
TEST(ViewerCanvasTest, VisibleViewCaptureNeedsALayout)
{
    KorvaneViewerCanvas early;
    early.setInputs(inputsFor(2400, 1600, documentWithLines(1)));
    try {
        early.captureVisibleViewportPng();
        // Reached when nothing was thrown; FAIL records the failure and leaves the test at once.
        FAIL() << "expected a failure";
    } catch (const CanvasException &error) {
        EXPECT_EQ(error.kind(), CanvasFailure::notReady);
        EXPECT_EQ(error.message(), QStringLiteral("Vidni pogled fotografije še ni pripravljen."));
    }

    ShownCanvas shown(QSize(900, 600), inputsFor(2400, 1600, documentWithLines(3)));
    const QImage png = QImage::fromData(shown.canvas.captureVisibleViewportPng(), "PNG");
    ASSERT_FALSE(png.isNull());
    // The capture has twice the viewport's 900 by 600 in each direction.
    EXPECT_EQ(png.size(), QSize(1800, 1200));
    EXPECT_LE(std::max(png.width(), png.height()), 8192);
}

// Thirty lines fill one row of the grid and five places of the next, enough to show labels at the
// fitted, zoomed and turned views.
TEST(ViewerCanvasTest, Gallery)
{
    const QString folder = korvane::testing::testOutputDir(QStringLiteral("canvas"));
    ShownCanvas shown(QSize(900, 600), inputsFor(4000, 3000, documentWithLines(30)));
    KorvaneViewerCanvas &canvas = shown.canvas;
    EXPECT_TRUE(canvas.grab().save(folder + QStringLiteral("/viewer_canvas_fit.png")));
    canvas.zoomBy(3);
    settle(canvas);
    EXPECT_TRUE(canvas.grab().save(folder + QStringLiteral("/viewer_canvas_zoomed.png")));
    canvas.rotateClockwise();
    settle(canvas);
    EXPECT_TRUE(canvas.grab().save(folder + QStringLiteral("/viewer_canvas_turned.png")));
}

namespace {

// The layer id has to come from the document that will hold the marker, so the caller passes it
// in.
SketchMarker photoLink(
    const QString &id, NormalizedPoint position, const QString &target, const QString &layerId)
{
    SketchMarker marker;
    marker.id = id;
    marker.position = position;
    marker.symbol = SketchMarkerSymbol::photoLink;
    marker.targetCaptureId = target;
    marker.layerId = layerId;
    return marker;
}

// Moves sent without a button count as hovering. Just a press lists its button as held.
void sendMouse(
    QWidget &widget, QEvent::Type type, QPointF local, Qt::MouseButton button = Qt::NoButton)
{
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::MouseButtons();
    QMouseEvent event(type, local, widget.mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

} // namespace

// Photo and viewport are both 800 by 600, so viewport units equal photo pixels and the stacked
// markers at (0.5, 0.5) lie at (400, 300). Two more links, at (160, 120) and (640, 120), exist to
// be refused.
TEST(ViewerCanvasPhotoLinkTest, HitRadiusTargetsAndHoverReports)
{
    MeasurementDocument document = documentWithLines(0);
    const QString layer = document.activeLayerId;
    document.markers = { photoLink(
                             QStringLiteral("m-own"), { 0.2, 0.2 }, QStringLiteral("cap-1"), layer),
        photoLink(QStringLiteral("m-away"), { 0.8, 0.2 }, QStringLiteral("cap-9"), layer),
        photoLink(QStringLiteral("m-under"), { 0.5, 0.5 }, QStringLiteral("cap-2"), layer),
        photoLink(QStringLiteral("m-top"), { 0.5, 0.5 }, QStringLiteral("cap-3"), layer) };
    KorvaneViewerCanvasInputs inputs = inputsFor(800, 600, document);
    inputs.availableCaptureIds =
        QSet<QString>{ QStringLiteral("cap-1"), QStringLiteral("cap-2"), QStringLiteral("cap-3") };
    QList<std::optional<PhotoLinkHoverData>> reports;
    inputs.onPhotoLinkHover = [&](const std::optional<PhotoLinkHoverData> &hover) {
        reports.append(hover);
    };
    inputs.showMiniMap = false;
    ShownCanvas shown(QSize(800, 600), inputs);
    KorvaneViewerCanvas &canvas = shown.canvas;
    ASSERT_NEAR(canvas.transform().scale, 1, 1e-12);
    ASSERT_NEAR(canvas.markerViewportScale(), 1, 1e-12);

    // The later of two stacked links wins; the hit reaches 18 units at scale 1, not 19.
    EXPECT_EQ(canvas.photoLinkAt(QPointF(418, 300))->id, QStringLiteral("m-top"));
    EXPECT_FALSE(canvas.photoLinkAt(QPointF(419, 300)).has_value());
    // Never the capture's own link, nor a target outside the available ids.
    EXPECT_FALSE(canvas.photoLinkAt(QPointF(160, 120)).has_value());
    EXPECT_FALSE(canvas.photoLinkAt(QPointF(640, 120)).has_value());

    sendMouse(canvas, QEvent::MouseMove, QPointF(405, 302));
    sendMouse(
        canvas, QEvent::MouseMove, QPointF(402, 299)); // same marker, same place: no new report
    ASSERT_EQ(reports.size(), 1);
    ASSERT_TRUE(reports[0].has_value());
    EXPECT_EQ(reports[0]->targetCaptureId, QStringLiteral("cap-3"));
    EXPECT_EQ(reports[0]->globalCenter, canvas.mapToGlobal(QPointF(400, 300)));
    // The reported radius is 23.72, larger than the 18 units within which the pointer hits.
    EXPECT_NEAR(reports[0]->radius, 17 * 1.16 + 4, 1e-9);
    // The lookup goes by target and not by position, so it finds the link that is covered by
    // another one.
    EXPECT_EQ(
        canvas.photoLinkForTarget(QStringLiteral("cap-2"))->markerId, QStringLiteral("m-under"));
    EXPECT_FALSE(canvas.photoLinkForTarget(QStringLiteral("cap-1")).has_value());

    // A press ends the hover and says so once.
    sendMouse(canvas, QEvent::MouseButtonPress, QPointF(402, 299), Qt::LeftButton);
    // No release was sent, so the press is still in progress and moving over the marker starts no
    // new hover, although this event lists no held button.
    sendMouse(canvas, QEvent::MouseMove, QPointF(403, 299));
    ASSERT_EQ(reports.size(), 2);
    EXPECT_FALSE(reports[1].has_value());
}

// Floor plan markers use the same hover report as photo links. Their ids carry the prefix
// "prepared:" there, and the first marker's photo id becomes the report's target.
TEST(ViewerCanvasPhotoLinkTest, FloorPlanMarkersHoverAndAreFoundByTarget)
{
    KorvaneViewerCanvasInputs inputs = inputsFor(800, 600, documentWithLines(0));
    inputs.showMiniMap = false;
    inputs.availableCaptureIds = QSet<QString>{ QStringLiteral("photo-a") };
    inputs.floorPlanMarkers = {
        FloorPlanLinkMarker{ QStringLiteral("door-1"), QPointF(200, 300), 0.5,
            { QStringLiteral("photo-a") }, false, {} },
        FloorPlanLinkMarker{ QStringLiteral("new-1"), QPointF(600, 300), 0.5, {}, true, {} },
    };
    QList<std::optional<PhotoLinkHoverData>> reports;
    inputs.onPhotoLinkHover = [&](const std::optional<PhotoLinkHoverData> &hover) {
        reports.append(hover);
    };
    inputs.onOpenFloorPlanMarker = [](const QString &) {};
    ShownCanvas shown(QSize(800, 600), inputs);
    KorvaneViewerCanvas &canvas = shown.canvas;

    // The pointer is 5 units right of and 4 above the centre at (200, 300), well within the
    // marker.
    sendMouse(canvas, QEvent::MouseMove, QPointF(205, 296));
    ASSERT_EQ(reports.size(), 1);
    ASSERT_TRUE(reports[0].has_value());
    EXPECT_EQ(reports[0]->markerId, QStringLiteral("prepared:door-1"));
    EXPECT_EQ(reports[0]->targetCaptureId, QStringLiteral("photo-a"));
    EXPECT_NEAR(reports[0]->radius, 30.0 / 2 + 4, 1e-9);
    EXPECT_TRUE(canvas.grab().save(korvane::testing::testOutputDir(QStringLiteral("canvas"))
        + QStringLiteral("/viewer_canvas_floor_plan_hover.png")));

    // An edited marker without a photo is hovered, but nothing is reported for it.
    sendMouse(canvas, QEvent::MouseMove, QPointF(601, 301));
    // Moving from the first marker to this one ends the earlier report, so the second entry is
    // empty.
    ASSERT_EQ(reports.size(), 2);
    EXPECT_FALSE(reports[1].has_value());

    EXPECT_EQ(canvas.photoLinkForTarget(QStringLiteral("photo-a"))->markerId,
        QStringLiteral("prepared:door-1"));
}
