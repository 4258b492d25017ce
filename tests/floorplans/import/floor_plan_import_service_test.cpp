/*
 * Checks how the import service turns a file's bytes and name into a prepared plan or a refusal.
 * Helpers build the inputs in memory: plain photos, a JPEG with an orientation, a PNG with a false
 * size and PDFs with chosen page sizes. Most of the tests call prepareNow directly and compare the
 * format, page and size it reports, often decoding the PNG as well; the last one goes through the
 * future that prepare returns.
 */
#include "floorplans/import/floor_plan_import_service.h"

#include "floorplans/import/dxf_text.h"
#include "floorplans/import/floor_plan_import_exception.h"

#include <QBuffer>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QtEndian>

#include <gtest/gtest.h>

namespace korvane {
namespace {

QByteArray encoded(const QImage &image, const char *format)
{
    // QBuffer writes straight into this array, so it is complete once save returns, without
    // closing the buffer.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// One flat colour keeps even the 6400 by 3200 picture small once encoded.
QByteArray photo(int width, int height, const char *format = "PNG")
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(40, 90, 160));
    return encoded(image, format);
}

// A JPEG whose pixels are stored turned, with an EXIF block saying how to turn them upright:
// right after the start marker, an APP1 segment holding a little-endian TIFF block with one
// field, Orientation (0x0112, SHORT).
QByteArray jpegWithOrientation(const QImage &stored, quint16 orientation)
{
    // The length is given because the literal holds zero bytes, at which a plain C string would
    // end.
    QByteArray tiff("II*\0\x08\0\0\0", 8); // byte order, magic, IFD0 at offset 8
    const auto u16 = [&tiff](quint16 value) {
        tiff.append(char(value & 0xFF));
        tiff.append(char(value >> 8));
    };
    u16(1); // one field
    u16(0x0112);
    u16(3); // SHORT
    // The count is a 32-bit number, written as two halves, low half first as little-endian order
    // asks.
    u16(1); // count, low half
    u16(0); // count, high half
    u16(orientation);
    u16(0); // the value's unused half
    tiff.append(QByteArray(4, '\0')); // no next IFD
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    // A JPEG segment's length counts its own two bytes but not the marker. The TIFF block has 8 +
    // 2 + 12 + 4 = 26 bytes and the Exif prefix 6, so the length is 34, written as 0x00 0x22: high
    // byte first, unlike the TIFF block inside.
    const int length = int(payload.size()) + 2;
    segment.append(char(length >> 8));
    segment.append(char(length & 0xFF));
    segment += payload;
    QByteArray jpeg = encoded(stored, "JPEG");
    // Offset 2 is just behind the two-byte start marker.
    return jpeg.insert(2, segment);
}

// The CRC-32 that PNG chunks carry, worked out bit by bit without a table.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFF;
    for (char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit) {
            // The subtraction gives a mask: all ones when the lowest bit is set, so the polynomial
            // is applied, and zero otherwise.
            crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
        }
    }
    return ~crc;
}

// A small PNG whose header declares another size: the pixels are never there.
QByteArray pngDeclaring(quint32 width, quint32 height)
{
    QByteArray png = photo(4, 4);
    // Signature (8), IHDR length (4), "IHDR" (4), width, height, then the chunk's CRC at 29.
    qToBigEndian(width, png.data() + 16);
    qToBigEndian(height, png.data() + 20);
    // The checksum covers the chunk's type and data, 4 + 13 = 17 bytes from offset 12, so it has
    // to be computed after both sizes are written. With the old checksum the header would be
    // damaged, and the file could be refused for that instead of its declared size.
    qToBigEndian(crc32(png.mid(12, 17)), png.data() + 29);
    return png;
}

