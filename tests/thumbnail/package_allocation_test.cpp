// What reading a package costs in memory: a package's directory may claim any size up to the
// limits, and the reader must not set memory aside for a claim the file cannot back. This
// program counts every operator new (allocation_counter.cpp).

#include "thumbnail/package_archive.h"
#include "thumbnail/package_source.h"
#include "thumbnail/package_thumbnail.h"
#include "thumbnail/thumbnail_photo.h"

#include "allocation_counter.h"
#include "support/zip_builder.h"
#include "thumbnail_fixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace korvane {
namespace {

using testing::AllocationPeakWatch;

constexpr size_t kMiB = 1024 * 1024;
constexpr HResult kDecoderRefused = thumbnail_result::fromBits(0x88982F50);

std::span<const uint8_t> bytesOf(const std::string &text)
{
    return { reinterpret_cast<const uint8_t *>(text.data()), text.size() };
}

// Stands in for the imaging component: takes note of the photo and refuses it, so that a
// thumbnail run ends right after the package has been read.
class RefusingDecoder final : public ThumbnailPhotoDecoder
{
public:
    size_t photoBytes = 0;

    HResult open(std::span<const uint8_t> photo, uint32_t &, uint32_t &) override
    {
        photoBytes = photo.size();
        return kDecoderRefused;
    }
    uint32_t exifOrientation() override { return 1; }
    HResult prepare(const ThumbnailPlan &) override { return kDecoderRefused; }
    HResult copyPixels(const PixelCanvas &) override { return kDecoderRefused; }
};

class UnusedSink final : public ThumbnailBitmapSink
{
public:
    HResult create(uint32_t, uint32_t, uint8_t *&) override { return thumbnail_result::Unexpected; }
    void discard() override { }
};

HResult readEntry(const std::string &package, PackageEntryRule rule)
{
    MemoryPackageSource source(bytesOf(package));
    const bool photo = rule == PackageEntryRule::Photo;
    PackageEntry entry;
    HResult result =
        findPackageEntry(source, rule, photo ? kPhotoMaxCompressed : kManifestMaxCompressed,
            photo ? kPhotoMaxUncompressed : kManifestMaxUncompressed, entry);
    if (result == thumbnail_result::Ok) {
        std::vector<uint8_t> content;
        result = readPackageEntry(source, entry, content);
    }
    return result;
}

TEST(PackageAllocationTest, TheWatchSeesAnEntryReadWhole)
{
    const std::string photo(2 * kMiB, 'p');
    const std::string package = testing::ZipBuilder().add("captures/c/source.jpg", photo).build();
    const AllocationPeakWatch watch;
    EXPECT_EQ(readEntry(package, PackageEntryRule::Photo), thumbnail_result::Ok);
    EXPECT_GE(watch.peakBytes(), photo.size());
}

TEST(PackageAllocationTest, OverstatedSizesCostNoMoreThanTheFile)
{
    struct Expected
    {
        PackageEntryRule claimant;
        HResult read;
        HResult thumbnail;
        size_t photoBytes; // handed to the decoder; 0 when the photo could not be read
    };
    const std::map<std::string, Expected> expected = {
        { "photo-compressed-size-past-the-end.korvane",
            { PackageEntryRule::Photo, thumbnail_result::ReadFault, thumbnail_result::ReadFault,
                0 } },
        { "photo-uncompressed-size-beyond-the-ratio.korvane",
            { PackageEntryRule::Photo, thumbnail_result::InvalidPackage,
                thumbnail_result::InvalidPackage, 0 } },
        { "photo-uncompressed-size-beyond-the-data.korvane",
            { PackageEntryRule::Photo, thumbnail_result::InvalidPackage,
                thumbnail_result::InvalidPackage, 0 } },
        // A manifest that cannot be read only costs the lines.
        { "manifest-compressed-size-past-the-end.korvane",
            { PackageEntryRule::Manifest, thumbnail_result::ReadFault, kDecoderRefused, 1 } },
        { "manifest-uncompressed-size-beyond-the-data.korvane",
            { PackageEntryRule::Manifest, thumbnail_result::InvalidPackage, kDecoderRefused, 1 } },
    };
    const std::vector<testing::NamedPackage> packages = testing::overstatedSizePackages();
    ASSERT_EQ(packages.size(), expected.size());
    for (const testing::NamedPackage &package : packages) {
        SCOPED_TRACE(package.fileName);
        ASSERT_TRUE(expected.contains(package.fileName));
        const Expected &outcome = expected.at(package.fileName);
        const AllocationPeakWatch watch;
        EXPECT_EQ(readEntry(package.bytes, outcome.claimant), outcome.read);

        MemoryPackageSource source(bytesOf(package.bytes));
        RefusingDecoder decoder;
        UnusedSink sink;
        EXPECT_EQ(makePackageThumbnail(source, 256, decoder, sink), outcome.thumbnail);
        EXPECT_EQ(decoder.photoBytes, outcome.photoBytes);
        EXPECT_LT(watch.peakBytes(), kMiB) << package.bytes.size() << "-byte package";
    }
}

} // namespace
} // namespace korvane
