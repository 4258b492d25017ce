/*
 * Builds zip archives in memory and checks which entry findPackageEntry chooses and what
 * readPackageEntry then makes of it. The archive tests go through findAndRead, which merges the
 * two steps into one result, so a case states only the outcome of the whole path. Damage is made
 * either by asking the builder for a false header or by patching bytes of a finished archive.
 * ScriptedSource takes the place of the in-memory source where the stream's size or its own
 * failures matter and no archive is needed.
 */
#include "thumbnail/package_archive.h"

#include "support/zip_builder.h"

#include <gtest/gtest.h>

#include <string>

namespace korvane::package_archive_test {
namespace {

using testing::ZipBuilder;
using testing::ZipEntrySpec;

// The span points into the string and copies nothing, so the string has to stay alive and
// unchanged while a source reads through it.
std::span<const uint8_t> bytesOf(const std::string &text)
{
    return { reinterpret_cast<const uint8_t *>(text.data()), text.size() };
}

// Holds what is left of a lookup and a read: after a failed lookup content stays empty, and after
// a successful one result is the read's.
struct Found
{
    HResult result = 0;
    PackageEntry entry;
    std::string content;
};

Found findAndRead(const std::string &archive, PackageEntryRule rule,
    uint32_t maxCompressed = kPhotoMaxCompressed, uint32_t maxUncompressed = kPhotoMaxUncompressed)
{
    MemoryPackageSource source(bytesOf(archive));
    Found found;
    // A successful lookup's result is replaced by that of the read, so a caller sees a single code
    // and cannot tell from it which step failed.
    found.result = findPackageEntry(source, rule, maxCompressed, maxUncompressed, found.entry);
    if (found.result == thumbnail_result::Ok) {
        std::vector<uint8_t> content;
        found.result = readPackageEntry(source, found.entry, content);
        found.content.assign(content.begin(), content.end());
    }
    return found;
}

TEST(PackageArchiveTest, PhotoNameRule)
{
    // Exactly one folder must stand between captures and the file: captures/a/b/source.jpg has one
    // too many and captures/source.jpg one too few, yet captures//source.png passes with an empty
    // folder name. Letter case is ignored. Names with a leading slash, a backslash, a drive colon,
    // a parent step or a folder ending in a dot are rejected.
    const std::vector<std::pair<std::string, bool>> names = {
        { "captures/cap-1/source.jpg", true },
        { "Captures/A/SOURCE.JPG", true },
        { "captures//source.png", true },
        { "captures/x/source.jpeg", true },
        { "captures/x/source.webp", true },
        { "captures/a/b/source.jpg", false },
        { "captures/a/source.heic", false },
        { "captures/a./source.jpg", false },
        { "/captures/a/source.jpg", false },
        { "captures/../source.jpg", false },
        { "captures/a\\source.jpg", false },
        { "captures/c:/source.jpg", false },
        { "captures/source.jpg", false },
        { "captures/", false },
        { "photos/a/source.jpg", false },
        { "", false },
    };
    for (const auto &[name, passes] : names) {
        EXPECT_EQ(isThumbnailPhotoName(name), passes) << name;
    }
}

TEST(PackageArchiveTest, FindsPhotoAndManifestInAPackage)
{
    const std::string photo(5000, 'p');
    const std::string manifest = "{\"schemaVersion\":4}";
    // Also passes the photo rule but is added last, so it must lose to cap-1/source.jpg, which
    // stands earlier in the archive.
    ZipEntrySpec described;
    described.name = "captures/cap-2/source.png";
    described.data = "second photo";
    described.localExtra = "abcd"; // local extra fields differ from central ones in real archives
    const std::string archive = ZipBuilder()
                                    .add("manifest.json", manifest)
                                    .add("captures/cap-1/notes.txt", "not a photo")
                                    .add("captures/cap-1/source.jpg", photo, 0)
                                    .add(described)
                                    .build();
    const Found found = findAndRead(archive, PackageEntryRule::Photo);
    ASSERT_EQ(found.result, thumbnail_result::Ok);
    EXPECT_EQ(found.entry.name, "captures/cap-1/source.jpg");
    EXPECT_EQ(found.entry.method, 0);
    EXPECT_EQ(found.content, photo);

    // The defaults of findAndRead are the photo limits, so a manifest lookup has to pass its own.
    const Found foundManifest = findAndRead(
        archive, PackageEntryRule::Manifest, kManifestMaxCompressed, kManifestMaxUncompressed);
    ASSERT_EQ(foundManifest.result, thumbnail_result::Ok);
    EXPECT_EQ(foundManifest.content, manifest);
}

// Archives that must be refused or passed over, each named for its fault.
struct ArchiveCase
{
    std::string label;
    std::string archive;
    HResult result;
    // Compared only when result is Ok, which is why the refused cases leave it out.
    std::string content = {};
};

// Overwrites one field of the end record, where field counts bytes from the record's signature and
// wide chooses four bytes instead of two. The archive is taken by value, so the caller's stays
// intact and calls can be nested to patch several fields. The last signature in the string is
// taken as the record, so the archive must not repeat it in a comment.
std::string withPatchedEndRecord(std::string archive, size_t field, uint32_t value, bool wide)
{
    const size_t endRecord = archive.rfind(std::string("PK\x05\x06", 4));
    if (wide) {
        testing::patchLe32(archive, endRecord + field, value);
    } else {
        testing::patchLe16(archive, endRecord + field, static_cast<uint16_t>(value));
    }
    return archive;
}

std::vector<ArchiveCase> archiveCases()
{
    const std::string photoName = "captures/a/source.jpg";
    // The photo is added first, so its local header starts at offset 0 and its central header is
    // the first one; the patches below rely on both. There are two entries, which the patched
    // counts are measured against.
    const std::string sound =
        ZipBuilder().add(photoName, "photo bytes").add("manifest.json", "{}").build();
    const size_t centralStart = sound.find(std::string("PK\x01\x02", 4));
    std::vector<ArchiveCase> cases;
    cases.push_back({ "sound package", sound, thumbnail_result::Ok, "photo bytes" });
    // One byte less than the 22 bytes that an end record without a comment takes up.
    cases.push_back({ "21 bytes", std::string(21, 'x'), thumbnail_result::InvalidPackage });
    cases.push_back({ "not a zip", std::string(4000, 'x'), thumbnail_result::InvalidPackage });
    // The comment length is a 16-bit field, so 65535 is its maximum. The end record then starts 22
    // + 65535 = 65557 bytes before the end, and a search that stops sooner would miss it.
    cases.push_back({ "largest comment",
        ZipBuilder().add(photoName, "photo bytes").setComment(std::string(65535, 'c')).build(),
        thumbnail_result::Ok, "photo bytes" });
    // The photo itself is intact, but the false signature lies nearer the end than the real one,
    // and the zero bytes behind it would read as a record with no entries. A refusal is expected,
    // not a second attempt with the real record.
    cases.push_back({ "end record signature in the comment",
        ZipBuilder()
            .add(photoName, "photo bytes")
            .setComment(std::string("xxPK\x05\x06", 6) + std::string(30, '\0'))
            .build(),
        thumbnail_result::InvalidPackage });
    {
        // With the 501 entries below, this fixes the limit from both sides. All the entries are
        // photos that would pass, so the refusal can come only from their number.
        ZipBuilder many;
        for (int i = 0; i < 502; ++i) {
            many.add("captures/c" + std::to_string(i) + "/source.jpg", "photo", 0);
        }
        cases.push_back({ "502 entries", many.build(), thumbnail_result::InvalidPackage });
    }
    {
        ZipBuilder most;
        for (int i = 0; i < 501; ++i) {
            most.add("captures/c" + std::to_string(i) + "/source.jpg", "photo", 0);
        }
        cases.push_back({ "501 entries", most.build(), thumbnail_result::Ok, "photo" });
    }
    cases.push_back({ "second disk", withPatchedEndRecord(sound, 4, 1, false),
        thumbnail_result::InvalidPackage });
    cases.push_back({ "directory on another disk", withPatchedEndRecord(sound, 6, 1, false),
        thumbnail_result::InvalidPackage });
    // The count for this disk becomes 1 while the total at offset 10 remains 2.
    cases.push_back({ "disk entries differ from total", withPatchedEndRecord(sound, 8, 1, false),
        thumbnail_result::InvalidPackage });
    // Both counts are cleared, so that they still agree and the zero itself has to be refused.
    cases.push_back({ "zero entries",
        withPatchedEndRecord(withPatchedEndRecord(sound, 8, 0, false), 10, 0, false),
        thumbnail_result::InvalidPackage });
    cases.push_back({ "ZIP64 directory offset", withPatchedEndRecord(sound, 16, 0xFFFFFFFF, true),
        thumbnail_result::InvalidPackage });
    // Makes the directory 65536 bytes long, far more than this small archive holds.
    cases.push_back({ "directory past the end", withPatchedEndRecord(sound, 12, 0x10000, true),
        thumbnail_result::InvalidPackage });
    {
        // Without a photo among the real headers, the walk runs into the missing one.
        const std::string noPhoto = ZipBuilder().add("manifest.json", "{}").build();
        // Both counts go from 1 to 2; they agree with each other, so the fault shows only when a
        // second header is looked for.
        cases.push_back({ "more entries than headers",
            withPatchedEndRecord(withPatchedEndRecord(noPhoto, 8, 2, false), 10, 2, false),
            thumbnail_result::InvalidPackage });
    }
    {
        std::string broken = sound;
        // Turns the K of the first central header's signature into an X.
        broken[centralStart + 1] = 'X';
        cases.push_back({ "damaged header signature", broken, thumbnail_result::InvalidPackage });
    }
    {
        // The second header is damaged: the walk stops with an error before it would look further.
        const std::string twoPhotos =
            ZipBuilder().add("readme.txt", "x").add(photoName, "photo bytes").build();
        std::string broken = twoPhotos;
        // Searching again from one byte past the first match gives the second central header,
        // which is the photo's.
        const size_t second = broken.find(
            std::string("PK\x01\x02", 4), broken.find(std::string("PK\x01\x02", 4)) + 1);
        testing::patchLe16(broken, second + 30, 0xFFFF); // extra field running past the directory
        cases.push_back(
            { "header running past the directory", broken, thumbnail_result::InvalidPackage });
    }
    // In this and the next three cases a faulty entry with a valid photo name comes first. The
    // expected content is that of the second photo, which shows that the fault made the search go
    // on instead of ending it.
    ZipEntrySpec encrypted;
    encrypted.name = "captures/first/source.jpg";
    encrypted.data = "secret";
    encrypted.flags = 1;
    cases.push_back({ "encrypted photo passed over",
        ZipBuilder().add(encrypted).add(photoName, "photo bytes").build(), thumbnail_result::Ok,
        "photo bytes" });
    cases.push_back({ "empty photo passed over",
        ZipBuilder().add("captures/e/source.jpg", "", 0).add(photoName, "photo bytes").build(),
        thumbnail_result::Ok, "photo bytes" });
    // A stored entry is not compressed, so its two sizes must be equal; here three bytes of data
    // are announced as four.
    ZipEntrySpec mismatched;
    mismatched.name = "captures/first/source.jpg";
    mismatched.data = "abc";
    mismatched.method = 0;
    mismatched.declaredUncompressedSize = 4;
    cases.push_back({ "stored entry with two sizes passed over",
        ZipBuilder().add(mismatched).add(photoName, "photo bytes").build(), thumbnail_result::Ok,
        "photo bytes" });
    ZipEntrySpec bzip;
    bzip.name = "captures/first/source.jpg";
    bzip.data = "abc";
    bzip.method = 12;
    bzip.rawPayload = "BZh";
    cases.push_back({ "unknown method passed over",
        ZipBuilder().add(bzip).add(photoName, "photo bytes").build(), thumbnail_result::Ok,
        "photo bytes" });
    cases.push_back({ "no photo",
        ZipBuilder().add("manifest.json", "{}").add("captures/a/source.heic", "x").build(),
        thumbnail_result::EntryNotFound });
    ZipEntrySpec descriptor; // sizes only in the central directory, as with data descriptors
    descriptor.name = photoName;
    descriptor.data = std::string(3000, 'd');
    descriptor.flags = 8;
    // Moves the data two bytes further from the local name, so its start must be worked out from
    // the local header's own extra length.
    descriptor.localExtra = "xy";
    cases.push_back({ "data descriptor", ZipBuilder().add(descriptor).build(), thumbnail_result::Ok,
        std::string(3000, 'd') });
    // From here on the directory entry looks right and the fault is in the local header or the
    // data. The archive is expected to be refused, with no EntryNotFound as if the photo had been
    // passed over.
    ZipEntrySpec otherLocalName;
    otherLocalName.name = photoName;
    otherLocalName.data = "photo bytes";
    otherLocalName.localName = "captures/a/source.jpX";
    cases.push_back({ "local name differs", ZipBuilder().add(otherLocalName).build(),
        thumbnail_result::InvalidPackage });
    {
        std::string broken = sound;
        testing::patchLe16(broken, 8, 0); // local method says stored, directory says deflate
        cases.push_back({ "local method differs", broken, thumbnail_result::InvalidPackage });
    }
    {
        std::string broken = sound;
        // Sets the encryption bit in the local header alone; the directory still describes a plain
        // entry.
        testing::patchLe16(broken, 6, 1);
        cases.push_back({ "local header encrypted", broken, thumbnail_result::InvalidPackage });
    }
    ZipEntrySpec damaged;
    damaged.name = photoName;
    damaged.data = "photo bytes";
    // With all bits set, the first deflate block claims the reserved block type 3, so inflating
    // fails at once.
    damaged.rawPayload = std::string("\xff\xff\xff\xff", 4);
    cases.push_back({ "damaged deflate data", ZipBuilder().add(damaged).build(),
        thumbnail_result::InvalidPackage });
    ZipEntrySpec overlong;
    overlong.name = photoName;
    overlong.data = "photo bytes";
    // The data inflates to 11 bytes, one more than declared.
    overlong.declaredUncompressedSize = 10;
    cases.push_back({ "deflate data longer than announced", ZipBuilder().add(overlong).build(),
        thumbnail_result::InvalidPackage });
    ZipEntrySpec beyondEnd;
    beyondEnd.name = photoName;
    beyondEnd.data = "photo bytes";
    // Stored with two equal sizes, the entry passes the size comparison. The archive is much
    // shorter than 5000 bytes, so the read runs out of stream and ReadFault is expected instead of
    // InvalidPackage.
    beyondEnd.method = 0;
    beyondEnd.declaredCompressedSize = 5000;
    beyondEnd.declaredUncompressedSize = 5000;
    cases.push_back({ "data past the end of the stream", ZipBuilder().add(beyondEnd).build(),
        thumbnail_result::ReadFault });
    return cases;
}

TEST(PackageArchiveTest, CraftedArchives)
{
    for (const ArchiveCase &archiveCase : archiveCases()) {
        SCOPED_TRACE(archiveCase.label);
        const Found found = findAndRead(archiveCase.archive, PackageEntryRule::Photo);
        EXPECT_EQ(found.result, archiveCase.result) << std::hex << found.result;
        if (archiveCase.result == thumbnail_result::Ok) {
            EXPECT_EQ(found.content, archiveCase.content);
        }
    }
}

TEST(PackageArchiveTest, ManifestRuleIsExactAndHonoursLimits)
{
    // Unlike photo names, the manifest's name is matched with its letter case.
    const std::string wrongCase =
        ZipBuilder().add("Manifest.json", "{}").add("captures/a/source.jpg", "x").build();
    EXPECT_EQ(
        findAndRead(wrongCase, PackageEntryRule::Manifest).result, thumbnail_result::EntryNotFound);
    // 2000 spaces are passed over at a limit of 1999 and accepted at 2000, so the limit is
    // inclusive. The compressed limit is the same in both calls and cannot be what decides.
    const std::string big = ZipBuilder().add("manifest.json", std::string(2000, ' ')).build();
    EXPECT_EQ(findAndRead(big, PackageEntryRule::Manifest, kManifestMaxCompressed, 1999).result,
        thumbnail_result::EntryNotFound);
    EXPECT_EQ(findAndRead(big, PackageEntryRule::Manifest, kManifestMaxCompressed, 2000).result,
        thumbnail_result::Ok);
}

// A source whose size and reads are scripted, for the limits and the stream's own failures.
class ScriptedSource final : public PackageSource
{
public:
    uint64_t reportedSize = 0;
    HResult sizeResult = thumbnail_result::Ok;
    HResult readResult = thumbnail_result::Ok;
    // Counts calls of readAt, so a test can show that a stream was refused before anything was
    // read.
    int reads = 0;

