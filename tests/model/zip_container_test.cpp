/*
 * Checks a ZIP reader end to end: archives are built in memory, some with fields patched to lie,
 * then opened from a file or from bytes and read entry by entry. Opening and extraction fail
 * separately: a broken directory must throw from the constructor, while a broken payload must
 * still open and throw only when it is extracted. Extraction pushes pieces into the caller's sink
 * under a byte limit and hands over at most one byte more than that limit, which is how a caller
 * learns that an entry is too long. The containers here take a cap of 10 entries, which only the
 * eleven-entry case exceeds.
 */
#include "model/zip_container.h"

#include "support/test_paths.h"
#include "support/zip_builder.h"

#include <gtest/gtest.h>

#include <QDir>

#include <functional>
#include <string>

namespace korvane {
namespace {

using testing::ZipBuilder;
using testing::ZipEntrySpec;

// The returned path is ready to be opened: the local QFile is flushed and closed by its destructor
// on return. A second call with the same name replaces the first archive.
QString writeArchive(const std::string &name, const std::string &bytes)
{
    const QString path = QDir(testing::testOutputDir(QStringLiteral("zip_container")))
                             .filePath(QString::fromStdString(name));
    QFile file(path);
    // EXPECT and not ASSERT, because ASSERT returns without a value and so does not compile in a
    // function that returns one.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path;
}

// Collects the pieces in the order they arrive. The sink never refuses any, so an entry longer
// than the limit comes back as limit + 1 bytes rather than as an exception. A ZipException from
// extract passes through to the test.
std::string extractAll(
    ZipContainer &zip, const ZipEntry &entry, qint64 limit, bool verifyCrc = false)
{
    std::string out;
    zip.extract(
        entry, limit,
        [&](const char *data, qint64 length) { out.append(data, static_cast<size_t>(length)); },
        verifyCrc);
    return out;
}

TEST(ZipContainer, ReadsStoredAndDeflatedEntriesWithTheirLocalNames)
{
    // 3 MiB + 17 is 3145745 bytes, an odd length, so the content cannot end on an even block
    // boundary.
    const std::string big(3 * 1024 * 1024 + 17, 'x');
    ZipBuilder builder;
    // The prefix and the comment put extra bytes at both ends, so the reader can assume neither
    // that the first entry starts at offset 0 nor that the end record is the last thing in the
    // archive.
    builder.setPrefix("stub").setComment("a comment");
    builder.add("manifest.json", "{}", 0).add("captures/a/source.jpg", big, 8);
    const QString path = writeArchive("valid.zip", builder.build());

    ZipContainer zip(path, 10);
    ASSERT_EQ(zip.entries().size(), 2u);
    const ZipEntry &photo = zip.entries()[1];
    EXPECT_EQ(photo.name, QStringLiteral("captures/a/source.jpg"));
    EXPECT_EQ(photo.localName, photo.name);
    EXPECT_EQ(photo.method, 8);
    EXPECT_EQ(photo.uncompressedSize, big.size());
    EXPECT_FALSE(photo.isDirectory());
    EXPECT_FALSE(photo.isSymbolicLink());
    // The limit equals the content length exactly: an entry that just fits is delivered whole, and
    // its CRC is checked over all of it.
    EXPECT_EQ(extractAll(zip, photo, static_cast<qint64>(big.size()), true), big);
    EXPECT_EQ(extractAll(zip, *zip.find(QStringLiteral("manifest.json")), 2, true), "{}");
    // An unknown name gives a null pointer, not an exception, so callers have to test the result
    // before using it.
    EXPECT_EQ(zip.find(QStringLiteral("missing")), nullptr);
}

TEST(ZipContainer, ReadsBytesInMemoryAsItReadsTheFile)
{
    ZipBuilder builder;
    builder.setPrefix("stub").setComment("a comment");
    builder.add("manifest.json", "{}", 0).add("captures/a/source.jpg", std::string(70000, 'y'), 8);
    // This string has to outlive fromBytes, which reads straight from it. Being declared first, it
    // is destroyed last.
    const std::string bytes = builder.build();
    ZipContainer fromFile(writeArchive("in_memory.zip", bytes), 10);
    // Raw data is not copied: the container reads the caller's bytes.
    ZipContainer fromBytes(
        QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())), 10);
    // Comparing the entry lists first means the loop can hand an entry taken from one container to
    // the other.
    ASSERT_EQ(fromBytes.entries(), fromFile.entries());
    for (const ZipEntry &entry : fromBytes.entries()) {
        SCOPED_TRACE(entry.name.toStdString());
        EXPECT_EQ(
            extractAll(fromBytes, entry, 100000, true), extractAll(fromFile, entry, 100000, true));
    }
}

