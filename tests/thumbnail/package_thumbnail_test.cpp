/*
 * Runs makePackageThumbnail from package bytes to finished pixels, with QtPhotoDecoder decoding
 * and VectorBitmapSink holding the bitmap. Much of the checking compares two thumbnails of the
 * same photo, such as with and without drawn lines, or stored and deflated, so that few colours
 * need to be written down. StartOnlyDecoder replaces the Qt decoder where a test needs one that
 * stops reading early, leaving later damage for the rest of the code to notice.
 */
#include "thumbnail/package_source.h"
#include "thumbnail/package_thumbnail.h"

#include "qt_photo_decoder.h"
#include "support/test_paths.h"
#include "support/zip_builder.h"
#include "thumbnail_fixtures.h"

#include <QBuffer>
#include <QDir>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace korvane::package_thumbnail_test {
namespace {

using testing::QtPhotoDecoder;
using testing::VectorBitmapSink;

std::span<const uint8_t> bytesOf(const std::string &text)
{
    return { reinterpret_cast<const uint8_t *>(text.data()), text.size() };
}

// The sink owns its pixels, so a thumbnail remains usable after the source and decoder that made
// it are gone.
struct Thumbnail
{
    HResult result = 0;
    VectorBitmapSink sink;
    QImage image() const { return sink.toImage(); }
};

// Source and decoder live only for this call, so the package may be a temporary. A failure is
// returned in result and not asserted here, because some tests expect one.
Thumbnail makeThumbnail(const std::string &package, uint32_t size = 256)
{
    MemoryPackageSource source(bytesOf(package));
    QtPhotoDecoder decoder;
    Thumbnail thumbnail;
    thumbnail.result = makePackageThumbnail(source, size, decoder, thumbnail.sink);
    return thumbnail;
}

// Adds up the differences of red, green and blue and ignores alpha, giving 0 for equal colours and
// at most 765. For example, (40, 190, 180) against the teal (27, 197, 189) gives 13 + 7 + 9 = 29,
// well under the tolerance of 90.
int colourDistance(QRgb a, QColor b)
{
    return std::abs(qRed(a) - b.red()) + std::abs(qGreen(a) - b.green())
        + std::abs(qBlue(a) - b.blue());
}

// Encoded once, during static initialisation, and shared by the tests below. At 640 × 480 it is
// scaled to 256 × 192 for the default size.
const std::string kPhotoPng = testing::encodedPhoto(testing::samplePhoto(640, 480), "PNG");

TEST(PackageThumbnailTest, DrawsTheLinesWhereTheDocumentPutsThemInEveryStyle)
{
    const Thumbnail bare = makeThumbnail(testing::samplePackage(kPhotoPng, ""));
    ASSERT_EQ(bare.result, thumbnail_result::Ok);
    const QImage photo = bare.image();
    // The pixel positions below are worked out for this size, so the test stops here if it
    // differs.
    ASSERT_EQ(photo.size(), QSize(256, 192));
    const QString folder = testing::testOutputDir(QStringLiteral("thumbnail"));

    for (const std::string style : { "lumeralPrecision", "architectural", "fieldContrast",
             "minimalTechnical", "surveyTarget" }) {
        SCOPED_TRACE(style);
        const Thumbnail drawn =
            makeThumbnail(testing::samplePackage(kPhotoPng, testing::sampleManifest(style)));
        ASSERT_EQ(drawn.result, thumbnail_result::Ok);
        const QImage image = drawn.image();
        // Leaves one picture per style in the test output folder for looking at; a failed save is
        // reported but does not stop the checks.
        EXPECT_TRUE(image.save(
            QDir(folder).filePath(QString::fromStdString("thumbnail_" + style + ".png"))));

        // The teal line at y = 0.25 × 192 = 48, between x = 25.6 and 230.4.
        EXPECT_LT(colourDistance(image.pixel(128, 48), QColor(27, 197, 189)), 90) << "teal line";
        // The line has to cover row 47 as well as row 48, and near its left end as well as in the
        // middle.
        EXPECT_LT(colourDistance(image.pixel(60, 47), QColor(27, 197, 189)), 90);
        // The dashed orange line at x = 192 from y = 76.8: its second dash covers 97.8 to 110.8.
        EXPECT_LT(colourDistance(image.pixel(192, 104), QColor(255, 145, 77)), 90) << "orange dash";
        // Well away from the lines, and where the hidden layer's line would be, the photo shows.
        for (const QPoint at : { QPoint(128, 150), QPoint(60, 115), QPoint(128, 5) }) {
            // Compared exactly and without a tolerance, so even a faint trace of a line or its
            // halo would fail.
            EXPECT_EQ(image.pixel(at), photo.pixel(at)) << at.x() << "," << at.y();
        }
        // The halo darkens the photo just beside the coloured line.
        EXPECT_LT(qGray(image.pixel(128, 45)), qGray(photo.pixel(128, 45)));
    }
}

TEST(PackageThumbnailTest, ManifestProblemsCostOnlyTheLines)
{
    const Thumbnail bare = makeThumbnail(testing::samplePackage(kPhotoPng, ""));
    ASSERT_EQ(bare.result, thumbnail_result::Ok);
    const std::string manifest = testing::sampleManifest("lumeralPrecision");
    const std::vector<std::pair<std::string, std::string>> manifests = {
        { "broken JSON", manifest.substr(0, manifest.size() - 1) },
        { "other photo", testing::sampleManifest("lumeralPrecision", "captures/cap-2/source.png") },
        { "unknown layer colour",
            [&] {
                // Works on a copy, so the shared manifest stays valid for the other cases. The six
                // characters replaced include the quotes; if the fixture no longer held this
                // colour, replace would throw at the not-found position instead of testing an
                // unchanged manifest.
                std::string text = manifest;
                return text.replace(text.find("\"teal\""), 6, "\"mauve\"");
            }() },
        { "not JSON at all", "manifest" },
    };
    for (const auto &[label, text] : manifests) {
        SCOPED_TRACE(label);
        const Thumbnail drawn = makeThumbnail(testing::samplePackage(kPhotoPng, text));
        // A faulty manifest must not turn into a failed thumbnail; the pixels must then equal the
        // bare photo's byte for byte.
        ASSERT_EQ(drawn.result, thumbnail_result::Ok);
        EXPECT_EQ(drawn.sink.pixels, bare.sink.pixels);
    }
}

TEST(PackageThumbnailTest, Results)
{
    EXPECT_EQ(makeThumbnail(testing::samplePackage(kPhotoPng, ""), 0).result,
        thumbnail_result::InvalidArgument);
    EXPECT_EQ(makeThumbnail(std::string(5000, 'x')).result, thumbnail_result::InvalidPackage);
    EXPECT_EQ(makeThumbnail(testing::samplePackage(kPhotoPng, "", "captures/a/source.heic")).result,
        thumbnail_result::EntryNotFound);
    // This is the code QtPhotoDecoder returns for an unreadable image, which must reach the caller
    // unchanged.
    EXPECT_EQ(makeThumbnail(testing::samplePackage("not a photo", "")).result,
        thumbnail_result::fromBits(0x88982F60));

    // The requested 10000 is cut to 4096 on the longer side. The height follows as 9 × 4096 / 4500
    // = 8.19, which gives 8.
    const Thumbnail huge = makeThumbnail(
        testing::samplePackage(testing::encodedPhoto(testing::samplePhoto(4500, 9), "PNG"), ""),
        10000);
    ASSERT_EQ(huge.result, thumbnail_result::Ok);
    EXPECT_EQ(huge.sink.width, 4096u);
    EXPECT_EQ(huge.sink.height, 8u);

    const Thumbnail small = makeThumbnail(
        testing::samplePackage(testing::encodedPhoto(testing::samplePhoto(100, 80), "PNG"), "",
            testing::kSamplePhotoEntry, 0));
    ASSERT_EQ(small.result, thumbnail_result::Ok);
    EXPECT_EQ(small.image().size(), QSize(100, 80)) << "never enlarged";
}

TEST(PackageThumbnailTest, TurnsByExifOrientationAfterScaling)
{
    QImageWriter probe;
    // Asks about the JPEG format before anything is written, since support for the option depends
    // on Qt's image plug-in.
    probe.setFormat("jpeg");
    if (!probe.supportsOption(QImageIOHandler::ImageTransformation)) {
        GTEST_SKIP() << "this Qt cannot write an EXIF orientation";
    }
    // Stored 400 × 300 with the red block top-left; orientation 6 turns it a quarter clockwise,
    // so the block lands top-right of a 192 × 256 thumbnail.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(writer.write(testing::samplePhoto(400, 300)));
    const std::string entry = "captures/cap-1/source.jpg";
    const Thumbnail turned = makeThumbnail(testing::samplePackage(bytes.toStdString(), "", entry));
    ASSERT_EQ(turned.result, thumbnail_result::Ok);
    const QImage image = turned.image();
    ASSERT_EQ(image.size(), QSize(192, 256));
    // The tolerance leaves room for JPEG loss and smoothing. The check of the opposite corner
    // rules out a picture that was scaled but not turned, where the red block would still be
    // top-left.
    EXPECT_LT(colourDistance(image.pixel(185, 10), QColor(220, 30, 30)), 60);
    EXPECT_GT(colourDistance(image.pixel(10, 10), QColor(220, 30, 30)), 150);
}

// Reads the first bytes of a photo still arriving and then stands for a decoder that has
// decoded it: a grey picture of the given size, or the given failure.
class StartOnlyDecoder final : public ThumbnailPhotoDecoder
{
public:
    // The refusal is what openArriving returns once it has read the start; Ok lets the thumbnail
    // go ahead.
    explicit StartOnlyDecoder(HResult refusal = thumbnail_result::Ok)
        : m_refusal(refusal)
    {
    }
    // Filled by openArriving, for the test to compare with the photo's first 16 bytes.
    std::string start;

