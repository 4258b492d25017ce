/*
 * Tests the path a room icon takes from a folder of SVG files to the screen. ViewerRoomIconCatalog
 * scans the folder at most every 30 seconds and offers what passed its checks by label or icon id;
 * ViewerRoomIcon then chooses among a published catalog, a given SVG, the scanned folder and the
 * app's own assets; TarnelRoomMarkerBadge asks the catalog by semantic id. Tests write files into
 * temporary folders, refresh the catalog and wait for its future before reading it. The last test
 * saves galleries of icons and badges in light and dark.
 */
#include "installed_icon_catalog.h"
#include "look/viewer_theme_scope.h"
#include "markers/icon_widgets/tarnel_catalog_icon.h"
#include "markers/room_icons/tarnel_room_marker_badge.h"
#include "markers/room_icons/viewer_room_icon.h"
#include "markers/room_icons/viewer_room_icon_catalog.h"
#include "markers/viewer_room_icon_names.h"
#include "model/tarnel_icon_svg.h"
#include "platform/app_paths.h"
#include "support/gallery.h"

#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The asset check and the gallery both walk this list, so an icon id missing here is covered by
// neither.
const QStringList kRoomIconIds{ u"living_room"_s, u"bedroom"_s, u"childrens_room"_s,
    u"childrens_room_2"_s, u"childrens_room_3"_s, u"bathroom"_s, u"wc"_s, u"hallway"_s,
    u"wardrobe"_s, u"office"_s, u"utility"_s, u"entryway"_s, u"passage"_s, u"laundry"_s,
    u"under_stairs"_s, u"study"_s, u"pantry"_s, u"attic"_s, u"window"_s, u"dining_room"_s,
    u"kitchen"_s, u"teen_room"_s, u"stairs"_s, u"floor_plan"_s, u"generic"_s };

// extra goes straight behind the viewBox attribute, so it must begin with a space. Both
// placeholders are filled in one call, so a percent sign in extra is not taken for a placeholder.
QString roomSvg(const QString &extra = {}, const QString &shape = u"M4 4h16v16H4z"_s)
{
    return u"<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\"%1><path d=\"%2\"/></svg>"_s
        .arg(extra, shape);
}

// ASSERT_TRUE leaves only this function, so the calling test goes on after a failure. The file is
// closed on return, before a scan reads it.
void writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

// A clock the test moves by hand.
struct ManualClock
{
    std::chrono::steady_clock::time_point now{};
    ViewerRoomIconCatalog::Clock clock()
    {
        // The returned function reads now through this, so the ManualClock must outlive the
        // catalog that uses it.
        return [this] { return now; };
    }
};

// Waits for the refresh to finish, whether or not it scans: within the 30 seconds it completes
// without a new scan.
void scanNow(ViewerRoomIconCatalog &catalog)
{
    EXPECT_TRUE(waitFor(catalog.refresh()));
}

} // namespace

TEST(ViewerRoomIconCatalog, ScanKeepsAtMost128Files)
{
    QTemporaryDir folder;
    // Two more than the limit, each acceptable by itself, so 2 of the 130 files are left out.
    for (int i = 0; i < 130; ++i) {
        writeFile(folder.filePath(u"ic_room_r%1.svg"_s.arg(i)), roomSvg());
    }
    ViewerRoomIconCatalog catalog(folder.path(), {}, false);
    scanNow(catalog);
    EXPECT_EQ(catalog.svgs().size(), 128);
}

