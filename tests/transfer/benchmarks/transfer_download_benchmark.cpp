// Downloads and verifies a 200 MB revision stored in parts from the local test server into an
// empty package cache, and prints the time next to one SHA-256 pass plus a plain copy of the
// same bytes, the least any verified download has to do.
#include "../transfer_machine.h"
#include "transfer/viewer_cloud_manifest.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <ctime>

using namespace korvane;
using namespace korvane::testing;

namespace {

constexpr qint64 kPackageBytes = 200 * 1000 * 1000;

QByteArray benchmarkPackage()
{
    QByteArray bytes(kPackageBytes, '\0');
    quint32 state = 0x9e3779b9u;
    auto *words = reinterpret_cast<quint32 *>(bytes.data());
    for (qint64 index = 0; index < kPackageBytes / 4; ++index) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        words[index] = state;
    }
    return bytes;
}

ViewerCloudBackup storeBenchmarkRevision(const TransferMachine &machine, const QByteArray &bytes)
{
    ViewerCloudBackup revision = machine.revisionOf(bytes);
    const QString base = machine.userId + QStringLiteral("/hisa/") + revision.sha256;
    revision.storagePath = base + QStringLiteral("/manifest.json");
    QList<ViewerCloudPart> parts;
    for (qint64 offset = 0, index = 0; offset < bytes.size();
         offset += ViewerCloudMultipartManifest::kPartBytes, ++index) {
        const QByteArray part = bytes.mid(offset, ViewerCloudMultipartManifest::kPartBytes);
        const QString path = base + u'/' + ViewerCloudMultipartManifest::partName(int(index));
        machine.storeObject(path, part);
        parts.append({ path, part.size(), sha256Hex(part) });
    }
    machine.storeObject(revision.storagePath,
        ViewerCloudMultipartManifest::manifestBytes(bytes.size(), revision.sha256, parts));
    return revision;
}

// Sleeps in the event loop until the future has finished (or the limit passed), instead of
// polling it, so that the download's own threads get the processor.
template <typename T>
T awaitQuietly(QFuture<T> future, int milliseconds = 600000)
{
    QEventLoop loop;
    QFutureWatcher<T> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    if (!future.isFinished()) {
        loop.exec();
    }
    return await(future);
}

// One SHA-256 pass over the file and a plain copy of it.
qint64 referenceMilliseconds(const QString &source, const QString &copy)
{
    QElapsedTimer timer;
    timer.start();
    const QString digest = sha256HexOfFile(source);
    QFile::remove(copy);
    QFile::copy(source, copy);
    const qint64 elapsed = timer.elapsed();
    if (digest.isEmpty()) {
        std::fprintf(stderr, "the reference could not read its file\n");
    }
    return elapsed;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TransferMachine machine;
    const QByteArray bytes = benchmarkPackage();
    const ViewerCloudBackup revision = storeBenchmarkRevision(machine, bytes);
    QTemporaryDir reference;
    const QString source = reference.filePath(QStringLiteral("source.korvane"));
    {
        QFile file(source);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }

    QElapsedTimer timer;
    // With this set, one part is also fetched alone, by the download and by the harness's
    // plain GET, which tells the client's share from the server's.
    if (qEnvironmentVariableIsSet("KORVANE_BENCHMARK_PART")) {
        timer.start();
        const QByteArray part = awaitQuietly(machine.downloads.downloadObject(
            revision.storagePath.chopped(13) + QStringLiteral("part-0000.bin"), 41943040));
        std::printf("one part of %lld bytes: %lld ms\n", static_cast<long long>(part.size()),
            static_cast<long long>(timer.elapsed()));
        timer.start();
        const TestHttpReply plain = machine.server.send("GET",
            QStringLiteral("/storage/v1/object/korvane-project-backups/")
                + revision.storagePath.chopped(13) + QStringLiteral("part-0000.bin"),
            {}, machine.bearer);
        std::printf("the same part through the harness: %lld bytes, %lld ms\n",
            static_cast<long long>(plain.body.size()), static_cast<long long>(timer.elapsed()));
    }
    timer.start();
    const std::clock_t processorStart = std::clock();
    const QString cached = awaitQuietly(machine.downloads.downloadBackup(revision));
    const qint64 download = timer.elapsed();
    // The processor time of all this program's threads tells the download's own cost apart
    // from a busy machine's waits (the server runs in a process of its own).
    const qint64 processor = qint64(std::clock() - processorStart) * 1000 / CLOCKS_PER_SEC;
    const qint64 baseline =
        referenceMilliseconds(source, reference.filePath(QStringLiteral("copy.korvane")));
    const double ratio = double(download) / double(std::max<qint64>(baseline, 1));
    std::printf("download and verify of %lld bytes in %d parts: %lld ms\n",
        static_cast<long long>(kPackageBytes),
        int((kPackageBytes + ViewerCloudMultipartManifest::kPartBytes - 1)
            / ViewerCloudMultipartManifest::kPartBytes),
        static_cast<long long>(download));
    std::printf(
        "processor time of the download's threads: %lld ms\n", static_cast<long long>(processor));
    std::printf("one SHA-256 pass plus a plain copy: %lld ms\n", static_cast<long long>(baseline));
    std::printf("ratio: %.2f (%s 5)\n", ratio, ratio < 5 ? "under" : "NOT under");
    std::printf("cached as %s\n", qPrintable(cached));
    return ratio < 5 ? 0 : 1;
}
