// Times opening a package of 100 photos of 4 MiB each, stored and deflated, fully and
// progressively with every photo extracted, each round beside one OpenSSL SHA-256 pass over
// the same file; and the manifest-first open of a 500-capture package beside parsing its
// manifest alone.
//
//   cmake --build <build> --target model_package_benchmark &&
//   <build>/tests/model/model_package_benchmark [rounds]
//
// A full open reads the file once: one reader hands each block to the whole-file digest and to
// the entry it belongs to, so its goal is one hash pass and a tenth. A progressive open hashes
// the whole file before it registers any photo (the order the reader keeps: nothing is
// extracted from a file before it is known whole), and then two extractions run at a time, each
// hashing its photo: one pass plus half a pass is its floor, and the goal.

#include "base/json.h"
#include "base/sha256.h"
#include "model/korvane_viewer_package_reader.h"
#include "support/benchmark_main.h"
#include "support/benchmark_ratio.h"
#include "support/package_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <cstdio>

using namespace korvane;
using korvane::testing::BenchmarkGoals;
using korvane::testing::interleavedRatio;
using korvane::testing::PackageFixture;

namespace {

constexpr int kPhotos = 100;
constexpr qint64 kPhotoBytes = 4 * 1024 * 1024;
constexpr double kFullOpenGoal = 1.1;
constexpr double kProgressiveGoal = 1.5;
constexpr double kManifestOpenGoal = 3.0;

// The progressive open, then every photo extracted two at a time, as the photo source queue
// runs them; gives the extraction folder.
QString openProgressivelyWithEveryPhoto(
    const KorvaneViewerPackageReader &reader, const QString &path)
{
    const ViewerProjectPackage package = reader.openPackage(path, true);
    QThreadPool pool;
    pool.setMaxThreadCount(2);
    QtConcurrent::blockingMap(&pool, package.captures, [&](const ViewerCapture &capture) {
        KorvaneViewerPackageReader::extractProgressiveSource(path, capture.capture.imageAssetName,
            capture.sourcePath, capture.byteLength, capture.sha256);
    });
    return package.extractionDirectory;
}

void benchPhotos(BenchmarkGoals &goals, const QString &folder, uint16_t method, int rounds)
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
    const char *kind = method == 8 ? "deflated" : "stored";
    std::printf("%s, %d x 4 MiB (%.0f MiB file)\n", kind, kPhotos, size / 1048576.0);

    const testing::BenchmarkWork hashPass{ [&] { sha256HexOfFile(path); } };
    QString extracted;
    const auto removeExtracted = [&] { QDir(extracted).removeRecursively(); };
    const testing::BenchmarkWork full{
        [&] { extracted = reader.openPackage(path).extractionDirectory; }, removeExtracted
    };
    goals.report(std::string("full open, ") + kind, interleavedRatio(rounds, full, hashPass),
        "one SHA-256 pass", kFullOpenGoal);

    const testing::BenchmarkWork progressive{
        [&] { extracted = openProgressivelyWithEveryPhoto(reader, path); }, removeExtracted
    };
    goals.report(std::string("progressive open and every photo, ") + kind,
        interleavedRatio(rounds, progressive, hashPass), "one SHA-256 pass", kProgressiveGoal);
}

void benchManifest(BenchmarkGoals &goals, const QString &folder, int rounds)
{
    PackageFixture fixture = PackageFixture::sample(500, 16);
    const QString path =
        fixture.writeTo(QDir(folder).filePath(QStringLiteral("captures-500.korvane")));
    const std::string manifest = writeJson(fixture.manifest(), JsonStyle::Indented);
    const KorvaneViewerPackageReader reader;
    std::printf(
        "manifest-first open, 500 captures (%.1f KiB manifest)\n", manifest.size() / 1024.0);
    QString extracted;
    const testing::BenchmarkWork open{
        [&] { extracted = reader.openPackage(path, true).extractionDirectory; },
        [&] { QDir(extracted).removeRecursively(); }
    };
    const testing::BenchmarkWork parse{ [&] { parseJson(manifest); } };
    goals.report("manifest-first open, 500 captures", interleavedRatio(rounds, open, parse),
        "parsing the manifest", kManifestOpenGoal);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = testing::countArgument(argc, argv, 1, 5);
    QTemporaryDir folder;
    BenchmarkGoals goals;
    benchPhotos(goals, folder.path(), 0, rounds);
    benchPhotos(goals, folder.path(), 8, rounds);
    benchManifest(goals, folder.path(), rounds);
    return goals.finish();
}