    // The size is filled in even when sizeResult is a failure, so a caller has to look at the
    // result first.
    HResult size(uint64_t &byteCount) override
    {
        byteCount = reportedSize;
        return sizeResult;
    }
    // Reports zero bytes whatever readResult says and leaves the buffer untouched; a result of
    // False thus stands for a read that came up short.
    HResult readAt(uint64_t, uint8_t *, uint32_t, uint32_t &byteCountRead) override
    {
        ++reads;
        byteCountRead = 0;
        return readResult;
    }
};

TEST(PackageArchiveTest, StreamLimitsAndFailures)
{
    constexpr HResult streamFailure = thumbnail_result::fromBits(0x80030005);
    struct SourceCase
    {
        std::string label;
        uint64_t size;
        HResult sizeResult;
        HResult readResult;
        HResult expected;
        int reads;
    };
    // 1073741824 bytes are exactly 1 GiB and get as far as the first read, while one byte more is
    // refused with no read at all. The stream's own failure codes must come through unchanged,
    // whereas a short read, which is no failure code, has to become ReadFault.
    const std::vector<SourceCase> cases = {
        { "1 GiB and one byte", 1073741825, thumbnail_result::Ok, thumbnail_result::Ok,
            thumbnail_result::InvalidPackage, 0 },
        { "21 bytes", 21, thumbnail_result::Ok, thumbnail_result::Ok,
            thumbnail_result::InvalidPackage, 0 },
        { "statistics fail", 100, streamFailure, thumbnail_result::Ok, streamFailure, 0 },
        { "read fails", 1073741824, thumbnail_result::Ok, streamFailure, streamFailure, 1 },
        { "short read", 100, thumbnail_result::Ok, thumbnail_result::False,
            thumbnail_result::ReadFault, 1 },
    };
    for (const SourceCase &sourceCase : cases) {
        SCOPED_TRACE(sourceCase.label);
        ScriptedSource source;
        source.reportedSize = sourceCase.size;
        source.sizeResult = sourceCase.sizeResult;
        source.readResult = sourceCase.readResult;
        PackageEntry entry;
        EXPECT_EQ(findPackageEntry(source, PackageEntryRule::Photo, kPhotoMaxCompressed,
                      kPhotoMaxUncompressed, entry),
            sourceCase.expected);
        EXPECT_EQ(source.reads, sourceCase.reads);
    }
}

} // namespace
} // namespace korvane::package_archive_test
