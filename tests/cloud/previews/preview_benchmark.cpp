// Times the contact sheet of a package of four 4000 × 3000 JPEG photos and the cover of one of
// them, each next to decoding and re-encoding the same photos in the same run (the reference).
//
//   cmake --build <build> --target cloud_preview_benchmark &&
//   <build>/tests/cloud/cloud_preview_benchmark

#include "cloud/previews/preview_jpeg.h"
#include "cloud/previews/viewer_cloud_preview_codec.h"
#include "cloud/previews/viewer_project_covers.h"
#include "support/package_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <functional>

using namespace korvane;
using korvane::testing::PackageFixture;

namespace {

constexpr int kPhotos = 4;
constexpr int kRounds = 3;
constexpr int kReferenceQuality = 82; // the sheet's first quality

// Best of a few rounds, in milliseconds.
double bestOf(const std::function<void()> &work)
{
    // Larger than any real timing, so the first round replaces it. Taking the least time rather
    // than the mean keeps a round disturbed by other work from counting.
    double best = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

// A photo-like 4000 × 3000 JPEG: smooth shapes with fine texture, different for each seed.
QByteArray photoJpeg(int seed)
{
    QImage image(4000, 3000, QImage::Format_RGB888);
    // Unsigned arithmetic wraps, which the generator relies on. Adding 1 keeps seed 0 from
    // starting at zero, and the fixed start gives the same picture on each run.
    quint32 noise = 2654435761u * static_cast<quint32>(seed + 1);
    for (int y = 0; y < image.height(); ++y) {
        uchar *row = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            noise = noise * 1664525u + 1013904223u;
            // Uses the top four bits, 0 to 15, shifted to -8 to 7; the low bits of such a
            // generator repeat with short periods.
            const int grain = static_cast<int>(noise >> 28) - 8;
            const double wave = std::sin((x + seed * 700) / 310.0) * std::cos(y / 240.0);
            row[x * 3] = static_cast<uchar>(std::clamp(int(120 + 90 * wave) + grain, 0, 255));
            // The clamp matters at the left edge: the slope is 0 for x below 20, and a grain of -8
            // would otherwise wrap to 248 as an unsigned byte.
            row[x * 3 + 1] = static_cast<uchar>(std::clamp(int(x * 200 / 4000) + grain, 0, 255));
            row[x * 3 + 2] =
                static_cast<uchar>(std::clamp(int(y * 180 / 3000 + 40) + grain, 0, 255));
        }
    }
    return encodeBaselineJpeg(image, 90);
}

void decodeAndReencode(const QList<QByteArray> &photos)
{
    for (const QByteArray &photo : photos) {
        const QImage decoded = decodeJpegRgb(photo);
        if (encodeBaselineJpeg(decoded, kReferenceQuality).isEmpty()) {
            std::fprintf(stderr, "the reference encode failed\n");
        }
    }
}

// A ratio above 1 means slower than the reference: 300 ms against 200 ms prints 1.50. It carries
// over between machines better than the milliseconds do.
void report(const char *name, double measured, double reference)
{
    std::printf("%-40s %8.1f ms   reference %8.1f ms   ratio %.2f\n", name, measured, reference,
        measured / reference);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    PackageFixture fixture = PackageFixture::sample(kPhotos);
    QList<QByteArray> photos;
    for (int index = 0; index < kPhotos; ++index) {
        // The pictures are made before any timing starts, so the cost of drawing them is in no
        // result. The package is given the same bytes that the reference decodes.
        photos.append(photoJpeg(index));
        fixture.captures[size_t(index)].photo = photos.last().toStdString();
    }
    const QString package = fixture.writeTo(folder.filePath(QStringLiteral("four.korvane")));
    const QString photoPath = folder.filePath(QStringLiteral("photo.jpg"));
    QFile photoFile(photoPath);
    photoFile.open(QIODevice::WriteOnly);
    photoFile.write(photos.first());
    // Closing flushes the buffered bytes; the cover is made from the path and could otherwise find
    // a short file.
    photoFile.close();
    // The sum names four photos one by one, so `kPhotos` must stay at least 4.
    std::printf("photos: %d of 4000 x 3000, %.1f MiB in all\n", kPhotos,
        (photos[0].size() + photos[1].size() + photos[2].size() + photos[3].size()) / 1048576.0);

    const double sheet = bestOf(
        [&] { createPreviewFromPackage(package, QStringLiteral("project-1"), folder.path()); });
    const double sheetReference = bestOf([&] { decodeAndReencode(photos); });
    report("contact sheet of four photos", sheet, sheetReference);

    const double cover = bestOf([&] { createCoverFromSource(photoPath); });
    const double coverReference = bestOf([&] { decodeAndReencode({ photos.first() }); });
    report("cover of one photo", cover, coverReference);
    return 0;
}
