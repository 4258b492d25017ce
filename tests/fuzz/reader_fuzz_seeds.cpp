// Writes the starting inputs of the readers' fuzz targets, made from the fixtures the model
// tests use:
//   reader_fuzz_seeds <output folder>
// <output folder>/package gets packages, zip archives and a bare manifest;
// <output folder>/photo gets JPEGs with EXIF blocks and bare EXIF (TIFF) blocks;
// <output folder>/dxf gets the drawings of the DXF reader's tests and the inputs its fuzz target
// once failed on;
// <output folder>/tarnel gets request files of the sibling program, valid and hostile.

#include "base/json.h"
#include "floorplans/import/dxf_fuzz_findings.h"
#include "floorplans/import/dxf_sample_drawings.h"
#include "model/measurement_line.h"
#include "support/exif_writer.h"
#include "support/package_fixture.h"
#include "support/tarnel_request_builder.h"
#include "support/zip_builder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>

#include <cstdio>
#include <string>

namespace {

using namespace korvane;
using namespace korvane::testing;

bool writeSeed(const QString &folder, const char *name, const QByteArray &bytes)
{
    QFile file(QDir(folder).filePath(QString::fromLatin1(name)));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", name);
        return false;
    }
    return true;
}

bool writeSeed(const QString &folder, const char *name, const std::string &bytes)
{
    return writeSeed(folder, name, QByteArray::fromStdString(bytes));
}

// A project with a floor level and a capture on it whose drawing holds one measured line, so
// the manifest reaches the level, folder and document checks with values in them.
PackageFixture drawnFixture()
{
    PackageFixture fixture = PackageFixture::sample(2, 96);
    fixture.project.floorLevels.append(
        KorvaneFloorLevel{ QStringLiteral("level-1"), QStringLiteral("Pritličje"), 0 });
    KorvaneCapture &capture = fixture.captures[0].capture;
    capture.floorLevelId = QStringLiteral("level-1");
    MeasurementLine line;
    line.id = QStringLiteral("line-1");
    line.start = { 0.1, 0.2 };
    line.end = { 0.6, 0.2 };
    line.valueMm = 2450;
    line.displayUnit = MeasurementUnit::centimeter;
    line.source = MeasurementSource::manual;
    line.layerId = capture.document.layers.front().id;
    capture.document.lines.push_back(line);
    return fixture;
}

bool writePackageSeeds(const QString &folder)
{
    PackageFixture deflated = PackageFixture::sample(2, 300);
    deflated.photoMethod = 8;
    deflated.captures[1].capture.imageAssetName = QStringLiteral("captures/capture-1/source.png");
    deflated.captures[1].mediaType = QStringLiteral("image/png");
    PackageFixture storedManifest = PackageFixture::sample(1, 32);
    storedManifest.manifestMethod = 0;
    const PackageFixture drawn = drawnFixture();

    std::string zip64Extra;
    putLe16(zip64Extra, 0x0001);
    putLe16(zip64Extra, 8);
    putLe32(zip64Extra, 5);
    putLe32(zip64Extra, 0);
    ZipBuilder zip64;
    zip64.add({ .name = "manifest.json",
        .data = "hello",
        .method = 0,
        .declaredUncompressedSize = 0xFFFFFFFF,
        .centralExtra = zip64Extra });
    ZipBuilder kinds;
    kinds.setPrefix("stub").setComment("a comment");
    kinds.add({ .name = "manifest.json", .data = "{}", .localName = std::string("local") })
        .addDirectory("captures/")
        .addSymlink("captures/a/source.jpg", "/etc/passwd");

    return writeSeed(folder, "sample.korvane", PackageFixture::sample().build())
        && writeSeed(folder, "deflated_photos.korvane", deflated.build())
        && writeSeed(folder, "stored_manifest.korvane", storedManifest.build())
        && writeSeed(folder, "floor_level_and_line.korvane", drawn.build())
        && writeSeed(folder, "floor_level_and_line_manifest.json", writeJson(drawn.manifest()))
        && writeSeed(folder, "zip64_sizes.zip", zip64.build())
        && writeSeed(folder, "directory_link_and_comment.zip", kinds.build());
}

