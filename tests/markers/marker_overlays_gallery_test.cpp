/*
 * Saves pictures of the marker overlays for the eye: badges on light and dark, crowded doors,
 * rooms with notes, and the note dialog. Doors and rooms are drawn by two routes from the same
 * inputs, once as a list of overlay elements painted directly and once as a prepared picture that
 * is replayed. Both routes start from the same plan backdrop, so any difference between the
 * results comes from the overlays. The tests contain no expectations of their own.
 */
#include "look/viewer_modal_dialog.h"
#include "look/viewer_theme_scope.h"
#include "marker_overlays_fixture.h"
#include "markers/overlays/tarnel_floor_plan_marker_badge.h"
#include "markers/overlays/tarnel_marker_badge_paint.h"
#include "markers/overlays/tarnel_room_overlay_picture.h"
#include "markers/overlays/tarnel_text_note_dialog.h"
#include "markers/overlays/viewer_tarnel_door_overlay_picture.h"
#include "markers/overlays/viewer_tarnel_door_overlays.h"
#include "markers/overlays/viewer_tarnel_room_overlays.h"
#include "support/gallery.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;

namespace {

const QString kFolder = QStringLiteral("marker-overlays");

// A plan-like backdrop: paper with a faint grid, so faint fills show.
QImage planImage(const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0xF4, 0xF1, 0xEA));
    QPainter painter(&image);
    painter.setPen(QColor(0xD8, 0xD2, 0xC4));
    for (int x = 0; x < size.width(); x += 40) {
        painter.drawLine(x, 0, x, size.height());
    }
    for (int y = 0; y < size.height(); y += 40) {
        painter.drawLine(0, y, size.width(), y);
    }
    painter.setPen(QPen(QColor(0x55, 0x55, 0x55), 4));
    // The walls are inset by 20 on each side, which is why 40 comes off both dimensions: an 800 by
    // 560 plan gets a frame of 760 by 520.
    painter.drawRect(QRect(QPoint(20, 20), size - QSize(40, 40)));
    return image;
}

TarnelFloorPlanMarkerBadgePainter badge(const QString &label, ViewerTarnelAnchorKind kind)
{
    TarnelFloorPlanMarkerBadgePainter result;
    result.label = label;
    // Colour and stairs flag both come from the one kind, so a badge cannot show the colour of one
    // kind and the form of another.
    result.color = tarnelMarkerKindColor(kind);
    result.isStairs = kind == ViewerTarnelAnchorKind::stairs;
    return result;
}

// Returns a row without a parent, so the caller owns it, and with it the badges in its layout.
QWidget *badgeRow(Brightness brightness)
{
    auto *row = new QWidget;
    // Set on the row alone; the badges find it through their parent, as they join the row's layout
    // below.
    setThemeBrightness(row, brightness);
    row->setAutoFillBackground(true);
    QPalette palette = row->palette();
    // The backdrop is coloured by hand to suit the brightness, and it shows only because the row
    // fills its own background.
    palette.setColor(QPalette::Window,
        brightness == Brightness::dark ? QColor(0x1E, 0x1D, 0x22) : QColor(0xF4, 0xF1, 0xEA));
    row->setPalette(palette);
    auto *layout = new QHBoxLayout(row);
    // Covers a short label, an empty one, one too long for a 120 pixel badge to show at normal
    // size, and the stairs form.
    const QList<TarnelFloorPlanMarkerBadgePainter> badges{ badge(QStringLiteral("M1"),
                                                               ViewerTarnelAnchorKind::measure),
        badge(QString(), ViewerTarnelAnchorKind::measure),
        badge(QStringLiteral("Dnevna soba in jedilnica"), ViewerTarnelAnchorKind::measure),
        badge(QStringLiteral("S2"), ViewerTarnelAnchorKind::stairs) };
    for (const TarnelFloorPlanMarkerBadgePainter &painter : badges) {
        auto *widget = new TarnelFloorPlanMarkerBadge(painter);
        widget->setFixedSize(120, 120);
        layout->addWidget(widget);
    }
    auto *caption = new TarnelCaption(QStringLiteral("V12"));
    caption->setFixedSize(78, 36);
    layout->addWidget(caption);
    return row;
}

TEST(MarkerOverlaysGallery, BadgeKinds)
{
    for (const Brightness brightness : { Brightness::light, Brightness::dark }) {
        std::unique_ptr<QWidget> row(badgeRow(brightness));
        saveGallery(*row,
            brightness == Brightness::dark ? QStringLiteral("badges-dark")
                                           : QStringLiteral("badges-light"),
            kFolder);
    }
    // The entered check over a measured marker.
    QImage image = planImage(QSize(160, 160));
    QPainter painter(&image);
    // The marker sits in the middle of the plan, at (80, 80). Its id is also the only entry in the
    // measured set, and that match is what brings up the check.
    const QList<PlanOverlayElement> elements = buildViewerTarnelDoorOverlays(QRectF(0, 0, 160, 160),
        { marker("M3", "measure", 0.5, 0.5, 0.6) }, { QStringLiteral("M3") });
    paintPlanOverlayElements(painter, elements, {});
    // The painter has to let go of the image before it is saved.
    painter.end();
    saveGalleryImage(image, QStringLiteral("badge-measured"), kFolder);
}