// A PDF with one page per size, in points.
QByteArray pdfWithPages(const QList<QSizeF> &pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // Without margins the painter's origin is the corner of the page, where the PDF test looks for
    // ink.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // The first page takes its size before the painter begins; later pages need theirs set before
    // newPage, which starts a page with the size then in force.
    writer.setPageSize(QPageSize(pages.first(), QPageSize::Point));
    QPainter painter(&writer);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0) {
            writer.setPageSize(QPageSize(pages[i], QPageSize::Point));
            writer.newPage();
        }
        // In the writer's own units, 1200 to the inch by default, this is a mark of 3 by 1.2
        // points in the top left corner.
        painter.fillRect(QRectF(0, 0, 50, 20), Qt::black);
    }
    // Ending the painter writes the rest of the PDF, so it must come before the bytes are
    // returned.
    painter.end();
    return bytes;
}

// One input and the refusal expected for it; the name only labels a failing case.
struct Refusal
{
    const char *name;
    QByteArray bytes;
    QString fileName;
    FloorPlanImportFailure kind;
    QString message; // the whole message, or its start when `messageStart`
    // Set where the message goes on with a detail that the test leaves open.
    bool messageStart = false;
};

TEST(FloorPlanImportService, RefusesWithTheKindAndTextOfEachCause)
{
    // The two size cases sit on either side of the limit: one byte more is too large, while
    // exactly the limit gets as far as decoding and fails there, as a run of x is no image. A name
    // without a dot counts as its own extension, so Tloris is reported as .tloris. The declared
    // 60000 by 60000 makes 3,600,000,000 pixels, far over the 125,829,120 allowed, though the file
    // itself holds a 4 by 4 picture.
    const Refusal refusals[] = {
        { "empty", {}, QStringLiteral("plan.png"), FloorPlanImportFailure::emptyFile,
            QStringLiteral("Izbrana datoteka je prazna.") },
        { "one byte over 100 MiB", QByteArray(FloorPlanImportService::maximumFileBytes + 1, 'x'),
            QStringLiteral("plan.png"), FloorPlanImportFailure::fileTooLarge,
            QStringLiteral("Tloris je večji od 100 MB.") },
        { "exactly 100 MiB is read", QByteArray(FloorPlanImportService::maximumFileBytes, 'x'),
            QStringLiteral("plan.png"), FloorPlanImportFailure::unreadableFile,
            QStringLiteral("Slike tlorisa ni bilo mogoče prebrati: "), true },
        { "tiff", photo(4, 4, "TIFF"), QStringLiteral("scan.tiff"),
            FloorPlanImportFailure::unsupportedFormat,
            QStringLiteral("Format .tiff ni podprt. Uporabi PNG, JPG, PDF ali ASCII DXF.") },
        { "no dot", photo(4, 4), QStringLiteral("Tloris"),
            FloorPlanImportFailure::unsupportedFormat,
            QStringLiteral("Format .tloris ni podprt. Uporabi PNG, JPG, PDF ali ASCII DXF.") },
        { "dwg by name", QByteArray("AC1032 not read"), QStringLiteral("plan.DWG"),
            FloorPlanImportFailure::unsupportedDwg,
            QStringLiteral("DWG potrebuje licenciran CAD pretvornik. V CAD programu ga izvozi "
                           "kot PDF ali ASCII DXF in nato ponovi uvoz.") },
        { "binary dxf", QByteArray("AutoCAD Binary DXF\r\n\x1a\x00", 22),
            QStringLiteral("plan.dxf"), FloorPlanImportFailure::unsupportedDxf,
            QStringLiteral("Binarni DXF ni podprt. Izvozi ga kot ASCII DXF ali PDF.") },
        { "dxf without entities", testing::dxfEntities({}), QStringLiteral("plan.dxf"),
            FloorPlanImportFailure::unsupportedDxf,
            QStringLiteral("DXF ne vsebuje podprtih 2D elementov.") },
        { "declared 60000 x 60000", pngDeclaring(60000, 60000), QStringLiteral("plan.png"),
            FloorPlanImportFailure::unreadableFile,
            QStringLiteral("Slike tlorisa ni bilo mogoče prebrati: The image declares 60000 × "
                           "60000 pixels, more than 125829120") },
        { "svg named png", QByteArray("<svg xmlns='http://www.w3.org/2000/svg'/>"),
            QStringLiteral("plan.png"), FloorPlanImportFailure::unreadableFile,
            QStringLiteral("Slike tlorisa ni bilo mogoče prebrati: "), true },
        { "no pdf", QByteArray("%PDF-1.4 broken"), QStringLiteral("plan.pdf"),
            FloorPlanImportFailure::unreadableFile,
            QStringLiteral("PDF-ja ni bilo mogoče odpreti: "), true },
    };
    for (const Refusal &refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        try {
            FloorPlanImportService::prepareNow(refusal.bytes, refusal.fileName);
            // Reached only when nothing was thrown, so an input that is accepted by mistake fails
            // the test.
            ADD_FAILURE() << "prepared";
        } catch (const FloorPlanImportException &failure) {
            EXPECT_EQ(failure.failure(), refusal.kind);
            if (refusal.messageStart) {
                // EXPECT_TRUE shows only a false condition, so the actual message is printed with
                // it.
                EXPECT_TRUE(failure.message().startsWith(refusal.message))
                    << failure.message().toStdString();
            } else {
                EXPECT_EQ(failure.message(), refusal.message);
            }
        }
    }
}