// A small TIFF that Qt's TIFF writer makes with an orientation, for the run that reads the
// input as an EXIF block: the same directory layout, from another writer.
QByteArray turnedTiff()
{
    QImage photo(32, 24, QImage::Format_RGB32);
    photo.fill(qRgb(90, 120, 70));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    writer.write(photo);
    return bytes;
}

bool writePhotoSeeds(const QString &folder)
{
    std::string tiffs[2];
    for (bool big : { false, true }) {
        const ExifWriter w(big);
        tiffs[big] = w.tiff({ w.ascii(271, "Canon"), w.ascii(272, "Canon EOS R6"),
                                w.shortValue(274, 6), w.ascii(305, "Firmware 1.2") },
            { w.rationals(33434, { { 1, 250 } }), w.rationals(33437, { { 28, 10 } }),
                w.shortValue(34855, 400), w.ascii(36867, "2024:05:17 14:03:22"),
                w.ascii(36881, "+02:00"), w.rationals(37386, { { 35, 1 } }),
                w.ascii(42035, "Canon"), w.ascii(42036, "RF 35mm") },
            { w.ascii(1, "N"), w.rationals(2, { { 46, 1 }, { 3, 1 }, { 2502, 100 } }),
                w.ascii(3, "W"), w.rationals(4, { { 14, 1 }, { 30, 1 }, { 0, 1 } }),
                w.byteValue(5, 1), w.rationals(6, { { 125, 10 } }) });
    }
    const QByteArray turned = turnedTiff();
    return !turned.isEmpty() && writeSeed(folder, "exif_little_endian.jpg", jpegWithExif(tiffs[0]))
        && writeSeed(folder, "exif_big_endian.jpg", jpegWithExif(tiffs[1]))
        && writeSeed(folder, "exif_block_little_endian.tiff", tiffs[0])
        && writeSeed(folder, "qt_orientation.tiff", turned);
}

bool writeDxfSeeds(const QString &folder)
{
    for (const auto &[name, text] : dxfSampleDrawings() + dxfFuzzFindings()) {
        if (!writeSeed(folder, name.toUtf8().constData(), text)) {
            return false;
        }
    }
    return true;
}

// Every action's valid request, the hostile files small enough for the fuzzer's input limit,
// and a shared link's mappings, so that each check of the format has a request that reaches it.
bool writeTarnelSeeds(const QString &folder)
{
    constexpr std::size_t maxSeedBytes = 65536;
    std::vector<TarnelRequestFile> files = validTarnelRequestFiles();
    for (TarnelRequestFile &file : hostileTarnelRequestFiles()) {
        if (file.bytes.size() <= maxSeedBytes) {
            files.push_back(std::move(file));
        }
    }
    Json mappings = Json::array();
    for (int index = 0; index < 2; ++index) {
        mappings.push_back(Json{ { "sourceRoomId", tarnelRoomId(index) },
            { "korvaneSpaceId", "space-" + std::to_string(index) } });
    }
    files.push_back({ "shared link",
        TarnelRequestBuilder::valid("bind")
            .with("korvaneProjectId", "project-1")
            .with("roomMappings", mappings)
            .text() });
    int index = 0;
    for (const TarnelRequestFile &file : files) {
        const std::string name = "request-" + std::to_string(++index) + ".json";
        if (!writeSeed(folder, name.c_str(), file.bytes)) {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: reader_fuzz_seeds <output folder>\n");
        return 2;
    }
    const QDir output(QString::fromLocal8Bit(argv[1]));
    const QString packages = output.filePath(QStringLiteral("package"));
    const QString photos = output.filePath(QStringLiteral("photo"));
    const QString drawings = output.filePath(QStringLiteral("dxf"));
    const QString requests = output.filePath(QStringLiteral("tarnel"));
    if (!QDir().mkpath(packages) || !QDir().mkpath(photos) || !QDir().mkpath(drawings)
        || !QDir().mkpath(requests)) {
        std::fprintf(stderr, "cannot create the seed folders\n");
        return 1;
    }
    return writePackageSeeds(packages) && writePhotoSeeds(photos) && writeDxfSeeds(drawings)
            && writeTarnelSeeds(requests)
        ? 0
        : 1;
}