TEST(ZipContainer, ReportsEntryKindsFromAttributesAndNames)
{
    ZipEntrySpec encrypted{ .name = "e", .data = "x", .flags = 1 };
    // The central directory and the local header carry different names here. The reader keeps
    // both, so a caller can compare them and notice the mismatch.
    ZipEntrySpec renamed{ .name = "central", .data = "x", .localName = std::string("local") };
    // The name has no trailing slash, so only the attribute bit 0x10 can mark this entry as a
    // directory.
    ZipEntrySpec dosDirectory{ .name = "d", .data = "", .method = 0, .externalAttributes = 0x10 };
    ZipBuilder builder;
    builder.add(encrypted)
        .add(renamed)
        .add(dosDirectory)
        .addDirectory("dir/")
        .addSymlink("link", "/etc/passwd");
    ZipContainer zip(writeArchive("kinds.zip", builder.build()), 10);
    ASSERT_EQ(zip.entries().size(), 5u);
    EXPECT_TRUE(zip.entries()[0].isEncrypted());
    EXPECT_EQ(zip.entries()[1].localName, QStringLiteral("local"));
    EXPECT_TRUE(zip.entries()[2].isDirectory());
    EXPECT_TRUE(zip.entries()[3].isDirectory());
    EXPECT_TRUE(zip.entries()[4].isSymbolicLink());
    // A link is kept apart from directories, so code that tests only one of the two kinds does not
    // take it for the other.
    EXPECT_FALSE(zip.entries()[4].isDirectory());
}

TEST(ZipContainer, ReadsZip64SizesFromTheExtraField)
{
    // A Zip64 extra field: its id, the length of its body (8 bytes), then one 64-bit size written
    // as a low half of 5 and a high half of 0. The entry's own 32-bit size is set to 0xFFFFFFFF,
    // which tells the reader to take the size from here, giving 5 for "hello".
    std::string extra;
    testing::putLe16(extra, 0x0001);
    testing::putLe16(extra, 8);
    testing::putLe32(extra, 5);
    testing::putLe32(extra, 0);
    ZipEntrySpec entry{ .name = "a",
        .data = "hello",
        .method = 0,
        .declaredUncompressedSize = 0xFFFFFFFF,
        .centralExtra = extra };
    ZipContainer zip(writeArchive("zip64.zip", ZipBuilder().add(entry).build()), 10);
    EXPECT_EQ(zip.entries()[0].uncompressedSize, 5u);
}

TEST(ZipContainer, StopsAnEntryThatExpandsPastItsLimit)
{
    // Declares 100 bytes but inflates to 16 MiB.
    const std::string zeros(16 * 1024 * 1024, '\0');
    ZipEntrySpec bomb{
        .name = "bomb", .rawPayload = testing::deflateRaw(zeros, 9), .declaredUncompressedSize = 100
    };
    ZipContainer zip(writeArchive("bomb.zip", ZipBuilder().add(bomb).build()), 10);
    qint64 received = 0;
    // A type of the test's own, unrelated to ZipException, so the expectation below holds only if
    // extract lets the sink's exception through unchanged.
    struct Refused
    {
    };
    EXPECT_THROW(zip.extract(zip.entries()[0], 100,
                     [&](const char *, qint64 length) {
                         received += length;
                         // Exactly 100 bytes are still allowed. Only the 101st proves that the
                         // entry is longer than its limit.
                         if (received > 100) {
                             throw Refused{};
                         }
                     }),
        Refused);
    // The total is 101 and not a whole inflated block, so the container itself trims what it
    // passes on to limit + 1, however much the stream would yield.
    EXPECT_EQ(received, 101);

    // A stored entry whose compressed size lies is cut at the limit too.
    ZipEntrySpec stored{
        .name = "s", .data = std::string(5000, 'a'), .method = 0, .declaredUncompressedSize = 10
    };
    ZipContainer storedZip(writeArchive("stored_lie.zip", ZipBuilder().add(stored).build()), 10);
    // 5000 bytes are present and 10 are declared; with a limit of 10 the sink gets 11. The CRC
    // check stays off, since it cannot match content that was cut.
    EXPECT_EQ(extractAll(storedZip, storedZip.entries()[0], 10).size(), 11u);
}

