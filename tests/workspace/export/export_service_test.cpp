/*
 * Tests the export from photo bytes and a capture to finished images, PDF sheets, file names and
 * room icons. Rendering calls on the service are awaited through the fixture's helpers, while
 * static calls such as renderPdf give their result directly. Size and crop rules are checked as
 * tables of input and expected output, and pictures by sampling pixels. PDFs are read back with
 * pdfinfo and pdftotext, so the tests see page size and text as another program does.
 */
#include "base/failure.h"
#include "base/service_failures.h"
#include "export/export_fixture.h"
#include "model/tarnel_room_anchor.h"
#include "workspace/export/export_image_codec.h"
#include "workspace/export/export_room_icon_loader.h"
#include "workspace/export/korvane_viewer_export_service.h"

#include <gtest/gtest.h>

#include <QPainter>

using namespace korvane;
using namespace korvane::testing;

namespace {

// Runs the call and returns the message of the Failure it throws. A call that returns normally
// gives a fixed text, so a missing failure shows up as a plain mismatch. Exceptions of other types
// pass through and fail the test. Awaited work must be awaited inside the call, or its failure
// would surface outside the try.
template <typename Call>
QString failureOf(Call call)
{
    try {
        call();
    } catch (const Failure &failure) {
        return failure.message();
    }
    return QStringLiteral("(no failure)");
}

} // namespace

TEST(ExportService, DecodeSizesFollowTheRecordAndTheCap)
{
    struct Case
    {
        QSize recorded;
        int cap;
        QSize decoded;
    };
    // The longer side is brought down to the cap and the other follows: 2200 / 4000 is 0.55, and
    // 3000 × 0.55 is 1650. A 100 × 100 photo under the cap is not enlarged. For 10000 × 3 the
    // short side would come to about 0.1, yet it stays at 1 so that the image is not empty.
    const QList<Case> cases = {
        { { 4000, 3000 }, 8192, { 4000, 3000 } },
        { { 4000, 3000 }, 2200, { 2200, 1650 } },
        { { 3000, 4000 }, 320, { 240, 320 } },
        { { 100, 100 }, 320, { 100, 100 } },
        { { 1000, 1000 }, 320, { 320, 320 } },
        { { 10000, 3 }, 320, { 320, 1 } },
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.recorded.width());
        EXPECT_EQ(exportDecodeSize(entry.recorded.width(), entry.recorded.height(), entry.cap),
            entry.decoded);
    }
}

TEST(ExportService, CompositeIsDecodedAtTheCappedSizeWithTheLinesDrawn)
{
    const KorvaneViewerExportService service;
    const KorvaneCapture capture = exportCapture(QStringLiteral("c"), 400, 300, 1);
    const QByteArray photo = exportPhotoBytes(400, 300);
    // The size check inside the painter would pass unnoticed if the painter were never called, so
    // the call itself is recorded too.
    bool overlayCalled = false;
    // A cap of 220 on 400 × 300 gives 220 × 165, and the overlay painter is told this output size,
    // not the photo's.
    const QImage image = awaitImage(service.renderAnnotatedImage({ .capture = capture,
        .maxOutputSide = 220,
        .sourceBytes = photo,
        .overlayPainter = [&](QPainter &, const QSizeF &size) {
            overlayCalled = true;
            EXPECT_EQ(size, QSizeF(220, 165));
        } }));
    EXPECT_EQ(image.size(), QSize(220, 165));
    EXPECT_TRUE(overlayCalled);
    // Decoded at the output size, so that a pixel here and in the composite stand for the same
    // spot.
    const QImage plain = decodeExportPhoto(photo, QSize(220, 165));
    // The one line runs across the middle; far from it the photo is unchanged.
    int changed = 0;
    // Row 82 is the middle of rows 0 to 164. The loop takes 14 samples, from x 40 to 170, and at
    // least 11 must differ, which leaves room for a few that happen to match the photo. Converting
    // to the composite's format keeps the comparison to like pixels.
    for (int x = 40; x < 180; x += 10) {
        changed += image.pixel(x, 82) != plain.convertToFormat(image.format()).pixel(x, 82);
    }
    EXPECT_GT(changed, 10);
    // The mask drops the low four bits of each colour channel, so that tiny rounding differences
    // do not count.
    EXPECT_EQ(QColor(image.pixel(200, 10)).rgb() & 0xF0F0F0,
        QColor(plain.pixel(200, 10)).rgb() & 0xF0F0F0);

    const QByteArray png =
        awaitBytes(service.renderAnnotatedPng(capture, {}, {}, {}, true, photo, kExportMaxSide));
    EXPECT_EQ(QImage::fromData(png).size(), QSize(400, 300));
    // The longer side goes from 400 to 320, a factor of 0.8, and 300 becomes 240.
    const QByteArray thumbnail = awaitBytes(service.renderAnnotatedThumbnailPng(
        exportCapture(QStringLiteral("t"), 300, 400), {}, true, exportPhotoBytes(300, 400, "png")));
    EXPECT_EQ(QImage::fromData(thumbnail).size(), QSize(240, 320));
}

