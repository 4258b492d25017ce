// The hash of a file written stretch by stretch: regions join in the order added, a region
// that cannot be read fails the hash and skips what follows, and the hash may be let go while
// its regions are still queued.
#include "base/files.h"
#include "base/sha256.h"
#include "transfer/file_region_hash.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include <sys/stat.h>

namespace korvane::file_region_hash_test {
namespace {

QByteArray patternBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype index = 0; index < size; ++index) {
        bytes[index] = char(index * 31 + index / 997);
    }
    return bytes;
}

QString writtenFile(const QTemporaryDir &folder, const QByteArray &bytes)
{
    const QString path = folder.filePath(QStringLiteral("package.korvane"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// Some hundreds of regions of uneven lengths, some longer than a read block: the digest is the
// file's, which only the regions joined in their order give.
TEST(FileRegionHash, ManyRegionsJoinInOrderIntoTheFilesDigest)
{
    QTemporaryDir folder;
    const QByteArray bytes = patternBytes(3 * 1024 * 1024 + 777);
    FileRegionHash hash(writtenFile(folder, bytes));
    qint64 offset = 0;
    for (int index = 0; offset < bytes.size(); ++index) {
        const qint64 length =
            std::min<qint64>(bytes.size() - offset, index % 9 == 4 ? 1300000 : 1000 + index * 37);
        hash.addRegion(offset, length);
        offset += length;
    }
    EXPECT_EQ(hash.result().result(), sha256Hex(bytes));
    EXPECT_EQ(hash.result().result(), sha256Hex(bytes)); // closed: the same answer again
}

// A region past the file's end cannot be read: the hash fails with that, the regions after it
// are skipped, and the failure stays the answer.
TEST(FileRegionHash, ARegionThatCannotBeReadFailsTheHash)
{
    QTemporaryDir folder;
    const QString file = writtenFile(folder, patternBytes(5000));
    const QString missing = folder.filePath(QStringLiteral("missing.korvane"));
    struct Case
    {
        const char *name;
        QString file;
        qint64 offset;
        qint64 length;
    };
    const Case cases[] = {
        { "past the end", file, 4000, 2000 },
        { "a missing file", missing, 0, 10 },
    };
    for (const Case &example : cases) {
        SCOPED_TRACE(example.name);
        FileRegionHash hash(example.file);
        hash.addRegion(0, 0);
        hash.addRegion(example.offset, example.length);
        hash.addRegion(0, 1000);
        for (int call = 0; call < 2; ++call) {
            try {
                hash.result().waitForFinished();
                ADD_FAILURE() << "hashed";
            } catch (const FileException &failure) {
                EXPECT_EQ(failure.kind(), FileFailure::readFailed);
                EXPECT_EQ(
                    failure.message(), QStringLiteral("Could not read %1.").arg(example.file));
            }
        }
    }
}

// Letting the hash go leaves its queued regions running: the result already asked for still
// comes, right.
TEST(FileRegionHash, LettingTheHashGoLeavesItsQueuedRegionsRunning)
{
    QTemporaryDir folder;
    const QByteArray bytes = patternBytes(2 * 1024 * 1024);
    auto hash = std::make_unique<FileRegionHash>(writtenFile(folder, bytes));
    hash->addRegion(0, 1024 * 1024);
    hash->addRegion(1024 * 1024, 1024 * 1024);
    QFuture<QString> digest = hash->result();
    hash.reset();
    EXPECT_EQ(digest.result(), sha256Hex(bytes));
}

// The last holder of the hash may let it go on the hash's own worker, from a continuation of
// its result: the hash goes there without waiting for its worker, which would never end. A
// named pipe holds the region's read until the continuation is in place.
TEST(FileRegionHash, ItsLastHolderMayLetItGoOnItsOwnWorker)
{
    QTemporaryDir folder;
    const QString pipe = folder.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    auto hash = std::make_shared<FileRegionHash>(pipe);
    hash->addRegion(0, 10); // its worker waits in the open for a writer
    std::atomic_bool goneOnWorker = false;
    QThread *const test = QThread::currentThread();
    QFuture<void> released = hash->result().then(QtFuture::Launch::Sync,
        [held = std::move(hash), &goneOnWorker, test](QFuture<QString>) mutable {
            held.reset();
            goneOnWorker = QThread::currentThread() != test;
        });
    QFile writer(pipe);
    ASSERT_TRUE(writer.open(QIODevice::WriteOnly)); // lets the worker's open through
    writer.close(); // nothing written: the region cannot be read
    released.waitForFinished();
    EXPECT_TRUE(goneOnWorker.load());
}

} // namespace
} // namespace korvane::file_region_hash_test
