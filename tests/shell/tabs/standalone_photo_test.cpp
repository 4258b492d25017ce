/*
 * Checks how readStandalonePhoto turns one image file into a capture held in memory, and which
 * files it refuses. The helpers encode a plain image, write bytes into a temporary folder and turn
 * a thrown FormatException into a value whose message can be compared. The accepted case compares
 * bytes, names, times and the initial measurement document with what was written; the refused
 * cases run through a table of paths and messages.
 */
#include "shell/tabs/standalone_photo.h"

#include "base/failure.h"
#include "base/sha256.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;

// Encodes in memory, so a test holds the exact bytes that it later writes and can compare length,
// hash and content with them.
QByteArray photoBytes(const QSize &size, const char *format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkYellow);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The file is closed, and so flushed, when `file` leaves scope at the return, before a reader
// opens the path. Empty `bytes` leave a file of length zero.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// Without a FormatException the failure is recorded and an exception with an empty message is
// returned, as a fatal assertion cannot be used in a function that returns a value. Exceptions of
// other types pass through to the test.
FormatException formatFailureOf(const QString &path)
{
    try {
        readStandalonePhoto(path);
    } catch (const FormatException &failure) {
        return failure;
    }
    ADD_FAILURE() << "no format failure for " << path.toStdString();
    return FormatException(QString());
}

TEST(StandalonePhoto, BuildsTheOneCaptureInMemory)
{
    QTemporaryDir dir;
    const QByteArray bytes = photoBytes(QSize(64, 48), "PNG");
    const QString path = writeFile(dir, u"Kuhinja.PNG"_s, bytes);
    // Whole seconds, so a file system that stores no fractions gives the same time back.
    const QDateTime modified(QDate(2024, 3, 5), QTime(10, 20, 30));
    {
        QFile file(path);
        // ReadWrite keeps the content; WriteOnly alone would truncate the photo just written.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }

    const StandalonePhoto photo = readStandalonePhoto(path);
    const Instant modifiedAt = Instant::fromDateTime(modified);
    EXPECT_EQ(photo.bytes, bytes);
    EXPECT_EQ(photo.capture.sourcePath, path);
    EXPECT_EQ(photo.capture.mediaType, u"image/png"_s);
    EXPECT_EQ(photo.capture.byteLength, bytes.size());
    EXPECT_EQ(photo.capture.sha256, sha256Hex(bytes));

    const KorvaneCapture &capture = photo.capture.capture;
    EXPECT_EQ(capture.id, u"standalone-image"_s);
    EXPECT_EQ(capture.projectId, u"standalone-image"_s);
    EXPECT_EQ(capture.roomName, u"Samostojna fotografija"_s);
    EXPECT_EQ(capture.photoName, u"Kuhinja.PNG"_s);
    EXPECT_EQ(capture.imageAssetName, u"Kuhinja.PNG"_s);
    EXPECT_EQ(capture.originalFileName, u"Kuhinja.PNG"_s);
    EXPECT_EQ(capture.sortOrder, 0);
    EXPECT_EQ(capture.kind, KorvaneCaptureKind::photo);
    EXPECT_EQ(capture.purpose(), KorvaneCapturePurpose::annotation);
    EXPECT_EQ(capture.imageWidth, 64);
    EXPECT_EQ(capture.imageHeight, 48);
    // The file's modification time serves as creation and update time of the capture, and as
    // update time of its document.
    EXPECT_TRUE(capture.createdAt.isSameMoment(modifiedAt));
    EXPECT_TRUE(capture.updatedAt.isSameMoment(modifiedAt));

    const MeasurementDocument &document = capture.document;
    EXPECT_EQ(document.captureId, u"standalone-image"_s);
    EXPECT_EQ(document.revision, 0);
    EXPECT_TRUE(document.updatedAt.isSameMoment(modifiedAt));
    EXPECT_FALSE(capture.hasAnnotations());
    // A document without annotations still has one layer, and that layer is the active one.
    ASSERT_EQ(document.layers.size(), 1u);
    EXPECT_EQ(document.layers.front().id, u"layer-korvanes"_s);
    EXPECT_EQ(document.layers.front().name, u"Dimenzije"_s);
    EXPECT_EQ(document.activeLayerId, u"layer-korvanes"_s);
    EXPECT_EQ(document.lineVisualStyle, SketchLineVisualStyle::lumeralPrecision);
    EXPECT_TRUE(document.showMeasurementUnits);
}

TEST(StandalonePhoto, RefusesMissingEmptyOversizedAndUndecodableFiles)
{
    QTemporaryDir dir;
    const QString empty = writeFile(dir, u"empty.jpg"_s, {});
    const QString oversized = dir.filePath(u"oversized.jpg"_s);
    {
        QFile file(oversized);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte above the constant, so this case follows the limit if it changes, while the
        // expected message names 200 MB in fixed text.
        ASSERT_TRUE(file.resize(kMaxStandalonePhotoBytes + 1)); // sparse: nothing is written
    }
    // The name ends in .jpg and the length is within bounds, so this file is refused for its
    // content, with a message other than that of the length check.
    const QString text = writeFile(dir, u"notes.jpg"_s, "not a photo");
    const std::pair<QString, QString> cases[] = {
        { dir.filePath(u"missing.jpg"_s), u"Izbrana fotografija ne obstaja."_s },
        { empty, u"Fotografija je prazna ali presega varnostno omejitev 200 MB."_s },
        { oversized, u"Fotografija je prazna ali presega varnostno omejitev 200 MB."_s },
        { text, u"The source photograph cannot be read."_s },
    };
    for (const auto &[path, message] : cases) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(formatFailureOf(path).message(), message);
    }
}

} // namespace
} // namespace korvane
