// Prints how long a 256-pixel thumbnail of a package holding a 12-megapixel photo takes, next
// to decoding that photo alone with the same decoder; the difference is the package work
// (archive, inflate, manifest, strokes). Not a test: run it by hand.

#include "thumbnail/package_source.h"
#include "thumbnail/package_thumbnail.h"

#include "qt_photo_decoder.h"
#include "support/zip_builder.h"
#include "thumbnail_fixtures.h"

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>

namespace {

using namespace korvane;
using Clock = std::chrono::steady_clock;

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

// Takes no time to "decode", so that a thumbnail through it times the package work alone.
class NullDecoder final : public ThumbnailPhotoDecoder
{
public:
    HResult open(std::span<const uint8_t>, uint32_t &width, uint32_t &height) override
    {
        width = height = 1;
        return thumbnail_result::Ok;
    }
    uint32_t exifOrientation() override { return 1; }
    HResult prepare(const ThumbnailPlan &) override { return thumbnail_result::Ok; }
    HResult copyPixels(const PixelCanvas &) override { return thumbnail_result::Ok; }
};

template <typename Work>
double bestMilliseconds(int rounds, Work work)
{
    double best = 1e300;
    for (int i = 0; i < rounds; ++i) {
        const Clock::time_point start = Clock::now();
        work();
        best =
            std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return best;
}

} // namespace

int main()
{
    const std::string photo = testing::encodedPhoto(detailedPhoto(4000, 3000), "JPEG", 92);
    const std::string manifest = manifestWithLines(200);
    std::printf("photo: 4000 x 3000 JPEG of %.1f MB; manifest of %.0f kB with 202 lines\n",
        photo.size() / 1e6, manifest.size() / 1e3);

    const auto decodeAlone = [&] {
        testing::QtPhotoDecoder decoder;
        testing::VectorBitmapSink sink;
        uint32_t width = 0;
        uint32_t height = 0;
        decoder.open(
            { reinterpret_cast<const uint8_t *>(photo.data()), photo.size() }, width, height);
        decoder.prepare(planThumbnail(width, height, decoder.exifOrientation(), 256));
        uint8_t *pixels = nullptr;
        const ThumbnailPlan plan = planThumbnail(width, height, 1, 256);
        sink.create(plan.outputWidth, plan.outputHeight, pixels);
        decoder.copyPixels(PixelCanvas{
            pixels, plan.outputWidth, plan.outputHeight, size_t{ 4 } * plan.outputWidth });
    };
    const double decodeMs = bestMilliseconds(7, decodeAlone);

    for (const uint16_t method : { uint16_t{ 8 }, uint16_t{ 0 } }) {
        const std::string package = testing::ZipBuilder()
                                        .add("manifest.json", manifest)
                                        .add("captures/cap-1/source.jpg", photo, method)
                                        .build();
        const auto wholeThumbnail = [&] {
            MemoryPackageSource source(
                { reinterpret_cast<const uint8_t *>(package.data()), package.size() });
            testing::QtPhotoDecoder decoder;
            testing::VectorBitmapSink sink;
            if (makePackageThumbnail(source, 256, decoder, sink) != thumbnail_result::Ok) {
                std::printf("thumbnail failed\n");
            }
        };
        const auto packageWork = [&] {
            MemoryPackageSource source(
                { reinterpret_cast<const uint8_t *>(package.data()), package.size() });
            NullDecoder decoder;
            testing::VectorBitmapSink sink;
            makePackageThumbnail(source, 256, decoder, sink);
        };
        const double thumbnailMs = bestMilliseconds(7, wholeThumbnail);
        const double packageMs = bestMilliseconds(7, packageWork);
        std::printf("photo %s: package thumbnail %.1f ms; photo decode alone %.1f ms; package work "
                    "alone %.1f ms "
                    "(%.1f%% of the decode)\n",
            method == 8 ? "deflated" : "stored", thumbnailMs, decodeMs, packageMs,
            100.0 * packageMs / decodeMs);
    }
    return 0;
}
