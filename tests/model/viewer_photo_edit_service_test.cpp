/*
 * Checks how a corrected photo becomes a PNG file in the package's extraction directory and a
 * capture that points to it. The fixture builds a package in memory with one capture, and
 * prepare() passes that pair, the PNG bytes, the claimed size and the correction to the service.
 * The tests compare the returned capture with the file on disk, or expect a FormatException and no
 * viewer-edits folder.
 */
#include "model/viewer_photo_edit_service.h"

#include "base/files.h"
#include "base/sha256.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>

namespace korvane {
namespace {

// Encodes a white image in memory, so the size in the PNG header is exactly the one asked for. The
// buffer writes straight into bytes, which must outlive it.
QByteArray pngOf(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class PhotoEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_package.extractionDirectory =
            QDir(testing::testOutputDir(QStringLiteral("photo_edit")))
                .filePath(QString::fromLatin1(
                    ::testing::UnitTest::GetInstance()->current_test_info()->name()));
        QDir(m_package.extractionDirectory).removeRecursively();
        QDir().mkpath(m_package.extractionDirectory);
        m_capture.capture.id = QStringLiteral("capture-1");
        m_capture.capture.imageAssetName = QStringLiteral("captures/capture-1/source.jpg");
        m_capture.capture.sourceImageAssetName = QStringLiteral("captures/capture-1/original.jpg");
        m_capture.capture.document =
            MeasurementDocument::createEmpty(m_capture.capture.id, Instant::now());
        // The list holds a copy, so m_capture must be complete by now. The service gets package
        // and capture separately, and a test can empty the list to make the capture foreign.
        m_package.captures.append(m_capture);
        m_correction.topLeft = { 0.1, 0.1 };
        m_correction.topRight = { 0.9, 0.1 };
        m_correction.bottomRight = { 0.9, 0.9 };
        m_correction.bottomLeft = { 0.1, 0.9 };
        m_correction.appliedAt = Instant::now();
    }

    ViewerPhotoEdit prepare(const QByteArray &png, int width, int height) const
    {
        return service.prepareNow(
            m_package, m_capture, png, width, height, m_correction, m_capture.capture.document);
    }

    const ViewerPhotoEditService service{};
    ViewerProjectPackage m_package;
    ViewerCapture m_capture;
    PhotoPerspectiveCorrection m_correction;
};

TEST_F(PhotoEditTest, StoresThePngBesideThePackageAndRebindsTheCapture)
{
    const QByteArray png = pngOf(200, 100);
    const ViewerPhotoEdit edit = prepare(png, 200, 100);
    const QString digest = sha256Hex(png);
    // The file name is the SHA-256 of its content, so equal bytes lead to one path and different
    // edits cannot overwrite each other.
    EXPECT_EQ(edit.capture.sourcePath,
        joinPath(m_package.extractionDirectory, QStringLiteral("viewer-edits"),
            digest + QStringLiteral(".png")));
    EXPECT_EQ(sha256HexOfFile(edit.capture.sourcePath), digest);
    EXPECT_EQ(edit.capture.sha256, digest);
    EXPECT_EQ(edit.capture.byteLength, png.size());
    EXPECT_EQ(edit.capture.mediaType, QStringLiteral("image/png"));
    // The extension follows the new media type: source.jpg becomes source.png under the same
    // capture folder.
    EXPECT_EQ(edit.capture.capture.imageAssetName, QStringLiteral("captures/capture-1/source.png"));
    EXPECT_EQ(edit.capture.capture.imageWidth, 200);
    EXPECT_EQ(edit.capture.capture.imageHeight, 100);
    // SetUp filled this field, so the check proves that the edit clears it.
    EXPECT_FALSE(edit.capture.capture.sourceImageAssetName);
    EXPECT_EQ(edit.capture.capture.perspectiveCorrection, m_correction);
    EXPECT_EQ(edit.pngBytes, png);
    // The same bytes give the same file again.
    EXPECT_EQ(prepare(png, 200, 100).capture.sourcePath, edit.capture.sourcePath);
}

TEST_F(PhotoEditTest, RefusesWrongSizesAndForeignCaptures)
{
    const QString sizes = QStringLiteral("Dimenzije popravljene fotografije niso veljavne.");
    // The claimed size must be positive and agree with the PNG header. The case cut_header keeps
    // 20 bytes: 8 of signature, 4 of chunk length, 4 of chunk type and 4 of width, so the height
    // is missing.
    const struct
    {
        const char *name;
        QByteArray bytes;
        int width;
        int height;
    } cases[] = {
        { "swapped", pngOf(100, 200), 200, 100 },
        { "jpeg", QByteArray("\xFF\xD8\xFF\xE0", 4), 200, 100 },
        { "cut_header", pngOf(200, 100).left(20), 200, 100 },
        { "zero", pngOf(200, 100), 0, 100 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            prepare(c.bytes, c.width, c.height);
            ADD_FAILURE() << "prepared";
        } catch (const FormatException &failure) {
            EXPECT_EQ(failure.message(), sizes);
        }
    }
    // The bytes and the size are valid from here on, which leaves the absent capture as the reason
    // for refusal.
    m_package.captures.clear();
    try {
        prepare(pngOf(200, 100), 200, 100);
        ADD_FAILURE() << "prepared";
    } catch (const FormatException &failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("Popravek ne pripada odprtemu projektu."));
    }
    // Holds for the size cases above too: a refused edit must not even create the folder.
    EXPECT_FALSE(
        QFileInfo::exists(joinPath(m_package.extractionDirectory, QStringLiteral("viewer-edits"))));
}

} // namespace
} // namespace korvane
