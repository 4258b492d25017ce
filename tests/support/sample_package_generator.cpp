// Writes the bundled sample project: three rooms, each a drawn photo with measured lines.
//   sample_package_generator <output.korvane>
// The photos are painted here, so the sample needs no outside pictures and stays small.
#include "support/package_fixture.h"

#include "model/measurement_document.h"
#include "model/measurement_line.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>

#include <cstdio>

using namespace korvane;
using namespace korvane::testing;

namespace {

// paintRoom() and roomLines() write their coordinates for a 960 x 720 picture as plain numbers, so
// changing the size here means changing those too.
constexpr int kPhotoWidth = 960;
constexpr int kPhotoHeight = 720;
constexpr int kJpegQuality = 82; // keeps the whole sample well under half a megabyte

// What differs from room to room in the picture. The geometry is the same for each, which is why
// one set of line positions in roomLines() fits them all.
struct Room
{
    QString spaceId;
    QString name;
    QColor wall;
    QColor floor;
};

// A room corner in perspective: two walls, floor, ceiling, a window and a door.
QImage paintRoom(const Room &room)
{
    QImage image(kPhotoWidth, kPhotoHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The walls, floor and ceiling share these two corners and their outer points, so together
    // they cover the picture without gaps.
    const QPointF cornerTop(430, 150);
    const QPointF cornerBottom(430, 560);

    const QPolygonF leftWall({ QPointF(0, 40), cornerTop, cornerBottom, QPointF(0, 690) });
    const QPolygonF rightWall({ cornerTop, QPointF(960, 60), QPointF(960, 680), cornerBottom });
    const QPolygonF floor(
        { QPointF(0, 690), cornerBottom, QPointF(960, 680), QPointF(960, 720), QPointF(0, 720) });
    const QPolygonF ceiling(
        { QPointF(0, 0), QPointF(960, 0), QPointF(960, 60), cornerTop, QPointF(0, 40) });

    // A new QImage holds uninitialised pixels, so the whole picture is filled first; smoothed
    // polygon edges then blend with the wall colour.
    painter.fillRect(image.rect(), room.wall);
    // Runs over the left wall's width, x 0 to 430, and is darkest at the picture's edge, so the
    // wall seems to turn at the corner.
    QLinearGradient leftShade(0, 0, 430, 0);
    leftShade.setColorAt(0, room.wall.darker(118));
    leftShade.setColorAt(1, room.wall.darker(104));
    // Without this the default pen would outline each surface in black.
    painter.setPen(Qt::NoPen);
    painter.setBrush(leftShade);
    painter.drawPolygon(leftWall);
    painter.setBrush(room.wall.lighter(104));
    painter.drawPolygon(rightWall);
    painter.setBrush(room.floor);
    painter.drawPolygon(floor);
    painter.setBrush(QColor(0xF4, 0xF2, 0xEE));
    painter.drawPolygon(ceiling);

    // Window on the right wall, door on the left wall.
    painter.setBrush(QColor(0xBF, 0xDB, 0xF2));
    painter.setPen(QPen(QColor(0xFA, 0xFA, 0xFA), 10));
    painter.drawPolygon(
        QPolygonF({ QPointF(560, 210), QPointF(820, 190), QPointF(820, 420), QPointF(560, 420) }));
    painter.setBrush(QColor(0x9A, 0x6B, 0x45));
    painter.setPen(QPen(QColor(0x6E, 0x4A, 0x2E), 6));
    painter.drawPolygon(
        QPolygonF({ QPointF(120, 250), QPointF(300, 270), QPointF(300, 585), QPointF(120, 620) }));
    painter.setBrush(QColor(0xD9, 0xB3, 0x4A));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(280, 440), 7, 7);
    return image;
}

std::string jpegBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file extension to derive it from.
    image.save(&buffer, "JPEG", kJpegQuality);
    return bytes.toStdString();
}

// The ends are fractions of the picture's width and height, not pixels; the value is in
// millimetres whatever unit is displayed.
MeasurementLine measuredLine(const QString &id, NormalizedPoint start, NormalizedPoint end,
    double valueMm, MeasurementUnit unit, MeasurementSource source)
{
    MeasurementLine line;
    line.id = id;
    line.start = start;
    line.end = end;
    line.valueMm = valueMm;
    line.displayUnit = unit;
    line.source = source;
    line.layerId = defaultSketchLayerId();
    return line;
}

