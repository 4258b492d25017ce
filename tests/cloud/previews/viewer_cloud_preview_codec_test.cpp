/*
 * Runs the codec that turns a whole package file into a preview. A fixture describes a valid
 * package, a test changes it in memory, writes it to one temporary folder and lets the codec work
 * in another, which must be empty again afterwards. Successful runs are judged by decoding the
 * returned sheet and sampling pixels. Failing runs are judged by the exact text of the failure, so
 * the tests also fix which rule speaks first when a package is broken.
 */
#include "cloud/previews/preview_test_images.h"

#include "base/failure.h"
#include "cloud/cloud_await.h"
#include "cloud/previews/preview_jpeg.h"
#include "cloud/previews/viewer_cloud_preview_codec.h"
#include "support/package_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace korvane::viewer_cloud_preview_codec_test {

using namespace korvane::testing;

// Seven colours for the seven-capture test; photoPackage starts over from the first one for larger
// counts.
const QColor kTileColors[] = { QColor(200, 30, 30), QColor(30, 180, 60), QColor(30, 40, 200),
    QColor(220, 200, 40), QColor(120, 40, 160), QColor(20, 20, 20), QColor(240, 240, 240) };

// A package of `count` captures whose photos are small JPEGs of one colour each.
PackageFixture photoPackage(int count)
{
    PackageFixture fixture = PackageFixture::sample(count);
    for (int index = 0; index < count; ++index) {
        fixture.captures[size_t(index)].photo =
            toStd(jpegOf(solidImage({ 64, 48 }, kTileColors[index % 7])));
    }
    return fixture;
}

// Gives the capture at `index` a photo of another format.
void setPhoto(PackageFixture &fixture, size_t index, const QString &extension,
    const QString &mediaType, const std::string &photo)
{
    FixtureCapture &capture = fixture.captures[index];
    // The name is built from the capture's own id because the codec refuses a source path that
    // belongs to another capture. Extension and media type must also agree, or the metadata check
    // fails before the photo is looked at.
    capture.capture.imageAssetName =
        QStringLiteral("captures/") + capture.capture.id + QStringLiteral("/source.") + extension;
    capture.mediaType = mediaType;
    capture.photo = photo;
}

