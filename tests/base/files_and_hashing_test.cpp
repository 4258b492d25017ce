/*
 * Checks the hashing, file writing and background delivery helpers against real temporary folders
 * and a real worker. The file tests write through writeFileAtomically and read back with plain
 * QFile or the hash functions, so what is checked is what reached the disk.
 */
#include "base/async.h"
#include "base/files.h"
#include "base/sha256.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace korvane;

TEST(HashingTest, KnownDigests)
{
    EXPECT_EQ(sha256Hex(QByteArray()),
        QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    // This is the digest of the three bytes "abc", so text is not hashed as the UTF-16 that
    // QString holds.
    EXPECT_EQ(sha256Hex(QStringLiteral("abc")),
        QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_TRUE(isSha256Hex(sha256Hex(QByteArray("x"))));
    // Only lower-case digits count as a digest.
    EXPECT_FALSE(isSha256Hex(sha256Hex(QByteArray("x")).toUpper()));
}

TEST(HashingTest, FileDigestMatchesBytesAcrossChunks)
{
    QTemporaryDir dir;
    const QString path = joinPath(dir.path(), QStringLiteral("big.bin"));
    // 3 * 1048576 + 17 = 3145745 bytes, so reading in 1 MiB chunks would end with a short one of
    // 17.
    QByteArray content(3 * (1 << 20) + 17, 'k');
    // One differing byte makes the order of the chunks matter to the digest.
    content[5] = 'z';
    writeFileAtomically(path, content);
    EXPECT_EQ(sha256HexOfFile(path), sha256Hex(content));
    // A missing file gives an empty digest, not an exception.
    EXPECT_TRUE(sha256HexOfFile(joinPath(dir.path(), QStringLiteral("missing"))).isEmpty());
}

TEST(FilesTest, AtomicWriteReplacesAndKeepsBackup)
{
    QTemporaryDir dir;
    const QString path = joinPath(dir.path(), QStringLiteral("state.json"));
    writeFileAtomically(path, "first");
    // The third argument asks for the backup, which holds the content just replaced.
    writeFileAtomically(path, "second", true);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("second"));
    QFile backup(path + QStringLiteral(".bak"));
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup.readAll(), QByteArray("first"));
    // Nothing but the target and its backup is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

TEST(FilesTest, AtomicWriteIntoMissingFolderFailsWithKind)
{
    QTemporaryDir dir;
    try {
        // Missing parent folders are not created, so the write throws.
        writeFileAtomically(joinPath(dir.path(), QStringLiteral("no/such/file")), "x");
        FAIL() << "expected a failure";
    } catch (const FileException &error) {
        EXPECT_EQ(error.kind(), FileFailure::writeFailed);
    }
}

TEST(FilesTest, PrivateTempDirIsOwnerOnly)
{
    QTemporaryDir parent;
    const QString path = createPrivateTempDir(QStringLiteral("pkg-"), parent.path());
    const QFileInfo info(path);
    EXPECT_TRUE(info.isDir());
    EXPECT_TRUE(info.fileName().startsWith(QStringLiteral("pkg-")));
    // No bit of this mask may be set; the owner's own rights are left out of the comparison.
    EXPECT_EQ(info.permissions()
            & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
        QFileDevice::Permissions());
}

TEST(AsyncTest, StaleTicketsAreRecognisedAndResultsArriveOnTheContextThread)
{
    GenerationTicket tickets;
    const quint64 first = tickets.next();
    const quint64 second = tickets.next();
    // Taking the second ticket is what makes the first stale.
    EXPECT_FALSE(tickets.isCurrent(first));
    EXPECT_TRUE(tickets.isCurrent(second));

    QObject context;
    int delivered = 0;
    Qt::HANDLE deliveredOn = nullptr;
    // The callback writes to locals by reference, and context belongs to this thread, so delivery
    // needs the event processing below.
    deliverTo(&context, runInBackground([] { return 21 * 2; }), [&](int value) {
        delivered = value;
        deliveredOn = QThread::currentThreadId();
    });
    // Zero means "not yet arrived", which works because the result is 42; after 200 passes the
    // loop gives up and the checks below fail.
    for (int i = 0; i < 200 && delivered == 0; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    EXPECT_EQ(delivered, 42);
    EXPECT_EQ(deliveredOn, QThread::currentThreadId());
}
