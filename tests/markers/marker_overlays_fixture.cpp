/*
 * Supplies the marker overlay tests with short builders for markers, rooms and notes, with image
 * helpers, and with a controller that already holds a catalog. Doors are built as JSON first, so a
 * test can change single keys before parsing them.
 */
#include "marker_overlays_fixture.h"

#include "icon_catalog_fixture.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace korvane::testing {

Json markerJson(const char *id, const char *kind, double x, double y, double sizeFraction)
{
    // The id doubles as the label, and the rotation starts at 0; a caller may overwrite either key
    // before parsing.
    return { { "id", id }, { "label", id }, { "kind", kind }, { "x", x }, { "y", y },
        { "sizeFraction", sizeFraction }, { "rotation", 0 } };
}

ViewerTarnelDoor marker(const char *id, const char *kind, double x, double y, double sizeFraction)
{
    return ViewerTarnelDoor::fromJson(markerJson(id, kind, x, y, sizeFraction));
}

TarnelRoomAnchor roomAnchor(const char *id, const char *name, int number, double x, double y)
{
    TarnelRoomAnchor anchor;
    anchor.id = QString::fromUtf8(id);
    anchor.label = QStringLiteral("P%1").arg(number);
    anchor.roomName = QString::fromUtf8(name);
    anchor.roomIconKey = QStringLiteral("generic");
    anchor.number = number;
    anchor.x = x;
    anchor.y = y;
    anchor.sizeFraction = 0.06;
    return anchor;
}

TarnelTextNote note(const char *id, const char *text, std::initializer_list<const char *> visibleIn,
    double x, double y)
{
    TarnelTextNote result;
    result.id = QString::fromUtf8(id);
    result.text = QString::fromUtf8(text);
    result.x = x;
    result.y = y;
    for (const char *surface : visibleIn) {
        result.visibleIn.insert(QString::fromUtf8(surface));
    }
    return result;
}

// The optional is always filled, even for an empty list, so "no items" stays distinct from "no
// notes at all".
std::optional<TarnelTextNotes> notes(const QList<TarnelTextNote> &items)
{
    TarnelTextNotes result;
    result.items = items;
    return result;
}

QImage blankImage(const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it must be filled before anything is painted or
    // compared.
    image.fill(Qt::white);
    return image;
}

// Compares only the area both images share and ignores alpha, so a difference in size has to be
// checked separately. White against (250, 255, 200) gives 55, the largest gap of a single channel.
int maxChannelDifference(const QImage &a, const QImage &b)
{
    int worst = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            worst = std::max({ worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                std::abs(qBlue(p) - qBlue(q)) });
        }
    }
    return worst;
}

QImage paintedPicture(const TarnelRecordedOverlayPicture &picture, const QSize &size)
{
    QImage image = blankImage(size);
    QPainter painter(&image);
    picture.paint(painter);
    return image;
}

std::unique_ptr<TarnelIconCatalogController> installedCatalog(
    const QList<CatalogIcon> &icons, const QStringList &tombstones)
{
    auto transport = std::make_unique<FakeIconTransport>();
    // Kept because ownership moves into the controller next; the pointer is good only as long as
    // the controller lives.
    FakeIconTransport *fake = transport.get();
    auto controller =
        std::make_unique<TarnelIconCatalogController>(std::move(transport), std::nullopt);
    QFuture<bool> refreshed = controller->refresh();
    // answer() takes the first request from the list, so the read must have arrived before it is
    // called.
    waitUntil([&] { return !fake->requests.isEmpty(); });
    fake->answer(TarnelIconCatalogRead::document(catalogBytes(1, icons, tombstones)));
    // Waits for the refresh to finish, so that the caller does not get a controller still busy
    // with the answer.
    resultOf(refreshed);
    return controller;
}

} // namespace korvane::testing