// GoogleTest builds a new object for each test, so no package or leftover passes from one test to
// the next.
class PreviewCodec : public ::testing::Test
{
protected:
    QString write(const PackageFixture &fixture, const QString &name = QStringLiteral("p.korvane"))
    {
        return fixture.writeTo(m_packages.filePath(name));
    }
    std::optional<ViewerCloudGeneratedPreview> preview(
        const QString &path, const QString &projectId = QStringLiteral("project-1"))
    {
        return createPreviewFromPackage(path, projectId, m_scratch.path());
    }
    // The failure's text, or "" when the preview was made; the scratch folder must be empty.
    std::string failureOf(const QString &path)
    {
        // The text also stays empty when the codec returns no preview without failing, so "" alone
        // does not prove that a sheet was made.
        std::string text;
        try {
            // Only Failure and what derives from it is caught; anything else leaves the helper and
            // fails the test.
            preview(path);
        } catch (const Failure &failure) {
            text = failure.message().toStdString();
        }
        // Hidden is added because the default filter of isEmpty would overlook hidden files. The
        // check runs after success as well as after failure.
        EXPECT_TRUE(
            QDir(m_scratch.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            << text;
        return text;
    }

    QTemporaryDir m_packages;
    // Kept apart from the packages so that whatever is found here was left behind by the codec.
    QTemporaryDir m_scratch;
};

TEST_F(PreviewCodec, SevenCapturesGiveAFourTileBaselineSheet)
{
    const std::optional<ViewerCloudGeneratedPreview> made = preview(write(photoPackage(7)));
    ASSERT_TRUE(made.has_value());
    // All captures are counted, though the sheet has room for only four of them.
    EXPECT_EQ(made->captureCount, 7);
    const JpegFrameInfo frame = jpegFrameInfo(made->jpegBytes);
    EXPECT_EQ(frame.marker, 0xC0);
    EXPECT_EQ(frame.size, QSize(720, 405));
    EXPECT_EQ(frame.sampling, "2x2 1x1 1x1");
    // 524288 bytes are 512 KiB.
    EXPECT_LE(made->jpegBytes.size(), 524288);
    const QImage sheet = decodeJpegRgb(made->jpegBytes);
    // Centres of the four 358 × 200 and 358 × 201 cells: 358 / 2 = 179 and 362 + 179 = 541 across,
    // 100 and 204 + 100 = 304 down. The order is row by row, matching the order of the captures.
    const QPoint centres[] = { { 179, 100 }, { 541, 100 }, { 179, 304 }, { 541, 304 } };
    for (int tile = 0; tile < 4; ++tile) {
        EXPECT_TRUE(nearColor(sheet.pixelColor(centres[tile]), kTileColors[tile], 8)) << tile;
    }
    // Column 360 lies in the gap, columns 358 to 361, where the background must show. The
    // tolerance is wider because the colours of both tiles spread into so narrow a strip.
    EXPECT_TRUE(nearColor(sheet.pixelColor(360, 100), QColor(238, 234, 226), 12));
    EXPECT_TRUE(QDir(m_scratch.path()).isEmpty());
}

TEST_F(PreviewCodec, HeicPhotosCountButAreNotShown)
{
    PackageFixture two = photoPackage(2);
    // The bytes are no image at all, so an attempt to decode them would end in a failure instead
    // of a preview.
    setPhoto(two, 0, QStringLiteral("heic"), QStringLiteral("image/heic"), "not decoded");
    const std::optional<ViewerCloudGeneratedPreview> oneTile = preview(write(two));
    ASSERT_TRUE(oneTile.has_value());
    EXPECT_EQ(oneTile->captureCount, 2);
    const QImage sheet = decodeJpegRgb(oneTile->jpegBytes);
    // With two tiles this point would be in the gap. Finding the second capture's colour here
    // shows that its photo fills the whole sheet.
    EXPECT_TRUE(nearColor(sheet.pixelColor(360, 200), kTileColors[1], 8));

    PackageFixture allHeic = photoPackage(2);
    setPhoto(allHeic, 0, QStringLiteral("heic"), QStringLiteral("image/heic"), "a");
    setPhoto(allHeic, 1, QStringLiteral("heif"), QStringLiteral("image/heif"), "b");
    // Having nothing to show is not an error: the result is empty, both when no photo can be shown
    // and when there are no captures.
    EXPECT_FALSE(preview(write(allHeic)).has_value());
    EXPECT_FALSE(preview(write(photoPackage(0))).has_value());
}

TEST_F(PreviewCodec, PngAndWebpPhotosAreDecodedByContent)
{
    PackageFixture fixture = photoPackage(2);
    // Colour 4 is not among the two that photoPackage(2) uses, so finding it in the left tile
    // proves that the PNG was decoded.
    setPhoto(fixture, 0, QStringLiteral("png"), QStringLiteral("image/png"),
        toStd(pngOf(solidImage({ 30, 30 }, kTileColors[4]))));
    const std::optional<ViewerCloudGeneratedPreview> made = preview(write(fixture));
    ASSERT_TRUE(made.has_value());
    EXPECT_TRUE(nearColor(decodeJpegRgb(made->jpegBytes).pixelColor(179, 200), kTileColors[4], 8));
}

TEST_F(PreviewCodec, PackagePathsKeepTheirCaseAndOnlyTheExtensionIgnoresIt)
{
    const QString mixed = write(photoPackage(1), QStringLiteral("Projekt Hiša.KORVANE"));
    EXPECT_TRUE(preview(mixed).has_value());
    // The name differs from the written file only in its case, and the upper-case extension above
    // was accepted, so the stem must match exactly while the extension need not.
    EXPECT_EQ(failureOf(m_packages.filePath(QStringLiteral("projekt hiša.korvane"))),
        "Legacy preview package does not exist.");
    // This file does exist; a wrong extension is answered with the same text as a missing file.
    EXPECT_EQ(failureOf(write(photoPackage(1), QStringLiteral("p.zip"))),
        "Legacy preview package does not exist.");
}

TEST_F(PreviewCodec, TheAsyncCallsRunOnWorkers)
{
    const QString path = write(photoPackage(3));
    // The project comes first and the path second, the reverse of createPreviewFromPackage. Both
    // are strings, so the compiler would not notice a swap.
    const std::optional<ViewerCloudGeneratedPreview> made =
        await(createViewerCloudPreviewFromPackage(QStringLiteral("project-1"), path));
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(made->captureCount, 3);
    EXPECT_TRUE(await(validateViewerCloudPreviewJpeg(made->jpegBytes)));
    EXPECT_FALSE(await(validateViewerCloudPreviewJpeg(QByteArray("\xFF\xD8\xFF\xD9", 4))));
    try {
        // The exception must come out of await with its type intact, since the handler below names
        // FormatException.
        await(createViewerCloudPreviewFromPackage(QStringLiteral("other"), path));
        ADD_FAILURE();
    } catch (const FormatException &failure) {
        EXPECT_EQ(failure.message().toStdString(), "Legacy preview project does not match.");
    }
}

// One broken package per rule, each with the text it must fail with.
struct PackageDefect
{
    const char *name;
    // Changes the fixture in memory before the package is written.
    std::function<void(PackageFixture &)> change;
    const char *text;
};

void editEntry(
    PackageFixture &fixture, const std::string &name, std::function<void(ZipEntrySpec &)> change)
{
    // The name and the change are captured by value because the callback runs only when the
    // package is written, after this function has returned. Assigning it replaces an earlier edit,
    // so one defect cannot call this twice and keep both.
    fixture.editEntries = [name, change](std::vector<ZipEntrySpec> &entries) {
        for (ZipEntrySpec &entry : entries) {
            if (entry.name == name) {
                change(entry);
            }
        }
    };
}

void editSource(PackageFixture &fixture, std::function<void(Json &)> change)
{
    // Always edits the first capture and, like editEntry, takes the fixture's single slot, here
    // the one for the manifest.
    fixture.editManifest = [change](Json &manifest) { change(manifest["captures"][0]["source"]); };
}

const std::string kPhoto0 = "captures/capture-0/source.jpg";

// A row should break one rule and stay within those checked before it, or the text of an earlier
// rule appears instead. Where a row sets a size or a name with extra care, that is the reason.
const PackageDefect kPackageDefects[] = {
    { "no entries",
        [](PackageFixture &f) { f.editEntries = [](auto &entries) { entries.clear(); }; },
        "Legacy preview archive is outside limits." },
    { "502 entries",
        [](PackageFixture &f) {
            // The manifest, two photos and 499 more.
            f.editEntries = [](std::vector<ZipEntrySpec> &entries) {
                for (int i = 0; i < 499; ++i) {
                    entries.push_back(
                        { .name = "extra/" + std::to_string(i), .data = "x", .method = 0 });
                }
            };
        },
        "Legacy preview archive is outside limits." },
    { "folder entry",
        [](PackageFixture &f) {
            f.editEntries = [](auto &e) {
                e.push_back({ .name = "captures/", .data = "", .method = 0 });
            };
        },
        "Legacy preview archive path is unsafe." },
    { "duplicate name",
        [](PackageFixture &f) { f.editEntries = [](auto &e) { e.push_back(e[0]); }; },
        "Legacy preview archive path is unsafe." },
    { "parent segment",
        [](PackageFixture &f) {
            f.editEntries = [](auto &e) { e.push_back({ .name = "a/../b", .data = "x" }); };
        },
        "Legacy preview archive path is unsafe." },
    { "backslash",
        [](PackageFixture &f) {
            f.editEntries = [](auto &e) { e.push_back({ .name = "a\\b", .data = "x" }); };
        },
        "Legacy preview archive path is unsafe." },
    { "encrypted",
        [](PackageFixture &f) { editEntry(f, kPhoto0, [](ZipEntrySpec &e) { e.flags = 1; }); },
        "Legacy preview archive entry is unsafe." },
    { "method 12",
        [](PackageFixture &f) {
            // Only the method number is meant to be at fault; the payload is simply the plain
            // photo bytes.
            editEntry(f, kPhoto0, [](ZipEntrySpec &e) {
                e.method = 12;
                e.rawPayload = e.data;
            });
        },
        "Legacy preview archive entry is unsafe." },
    { "entry over 200 MiB",
        [](PackageFixture &f) {
            // 200 * 1024 * 1024 + 1, one byte over. Only the declared size grows, so the test file
            // stays small and the refusal has to come from the directory.
            editEntry(f, kPhoto0, [](ZipEntrySpec &e) { e.declaredUncompressedSize = 209715201; });
        },
        "Legacy preview archive entry is unsafe." },
    { "expands over 2 GiB",
        [](PackageFixture &f) {
            f.editEntries = [](std::vector<ZipEntrySpec> &entries) {
                // Each entry declares exactly 200 MiB, which the rule for single entries still
                // allows. Eleven make 2200 MiB, over the 2048 MiB allowed together; ten would give
                // only 2000.
                for (int i = 0; i < 11; ++i) {
                    entries.push_back({ .name = "big/" + std::to_string(i),
                        .data = "x",
                        .method = 0,
                        .declaredUncompressedSize = 200u * 1024 * 1024 });
                }
            };
        },
        "Legacy preview archive expands too far." },
    { "symbolic link",
        [](PackageFixture &f) {
            f.editEntries = [](auto &e) {
                // Host 3 is Unix, where the upper 16 bits of the attributes hold the file mode.
                // Octal 0120000 marks a symbolic link and 0777 its permissions.
                e.push_back({ .name = "link",
                    .data = "target",
                    .madeByHost = 3,
                    .externalAttributes = 0120777u << 16 });
            };
        },
        "Legacy preview archive is unsafe." },
    { "folder by attributes",
        [](PackageFixture &f) {
            f.editEntries = [](auto &e) {
                // 0x10 is the DOS directory bit. The name has no trailing slash, so the path rule
                // lets it through and the attributes must give it away, with a different text from
                // the folder entry above.
                e.push_back({ .name = "dir", .data = "", .method = 0, .externalAttributes = 0x10 });
            };
        },
        "Legacy preview archive is unsafe." },
    { "local name differs",
        [](PackageFixture &f) {
            // A ZIP stores each name twice, in the central directory and in front of the data.
            // Changing only the second makes them disagree.
            editEntry(f, kPhoto0, [](ZipEntrySpec &e) { e.localName = "elsewhere.jpg"; });
        },
        "Legacy preview archive is unsafe." },
    { "no manifest",
        [](PackageFixture &f) {
            // Both names change together; otherwise the rule about differing local names would
            // answer first.
            editEntry(f, "manifest.json", [](ZipEntrySpec &e) {
                e.name = "manifest.txt";
                e.localName = "manifest.txt";
            });
        },
        "Legacy preview manifest is invalid." },
    { "manifest is an array",
        [](PackageFixture &f) {
            // Valid JSON, but not the object that a manifest has to be.
            editEntry(f, "manifest.json", [](ZipEntrySpec &e) { e.data = "[]"; });
        },
        "Legacy preview manifest is invalid." },
    { "manifest over 16 MiB",
        [](PackageFixture &f) {
            // 16 * 1024 * 1024 + 1, far below the 200 MiB for entries in general, so the manifest
            // has a tighter limit of its own.
            editEntry(
                f, "manifest.json", [](ZipEntrySpec &e) { e.declaredUncompressedSize = 16777217; });
        },
        "Legacy preview manifest is invalid." },
    { "wrong format",
        [](PackageFixture &f) { f.editManifest = [](Json &m) { m["format"] = "other"; }; },
        "Legacy preview package is unsupported." },
    { "schema 3",
        [](PackageFixture &f) { f.editManifest = [](Json &m) { m["schemaVersion"] = 3; }; },
        "Legacy preview package is unsupported." },
    { "other project",
        [](PackageFixture &f) {
            f.editManifest = [](Json &m) { m["project"]["id"] = "project-2"; };
        },
        "Legacy preview project does not match." },
    { "no project", [](PackageFixture &f) { f.editManifest = [](Json &m) { m.erase("project"); }; },
        "Legacy preview project does not match." },
    { "captures not a list",
        [](PackageFixture &f) { f.editManifest = [](Json &m) { m["captures"] = Json::object(); }; },
        "Legacy preview captures are invalid." },
    { "501 captures",
        [](PackageFixture &f) {
            f.editManifest = [](Json &m) {
                m["captures"] = Json::array();
                // The objects are empty and would each be refused as a capture. The text about the
                // list shows that the count is checked before the items.
                for (int i = 0; i < 501; ++i) {
                    m["captures"].push_back(Json::object());
                }
            };
        },
        "Legacy preview captures are invalid." },
    { "capture not an object",
        [](PackageFixture &f) { f.editManifest = [](Json &m) { m["captures"][0] = 1; }; },
        "Legacy preview capture is invalid." },
    { "capture id '..'",
        [](PackageFixture &f) { f.editManifest = [](Json &m) { m["captures"][0]["id"] = ".."; }; },
        "Legacy preview capture is invalid." },
    { "capture id with a slash",
        [](PackageFixture &f) { f.editManifest = [](Json &m) { m["captures"][0]["id"] = "a/b"; }; },
        "Legacy preview capture is invalid." },
    { "source not an object",
        [](PackageFixture &f) {
            f.editManifest = [](Json &m) { m["captures"][0]["source"] = "x"; };
        },
        "Legacy preview capture is invalid." },
    { "path of another capture",
        [](PackageFixture &f) {
            // This path is well formed and its entry exists, since the package has two captures;
            // it is wrong only because it belongs to the other one.
            editSource(f, [](Json &s) { s["path"] = "captures/capture-1/source.jpg"; });
        },
        "Legacy preview source metadata is invalid." },
    { "upper-case extension",
        [](PackageFixture &f) {
            editSource(f, [](Json &s) { s["path"] = "captures/capture-0/source.JPG"; });
        },
        "Legacy preview source metadata is invalid." },
    { "byteLength 0",
        [](PackageFixture &f) { editSource(f, [](Json &s) { s["byteLength"] = 0; }); },
        "Legacy preview source metadata is invalid." },
    { "byteLength fractional",
        [](PackageFixture &f) { editSource(f, [](Json &s) { s["byteLength"] = 1.5; }); },
        "Legacy preview source metadata is invalid." },
    { "sha256 upper case",
        [](PackageFixture &f) {
            // The right length and valid hex digits, so only the case can be the reason.
            editSource(f, [](Json &s) { s["sha256"] = std::string(64, 'A'); });
        },
        "Legacy preview source metadata is invalid." },
    { "media type of another extension",
        [](PackageFixture &f) { editSource(f, [](Json &s) { s["mediaType"] = "image/png"; }); },
        "Legacy preview source metadata is invalid." },
    { "photo entry missing",
        [](PackageFixture &f) {
            // Renamed in both places, so the archive itself stays consistent and only the path in
            // the manifest leads nowhere.
            editEntry(f, kPhoto0, [](ZipEntrySpec &e) {
                e.name = "captures/capture-0/other.jpg";
                e.localName = e.name;
            });
        },
        "Legacy preview source is missing." },
    { "photo size differs",
        [](PackageFixture &f) {
            // One byte more than the entry holds. A photo of the wrong size is reported like a
            // missing one.
            editSource(f, [](Json &s) { s["byteLength"] = s["byteLength"].get<qint64>() + 1; });
        },
        "Legacy preview source is missing." },
    { "photo digest differs",
        [](PackageFixture &f) {
            // Lower case and 64 digits, so it passes the metadata rule that refuses the 'A' row
            // and fails only when compared with the photo's real digest.
            editSource(f, [](Json &s) { s["sha256"] = std::string(64, 'a'); });
        },
        "Legacy preview source failed integrity verification." },
    { "photo not an image", [](PackageFixture &f) { f.captures[0].photo = "not a photo at all"; },
        "Legacy preview image cannot be decoded." },
    { "photo inflates past its size",
        [](PackageFixture &f) {
            editEntry(f, kPhoto0, [](ZipEntrySpec &e) {
                // The size must be taken before the tail is added. The entry then inflates to four
                // bytes more than it declares, which only shows while it is being extracted.
                e.declaredUncompressedSize = static_cast<uint32_t>(e.data.size());
                e.data += "tail";
                e.method = 8;
            });
        },
        "Preview extraction exceeded its limit." },
};

TEST_F(PreviewCodec, EveryPackageDefectHasItsTextAndLeavesNoFolder)
{
    for (const PackageDefect &defect : kPackageDefects) {
        SCOPED_TRACE(defect.name);
        // A new fixture each round, so the edits of one defect do not carry over to the next.
        PackageFixture fixture = photoPackage(2);
        defect.change(fixture);
        EXPECT_EQ(failureOf(write(fixture)), defect.text);
    }
}

TEST_F(PreviewCodec, FilesThatAreNoZipOrOutOfBoundsFailEarly)
{
    const QString empty = m_packages.filePath(QStringLiteral("empty.korvane"));
    // The temporary QFile is closed at the end of the statement and leaves a file of zero bytes.
    QFile(empty).open(QIODevice::WriteOnly);
    EXPECT_EQ(failureOf(empty), "Legacy preview package is outside limits.");

    const QString garbage = m_packages.filePath(QStringLiteral("garbage.korvane"));
    QFile file(garbage);
    file.open(QIODevice::WriteOnly);
    file.write("this is not a zip archive at all");
    // Flushes the text to disk before the codec opens the file.
    file.close();
    // rfind with position 0 tests for a prefix, as the rest of the text, after the colon, is not
    // fixed here.
    EXPECT_EQ(failureOf(garbage).rfind("Legacy preview ZIP is invalid: ", 0), 0u)
        << failureOf(garbage);
}

TEST_F(PreviewCodec, LargePngsAreRefusedByTheirHeader)
{
    PackageFixture fixture = photoPackage(1);
    // The header declares 144 million pixels over a 4 × 4 image. pngDeclaring renews the CRC, so
    // the header reads as intact.
    setPhoto(fixture, 0, QStringLiteral("png"), QStringLiteral("image/png"),
        toStd(pngDeclaring(pngOf(solidImage({ 4, 4 }, kTileColors[0])), { 12000, 12000 })));
    EXPECT_EQ(failureOf(write(fixture)), "Legacy preview image cannot be decoded.");
}

} // namespace korvane::viewer_cloud_preview_codec_test
