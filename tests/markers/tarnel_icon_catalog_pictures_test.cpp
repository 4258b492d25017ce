/*
 * Tests the picture cache that paints catalog icons onto a sketch canvas. The first paint of an
 * icon answers pending and queues a decode, the cache's changed signal announces the finished
 * picture, and a later paint draws it. Each test builds an InstalledCatalog, which passes a
 * catalog document through a fake transport into a real controller, then paints through that
 * controller's pictures. The recording canvas and the notification counter hold what the
 * assertions read, so a test that expects a drawn picture must first wait for the decode.
 */
#include "markers/icon_catalog/tarnel_icon_catalog_pictures.h"

#include "canvas/material_icon.h"
#include "canvas/recording_sketch_canvas.h"
#include "icon_catalog_fixture.h"
#include "markers/icon_catalog/tarnel_icon_catalog_controller.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;

namespace {

// A controller with the catalog of `icons` installed.
struct InstalledCatalog
{
    explicit InstalledCatalog(const QList<CatalogIcon> &icons, const QStringList &tombstones = {})
    {
        // The controller takes ownership of the transport, so the raw pointer is kept before the
        // move; it may be used only while the controller lives.
        auto owned = std::make_unique<FakeIconTransport>();
        transport = owned.get();
        controller = std::make_unique<TarnelIconCatalogController>(std::move(owned), std::nullopt);
        install(catalogBytes(1, icons, tombstones));
        // Connected after the install, so whatever the installation itself signals is not counted.
        // The lambda holds this, so the struct must stay where it was constructed.
        QObject::connect(pictures(), &TarnelIconPictureCache::changed, [this] { ++notifications; });
    }

    void install(const QByteArray &bytes)
    {
        // The refresh is left open and answered by hand: the request has to reach the fake
        // transport before answer() can serve it the document.
        QFuture<bool> done = controller->refresh();
        waitUntil([&] { return !transport->requests.isEmpty(); });
        transport->answer(TarnelIconCatalogRead::document(bytes));
        EXPECT_TRUE(resultOf(done));
    }

    TarnelIconCatalogPictures *pictures() const { return controller->pictures(); }

    TarnelIconPaintResult paint(const QString &id, const QRectF &rect = QRectF(0, 0, 24, 24))
    {
        return pictures()->paintSemantic(canvas, id, rect);
    }

    FakeIconTransport *transport = nullptr;
    std::unique_ptr<TarnelIconCatalogController> controller;
    RecordingSketchCanvas canvas;
    int notifications = 0;
};

QList<CatalogIcon> numberedIcons(int count)
{
    QList<CatalogIcon> icons;
    for (int i = 0; i < count; ++i) {
        // The index goes into the SVG so that each icon has artwork of its own. Pictures are held
        // by artwork digest, and equal SVGs would share one entry and spoil the counts.
        icons.append({ QStringLiteral("icon.n%1").arg(i), {}, iconSvg(i) });
    }
    return icons;
}

} // namespace

TEST(TarnelIconCatalogPictures, PaintsOnceTheDecodeIsAnnounced)
{
    InstalledCatalog catalog(
        { { QStringLiteral("material.e88e"), { QStringLiteral("action.info") } } });
    EXPECT_EQ(catalog.paint(QStringLiteral("material.e88e")), TarnelIconPaintResult::pending);
    EXPECT_TRUE(waitUntil([&] { return catalog.notifications == 1; }));
    // The code point in hex gives the catalog id, so 0xe88e finds the entry material.e88e.
    const MaterialIcon info{ 0xe88e };
    EXPECT_EQ(catalog.pictures()->paintMaterial(catalog.canvas, info, QRectF(10, 10, 40, 20)),
        TarnelIconPaintResult::painted);
    const auto images = catalog.canvas.opsOfKind(RecordedSketchOp::Kind::image);
    ASSERT_EQ(images.size(), 1u);
    // The artwork is square, so its side is the smaller of 40 and 20. The spare width is split
    // evenly: left is 10 + (40 - 20) / 2 = 20, while top stays 10.
    EXPECT_EQ(images[0].rect, QRectF(20, 10, 20, 20)); // fitted and centred
    // Aliases share the artwork's one picture.
    EXPECT_EQ(catalog.paint(QStringLiteral("action.info")), TarnelIconPaintResult::painted);
    EXPECT_EQ(catalog.pictures()->digests().size(), 1);
}

