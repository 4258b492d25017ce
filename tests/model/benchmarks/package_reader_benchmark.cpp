// Times opening a package of 100 photos of 4 MiB each, stored and deflated, fully and
// progressively, next to one OpenSSL SHA-256 pass over the same file in the same run, and
// the manifest-first open of a 500-capture package next to parsing its manifest alone.
//
//   cmake --build <build> --target model_package_benchmark &&
//   <build>/tests/model/model_package_benchmark

#include "base/json.h"
#include "base/sha256.h"
#include "model/korvane_viewer_package_reader.h"
#include "support/package_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <cstdio>
#include <functional>

using namespace korvane;
using korvane::testing::PackageFixture;

namespace {

constexpr int kPhotos = 100;
constexpr qint64 kPhotoBytes = 4 * 1024 * 1024;
constexpr int kRounds = 3;

// Best of a few rounds, in milliseconds.
double bestOf(const std::function<void()> &work)
{
    double best = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

void benchPhotos(const QString &folder, uint16_t method)
{
    PackageFixture fixture = PackageFixture::sample(kPhotos, kPhotoBytes);
    fixture.photoMethod = method;
    if (method == 8) {
        // Photos barely compress; level 1 keeps building the file quick.
        fixture.editEntries = [](std::vector<korvane::testing::ZipEntrySpec> &entries) {
            for (size_t i = 1; i < entries.size(); ++i) {
                entries[i].rawPayload = korvane::testing::deflateRaw(entries[i].data, 1);
            }
        };
    }
    const QString path =
        fixture.writeTo(QDir(folder).filePath(QStringLiteral("photos-%1.korvane").arg(method)));
    const qint64 size = QFileInfo(path).size();
    const KorvaneViewerPackageReader reader;

    const double hashPass = bestOf([&] { sha256HexOfFile(path); });
    const double full = bestOf([&] {
        const ViewerProjectPackage package = reader.openPackage(path);
        QDir(package.extractionDirectory).removeRecursively();
    });
    const double progressive = bestOf([&] {
        const ViewerProjectPackage package = reader.openPackage(path, true);
        // Two extractions at a time, as the photo source queue runs them.
        QThreadPool pool;
        pool.setMaxThreadCount(2);
        QtConcurrent::blockingMap(&pool, package.captures, [&](const ViewerCapture &capture) {
            KorvaneViewerPackageReader::extractProgressiveSource(path,
                capture.capture.imageAssetName, capture.sourcePath, capture.byteLength,
                capture.sha256);
        });
        QDir(package.extractionDirectory).removeRecursively();
    });
    std::printf("%s, %d x 4 MiB (%.0f MiB file)\n", method == 8 ? "deflated" : "stored", kPhotos,
        size / 1048576.0);
    std::printf("  one SHA-256 pass        %8.1f ms\n", hashPass);
    std::printf("  full open               %8.1f ms  (%.2f passes)\n", full, full / hashPass);
    std::printf("  progressive, 2 at a time %8.1f ms  (%.2f passes)\n", progressive,
        progressive / hashPass);
}

void benchManifest(const QString &folder)
{
    PackageFixture fixture = PackageFixture::sample(500, 16);
    const QString path =
        fixture.writeTo(QDir(folder).filePath(QStringLiteral("captures-500.korvane")));
    const std::string manifest = writeJson(fixture.manifest(), JsonStyle::Indented);
    const KorvaneViewerPackageReader reader;
    const double parse = bestOf([&] { parseJson(manifest); });
    const double open = bestOf([&] {
        const ViewerProjectPackage package = reader.openPackage(path, true);
        QDir(package.extractionDirectory).removeRecursively();
    });
    std::printf(
        "manifest-first open, 500 captures (%.1f KiB manifest)\n", manifest.size() / 1024.0);
    std::printf("  parse the manifest      %8.1f ms\n", parse);
    std::printf("  open                    %8.1f ms  (%.2f parses)\n", open, open / parse);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    benchPhotos(folder.path(), 0);
    benchPhotos(folder.path(), 8);
    benchManifest(folder.path());
    return 0;
}

// Results (release build, 4 cores, best of three; the ratios are what matter):
//
//   stored, 100 x 4 MiB        SHA-256 pass 321 ms   full open 535 ms (1.66 passes)
//                              progressive, all photos two at a time 845 ms (2.63 passes)
//   deflated, 100 x 4 MiB      SHA-256 pass 348 ms   full open 600 ms (1.72 passes)
//                              progressive, all photos two at a time 848 ms (2.44 passes)
//   500 captures, 643 KiB      manifest parse 8.5 ms   manifest-first open 22.5 ms (2.64 parses)
//
// A full open verifies every rule and hashes every photo while the whole file is hashed on
// its own thread, which keeps it under two passes. A progressive open hashes the whole file
// before any photo is asked for, so its hash overlaps with nothing; each extraction also
// reopens the container and checks its headers again, as it must (the file may have
// changed), which puts the total near 2.5 passes. The manifest-first open costs under three
// parses of the manifest: the parse, the record readers with their checks, and the
// whole-file hash of a small file.