TEST(ViewerRoomIconCatalog, ScanSkipsWhatItMustNotReadAndMapsLabels)
{
    QTemporaryDir folder;
    QTemporaryDir outside;
    writeFile(folder.filePath(u"ic_room_kitchen.svg"_s), roomSvg());
    // The repeated piece is 12 characters long, so the path grows to about 48000 characters while
    // staying well formed; its size is what rules the file out.
    writeFile(folder.filePath(u"ic_room_pantry_big.svg"_s),
        roomSvg({}, u"M4 4h16v16H4z"_s + u" M1 1h1v1H1z"_s.repeated(4000)));
    writeFile(outside.filePath(u"target.svg"_s), roomSvg());
    // The target would be accepted as a plain file, so its absence below is due to the link.
    ASSERT_TRUE(
        QFile::link(outside.filePath(u"target.svg"_s), folder.filePath(u"ic_room_link.svg"_s)));
    writeFile(folder.filePath(u"ic_room_unsafe.svg"_s), roomSvg(u" style=\"x\""_s));
    writeFile(folder.filePath(u"room_other.svg"_s), roomSvg());
    // The id comes from the file name between "ic_room_" and ".svg", here "cellar"; the aria-label
    // gives a second way to find the icon.
    writeFile(
        folder.filePath(u"ic_room_cellar.svg"_s), roomSvg(u" aria-label=\"Shramba za vino\""_s));
    ViewerRoomIconCatalog catalog(folder.path(), {}, false);
    int changes = 0;
    QObject::connect(&catalog, &ViewerRoomIconCatalog::changed, [&] { ++changes; });
    scanNow(catalog);
    EXPECT_EQ(catalog.svgs().keys(), (QStringList{ u"cellar"_s, u"kitchen"_s }));
    // Labels are stored in lower case, like normalized room names, so the two can be matched.
    EXPECT_EQ(catalog.labels().value(u"shramba za vino"_s), u"cellar"_s);
    EXPECT_EQ(changes, 1);
    // The label wins over the room name's table id; the table id is the way in otherwise.
    EXPECT_EQ(catalog.svgFor(u"Klet: Shramba za vino"_s), catalog.svgs().value(u"cellar"_s));
    EXPECT_EQ(catalog.svgFor(u"Pritličje: Kuhinja 2"_s), catalog.svgs().value(u"kitchen"_s));
    // The folder has no bathroom file, and the catalog answers with nothing instead of a generic
    // icon.
    EXPECT_EQ(catalog.svgFor(u"Kopalnica"_s), std::nullopt);
}

TEST(ViewerRoomIconCatalog, ScansAtMostEvery30Seconds)
{
    QTemporaryDir folder;
    writeFile(folder.filePath(u"ic_room_kitchen.svg"_s), roomSvg());
    ManualClock clock;
    ViewerRoomIconCatalog catalog(folder.path(), clock.clock(), false);
    int changes = 0;
    QObject::connect(&catalog, &ViewerRoomIconCatalog::changed, [&] { ++changes; });
    QFuture<void> first = catalog.refresh();
    QFuture<void> shared = catalog.refresh();
    EXPECT_TRUE(waitFor(first) && waitFor(shared));
    EXPECT_EQ(catalog.scans(), 1) << "one scan in flight is shared";
    writeFile(folder.filePath(u"ic_room_bedroom.svg"_s), roomSvg());
    // 29 s after the first scan the new file is still unseen; 2 s more make 31 s, and the next
    // refresh scans.
    clock.now += 29s;
    scanNow(catalog);
    EXPECT_EQ(catalog.scans(), 1);
    EXPECT_EQ(catalog.svgs().size(), 1);
    clock.now += 2s;
    scanNow(catalog);
    EXPECT_EQ(catalog.scans(), 2);
    EXPECT_EQ(catalog.svgs().size(), 2);
    // Long enough for a third scan, but the folder is unchanged, so changes stays at 2: one for
    // the first file and one for the bedroom.
    clock.now += 31s;
    scanNow(catalog);
    EXPECT_EQ(catalog.scans(), 3);
    EXPECT_EQ(changes, 2) << "an unchanged scan announces nothing";
}