TEST(ZipContainer, InflatesPastAnUnderstatedSizeUpToTheLimit)
{
    // The output block follows the declared size, so this takes many blocks.
    std::string text;
    // Numbers that keep changing make text that deflate cannot shrink to almost nothing. Each step
    // adds at least two characters, so i stays below 150000 and i * 7919 below 1.2 billion, inside
    // the range of int.
    for (int i = 0; text.size() < 300000; ++i) {
        text += std::to_string(i * 7919) + ' ';
    }
    ZipEntrySpec understated{ .name = "a", .data = text, .declaredUncompressedSize = 10 };
    ZipContainer zip(writeArchive("understated.zip", ZipBuilder().add(understated).build()), 10);
    // The declared size of 10 is only a hint: with room under the limit the whole text arrives and
    // its CRC matches. The next line lowers the limit to 200000 and gets 200001 bytes.
    EXPECT_EQ(extractAll(zip, zip.entries()[0], 1000000, true), text);
    EXPECT_EQ(extractAll(zip, zip.entries()[0], 200000).size(), 200001u);
}

TEST(ZipContainer, RefusesMalformedArchives)
{
    // One sound archive that most cases copy and then damage in a single respect, so a failure
    // points at the check that is missing.
    const std::string valid = ZipBuilder().add("a", "hello world", 8).build();
    struct Case
    {
        const char *name;
        std::function<std::string()> bytes;
        ZipFailure kind;
    };
    // The archive has no comment, so the end record is its last 22 bytes. The patches below count
    // from here: disk number at +4, the two entry counts at +8 and +10, directory size at +12 and
    // directory offset at +16.
    const size_t end = valid.size() - 22;
    // The archive has one entry, so the last directory signature is the start of its record.
    // Within it the compressed size is at +20 and the local header offset at +42.
    const size_t central = valid.rfind(std::string("PK\x01\x02", 4));
    const Case cases[] = {
        { "empty", [] { return std::string(); }, ZipFailure::malformed },
        { "not_a_zip", [] { return std::string(100, 'z'); }, ZipFailure::malformed },
        { "truncated_end", [&] { return valid.substr(0, valid.size() - 3); },
            ZipFailure::malformed },
        { "directory_past_end",
            [&] {
                std::string b = valid;
                testing::patchLe32(b, end + 16, 0x7FFFFFF0);
                return b;
            },
            ZipFailure::malformed },
        { "directory_size_lies",
            [&] {
                std::string b = valid;
                testing::patchLe32(b, end + 12, 0xFFFFFF);
                return b;
            },
            ZipFailure::malformed },
        { "local_offset_past_directory",
            [&] {
                std::string b = valid;
                // The offset now leads to the directory record itself, where no local header can
                // begin.
                testing::patchLe32(b, central + 42, static_cast<uint32_t>(central));
                return b;
            },
            ZipFailure::malformed },
        { "compressed_size_past_directory",
            [&] {
                std::string b = valid;
                testing::patchLe32(b, central + 20, 0x10000);
                return b;
            },
            ZipFailure::malformed },
        { "more_entries_than_records",
            [&] {
                std::string b = valid;
                // Both counts are raised to 2, so they agree with each other and only the single
                // record that is present contradicts them.
                testing::patchLe16(b, end + 8, 2);
                testing::patchLe16(b, end + 10, 2);
                return b;
            },
            ZipFailure::malformed },
        { "second_disk",
            [&] {
                std::string b = valid;
                // Archives split over several disks are a valid form that this reader does not
                // handle, hence unsupported and not malformed.
                testing::patchLe16(b, end + 4, 1);
                return b;
            },
            ZipFailure::unsupported },
        { "too_many_entries",
            [] {
                ZipBuilder builder;
                for (int i = 0; i < 11; ++i) {
                    builder.add("e" + std::to_string(i), "x");
                }
                return builder.build();
            },
            ZipFailure::tooManyEntries },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = c.bytes();
        const QString path = writeArchive(std::string(c.name) + ".zip", bytes);
        try {
            ZipContainer zip(path, 10);
            ADD_FAILURE() << "opened";
        } catch (const ZipException &e) {
            EXPECT_EQ(e.kind(), c.kind) << e.what();
        }
        // The same bytes must fail in the same way without a file, so both constructors are held
        // to one set of rules.
        try {
            ZipContainer zip(QByteArray::fromStdString(bytes), 10);
            ADD_FAILURE() << "opened from bytes";
        } catch (const ZipException &e) {
            EXPECT_EQ(e.kind(), c.kind) << e.what();
        }
    }
}

