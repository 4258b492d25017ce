// Project export against the plain cost of its pixels.
//
// Each round exports 10 captures of 4000×3000 JPEG photos with 20 labelled lines each, as
// annotated PNGs and as annotated JPGs, and beside it decodes the same photos and encodes them
// in the same format (JPEG at 92) with nothing drawn, one after another as the export goes;
// five rounds make 50 captures. The export's own work (reading and checking each source,
// drawing, writing) should keep it within 1.5 times its reference. Run by hand:
// build/tests/workspace/export_benchmark [captures per round] [rounds] [png|jpg], the last to
// time one format alone (under a profiler, say).
#include "base/sha256.h"
#include "look/viewer_theme_scope.h"
#include "support/benchmark_main.h"
#include "support/benchmark_ratio.h"
#include "workspace/export/export_image_codec.h"
#include "workspace/export/viewer_project_export_service.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>

using namespace korvane;

namespace {

constexpr int kLinesPerPhoto = 20;

QByteArray photoBytes()
{
    // A photo-like picture: gradients and noise, so that the codecs work as on a real photo.
    QImage image(4000, 3000, QImage::Format_RGB32);
    quint32 seed = 34;
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 28);
            row[x] = qRgb((x / 16 + noise) & 0xFF, (y / 12 + noise) & 0xFF, ((x + y) / 24) & 0xFF);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "jpg", 92);
    return bytes;
}

ViewerProjectExportItem item(const QString &folder, int index, const QByteArray &bytes)
{
    const QString id = QStringLiteral("c%1").arg(index);
    const QString path = folder + QStringLiteral("/") + id + QStringLiteral(".jpg");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    file.close();
    KorvaneCapture capture;
    capture.id = id;
    capture.photoName = QStringLiteral("Stena %1").arg(index);
    capture.imageWidth = 4000;
    capture.imageHeight = 3000;
    capture.document = MeasurementDocument::createEmpty(id, Instant{});
    for (int line = 0; line < kLinesPerPhoto; ++line) {
        MeasurementLine measured;
        measured.id = QStringLiteral("l%1").arg(line);
        const double y = 0.05 + 0.9 * line / kLinesPerPhoto;
        measured.start = NormalizedPoint{ 0.1, y };
        measured.end = NormalizedPoint{ 0.9, y + 0.02 };
        measured.valueMm = 1000 + 37 * line;
        measured.displayUnit = MeasurementUnit::centimeter;
        measured.source = MeasurementSource::manual;
        measured.layerId = capture.document.activeLayerId;
        capture.document.lines.push_back(measured);
    }
    const ViewerCapture source{ .capture = capture,
        .sourcePath = path,
        .mediaType = QStringLiteral("image/jpeg"),
        .byteLength = bytes.size(),
        .sha256 = sha256Hex(bytes) };
    return { source, capture, {}, {} };
}

constexpr double kGoal = 1.5;

void exportCaptures(const QList<ViewerProjectExportItem> &items, ViewerProjectExportMode mode,
    const ViewerProjectPackage &package, const QString &parent)
{
    QFuture<ViewerProjectExportResult> run =
        ViewerProjectExportService().exportCaptures(parent, items, {}, mode, {}, package, true);
    // Sleeps in the event loop until the run ends, so that waiting takes no processor time.
    QEventLoop loop;
    QFutureWatcher<ViewerProjectExportResult> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(run);
    if (!run.isFinished()) {
        loop.exec();
    }
    run.result(); // rethrows a failure
}

void decodeAndEncode(const QList<ViewerProjectExportItem> &items, bool jpeg, const QString &folder)
{
    QDir().mkpath(folder);
    for (const ViewerProjectExportItem &entry : items) {
        QFile source(entry.source.sourcePath);
        source.open(QIODevice::ReadOnly);
        const QImage image = decodeExportPhoto(source.readAll(), QSize(4000, 3000));
        const QByteArray bytes = jpeg ? encodeExportJpeg(image) : encodeExportPng(image);
        QFile out(folder + QStringLiteral("/") + entry.capture.id
            + (jpeg ? QStringLiteral(".jpg") : QStringLiteral(".png")));
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
        out.flush();
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    loadViewerFonts();
    const int count = testing::countArgument(argc, argv, 1, 10);
    const int rounds = testing::countArgument(argc, argv, 2, 5);
    QTemporaryDir work;
    const QByteArray bytes = photoBytes();
    QList<ViewerProjectExportItem> items;
    ViewerProjectPackage package;
    package.project.name = QStringLiteral("Benchmark");
    for (int index = 0; index < count; ++index) {
        items.append(item(work.path(), index, bytes));
        package.captures.append(items.last().source);
    }
    const struct
    {
        const char *name;
        ViewerProjectExportMode mode;
        bool jpeg;
    } runs[] = { { "annotatedPngs", ViewerProjectExportMode::annotatedPngs, false },
        { "annotatedJpgs", ViewerProjectExportMode::annotatedJpgs, true } };
    testing::BenchmarkGoals goals;
    const QString out = work.filePath(QStringLiteral("out"));
    const QString reference = work.filePath(QStringLiteral("reference"));
    const auto removeOutputs = [&] {
        QDir(out).removeRecursively();
        QDir(reference).removeRecursively();
        QDir().mkpath(out);
    };
    removeOutputs();
    const QString only = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    for (const auto &run : runs) {
        if (!only.isEmpty() && only != (run.jpeg ? u"jpg" : u"png")) {
            continue;
        }
        const testing::BenchmarkWork exported{
            [&] { exportCaptures(items, run.mode, package, out); }, removeOutputs
        };
        const testing::BenchmarkWork plain{ [&] { decodeAndEncode(items, run.jpeg, reference); },
            removeOutputs };
        goals.report(std::string(run.name) + ", " + std::to_string(count) + " photos a round",
            testing::interleavedRatio(rounds, exported, plain), "decode and encode", kGoal);
    }
    return goals.finish();
}