TEST(ViewerRoomIconCatalog, FolderOfTheSiblingInstallation)
{
    EXPECT_EQ(
        ViewerRoomIconCatalog::siblingRoomIconFolder(AppPaths(PathPolicy::windows(), std::nullopt)),
        std::nullopt);
    const auto folder = ViewerRoomIconCatalog::siblingRoomIconFolder(
        AppPaths(PathPolicy::windows(), u"/home/u/AppData/Local"_s));
    ASSERT_TRUE(folder);
    // Only the start and the end are checked; the part between them is left open.
    EXPECT_TRUE(folder->startsWith(u"/home/u/AppData/Local/Programs/Ostrel Tarnel/app/data/"_s));
    EXPECT_TRUE(folder->endsWith(u"/assets/icons/rooms"_s));
}

TEST(ViewerRoomIcon, AppAssetsPassBothChecks)
{
    for (const QString &id : kRoomIconIds) {
        const std::optional<QString> svg = viewerRoomIconAsset(id);
        ASSERT_TRUE(svg) << id.toStdString();
        EXPECT_TRUE(isSafeViewerRoomSvg(*svg)) << id.toStdString();
        EXPECT_NO_THROW(validateTarnelIconSvg(*svg)) << id.toStdString();
    }
}

TEST(ViewerRoomIcon, TakesTheFirstSourceThatHasTheRoom)
{
    QTemporaryDir folder;
    writeFile(folder.filePath(u"ic_room_kitchen.svg"_s), roomSvg());
    writeFile(
        folder.filePath(u"ic_room_cellar.svg"_s), roomSvg(u" aria-label=\"Shramba za vino\""_s));
    ViewerRoomIconCatalog installed(folder.path(), {}, false);
    scanNow(installed);
    InstalledIconCatalog catalog({ { u"room.kitchen"_s }, { u"room.name.kuhinja"_s } });
    const QString givenSvg = roomSvg({}, u"M2 2h20v20H2z"_s);
    // Its 48 unit view box makes the SVG check refuse it, so the icon moves on to the next source.
    const QString wideSvg = roomSvg().replace(u"0 0 24 24"_s, u"0 0 48 48"_s);
    using Shown = ViewerRoomIcon::Shown;
    // Without a published catalog the order is given SVG, installed SVG, app asset. With one, the
    // key "kitchen" finds room.kitchen, while the key "generic" is passed over and the name finds
    // room.name.kuhinja. The last case shows a folder although a given SVG and an installed label
    // both match, so a published catalog that lacks the room does not hand over to the other
    // sources.
    const struct
    {
        const char *name;
        bool published;
        ViewerRoomIconOptions options;
        Shown shown;
    } cases[] = {
        { "given SVG first", false, { u"Kuhinja"_s, 24, {}, givenSvg }, Shown::givenSvg },
        { "unsafe given SVG", false, { u"Kuhinja"_s, 24, {}, wideSvg }, Shown::installedSvg },
        { "installed by label", false, { u"Shramba za vino"_s }, Shown::installedSvg },
        { "app asset", false, { u"Kopalnica"_s }, Shown::asset },
        { "generic asset", false, { u"Atelje"_s }, Shown::asset },
        { "catalog by key", true, { u"Prostor"_s, 24, {}, {}, u"kitchen"_s }, Shown::catalog },
        { "generic key is no key", true, { u"Kuhinja"_s, 24, {}, {}, u"generic"_s },
            Shown::catalog },
        { "catalog lacks the room", true, { u"Shramba za vino"_s, 24, {}, givenSvg },
            Shown::folder },
    };
    for (auto c : cases) {
        c.options.installed = &installed;
        auto *icon = new ViewerRoomIcon(c.options);
        std::unique_ptr<QWidget> holder(icon);
        std::unique_ptr<TarnelIconCatalogScope> scope;
        if (c.published) {
            // The holder lets go before the icon is handed to the scope, so that the two do not
            // both own it.
            holder.release();
            scope = catalog.scope(icon);
        }
        EXPECT_EQ(icon->shown(), c.shown) << c.name;
    }
}