// The window's width and height, the door's width and the wall's height, as measured on site.
std::vector<MeasurementLine> roomLines(int index)
{
    // Makes the rooms differ: the window width is 1200, 1296 and 1392 mm for index 0, 1 and 2, and
    // the wall height 2600, 2650 and 2700 mm. The other two values stay fixed.
    const double scale = 1.0 + 0.08 * index;
    // Each line is set off from what it measures so that it stays readable: the window's width
    // runs at y 440, 20 pixels below its edge at 420, and the wall's height at x 455, 25 pixels
    // right of the corner at 430.
    return {
        measuredLine(QStringLiteral("line-window-width"), { 560.0 / 960, 440.0 / 720 },
            { 820.0 / 960, 440.0 / 720 }, 1200 * scale, MeasurementUnit::centimeter,
            MeasurementSource::bluetooth),
        measuredLine(QStringLiteral("line-window-height"), { 845.0 / 960, 190.0 / 720 },
            { 845.0 / 960, 420.0 / 720 }, 1400, MeasurementUnit::centimeter,
            MeasurementSource::bluetooth),
        measuredLine(QStringLiteral("line-door-width"), { 120.0 / 960, 645.0 / 720 },
            { 300.0 / 960, 610.0 / 720 }, 800, MeasurementUnit::millimeter,
            MeasurementSource::manual),
        measuredLine(QStringLiteral("line-wall-height"), { 455.0 / 960, 150.0 / 720 },
            { 455.0 / 960, 560.0 / 720 }, 2600 + 50 * index, MeasurementUnit::meter,
            MeasurementSource::ar),
    };
}

} // namespace

// Exits with 2 for a wrong argument count, 1 when no output was written and 0 on success.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv); // image format plugins; painting needs no screen
    if (argc != 2) {
        std::fprintf(stderr, "usage: sample_package_generator <output.korvane>\n");
        return 2;
    }
    const QList<Room> rooms = {
        { QStringLiteral("space-kitchen"), QStringLiteral("Kuhinja"), QColor(0xE9, 0xE2, 0xD0),
            QColor(0x8C, 0x6A, 0x4F) },
        { QStringLiteral("space-living"), QStringLiteral("Dnevna soba"), QColor(0xDD, 0xE5, 0xDA),
            QColor(0x7A, 0x5C, 0x44) },
        { QStringLiteral("space-bath"), QStringLiteral("Kopalnica"), QColor(0xD8, 0xE4, 0xEC),
            QColor(0xB9, 0xBE, 0xC2) },
    };

    // Zero captures: only the project, its dates and the root folder are kept from the sample.
    PackageFixture fixture = PackageFixture::sample(0);
    fixture.project.id = QStringLiteral("sample-project");
    fixture.project.name = QStringLiteral("Vzorčno stanovanje");
    fixture.spaces.clear();
    for (KorvaneFolder &folder : fixture.folders) {
        // The folder took a copy of the old project id when it was made, so renaming the project
        // does not reach it.
        folder.projectId = fixture.project.id;
    }
    for (qsizetype i = 0; i < rooms.size(); ++i) {
        const Room &room = rooms[i];
        KorvaneSpace space;
        space.id = room.spaceId;
        space.projectId = fixture.project.id;
        space.folderId = fixture.folders.front().id;
        space.name = room.name;
        space.createdAt = fixture.project.createdAt;
        space.updatedAt = fixture.project.updatedAt;
        fixture.spaces.append(space);

        // Ids count from 1 but the sort order from 0: the kitchen is "capture-1" with order 0.
        const QString captureId = QStringLiteral("capture-%1").arg(i + 1);
        FixtureCapture capture;
        capture.capture = PackageFixture::makeCapture(
            captureId, fixture.project.id, fixture.folders.front().id, room.spaceId);
        capture.capture.roomName = room.name;
        capture.capture.photoName = room.name;
        capture.capture.sortOrder = i;
        // Replaces the 4032 x 3024 that makeCapture() claims with the size really painted.
        capture.capture.imageWidth = kPhotoWidth;
        capture.capture.imageHeight = kPhotoHeight;
        capture.capture.document = capture.capture.document.copyWith(
            { .revision = 1, .lines = roomLines(static_cast<int>(i)) });
        capture.capture.document.validate();
        capture.photo = jpegBytes(paintRoom(room));
        fixture.captures.push_back(std::move(capture));
    }
    fixture.photoMethod = 0; // JPEG does not deflate further
    const QString path = QString::fromLocal8Bit(argv[1]);
    fixture.writeTo(path);
    // writeTo() reports no failure, and QFileInfo gives size 0 for a missing file, so this catches
    // both a missing and an empty one.
    if (QFileInfo(path).size() <= 0) {
        std::fprintf(stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
