// Saving one photo of a cloud project: the extension its bytes call for, and the verified copy
// that keeps an earlier file when the written bytes differ.
#include "base/failure.h"
#include "base/sha256.h"
#include "cloud/cloud_await.h"
#include "home/cloud_photo_save.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korvane::cloud_photo_save_test {
namespace {

using namespace Qt::StringLiterals;

// Sets both sources of the extension: the media type on the outer capture and the original file
// name on the inner one.
ViewerCapture captureOf(const QString &mediaType, const QString &originalFileName)
{
    ViewerCapture capture;
    capture.mediaType = mediaType;
    capture.capture.originalFileName = originalFileName;
    return capture;
}

// A png, webp, heic or heif media type wins over the name, so image/png with IMG_1.jpg gives png.
// For image/jpeg the name merely chooses between jpeg and jpg. Without a media type the name
// decides, and jpg is the last resort.
TEST(CloudPhotoSave, ExtensionsComeFromTheMediaType)
{
    const struct
    {
        QString mediaType;
        QString name;
        QString extension;
    } rows[] = {
        { u"image/png"_s, u"IMG_1.jpg"_s, u"png"_s },
        { u"image/webp"_s, u"IMG_2.jpg"_s, u"webp"_s },
        { u"image/heic"_s, u"IMG_3.JPG"_s, u"heic"_s },
        { u"image/heif"_s, u""_s, u"heif"_s },
        { u"image/jpeg"_s, u"IMG_4.JPEG"_s, u"jpeg"_s },
        { u"image/jpeg"_s, u"IMG_5.png"_s, u"jpg"_s },
        { u"image/jpeg"_s, QString(), u"jpg"_s },
        { QString(), u"slika.webp"_s, u"webp"_s },
        { u"application/octet-stream"_s, u"slika"_s, u"jpg"_s },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE((row.mediaType + u' ' + row.name).toStdString());
        EXPECT_EQ(cloudPhotoExtension(captureOf(row.mediaType, row.name)), row.extension);
    }
    // From the name alone heic is not taken over and becomes jpg, and a bare jpeg without a dot
    // has no extension to read.
    const struct
    {
        QString name;
        QString extension;
    } names[] = { { u"a.JPEG"_s, u"jpeg"_s }, { u"a.jpg"_s, u"jpg"_s }, { u"a.Png"_s, u"png"_s },
        { u"a.webp"_s, u"webp"_s }, { u"a.heic"_s, u"jpg"_s }, { QString(), u"jpg"_s },
        { u"jpeg"_s, u"jpg"_s } };
    for (const auto &row : names) {
        EXPECT_EQ(imageFileExtension(row.name), row.extension) << row.name.toStdString();
    }
}

TEST(CloudPhotoSave, ASpoiledCopyLeavesTheEarlierFile)
{
    QTemporaryDir folder;
    ViewerCapture capture = captureOf(u"image/jpeg"_s, u"IMG.jpg"_s);
    capture.sourcePath = folder.filePath(u"extracted.jpg"_s);
    {
        // The inner scope closes the file, so all bytes are written out before the hash is taken.
        QFile photo(capture.sourcePath);
        ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
        photo.write("fotografija");
    }
    capture.sha256 = sha256HexOfFile(capture.sourcePath);
    const QString target = folder.filePath(u"Hiša.jpg"_s);

    EXPECT_EQ(testing::await(saveViewerCloudPhotoCopy(capture, target)), target);
    EXPECT_EQ(sha256HexOfFile(target), capture.sha256);

    {
        // Opening for writing alone empties the target, so its new text tells afterwards which
        // version survived.
        QFile earlier(target);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("prejšnja");
    }
    try {
        // The hook gets the path of the written copy before it is verified. One added byte is
        // enough to change the hash.
        testing::await(saveViewerCloudPhotoCopy(capture, target, [](const QString &written) {
            QFile copy(written);
            copy.open(QIODevice::Append);
            copy.write("!");
        }));
        ADD_FAILURE() << "the spoiled copy was taken";
    } catch (const FormatException &failure) {
        EXPECT_EQ(failure.message(), u"Fotografija ni prestala preverjanja SHA-256."_s);
    }
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("prejšnja"));
    // The extracted source and the target remain. A third entry would be a copy left over from the
    // failed save, which is why hidden files are counted too.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

} // namespace
} // namespace korvane::cloud_photo_save_test