// The text after the last dot decides, without regard to case or trailing spaces; a bare heic is
// taken as the extension itself.
TEST(FloorPlanImportService, ExtensionsAreTrimmedAndCaseBlind)
{
    using Format = FloorPlanSourceFormat;
    EXPECT_EQ(FloorPlanImportService::formatOfFileName(QStringLiteral("a.PDF  ")), Format::pdf);
    EXPECT_EQ(FloorPlanImportService::formatOfFileName(QStringLiteral("a.b.Jpeg")), Format::image);
    EXPECT_EQ(FloorPlanImportService::formatOfFileName(QStringLiteral("heic")), Format::image);
    EXPECT_EQ(FloorPlanImportService::formatOfFileName(QStringLiteral("x.dxf")), Format::dxf);
    EXPECT_EQ(FloorPlanImportService::formatOfFileName(QStringLiteral("x.tif")), std::nullopt);
}

TEST(FloorPlanImportService, ImagesShrinkToTheLongestSideAndNeverGrow)
{
    // The longest side is limited to 3200. 6400 by 3200 is halved, 1000 by 800 stays as it is, and
    // the strip is scaled by 3200 / 9000, which takes its width of 3 to about 1.07 and so to 1.
    const struct
    {
        QByteArray bytes;
        QString fileName;
        QSize size;
    } cases[] = {
        { photo(6400, 3200, "JPEG"), QStringLiteral("photo.jpg"), { 3200, 1600 } },
        { photo(1000, 800), QStringLiteral("plan.png"), { 1000, 800 } },
        { photo(3, 9000), QStringLiteral("strip.png"), { 1, 3200 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fileName.toStdString());
        const PreparedFloorPlan plan = FloorPlanImportService::prepareNow(c.bytes, c.fileName);
        EXPECT_EQ(QSize(plan.width, plan.height), c.size);
        // Decoding the bytes shows that the reported size is that of the PNG and not just a number
        // beside it.
        EXPECT_EQ(QImage::fromData(plan.pngBytes, "PNG").size(), c.size);
        EXPECT_EQ(plan.format, FloorPlanSourceFormat::image);
        EXPECT_EQ(plan.pageNumber, 1);
        EXPECT_EQ(plan.pageCount, 1);
    }
}

// A phone photo of a paper plan is stored sideways with its orientation in EXIF: the plan is
// the upright picture, as the photo view shows it.
TEST(FloorPlanImportService, AnImageIsTurnedUprightByItsExifOrientation)
{
    // Stored 60 wide and 40 high: red on the left, blue on the right.
    QImage stored(60, 40, QImage::Format_RGB32);
    stored.fill(Qt::blue);
    // The painter is a temporary that ends with this statement, so the image is no longer being
    // painted on when it is encoded.
    QPainter(&stored).fillRect(0, 0, 30, 40, Qt::red);
    // 6: the stored picture is turned 90 degrees clockwise to stand upright.
    const PreparedFloorPlan plan = FloorPlanImportService::prepareNow(
        jpegWithOrientation(stored, 6), QStringLiteral("plan.jpg"));
    const QImage upright = QImage::fromData(plan.pngBytes, "PNG");
    // Stops the test on a wrong size, since the pixels read below might lie outside the image.
    ASSERT_EQ(upright.size(), QSize(40, 60));
    EXPECT_EQ(QSize(plan.width, plan.height), QSize(40, 60));
    // The stored left edge is now the top.
    EXPECT_GT(qRed(upright.pixel(20, 8)), 200);
    // Both points are about 8 pixels from an end and far from the colour edge at 30. JPEG does not
    // keep colours exactly, hence a threshold instead of equality.
    EXPECT_GT(qBlue(upright.pixel(20, 52)), 200);
    // Orientation 1 leaves the pixels as stored.
    const PreparedFloorPlan plain = FloorPlanImportService::prepareNow(
        jpegWithOrientation(stored, 1), QStringLiteral("plan.jpg"));
    EXPECT_EQ(QSize(plain.width, plain.height), QSize(60, 40));
}

// The scale is 3200 divided by the longer side in points, but at most 4. For 595 by 842 that is
// about 3.8, giving 2261 by 3200; 100 by 50 would need 32 and stops at 400 by 200.
TEST(FloorPlanImportService, PdfPagesReachTheLongestSideEnlargingAtMostFourTimes)
{
    const QByteArray threePages =
        pdfWithPages({ QSizeF(595, 842), QSizeF(100, 50), QSizeF(300, 300) });
    // A wished page outside the document is brought to the nearest one: 9 of 3 gives the last
    // page, 0 the first.
    const struct
    {
        int wished;
        int page;
        QSize size;
    } cases[] = {
        { 1, 1, { 2261, 3200 } },
        { 2, 2, { 400, 200 } },
        { 9, 3, { 1200, 1200 } },
        { 0, 1, { 2261, 3200 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.wished);
        const PreparedFloorPlan plan =
            FloorPlanImportService::prepareNow(threePages, QStringLiteral("plan.pdf"), c.wished);
        EXPECT_EQ(plan.format, FloorPlanSourceFormat::pdf);
        EXPECT_EQ(plan.pageNumber, c.page);
        EXPECT_EQ(plan.pageCount, 3);
        EXPECT_EQ(QSize(plan.width, plan.height), c.size);
        const QImage image = QImage::fromData(plan.pngBytes, "PNG");
        ASSERT_EQ(image.size(), c.size);
        // White where the page paints nothing, ink where it does.
        EXPECT_EQ(image.pixel(image.width() - 2, image.height() - 2), qRgb(255, 255, 255));
        // At scales of 3.8 to 4 the painted mark is over 11 pixels wide and 4 high, so (2, 2) lies
        // inside it.
        EXPECT_LT(qGray(image.pixel(2, 2)), 60);
    }
}

// The same line gives the same size as in the renderer's own test, here reached through the file
// name's extension.
TEST(FloorPlanImportService, DrawingsBecomeTheirRenderedPng)
{
    const PreparedFloorPlan plan = FloorPlanImportService::prepareNow(
        testing::dxfEntities({ testing::dxfLine(0, 0, 100, 50) }), QStringLiteral("plan.dxf"));
    EXPECT_EQ(plan.format, FloorPlanSourceFormat::dxf);
    EXPECT_EQ(QSize(plan.width, plan.height), QSize(2400, 1200));
    EXPECT_EQ(plan.pageCount, 1);
}

TEST(FloorPlanImportService, PreparesOffTheCallingThread)
{
    // The service is a temporary, gone after this statement, so the work and its future must not
    // depend on it.
    const QFuture<BackgroundOutcome<PreparedFloorPlan>> prepared =
        FloorPlanImportService().prepare(QByteArray(), QStringLiteral("plan.png"));
    // result waits for the work to finish and gives the failure back as an outcome; the exception
    // is thrown only when value is asked for.
    const BackgroundOutcome<PreparedFloorPlan> outcome = prepared.result();
    ASSERT_FALSE(outcome.isSuccess());
    EXPECT_THROW(outcome.value(), FloorPlanImportException);
}

} // namespace
} // namespace korvane