    HResult open(std::span<const uint8_t>, uint32_t &, uint32_t &) override
    {
        return thumbnail_result::Unexpected; // only photos that arrive are expected
    }
    // Reads 16 bytes at offset 0 and does not keep the photo, so nothing behind them is ever seen
    // by this decoder. The dimensions are set even when the photo is then refused.
    HResult openArriving(
        const std::shared_ptr<ArrivingPhoto> &photo, uint32_t &width, uint32_t &height) override
    {
        start.assign(16, '\0');
        uint32_t read = 0;
        if (!photo->readAt(0, reinterpret_cast<uint8_t *>(start.data()), 16, read) || read != 16) {
            return thumbnail_result::ReadFault;
        }
        // Smaller than the 256 the test asks for; together with orientation 1 this calls for
        // neither scaling nor turning, so prepare has nothing to do.
        width = 64;
        height = 48;
        return m_refusal;
    }
    uint32_t exifOrientation() override { return 1; }
    HResult prepare(const ThumbnailPlan &) override { return thumbnail_result::Ok; }
    HResult copyPixels(const PixelCanvas &canvas) override
    {
        std::fill(canvas.pixels, canvas.pixels + canvas.stride * canvas.height, uint8_t{ 128 });
        return thumbnail_result::Ok;
    }

private:
    HResult m_refusal;
};

TEST(PackageThumbnailTest, ADeflatedPhotoGivesTheStoredPhotosPixels)
{
    // A photo that barely compresses is decoded while it is inflated; a flat bitmap compresses
    // far more and is inflated first.
    for (const std::string &photo : { testing::encodedPhoto(testing::samplePhoto(900, 700), "JPEG"),
             testing::encodedPhoto(QImage(500, 400, QImage::Format_RGB32), "BMP") }) {
        SCOPED_TRACE(photo.size());
        // Both packages hold the same encoded bytes and differ in the zip method, 0 for stored and
        // 8 for deflated. The stored one needs no inflating and so serves as the reference.
        const Thumbnail stored =
            makeThumbnail(testing::samplePackage(photo, "", testing::kSamplePhotoEntry, 0));
        const Thumbnail deflated =
            makeThumbnail(testing::samplePackage(photo, "", testing::kSamplePhotoEntry, 8));
        ASSERT_EQ(stored.result, thumbnail_result::Ok);
        ASSERT_EQ(deflated.result, thumbnail_result::Ok);
        EXPECT_EQ(deflated.sink.width, stored.sink.width);
        EXPECT_EQ(deflated.sink.pixels, stored.sink.pixels);
    }
}

TEST(PackageThumbnailTest, APhotoDamagedPastWhatTheDecoderReadFailsTheThumbnail)
{
    // The fixed seed gives the same photo on every run. Random bytes barely compress, which is
    // what gets the photo decoded while it is still being inflated; otherwise
    // StartOnlyDecoder::open would answer Unexpected.
    std::mt19937 random(5);
    std::string photo(2000000, '\0');
    for (char &c : photo) {
        c = static_cast<char>(random());
    }
    const std::string compressed = testing::deflateRaw(photo);
    // Only the payload differs between the cases; the entry's data remains the whole photo.
    const auto packageWith = [&](std::string payload) {
        testing::ZipEntrySpec entry;
        entry.name = testing::kSamplePhotoEntry;
        entry.data = photo;
        entry.rawPayload = std::move(payload);
        return testing::ZipBuilder().add(entry).build();
    };
    struct Case
    {
        std::string label;
        std::string package;
        HResult refusal;
        HResult expected;
    };
    // The cut removes the last 100 bytes, far behind the 16 the decoder reads, so the decoder
    // cannot notice it. When the photo is damaged and the decoder refuses it too, the damage wins
    // and InvalidPackage is expected; the decoder's own code comes through only for sound data.
    const Case cases[] = {
        { "sound", packageWith(compressed), thumbnail_result::Ok, thumbnail_result::Ok },
        { "cut short", packageWith(compressed.substr(0, compressed.size() - 100)),
            thumbnail_result::Ok, thumbnail_result::InvalidPackage },
        { "cut short, refused", packageWith(compressed.substr(0, compressed.size() - 100)),
            thumbnail_result::fromBits(0x88982F50), thumbnail_result::InvalidPackage },
        { "sound, refused", packageWith(compressed), thumbnail_result::fromBits(0x88982F50),
            thumbnail_result::fromBits(0x88982F50) },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.label);
        MemoryPackageSource source(bytesOf(test.package));
        StartOnlyDecoder decoder(test.refusal);
        VectorBitmapSink sink;
        EXPECT_EQ(makePackageThumbnail(source, 256, decoder, sink), test.expected);
        // The damage may show before or after the decoder has read the start (it usually reads
        // first: the photo takes milliseconds to inflate); a bitmap made before it is dropped.
        if (test.expected != thumbnail_result::InvalidPackage) {
            EXPECT_EQ(decoder.start, photo.substr(0, 16)) << "the decoder read the photo's start";
        }
        // A failed thumbnail must leave no bitmap behind, even if one had already been created.
        EXPECT_EQ(sink.pixels.empty(), test.expected != thumbnail_result::Ok);
    }
}

} // namespace
} // namespace korvane::package_thumbnail_test