TEST(ZipContainer, RefusesDamagedEntryContent)
{
    struct Case
    {
        const char *name;
        ZipEntrySpec entry;
        ZipFailure kind;
    };
    // 1000 bytes stay far below the limit of 100000 used in the loop, so none of these cases can
    // end because of the limit.
    const std::string text(1000, 'q');
    const std::string deflated = testing::deflateRaw(text);
    const Case cases[] = {
        { "deflate_cut_short",
            { .name = "a", .data = text, .rawPayload = deflated.substr(0, deflated.size() / 2) },
            ZipFailure::malformed },
        { "deflate_garbage", { .name = "a", .data = text, .rawPayload = std::string(50, '\xff') },
            ZipFailure::malformed },
        { "method_12", { .name = "a", .data = text, .method = 12, .rawPayload = text },
            ZipFailure::unsupported },
        { "encrypted", { .name = "a", .data = text, .flags = 1 }, ZipFailure::unsupported },
        { "crc_lies", { .name = "a", .data = text, .declaredCrc = 1234 }, ZipFailure::malformed },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Opened outside the try block on purpose of the check: these archives have a sound
        // directory, and an exception thrown here fails the test.
        ZipContainer zip(
            writeArchive(std::string(c.name) + ".zip", ZipBuilder().add(c.entry).build()), 10);
        try {
            // The CRC check has to be on, because the crc_lies entry is wrong in nothing but its
            // checksum.
            extractAll(zip, zip.entries()[0], 100000, true);
            ADD_FAILURE() << "extracted";
        } catch (const ZipException &e) {
            EXPECT_EQ(e.kind(), c.kind) << e.what();
        }
    }
}

TEST(ZipContainer, SurvivesDamagedBytesAnywhere)
{
    // Every single-byte change of a small archive either reads or fails as a ZipException;
    // under the sanitizer build this also shows that no read leaves the file.
    ZipBuilder builder;
    builder.add("manifest.json", std::string(300, '{'), 8)
        .add("captures/a/source.jpg", "photo bytes", 0);
    const std::string valid = builder.build();
    const QString path = QDir(testing::testOutputDir(QStringLiteral("zip_container")))
                             .filePath(QStringLiteral("damaged.zip"));
    // A fixed start value gives the same 400 damaged archives on every run, so a failure can be
    // repeated.
    quint32 state = 12345;
    for (int round = 0; round < 400; ++round) {
        std::string bytes = valid;
        // A round makes one, two or three changes: round 0 makes one, round 2 makes three, round 3
        // one again.
        for (int change = 0; change < 1 + round % 3; ++change) {
            state = state * 1664525u + 1013904223u;
            // The position skips the lowest 8 bits, which repeat quickly in a generator of this
            // kind. The new byte comes from the top 8 bits.
            const size_t at = (state >> 8) % bytes.size();
            bytes[at] = static_cast<char>(state >> 24);
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        // Without this close the last bytes could still sit in the QFile buffer when the container
        // opens the same path.
        file.close();
        try {
            ZipContainer zip(path, 10);
            for (const ZipEntry &entry : zip.entries()) {
                // Caught for each entry, so one unreadable entry does not keep the following ones
                // from being tried. The outer catch takes archives that do not open at all.
                try {
                    extractAll(zip, entry, 4096, true);
                } catch (const ZipException &) {
                }
            }
        } catch (const ZipException &) {
        }
    }
}

} // namespace
} // namespace korvane
