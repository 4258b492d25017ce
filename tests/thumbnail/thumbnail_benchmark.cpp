// Times a 256-pixel thumbnail of a package holding a 12-megapixel photo and 202 sketch lines,
// each round beside decoding that photo alone with the same decoder; the difference is the
// package work (archive, inflate, manifest, strokes), which should stay within a tenth of the
// decode. A deflated photo is inflated beside its decode, as the decoder reads it. The package
// work alone is timed too, through a decoder that reports the photo's size but decodes nothing
// (it waits for the whole photo, so the inflation counts in full), so the strokes are drawn at
// the thumbnail's real size. The deflated photo's inflation is timed against zlib's on the
// same bytes, and zlib's against the decode: the share of the decode that inflating alone
// takes. Not a test: run it by hand: thumbnail_benchmark [rounds].

#include "thumbnail/inflate.h"
#include "thumbnail/package_source.h"
#include "thumbnail/package_thumbnail.h"

#include "qt_photo_decoder.h"
#include "support/benchmark_main.h"
#include "support/benchmark_ratio.h"
#include "support/zip_builder.h"
#include "thumbnail_fixtures.h"

#include <QImage>

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

using namespace korvane;
constexpr double kGoal = 1.1;
// The package's own inflater should keep up with zlib's.
constexpr double kInflateGoal = 1.2;

// Photo-like detail, so that the JPEG has the size of a real 12-megapixel photo.
QImage detailedPhoto(int width, int height)
{
    QImage photo = testing::samplePhoto(width, height);
    std::mt19937 random(7);
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(photo.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int noise = static_cast<int>(random() % 48);
            row[x] = qRgb(std::min(255, qRed(row[x]) + noise),
                std::min(255, qGreen(row[x]) + noise / 2), std::min(255, qBlue(row[x]) + noise));
        }
    }
    return photo;
}

std::string manifestWithLines(int lineCount)
{
    std::string lines;
    for (int i = 0; i < lineCount; ++i) {
        const double t = static_cast<double>(i) / lineCount;
        lines += (i ? "," : "") + std::string(R"({"start":{"x":)") + std::to_string(t)
            + R"(,"y":0.1},"end":{"x":0.9,"y":)" + std::to_string(t)
            + R"(},"layerId":"layer-base","style":{"strokeWidth":3}})";
    }
    std::string manifest = testing::sampleManifest("lumeralPrecision", "captures/cap-1/source.jpg");
    const size_t at = manifest.find(R"("lines":[)") + 9;
    return manifest.insert(at, lines + ",");
}

// Takes no time to "decode" but reports the photo's size, so that a thumbnail through it times
// the package work alone at the thumbnail's real size.
class NullDecoder final : public ThumbnailPhotoDecoder
{
public:
    NullDecoder(uint32_t width, uint32_t height)
        : m_width(width)
        , m_height(height)
    {
    }
    HResult open(std::span<const uint8_t>, uint32_t &width, uint32_t &height) override
    {
        width = m_width;
        height = m_height;
        return thumbnail_result::Ok;
    }
    uint32_t exifOrientation() override { return 1; }
    HResult prepare(const ThumbnailPlan &) override { return thumbnail_result::Ok; }
    HResult copyPixels(const PixelCanvas &) override { return thumbnail_result::Ok; }

private:
    uint32_t m_width;
    uint32_t m_height;
};

