// Stretches of one file written from the UI thread's blocks on workers: each lands at its
// place with the digest of exactly its bytes, and a file that cannot be written is refused.
#include "base/files.h"
#include "base/sha256.h"
#include "transfer/streamed_file_write.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korvane::streamed_file_write_test {
namespace {

QByteArray patternBytes(qsizetype size, char seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype index = 0; index < size; ++index) {
        bytes[index] = char(seed + index * 13 + index / 4099);
    }
    return bytes;
}

// Hands `bytes` over in blocks of `block` bytes, as a download's chunks come.
void appendInBlocks(StreamedFileWrite &write, const QByteArray &bytes, qsizetype block)
{
    for (qsizetype offset = 0; offset < bytes.size(); offset += block) {
        write.append(bytes.mid(offset, block));
    }
}

TEST(StreamedFileWrite, StretchesLandInPlaceWithTheDigestsOfTheirBytes)
{
    struct Stretch
    {
        QByteArray bytes;
        qsizetype block;
    };
    // Above and below the size at which blocks are handed to a worker, in large and small chunks.
    const Stretch stretches[] = {
        { patternBytes(3 * 1024 * 1024 + 17, 'a'), 65536 },
        { patternBytes(1000, 'b'), 7 },
        { patternBytes(2 * 1024 * 1024, 'c'), 1024 * 1024 },
    };
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("package.partial"));
    QFile(path).open(QIODevice::WriteOnly);
    QByteArray expected;
    QList<std::shared_ptr<StreamedFileWrite>> writes;
    for (const Stretch &stretch : stretches) {
        writes.append(StreamedFileWrite::open(path, expected.size(), false));
        expected += stretch.bytes;
    }
    // Interleaved, as parts of one batch arrive.
    for (int index = int(std::size(stretches)) - 1; index >= 0; --index) {
        appendInBlocks(*writes[index], stretches[index].bytes, stretches[index].block);
    }
    for (qsizetype index = 0; index < writes.size(); ++index) {
        SCOPED_TRACE(index);
        writes[index]->finish().waitForFinished();
        EXPECT_EQ(writes[index]->written(), stretches[index].bytes.size());
        EXPECT_EQ(writes[index]->hexDigest(), sha256Hex(stretches[index].bytes));
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == expected);
}

TEST(StreamedFileWrite, TruncatingEmptiesTheFileFirst)
{
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("object.partial"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(patternBytes(5000, 'z'));
    old.close();

    const auto write = StreamedFileWrite::open(path, 0, true);
    write->append(patternBytes(10, 'q'));
    write->finish().waitForFinished();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == patternBytes(10, 'q'));
}

TEST(StreamedFileWrite, AFolderIsRefusedAsAFile)
{
    QTemporaryDir folder;
    EXPECT_THROW(StreamedFileWrite::open(folder.path(), 0, false), FileException);
}

} // namespace
} // namespace korvane::streamed_file_write_test