TEST(ExportService, FailuresCarryTheirTexts)
{
    const KorvaneViewerExportService service;
    const KorvaneCapture capture = exportCapture(QStringLiteral("c"), 40, 30);
    EXPECT_EQ(
        failureOf([&] { awaitBytes(service.renderAnnotatedPng(capture, {}, {}, {}, true, {})); }),
        QStringLiteral("Izvorna fotografija je prazna."));
    EXPECT_EQ(failureOf([] { KorvaneViewerExportService::sourceImageSize({}); }),
        QStringLiteral("Izvorna fotografija je prazna."));
    // One pixel of difference in width is enough to fail. The text names the photo's real size
    // first and the recorded one second.
    EXPECT_EQ(failureOf([&] {
        KorvaneViewerExportService::validateSourceImage(capture, exportPhotoBytes(41, 30));
    }),
        QStringLiteral("Dimenzije fotografije 41 × 30 se ne ujemajo s podatki projekta 40 × 30."));
    EXPECT_EQ(failureOf([] { KorvaneViewerExportService::encodeJpg("not a png"); }),
        QStringLiteral("PNG slike ni bilo mogoče pretvoriti v JPG."));
    EXPECT_EQ(failureOf([&] { KorvaneViewerExportService::renderPdf({}, capture); }),
        QStringLiteral("Slika PNG z meritvami je prazna."));
    // A canvas that is not mounted has no size and no visible rectangle.
    EXPECT_EQ(failureOf([&] {
        awaitBytes(service.renderViewportPng(
            capture, QSizeF(), {}, {}, {}, 0, true, exportPhotoBytes(40, 30), QRectF()));
    }),
        QStringLiteral("Trenutni vidni izrez slike ni veljaven."));
    const QByteArray jpg = KorvaneViewerExportService::encodeJpg(exportPhotoBytes(40, 30, "png"));
    // FF D8 is the marker that starts a JPEG file.
    EXPECT_TRUE(jpg.startsWith("\xFF\xD8"));
}

TEST(ExportService, ViewportCropsAreClampedAndNeverEmpty)
{
    struct Case
    {
        QRectF visible;
        QRect crop;
    };
    const QSize image(400, 300);
    const QSizeF canvas(200, 150);
    // The image is twice the canvas, so x 50 becomes 100 and a width of 100 becomes 200. A
    // rectangle larger than the canvas is cut to the whole image. The one 0.1 wide covers 20.2 to
    // 20.4 in the image and still gives pixel 20. Those at or far past the far corner give the
    // last pixel, 399, 299; 1e12 would not even fit in an int.
    const QList<Case> cases = {
        { QRectF(50, 25, 100, 50), QRect(100, 50, 200, 100) },
        { QRectF(-30, -30, 1000, 1000), QRect(0, 0, 400, 300) },
        { QRectF(10.1, 10.1, 0.1, 0.1), QRect(20, 20, 1, 1) },
        { QRectF(199.9, 149.9, 0.05, 0.05), QRect(399, 299, 1, 1) },
        { QRectF(1e12, 1e12, 1e12, 1e12), QRect(399, 299, 1, 1) },
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.visible.x());
        EXPECT_EQ(viewportCropRect(image, canvas, entry.visible), entry.crop);
    }
    // Turns count modulo 4 and end up in 0 to 3. In C++ -1 % 4 is -1, so a plain remainder would
    // not give the 3 expected here.
    const QList<std::pair<int, int>> turns = { { 0, 0 }, { 1, 1 }, { 5, 1 }, { -1, 3 }, { -4, 0 },
        { 7, 3 } };
    for (const auto &[given, acts] : turns) {
        EXPECT_EQ(normalizedQuarterTurns(given), acts) << given;
    }
}

