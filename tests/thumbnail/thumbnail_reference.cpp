// Writes the packages that the Windows test program feeds to the provider DLL (and the fuzz run
// starts from), and the thumbnail the portable core makes of the sample package here, as a
// top-down 32-bit BMP:
//   thumbnail_reference <output folder>

#include "thumbnail/package_source.h"
#include "thumbnail/package_thumbnail.h"

#include "qt_photo_decoder.h"
#include "support/zip_builder.h"
#include "thumbnail_fixtures.h"

#include <QBuffer>
#include <QImageWriter>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

using namespace korvane;

bool writeFile(const std::string &path, const std::string &bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

std::string bmpOf(const testing::VectorBitmapSink &bitmap)
{
    std::string out = "BM";
    const uint32_t headerSize = 14 + 40;
    testing::putLe32(out, headerSize + static_cast<uint32_t>(bitmap.pixels.size()));
    testing::putLe32(out, 0);
    testing::putLe32(out, headerSize);
    testing::putLe32(out, 40);
    testing::putLe32(out, bitmap.width);
    testing::putLe32(out, static_cast<uint32_t>(-static_cast<int32_t>(bitmap.height))); // top-down
    testing::putLe16(out, 1);
    testing::putLe16(out, 32);
    for (int i = 0; i < 6; ++i) {
        testing::putLe32(out, 0); // BI_RGB, sizes, resolution and palette unused
    }
    out.append(reinterpret_cast<const char *>(bitmap.pixels.data()), bitmap.pixels.size());
    return out;
}

// A 400 x 300 JPEG whose EXIF orientation 6 asks for a quarter turn clockwise.
std::string turnedJpeg()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    writer.write(testing::samplePhoto(400, 300));
    return bytes.toStdString();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: thumbnail_reference <output folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    // Smaller than the 256-pixel thumbnail, so that neither side scales and the two decoders
    // of a lossless PNG must agree exactly.
    const std::string photo = testing::encodedPhoto(testing::samplePhoto(240, 180), "PNG");
    const std::string manifest = testing::sampleManifest("surveyTarget");
    const std::string sample = testing::samplePackage(photo, manifest);

    MemoryPackageSource source({ reinterpret_cast<const uint8_t *>(sample.data()), sample.size() });
    testing::QtPhotoDecoder decoder;
    testing::VectorBitmapSink bitmap;
    if (makePackageThumbnail(source, 256, decoder, bitmap) != thumbnail_result::Ok) {
        std::fprintf(stderr, "the core could not make the sample thumbnail\n");
        return 1;
    }
    const std::string wide =
        testing::samplePackage(testing::encodedPhoto(testing::samplePhoto(4500, 10), "PNG"), "");
    const std::string noPhoto = testing::ZipBuilder()
                                    .add("manifest.json", manifest)
                                    .add("captures/cap-1/source.heic", photo)
                                    .build();
    const std::string brokenManifest =
        testing::samplePackage(photo, manifest.substr(0, manifest.size() / 2));
    // A photo cut short near its end: the decoder may have read most of it when the damage
    // shows.
    const std::string largePhoto =
        testing::encodedPhoto(testing::samplePhoto(1600, 1200), "JPEG", 95);
    const std::string largeCompressed = testing::deflateRaw(largePhoto);
    testing::ZipEntrySpec damagedEntry;
    damagedEntry.name = "captures/cap-1/source.jpg";
    damagedEntry.data = largePhoto;
    damagedEntry.rawPayload = largeCompressed.substr(0, largeCompressed.size() - 100);
    const std::string damagedPhoto = testing::ZipBuilder().add(damagedEntry).build();
    bool written = writeFile(folder + "/sample.korvane", sample)
        && writeFile(folder + "/damaged-photo.korvane", damagedPhoto)
        && writeFile(folder + "/expected.bmp", bmpOf(bitmap))
        && writeFile(folder + "/wide.korvane", wide)
        && writeFile(folder + "/no-photo.korvane", noPhoto)
        && writeFile(folder + "/not-a-zip.korvane", std::string(5000, 'x'))
        && writeFile(folder + "/broken-manifest.korvane", brokenManifest)
        && writeFile(folder + "/turned.korvane",
            testing::samplePackage(turnedJpeg(), "", "captures/cap-1/source.jpg"));
    for (const testing::NamedPackage &package : testing::overstatedSizePackages()) {
        written = written && writeFile(folder + "/" + package.fileName, package.bytes);
    }
    return written ? 0 : 1;
}
