/*
 * Checks the layer that puts a floor plan's notes, rooms and markers over its picture, first as a
 * list of elements and then as drawn pixels. The pixel tests load a plain grey picture into a
 * canvas or thumbnail, wait for it to be decoded, grab the widget and probe places worked out from
 * the markers' fractions. On the canvas such a place goes from a source point through turned() and
 * then imageToViewport(). One test sends a mouse click to a note and expects its dialog.
 */
#include "floorplans/overlays/viewer_floor_plan_overlay_layer.h"

#include "canvas/capture_thumbnail.h"
#include "canvas/viewer_canvas.h"
#include "canvas/viewer_source_image.h"
#include "floor_plan_fixture.h"
#include "model/korvane_capture.h"
#include "support/gallery.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace korvane;
using korvane::testing::floorPlan;
using korvane::testing::saveGallery;

namespace {

const QString kFolder = QStringLiteral("floor-plan-overlays");
// Opaque mid grey, 128 in each channel, so both darker and lighter drawing stands out from it.
constexpr QRgb kPaper = 0xFF808080;

QByteArray paperPng(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(kPaper);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Pumps events until the picture is decoded and any zoom animation has ended. It gives up quietly
// after 500 rounds of up to about 7 ms each, roughly 3.5 seconds, so a picture that never arrives
// shows up in the checks that follow. The last processEvents() handles what the final round
// posted.
void settle(KorvaneViewerCanvas &canvas)
{
    for (int i = 0; i < 500 && (!canvas.isPhotoDecoded() || canvas.isZoomAnimating()); ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    QApplication::processEvents();
}

bool differsFromPaper(QRgb pixel)
{
    // Adds the red and blue distances from 128; green plays no part. Red 150 and blue 110 give 22
    // + 18 = 40, which still counts as paper, so slight blending is tolerated.
    return std::abs(qRed(pixel) - qRed(kPaper)) + std::abs(qBlue(pixel) - qBlue(kPaper)) > 40;
}

// A source point of the plan in the turned canvas frame.
QPointF turned(const QPointF &source, const QSizeF &sourceSize, int turns)
{
    // The mask brings any number of turns into 0 to 3: 4 becomes 0 and -1 becomes 3.
    switch (turns & 3) {
    case 1:
        // One clockwise turn: in an 800 by 600 plan the point (600, 180) goes to (420, 600) of the
        // 600 by 800 frame.
        return { sourceSize.height() - source.y(), source.x() };
    case 2:
        return { sourceSize.width() - source.x(), sourceSize.height() - source.y() };
    case 3:
        return { source.y(), sourceSize.width() - source.x() };
    default:
        return source;
    }
}

TEST(ViewerFloorPlanOverlayLayer, RoomsAndNotesLieBelowTheMarkers)
{
    const auto layer =
        ViewerFloorPlanOverlayLayer::forCapture(floorPlan(), { QStringLiteral("m1") });
    ASSERT_NE(layer, nullptr);
    QStringList keys;
    for (const PlanOverlayElement &element : layer->elements(QRectF(0, 0, 800, 600))) {
        keys << element.key;
    }
    // The order is part of the check, since later elements lie above earlier ones. The check mark
    // belongs to m1, the id handed to forCapture(), and the caption of d1 comes after both
    // markers.
    EXPECT_EQ(keys,
        QStringList(
            { QStringLiteral("viewer-tarnel-text-note-n1"), QStringLiteral("viewer-tarnel-room-r1"),
                QStringLiteral("viewer-tarnel-door-d1"), QStringLiteral("viewer-tarnel-door-m1"),
                QStringLiteral("viewer-tarnel-measured-check-m1"),
                QStringLiteral("viewer-tarnel-door-caption-d1") }));
    EXPECT_TRUE(layer->elements(QRectF(0, 0, 0, 0)).isEmpty());

    KorvaneCapture photo = floorPlan();
    photo.kind = KorvaneCaptureKind::photo;
    // A photo gets no layer at all, not a layer without elements, so callers have to expect null.
    EXPECT_EQ(ViewerFloorPlanOverlayLayer::forCapture(photo, {}), nullptr);
}

TEST(ViewerFloorPlanOverlayLayer, LinkMarkersCarryTheDoorCaptions)
{
    const QList<FloorPlanLinkMarker> markers =
        viewerFloorPlanLinkMarkers(*projectViewerFloorPlanMarkers(floorPlan()), QSizeF(800, 600));
    ASSERT_EQ(markers.size(), 2);
    // d1 lies at the fractions 0.25 and 0.3, which gives 200 of 800 and 180 of 600.
    EXPECT_EQ(markers[0].center, QPointF(200, 180));
    EXPECT_TRUE(markers[0].captionRect.has_value());
    EXPECT_FALSE(markers[1].captionRect.has_value());
    // The scale is 1.6 here; the tolerance absorbs floating-point rounding.
    EXPECT_NEAR(markers[1].scale * 60, 96, 1e-9);
}

TEST(ViewerFloorPlanOverlayLayer, TheCanvasShowsThemAtFitAndTurned)
{
    const KorvaneCapture plan = floorPlan();
    for (const int turns : { 0, 1 }) {
        SCOPED_TRACE(turns);
        KorvaneViewerCanvas canvas;
        canvas.resize(900, 700);
        KorvaneViewerCanvasInputs inputs;
        inputs.imageBytes = paperPng(QSize(800, 600));
        inputs.captureId = plan.id;
        inputs.imageWidth = 800;
        inputs.imageHeight = 600;
        inputs.document = plan.document;
        inputs.quarterTurns = turns;
        inputs.floorPlanOverlays =
            ViewerFloorPlanOverlayLayer::forCapture(plan, { QStringLiteral("m1") });
        canvas.setInputs(inputs);
        canvas.show();
        settle(canvas);
        const QImage shot = canvas.grab().toImage();
        const QSizeF source = canvas.sourceSize();
        // The measure and room badges; a door glyph leaves its centre open.
        for (const QPointF &fraction : { QPointF(0.75, 0.3), QPointF(0.5, 0.7) }) {
            const QPointF sourcePoint(
                fraction.x() * source.width(), fraction.y() * source.height());
            // The 3 pixels are taken off after the mapping, so the probe lies above the centre on
            // screen at either turn.
            const QPoint view = canvas.imageToViewport(turned(sourcePoint, source, turns)).toPoint()
                + QPoint(0, -3);
            EXPECT_TRUE(differsFromPaper(shot.pixel(view))) << view.x() << "," << view.y();
        }
        // A quiet corner of the plan shows the paper.
        EXPECT_FALSE(differsFromPaper(
            shot.pixel(canvas
                           .imageToViewport(turned(
                               QPointF(source.width() * 0.5, source.height() * 0.1), source, turns))
                           .toPoint())));
        saveGallery(canvas,
            turns == 0 ? QStringLiteral("canvas-fit") : QStringLiteral("canvas-turned"), kFolder);

        // The mini map draws them at its own size.
        const QRectF mini = canvas.miniMapRect();
        // The mini map's rectangle is already turned, but turned() wants the size before turning,
        // so the sides are swapped back. A 60 by 80 map gives a plan of 80 by 60, where the marker
        // at (60, 18) turns to (42, 60).
        const QSizeF miniPlan = turns == 1 ? QSizeF(mini.height(), mini.width()) : mini.size();
        const QPointF miniSource(0.75 * miniPlan.width(), 0.3 * miniPlan.height());
        const QPoint miniPoint = (mini.topLeft() + turned(miniSource, miniPlan, turns)).toPoint();
        EXPECT_TRUE(differsFromPaper(shot.pixel(miniPoint + QPoint(0, -1))));
    }
}

TEST(ViewerFloorPlanOverlayLayer, TappingANoteOpensItsDialog)
{
    const KorvaneCapture plan = floorPlan();
    QWidget window;
    window.resize(900, 700);
    // The canvas is a child of the window, which deletes it. The dialog is looked up from the
    // window, so it has to be created somewhere below it.
    auto *canvas = new KorvaneViewerCanvas(&window);
    canvas->resize(900, 700);
    KorvaneViewerCanvasInputs inputs;
    inputs.imageBytes = paperPng(QSize(800, 600));
    inputs.captureId = plan.id;
    inputs.imageWidth = 800;
    inputs.imageHeight = 600;
    inputs.document = plan.document;
    inputs.floorPlanOverlays = ViewerFloorPlanOverlayLayer::forCapture(plan, {});
    canvas->setInputs(inputs);
    window.show();
    settle(*canvas);
    const QSizeF source = canvas->sourceSize();
    const QPointF notePoint =
        canvas->imageToViewport(QPointF(0.06 * source.width(), 0.81 * source.height()));
    // The buttons still held after the event are passed as well: the left one for the press, none
    // for the release.
    QMouseEvent press(QEvent::MouseButtonPress, notePoint, canvas->mapToGlobal(notePoint),
        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, notePoint, canvas->mapToGlobal(notePoint),
        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent() delivers at once and does not take ownership, so events on the stack will do.
    QApplication::sendEvent(canvas, &press);
    QApplication::sendEvent(canvas, &release);
    QApplication::processEvents();
    auto *dialog = window.findChild<QDialog *>(QStringLiteral("viewer-tarnel-text-note-dialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    saveGallery(*dialog, QStringLiteral("note-dialog-from-canvas"), kFolder);
    dialog->close();
}

TEST(ViewerFloorPlanOverlayLayer, ThumbnailsDrawThemInTheirImageRectangle)
{
    QTemporaryDir dir;
    // The thumbnail loads from a path, so the picture has to be a real file; the directory removes
    // it at the end of the test.
    const QString path = dir.filePath(QStringLiteral("plan.png"));
    QImage paper(800, 600, QImage::Format_RGB32);
    paper.fill(kPaper);
    ASSERT_TRUE(paper.save(path));
    const KorvaneCapture plan = floorPlan();
    for (const ThumbnailFit fit : { ThumbnailFit::contain, ThumbnailFit::cover }) {
        KorvaneCaptureThumbnail thumbnail(plan, path, QSize(240, 240), fit);
        thumbnail.setFloorPlanOverlays(
            ViewerFloorPlanOverlayLayer::forCapture(plan, { QStringLiteral("m1") }));
        thumbnail.show();
        for (int i = 0; i < 200 && !thumbnail.photo().hasPicture(); ++i) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(2);
        }
        const QImage shot = thumbnail.grab().toImage();
        const QRectF image = thumbnail.imageRect();
        // The place is taken from the image rectangle, not the widget, because a 4:3 picture does
        // not match a square thumbnail. A rectangle of 240 by 180 at the origin puts the probe at
        // (180, 52).
        const QPoint marker =
            (image.topLeft() + QPointF(0.75 * image.width(), 0.3 * image.height() - 2)).toPoint();
        EXPECT_TRUE(differsFromPaper(shot.pixel(marker)));
        saveGallery(thumbnail,
            fit == ThumbnailFit::contain ? QStringLiteral("thumbnail-contain")
                                         : QStringLiteral("thumbnail-cover"),
            kFolder);
    }
}

} // namespace