TEST(TarnelIconCatalogPictures, AnswersWithoutDrawingWhereThereIsNoPicture)
{
    InstalledCatalog catalog(
        { { QStringLiteral("room.kitchen") } }, { QStringLiteral("room.old") });
    // The last two rows name an icon that the catalog holds, so the rectangle alone makes them
    // fail.
    const struct
    {
        const char *name;
        QString id;
        QRectF rect;
        TarnelIconPaintResult result;
    } cases[] = {
        { "tombstoned", QStringLiteral("room.old"), QRectF(0, 0, 24, 24),
            TarnelIconPaintResult::tombstoned },
        { "unknown", QStringLiteral("room.attic"), QRectF(0, 0, 24, 24),
            TarnelIconPaintResult::missing },
        { "zero width", QStringLiteral("room.kitchen"), QRectF(0, 0, 0, 24),
            TarnelIconPaintResult::failed },
        { "not finite", QStringLiteral("room.kitchen"), QRectF(0, 0, qInf(), 24),
            TarnelIconPaintResult::failed },
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(catalog.paint(testCase.id, testCase.rect), testCase.result);
    }
    // None of the four answers may leave a trace, neither a drawing operation nor a held digest.
    EXPECT_TRUE(catalog.canvas.ops().empty());
    EXPECT_TRUE(catalog.pictures()->digests().isEmpty());
    EXPECT_EQ(catalog.pictures()->paintMaterial(catalog.canvas,
                  MaterialIcon{ 0xe88e, QStringLiteral("Other") }, QRectF(0, 0, 24, 24)),
        TarnelIconPaintResult::missing);
}

TEST(TarnelIconCatalogPictures, KeepsTheMostRecentlyUsed128)
{
    // One icon more than the cache holds, so that painting the last one pushes out exactly one
    // picture.
    InstalledCatalog catalog(numberedIcons(129));
    for (int i = 0; i < 128; ++i) {
        catalog.paint(QStringLiteral("icon.n%1").arg(i));
    }
    ASSERT_TRUE(waitUntil([&] { return catalog.notifications == 128; }));
    catalog.paint(QStringLiteral("icon.n0")); // now the most recently used
    EXPECT_EQ(catalog.pictures()->disposedPictures(), 0);
    // Room is made as soon as the new picture is asked for, not when its decode ends: the disposal
    // shows right after a pending answer. The pending picture counts as held, so 128 - 1 + 1
    // leaves 128.
    EXPECT_EQ(catalog.paint(QStringLiteral("icon.n128")), TarnelIconPaintResult::pending);
    EXPECT_EQ(catalog.pictures()->disposedPictures(), 1);
    const QStringList held = catalog.pictures()->digests();
    EXPECT_EQ(held.size(), 128);
    // The cache reports digests, not ids, so the ids are translated through the installed
    // snapshot. With icon.n0 used again, icon.n1 is the oldest and has to go.
    const TarnelIconCatalogSnapshot &snapshot = *catalog.controller->installed();
    EXPECT_FALSE(held.contains(snapshot.artwork(QStringLiteral("icon.n1"))->sha256));
    EXPECT_TRUE(held.contains(snapshot.artwork(QStringLiteral("icon.n0"))->sha256));
}

TEST(TarnelIconCatalogPictures, DropsAPictureDecodedForAFormerCatalog)
{
    InstalledCatalog catalog({ { QStringLiteral("room.kitchen") } });
    EXPECT_EQ(catalog.paint(QStringLiteral("room.kitchen")), TarnelIconPaintResult::pending);
    // Joins the decode that the paint above has queued; only one picture is disposed of in the
    // end.
    QFuture<TarnelIconPaintResult> prepared =
        catalog.pictures()->prepareSemantic(QStringLiteral("room.kitchen"));
    // The catalog changes before the queued decode runs.
    Q_EMIT catalog.controller->changed();
    // The cache handles the change within the emit, so its one notification is there without any
    // wait.
    EXPECT_EQ(catalog.notifications, 1);
    EXPECT_EQ(resultOf(prepared), TarnelIconPaintResult::failed);
    EXPECT_EQ(catalog.pictures()->disposedPictures(), 1); // the late picture, let go
    EXPECT_TRUE(catalog.pictures()->digests().isEmpty());
    EXPECT_EQ(catalog.notifications, 1); // the change only, not the late picture
    // The same document is still installed, so only the outdated decode failed and a new request
    // succeeds.
    EXPECT_EQ(resultOf(catalog.pictures()->prepareSemantic(QStringLiteral("room.kitchen"))),
        TarnelIconPaintResult::painted);
}

TEST(TarnelIconCatalogPictures, PreparesMaterialGlyphsAhead)
{
    InstalledCatalog catalog({ { QStringLiteral("material.e5cd") },
        { QStringLiteral("material.e5ca"), {}, iconSvg(1) } });
    // Four glyphs give two pictures: e5cd is named twice and counts once, and e88e is not in the
    // catalog and is passed over without holding up the rest.
    waitFor(catalog.pictures()->prepareMaterial({ MaterialIcon{ 0xe5cd }, MaterialIcon{ 0xe5ca },
        MaterialIcon{ 0xe5cd }, MaterialIcon{ 0xe88e } }));
    EXPECT_EQ(catalog.pictures()->digests().size(), 2);
    EXPECT_EQ(catalog.paint(QStringLiteral("material.e5ca")), TarnelIconPaintResult::painted);
    // Disposal wins over a picture that is already decoded: the paint that has just succeeded now
    // fails.
    catalog.controller->dispose();
    EXPECT_EQ(catalog.paint(QStringLiteral("material.e5ca")), TarnelIconPaintResult::failed);
}