// "  what: 12.34 ms, 5.6% of the decode (4.5% .. 7.8%)"
void printShareOfDecode(const std::string &what, const testing::RatioRounds &rounds)
{
    std::printf("  %s: %.2f ms, %.1f%% of the decode (%.1f%% .. %.1f%%)\n", what.c_str(),
        rounds.medianWorkMs(), 100 * rounds.medianRatio(), 100 * rounds.minRatio(),
        100 * rounds.maxRatio());
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = testing::countArgument(argc, argv, 1, 15);
    const std::string photo = testing::encodedPhoto(detailedPhoto(4000, 3000), "JPEG", 92);
    const std::string manifest = manifestWithLines(200);
    std::printf("photo: 4000 x 3000 JPEG of %.1f MB; manifest of %.0f kB with 202 lines\n",
        photo.size() / 1e6, manifest.size() / 1e3);

    const testing::BenchmarkWork decodeAlone{ [&] {
        testing::QtPhotoDecoder decoder;
        testing::VectorBitmapSink sink;
        uint32_t width = 0;
        uint32_t height = 0;
        decoder.open(
            { reinterpret_cast<const uint8_t *>(photo.data()), photo.size() }, width, height);
        const ThumbnailPlan plan = planThumbnail(width, height, decoder.exifOrientation(), 256);
        decoder.prepare(plan);
        uint8_t *pixels = nullptr;
        sink.create(plan.outputWidth, plan.outputHeight, pixels);
        decoder.copyPixels(PixelCanvas{
            pixels, plan.outputWidth, plan.outputHeight, size_t{ 4 } * plan.outputWidth });
    } };

    testing::BenchmarkGoals goals;
    for (const uint16_t method : { uint16_t{ 8 }, uint16_t{ 0 } }) {
        const char *kind = method == 8 ? "deflated" : "stored";
        const std::string package = testing::ZipBuilder()
                                        .add("manifest.json", manifest)
                                        .add("captures/cap-1/source.jpg", photo, method)
                                        .build();
        const testing::BenchmarkWork wholeThumbnail{ [&] {
            MemoryPackageSource source(
                { reinterpret_cast<const uint8_t *>(package.data()), package.size() });
            testing::QtPhotoDecoder decoder;
            testing::VectorBitmapSink sink;
            if (makePackageThumbnail(source, 256, decoder, sink) != thumbnail_result::Ok) {
                std::printf("thumbnail failed\n");
            }
        } };
        const testing::BenchmarkWork packageWork{ [&] {
            MemoryPackageSource source(
                { reinterpret_cast<const uint8_t *>(package.data()), package.size() });
            NullDecoder decoder(4000, 3000);
            testing::VectorBitmapSink sink;
            makePackageThumbnail(source, 256, decoder, sink);
        } };
        if (method == 8) {
            const std::string compressed = testing::deflateRaw(photo);
            const std::span<const uint8_t> input(
                reinterpret_cast<const uint8_t *>(compressed.data()), compressed.size());
            const testing::BenchmarkWork ownInflate{ [&] {
                std::vector<uint8_t> output;
                if (!inflateRaw(input, photo.size(), output)) {
                    std::printf("inflate failed\n");
                }
            } };
            const testing::BenchmarkWork zlibInflate{ [&] {
                std::vector<uint8_t> output(photo.size());
                z_stream stream{};
                inflateInit2(&stream, -15);
                stream.next_in = const_cast<Bytef *>(input.data());
                stream.avail_in = static_cast<uInt>(input.size());
                stream.next_out = output.data();
                stream.avail_out = static_cast<uInt>(output.size());
                if (inflate(&stream, Z_FINISH) != Z_STREAM_END) {
                    std::printf("zlib inflate failed\n");
                }
                inflateEnd(&stream);
            } };
            goals.report("photo inflate",
                testing::interleavedRatio(rounds, ownInflate, zlibInflate), "zlib inflate",
                kInflateGoal);
            printShareOfDecode("zlib inflate of the photo alone",
                testing::interleavedRatio(rounds, zlibInflate, decodeAlone));
        }
        goals.report(std::string("package thumbnail, photo ") + kind,
            testing::interleavedRatio(rounds, wholeThumbnail, decodeAlone), "photo decode alone",
            kGoal);
        printShareOfDecode(std::string("package work alone, photo ") + kind,
            testing::interleavedRatio(rounds, packageWork, decodeAlone));
    }
    return goals.finish();
}
