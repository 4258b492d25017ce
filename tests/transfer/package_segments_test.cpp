// Cutting packages into segments for the segmented storage: along ZIP entries, at most 5 MiB
// a piece, and the same photo bytes give the same segments wherever the photo sits.
#include "segments/package_segments.h"
#include "support/zip_builder.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace korvane::package_segments_test {
namespace {

using korvane::server::PackageSegment;
using korvane::testing::ZipBuilder;

constexpr std::int64_t kMiB = 1024 * 1024;

// The same length and seed give the same bytes on every call. With seed 1, index 0 gives 7 and
// index 1 gives 38; the multiple of 31 repeats after 256 bytes, so index 256 gives 7 again, and
// the division by 4093 shifts the pattern by one from index 4093 on.
std::string patternBytes(std::int64_t length, int seed)
{
    std::string bytes(std::size_t(length), '\0');
    for (std::int64_t index = 0; index < length; ++index) {
        bytes[std::size_t(index)] = char((index * 31 + seed * 7 + index / 4093) & 0xFF);
    }
    return bytes;
}

// Segments hold offsets, lengths and digests but not the data, so the bytes are kept beside them
// for hashing again after the temporary file is gone.
struct CutPackage
{
    std::string bytes;
    std::vector<PackageSegment> segments;
};

CutPackage cutBytes(const std::string &bytes)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("project.korvane"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes.data(), qint64(bytes.size()));
    // Closing flushes what QFile still buffers; cutPackage opens the file by its path and could
    // otherwise find it short.
    file.close();
    return { bytes, server::cutPackage(path) };
}

// Pieces follow each other without gap, cover the file, hold at most 5 MiB and carry their digest.
void expectWholeAndVerified(const CutPackage &cut)
{
    std::int64_t offset = 0;
    for (const PackageSegment &segment : cut.segments) {
        EXPECT_EQ(segment.offset, offset);
        EXPECT_GE(segment.byteLength, 1);
        EXPECT_LE(segment.byteLength, 5 * kMiB);
        // The piece is taken at the running offset, not at segment.offset, so the digest is
        // checked against the place where the piece has to be.
        const QByteArray piece = QByteArray::fromStdString(
            cut.bytes.substr(std::size_t(offset), std::size_t(segment.byteLength)));
        EXPECT_EQ(segment.sha256,
            QString::fromLatin1(
                QCryptographicHash::hash(piece, QCryptographicHash::Sha256).toHex()));
        offset += segment.byteLength;
    }
    // The loop alone would accept a cut that stops early, and an empty list would run none of its
    // checks.
    EXPECT_EQ(offset, std::int64_t(cut.bytes.size()));
}

// "<kind>:<whole MiB>" of each piece, 0 for a piece of at most 1 MiB.
std::vector<std::string> kindsOf(const CutPackage &cut)
{
    std::vector<std::string> kinds;
    for (const PackageSegment &segment : cut.segments) {
        // A body of 11 MiB and 10 bytes cut at 5 MiB gives 5, 5 and 1, as its last piece is 10
        // bytes over 1 MiB. A piece of exactly 1 MiB still gives 0.
        kinds.push_back(segment.kind.toStdString() + ':'
            + std::to_string(segment.byteLength > kMiB ? segment.byteLength / kMiB : 0));
    }
    return kinds;
}

TEST(PackageSegments, CutsEachEntryIntoItsHeaderAndItsBodyAndLongBodiesIntoFiveMiBPieces)
{
    ZipBuilder builder;
    builder.setPrefix("stub");
    builder.add("manifest.json", "{\"project\":1}", 8);
    builder.add("captures/a/source.jpg", patternBytes(11 * kMiB + 10, 1), 0);
    builder.addDirectory("captures/b/");
    // The upper-case extension must still count as a photo, and 2000 bytes show as photoBody:0.
    builder.add("captures/b/source.PNG", patternBytes(2000, 2), 0);
    const CutPackage cut = cutBytes(builder.build());
    expectWholeAndVerified(cut);
    // In file order: the stub prefix, the manifest's header and body, the header of the first
    // photo and its three pieces, the directory entry, which has no body, the header and body of
    // the second photo, and the closing ZIP records as one piece.
    EXPECT_EQ(kindsOf(cut),
        std::vector<std::string>({ "zipMetadata:0", "zipMetadata:0", "otherBody:0", "zipMetadata:0",
            "photoBody:5", "photoBody:5", "photoBody:1", "zipMetadata:0", "zipMetadata:0",
            "photoBody:0", "zipMetadata:0" }));
}

TEST(PackageSegments, APhotoKeepsItsSegmentsWhenOtherEntriesChange)
{
    const std::string photo = patternBytes(300000, 3);
    ZipBuilder before;
    before.add("manifest.json", "{}", 8).add("captures/a/source.jpg", photo, 0);
    ZipBuilder after;
    // The added entry in front moves the photo to a later offset, so its digest can stay the same
    // only if the cut follows the entry and not fixed positions.
    after.add("manifest.json", "{\"changed\":true}", 8)
        .add("captures/n/source.jpg", patternBytes(5000, 4), 0)
        .add("captures/a/source.jpg", photo, 0);
    auto photoDigests = [](const CutPackage &cut) {
        QStringList digests;
        for (const PackageSegment &segment : cut.segments) {
            // The length picks out the shared photo, which is below 5 MiB and so one piece, and
            // leaves out the 5000-byte photo of the second package.
            if (segment.kind == u"photoBody" && segment.byteLength == 300000) {
                digests.append(segment.sha256);
            }
        }
        return digests;
    };
    const QStringList first = photoDigests(cutBytes(before.build()));
    // Without this, two empty lists would compare equal below and the test would pass with no
    // photo found.
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(photoDigests(cutBytes(after.build())), first);
}

TEST(PackageSegments, AFileThatIsNoZipIsCutIntoPlainPieces)
{
    const CutPackage cut = cutBytes(patternBytes(12 * kMiB, 5));
    expectWholeAndVerified(cut);
    EXPECT_EQ(
        kindsOf(cut), std::vector<std::string>({ "otherBody:5", "otherBody:5", "otherBody:2" }));
    // An empty file is an error, not a package with no segments.
    EXPECT_THROW(cutBytes(std::string()), std::runtime_error);
}

} // namespace
} // namespace korvane::package_segments_test