TEST(ExportService, ViewportExportTurnsAsTheView)
{
    const KorvaneViewerExportService service;
    const KorvaneCapture capture = exportCapture(QStringLiteral("c"), 40, 20, 0);
    const QByteArray photo = exportPhotoBytes(40, 20, "png");
    // The light quarter is the photo's top left: a clockwise turn takes it to the top right,
    // three turns to the bottom left.
    const QList<std::pair<int, QPoint>> turns = { { 1, { 15, 5 } }, { 5, { 15, 5 } },
        { -1, { 5, 35 } }, { 3, { 5, 35 } } };
    for (const auto &[given, light] : turns) {
        SCOPED_TRACE(given);
        // A quarter turn makes the 40 × 20 photo 20 × 40, the canvas size, so one canvas unit is
        // one output pixel.
        const QImage view = QImage::fromData(awaitBytes(service.renderViewportPng(
            capture, QSizeF(20, 40), {}, {}, {}, given, true, photo, QRectF(0, 0, 20, 40))));
        ASSERT_EQ(view.size(), QSize(20, 40));
        EXPECT_GT(qRed(view.pixel(light)), 150);
        // The point mirrored through the centre, such as 4, 34 for 15, 5, must be dark; this rules
        // out a view that is light all over.
        EXPECT_LT(qRed(view.pixel(19 - light.x(), 39 - light.y())), 150);
    }
    const QImage corner = QImage::fromData(awaitBytes(service.renderViewportPng(
        capture, QSizeF(20, 40), {}, {}, {}, 1, true, photo, QRectF(10, 0, 10, 10))));
    EXPECT_EQ(corner.size(), QSize(10, 10));
}

TEST(ExportService, PhotoSheetsTurnWithThePhotoAndNameTheirKind)
{
    struct Case
    {
        qint64 width;
        bool standalone;
        QString pageSize;
        QString badge;
        QString footer;
    };
    // The widths sit on both sides of the turning point: 1000 × 1000 gives a landscape A4 sheet,
    // 999 × 1000 a portrait one. The picture passed in is 100 × 100 both times, so the recorded
    // size decides, not the picture's.
    const QList<Case> cases = {
        { 1000, false, QStringLiteral("842 x 595 pts"), QStringLiteral("FOTOGRAFIJA Z MERITVAMI"),
            QStringLiteral("Vidni sloji · stran 1") },
        { 999, true, QStringLiteral("595 x 842 pts"), QStringLiteral("FOTOGRAFIJA"),
            QStringLiteral("Izvorna fotografija · stran 1") },
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.width);
        const KorvaneCapture capture = exportCapture(QStringLiteral("c"), entry.width, 1000);
        const QByteArray pdf = KorvaneViewerExportService::renderPdf(
            exportPhotoBytes(100, 100, "png"), capture, entry.standalone);
        const QString info = runPdfTool(QStringLiteral("pdfinfo"), {}, pdf);
        ASSERT_FALSE(info.isEmpty()) << "pdfinfo is missing: run scripts/install-deps.sh";
        EXPECT_TRUE(info.contains(entry.pageSize)) << info.toStdString();
        EXPECT_TRUE(info.contains(QStringLiteral("Pages:           1"))) << info.toStdString();
        EXPECT_TRUE(info.contains(QStringLiteral("Izvoz iz Korvane Vovirovu")));
        const QString text = runPdfTool(QStringLiteral("pdftotext"), {}, pdf);
        EXPECT_TRUE(text.contains(entry.badge)) << text.toStdString();
        // The standalone badge is also the start of the longer one, so finding it proves little;
        // this line checks that the longer one is absent.
        EXPECT_EQ(text.contains(QStringLiteral("Z MERITVAMI")), !entry.standalone);
        EXPECT_TRUE(text.contains(entry.footer)) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Stena c"))) << text.toStdString();
    }
}

TEST(ExportService, SuggestedNamesOfStandalonePhotosLeaveTheRoomOut)
{
    KorvaneCapture capture = exportCapture(QStringLiteral("c"), 10, 10);
    EXPECT_EQ(KorvaneViewerExportService::fileNameFor(capture, QStringLiteral("png"), nullptr),
        QStringLiteral("Kuhinja - Stena c.png"));
    EXPECT_EQ(
        KorvaneViewerExportService::fileNameFor(capture, QStringLiteral("pdf"), nullptr, true),
        QStringLiteral("Stena c.pdf"));
}

TEST(ExportService, RoomIconKeysOutsideTheRuleTakeTheGenericIcon)
{
    const std::optional<QString> generic = loadExportRoomIcon(TarnelRoomAnchor{}, true, nullptr);
    ASSERT_TRUE(generic.has_value());
    TarnelRoomAnchor anchor;
    anchor.roomName = QStringLiteral("Soba");
    // The keys are a path out of the folder, a capital letter, a leading hyphen and a name of 161
    // letters. The capital alone matters in "Kitchen", since "kitchen" has its own icon below.
    for (const QString &key : { QStringLiteral("../../etc/passwd"), QStringLiteral("Kitchen"),
             QStringLiteral("-x"), QString(161, u'a') }) {
        anchor.roomIconKey = key;
        EXPECT_EQ(loadExportRoomIcon(anchor, false, nullptr), generic) << key.toStdString();
    }
    anchor.roomIconKey = QStringLiteral("kitchen");
    const std::optional<QString> kitchen = loadExportRoomIcon(anchor, false, nullptr);
    ASSERT_TRUE(kitchen.has_value());
    // Without this check, a loader that returned the generic icon for any key would pass the loop
    // above.
    EXPECT_NE(kitchen, generic);
}