TEST(TarnelRoomMarkerBadge, AsksTheCatalogForTheKeyThenTheRoomName)
{
    // A real key is asked first, with the room name as alias; for "generic" the order turns round,
    // so a known name wins over the generic icon.
    const struct
    {
        QString key;
        QString id;
        QStringList aliases;
    } cases[] = {
        { u"kitchen"_s, u"room.kitchen"_s, { u"room.name.kuhinja"_s } },
        { u"generic"_s, u"room.name.kuhinja"_s, { u"room.generic"_s } },
    };
    for (const auto &c : cases) {
        TarnelRoomAnchor anchor{
            .id = u"a"_s, .label = u"P3"_s, .roomName = u"Kuhinja"_s, .roomIconKey = c.key
        };
        TarnelRoomMarkerBadge badge(anchor, new QLabel, u"viewer-tarnel-room-label-a"_s);
        EXPECT_EQ(badge.catalogIcon()->semanticId(), c.id);
        EXPECT_EQ(badge.catalogIcon()->aliases(), c.aliases);
        EXPECT_EQ(badge.labelChip()->objectName(), u"viewer-tarnel-room-label-a"_s);
        EXPECT_EQ(badge.labelChip()->text(), u"P3"_s);
    }
}

TEST(RoomIconGallery, AssetsAndBadgesInBothThemes)
{
    // Has no folder, so icons installed on the machine cannot change the pictures.
    ViewerRoomIconCatalog installed(std::nullopt, {}, false);
    for (const Brightness brightness : { Brightness::light, Brightness::dark }) {
        const QString suffix = brightness == Brightness::light ? u"light"_s : u"dark"_s;
        QWidget assets;
        assets.setAutoFillBackground(true);
        auto *grid = new QGridLayout(&assets);
        for (int i = 0; i < kRoomIconIds.size(); ++i) {
            auto *cell = new QVBoxLayout;
            // Each asset handed in as the room's own SVG, so that every one shows.
            const std::optional<QString> svg = viewerRoomIconAsset(kRoomIconIds[i]);
            auto *room = new ViewerRoomIcon(
                { .roomName = {}, .size = 32, .iconSvg = svg, .installed = &installed });
            cell->addWidget(room, 0, Qt::AlignHCenter);
            auto *caption = new QLabel(kRoomIconIds[i]);
            caption->setStyleSheet(u"font-size: 9px"_s);
            cell->addWidget(caption, 0, Qt::AlignHCenter);
            // Five columns: the 25 icons fill five rows, and index 7 lands in row 1, column 2,
            // counted from 0.
            grid->addLayout(cell, i / 5, i % 5);
        }
        setThemeBrightness(&assets, brightness);
        saveGallery(assets, u"room-icons-"_s + suffix, u"icon-catalog"_s);

        QWidget badges;
        badges.setAutoFillBackground(true);
        auto *row = new QHBoxLayout(&badges);
        row->setSpacing(24);
        // Short and long labels, a name with a floor prefix, and a room that has only the generic
        // icon.
        const struct
        {
            QString label, name, key;
        } rooms[] = { { u"P3"_s, u"Kuhinja"_s, u"kitchen"_s },
            { u"P12345"_s, u"I. nadstropje: Otroška soba 2"_s, u"childrens_room_2"_s },
            { u"P7"_s, u"Atelje"_s, u"generic"_s } };
        for (const auto &room : rooms) {
            TarnelRoomAnchor anchor{ .id = room.label,
                .label = room.label,
                .roomName = room.name,
                .roomIconKey = room.key };
            auto *icon = new ViewerRoomIcon({ .roomName = room.name,
                .size = 23,
                .color = QColor(0x5d, 0x5f, 0xef),
                .iconKey = room.key,
                .installed = &installed });
            row->addWidget(new TarnelRoomMarkerBadge(anchor, icon, u"label-"_s + room.label));
        }
        setThemeBrightness(&badges, brightness);
        saveGallery(badges, u"room-badges-"_s + suffix, u"icon-catalog"_s);
    }
}