// Six doors in a tight zigzag, plus two measure markers and a staircase standing apart.
QList<ViewerTarnelDoor> crowdedMarkers()
{
    QList<ViewerTarnelDoor> markers;
    for (int i = 0; i < 6; ++i) {
        // Neighbours are 0.03 apart but 0.08 in size, so they overlap: on a plan 800 wide the step
        // is 24 pixels. The temporary UTF-8 bytes live until the end of this statement, long
        // enough for markerJson to copy them.
        Json door = markerJson(QStringLiteral("V%1").arg(i + 1).toUtf8().constData(), "door",
            0.3 + 0.03 * i, 0.35 + 0.02 * (i % 2), 0.08);
        // Replaces the 0 that markerJson wrote, so it must happen before fromJson. The six doors
        // turn by 0, 90, 180, 270, 0 and 90 degrees, while single and double leaves alternate.
        door["rotation"] = 90 * (i % 4);
        door["doorSpec"] = { { "type", i % 2 == 0 ? "single" : "double" } };
        markers << ViewerTarnelDoor::fromJson(door);
    }
    markers << marker("M1", "measure", 0.7, 0.3, 0.09) << marker("M2", "measure", 0.75, 0.6, 0.09)
            << marker("S1", "stairs", 0.25, 0.75, 0.1);
    return markers;
}

TEST(MarkerOverlaysGallery, CrowdedDoorsScreenBesidePicture)
{
    const QSize size(800, 560);
    const QRectF plan(QPointF(0, 0), size);
    const QList<ViewerTarnelDoor> markers = crowdedMarkers();
    // Only M1 counts as measured, so M2 shows the same kind of marker without the check.
    const QSet<QString> measured{ QStringLiteral("M1") };
    QImage screen = planImage(size);
    {
        // The braces end the painter before the image is used again further down.
        QPainter painter(&screen);
        paintPlanOverlayElements(
            painter, buildViewerTarnelDoorOverlays(plan, markers, measured), {});
    }
    QImage picture = planImage(size);
    {
        // Prepared from the same plan, markers and measured set as the direct painting above. The
        // picture is replayed first and disposed of afterwards, as painting needs what it holds.
        auto recorded = prepareViewerTarnelDoorOverlayPicture(nullptr, plan, markers, measured);
        QPainter painter(&picture);
        recorded->paint(painter);
        recorded->dispose();
    }
    // Two plans of 800 with a white gap of 10 between them make a sheet 1610 wide.
    QImage both(size.width() * 2 + 10, size.height(), QImage::Format_ARGB32_Premultiplied);
    both.fill(Qt::white);
    QPainter painter(&both);
    painter.drawImage(0, 0, screen);
    painter.drawImage(size.width() + 10, 0, picture);
    painter.end();
    saveGalleryImage(screen, QStringLiteral("doors-crowded"), kFolder);
    saveGalleryImage(both, QStringLiteral("doors-screen-beside-picture"), kFolder);
}

TEST(MarkerOverlaysGallery, RoomsWithNotes)
{
    const QSize size(800, 560);
    const QRectF plan(QPointF(0, 0), size);
    const QList<TarnelRoomAnchor> anchors{ roomAnchor("r1", "Kuhinja", 3, 0.3, 0.4),
        roomAnchor("r2", "Dnevna soba", 4, 0.65, 0.45),
        roomAnchor("r3", "Kopalnica", 5, 0.45, 0.75) };
    // The first note breaks at its own line end, while the second is long enough to need wrapping
    // and cutting off. Each is visible in "viewer".
    const std::optional<TarnelTextNotes> roomNotes =
        notes({ note("n1", "Preveri višino parapeta pri oknu.\nStranka želi novo razporeditev.",
                    { "viewer" }, 0.08, 0.1),
            note("n2",
                "Dolga opomba, ki se prelomi v več vrstic, ker je širša od največje širine "
                "besedila "
                "opombe na načrtu, in se konča s tropičjem, ko preseže osem vrstic. Ena, dve, tri, "
                "štiri, "
                "pet, šest, sedem, osem, devet, deset, enajst, dvanajst, trinajst, štirinajst.",
                { "viewer" }, 0.6, 0.05) });
    QImage screen = planImage(size);
    {
        QPainter painter(&screen);
        paintPlanOverlayElements(
            painter, buildViewerTarnelRoomOverlays(anchors, plan, roomNotes), {});
    }
    QImage picture = planImage(size);
    {
        // Takes the same anchors, plan and notes as the direct painting, so the two saved pictures
        // should be compared with each other.
        auto recorded = prepareTarnelRoomOverlayPicture(anchors, nullptr, plan, {}, roomNotes);
        QPainter painter(&picture);
        recorded->paint(painter);
    }
    saveGalleryImage(screen, QStringLiteral("rooms-with-notes"), kFolder);
    saveGalleryImage(picture, QStringLiteral("rooms-with-notes-picture"), kFolder);
}

TEST(MarkerOverlaysGallery, NoteDialog)
{
    QWidget window;
    window.resize(720, 480);
    window.show();
    // The window is the dialog's parent, so it frees the dialog at the end of the test even if
    // closing merely hides it.
    ViewerModalDialog *dialog = createTarnelTextNoteDialog(
        QStringLiteral(
            "Preveri višino parapeta pri oknu.\nStranka želi novo razporeditev kuhinje."),
        &window);
    // show() returns at once, whereas exec() would run its own event loop and block until someone
    // closed the dialog. Handling the pending events then lets the dialog settle before its
    // picture is taken.
    dialog->show();
    QApplication::processEvents();
    saveGallery(*dialog, QStringLiteral("note-dialog"), kFolder);
    dialog->close();
}

} // namespace
