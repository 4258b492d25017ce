/*
 * Checks how project covers are kept on disk: a save writes one JPEG and one JSON metadata file
 * into a folder named by the owner's hash, and a load gives the cover back only while the two
 * agree. The fixture works out the expected paths itself from SHA-256, so the tests look at the
 * real files beside the store's own answers. The tests run through exact bytes, repeated saves,
 * refused input, damaged metadata with a backup, and removal.
 */
#include "library/viewer_project_cover_store.h"

#include "base/sha256.h"

#include "store_test_support.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace korvane;
using namespace korvane::testing;
using namespace Qt::StringLiterals;

namespace {

// The same arguments encode to the same bytes, so a test can change the hash by colour alone while
// the size stays acceptable.
QByteArray jpegOf(int width, int height, QRgb colour = qRgb(40, 90, 160))
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 82);
    return bytes;
}

// 1709629620 seconds after the epoch, given in microseconds, is 2024-03-05 09:07:00 UTC, the
// savedAt text expected below.
const Instant kSavedAt{ 1709629620000000, true };

class ProjectCoverStoreTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }
    QString ownerFolder(const QString &owner) const { return m_folder.filePath(sha256Hex(owner)); }
    // The NUL between the ids keeps pairs apart that would join to the same text, such as "ab" +
    // "c" and "a" + "bc".
    QString stem(const QString &owner, const QString &project) const
    {
        return sha256Hex(owner + QChar(u'\0') + project);
    }
    QString metadataFile(const QString &owner, const QString &project) const
    {
        return ownerFolder(owner) + u'/' + stem(owner, project) + u".json"_s;
    }

    // Declared before the store, which takes its path on construction and is destroyed before the
    // folder is deleted.
    QTemporaryDir m_folder;
    ViewerProjectCoverStore m_store{ m_folder.path() };
    QByteArray m_jpeg = jpegOf(720, 405);
};

struct stat statOf(const QString &path)
{
    struct stat info
    {
    };
    ::stat(QFile::encodeName(path).constData(), &info);
    return info;
}

} // namespace

TEST_F(ProjectCoverStoreTest, SavesTheExactMetadataAndLoadsTheCoverBack)
{
    const ViewerProjectCover saved =
        resultOf(m_store.save(u"owner"_s, u"project"_s, u"capture-1"_s, m_jpeg, kSavedAt));
    const QString sha = sha256Hex(m_jpeg);
    EXPECT_EQ(saved, (ViewerProjectCover{ u"capture-1"_s, m_jpeg, sha }));
    const QString image = stem(u"owner"_s, u"project"_s) + u'-' + sha + u".jpg"_s;
    const QByteArray expected =
        "{\"schemaVersion\":1,\"ownerId\":\"owner\",\"projectId\":\"project\","
        "\"captureId\":\"capture-1\",\"jpegFile\":\""
        + image.toUtf8() + "\",\"byteLength\":" + QByteArray::number(m_jpeg.size())
        + ",\"sha256\":\"" + sha.toUtf8()
        + "\",\"width\":720,\"height\":405,\"savedAt\":\"2024-03-05T09:07:00.000Z\"}\n";
    // Compares raw bytes, so key order, the lack of spaces and the final newline are all part of
    // the format.
    EXPECT_EQ(readBytes(metadataFile(u"owner"_s, u"project"_s)), expected);
    EXPECT_EQ(entriesOf(ownerFolder(u"owner"_s)),
        (QStringList{ image, stem(u"owner"_s, u"project"_s) + u".json"_s }));
    EXPECT_EQ(resultOf(m_store.load(u"owner"_s, u"project"_s)), saved);
}

// The same JPEG again leaves its file as it stands and rewrites only the metadata; another
// JPEG leaves exactly one image of the project.
TEST_F(ProjectCoverStoreTest, SameJpegTwiceLeavesTheImageUntouched)
{
    resultOf(m_store.save(u"owner"_s, u"project"_s, u"c1"_s, m_jpeg, kSavedAt));
    const QString image = ownerFolder(u"owner"_s) + u'/' + stem(u"owner"_s, u"project"_s) + u'-'
        + sha256Hex(m_jpeg) + u".jpg"_s;
    const struct stat before = statOf(image);
    resultOf(m_store.save(u"owner"_s, u"project"_s, u"c2"_s, m_jpeg));
    const struct stat after = statOf(image);
    // Writing through a new file would change the inode and writing in place would change the
    // time, so both are compared.
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    EXPECT_EQ(resultOf(m_store.load(u"owner"_s, u"project"_s))->captureId, u"c2"_s);

    const QByteArray other = jpegOf(720, 405, qRgb(200, 60, 30));
    resultOf(m_store.save(u"owner"_s, u"project"_s, u"c3"_s, other));
    EXPECT_EQ(entriesOf(ownerFolder(u"owner"_s)).size(), 2); // metadata and one image
    EXPECT_EQ(resultOf(m_store.load(u"owner"_s, u"project"_s))->jpegBytes, other);
}

TEST_F(ProjectCoverStoreTest, RefusesUnsafeIdsAndJpegsThatAreNoCover)
{
    const QString unsafe[] = { u".."_s, u"a/b"_s, QString(161, u'a'), QString() };
    for (const QString &id : unsafe) {
        SCOPED_TRACE(id.toStdString());
        try {
            resultOf(m_store.save(id, u"p"_s, u"c"_s, m_jpeg));
            ADD_FAILURE() << "saved";
        } catch (const ViewerProjectCoverIdFailure &failure) {
            EXPECT_EQ(failure.message(), u"Unsafe project cover identifier."_s);
            EXPECT_EQ(failure.name(), u"ownerId"_s);
            EXPECT_EQ(failure.value(), id);
        }
    }
    // A JPEG ends with FF D9; clearing the last byte breaks that marker and keeps the length.
    QByteArray badTail = m_jpeg;
    badTail[badTail.size() - 1] = 0;
    QByteArray tooLarge = m_jpeg;
    // The zeros go in before the two end bytes, so the end marker stays in place and the total
    // becomes 524289 bytes, one more than 512 KiB.
    tooLarge.insert(tooLarge.size() - 2, QByteArray(524289 - m_jpeg.size(), '\0'));
    const QByteArray notCovers[] = { jpegOf(720, 404), tooLarge, badTail,
        QByteArray("\xFF\xD8\xFF\xD9") };
    for (const QByteArray &jpeg : notCovers) {
        try {
            resultOf(m_store.save(u"o"_s, u"p"_s, u"c"_s, jpeg));
            ADD_FAILURE() << "saved " << jpeg.size() << " bytes";
        } catch (const FormatException &failure) {
            EXPECT_EQ(failure.message(),
                u"Project cover must be a valid 720 x 405 JPEG within the safe limit."_s);
        }
    }
    // A refused save must not leave even an empty owner folder.
    EXPECT_EQ(entriesOf(m_folder.path()), QStringList());
}

// Metadata that does not match its image gives none, also after the backup was tried.
TEST_F(ProjectCoverStoreTest, MetadataThatDoesNotMatchItsImageGivesNone)
{
    resultOf(m_store.save(u"owner"_s, u"project"_s, u"c"_s, m_jpeg, kSavedAt));
    const QString file = metadataFile(u"owner"_s, u"project"_s);
    const QByteArray valid = readBytes(file);
    // One byte less than the real length, while name and hash still fit the image.
    const QByteArray wrongLength =
        QByteArray(valid).replace("\"byteLength\":" + QByteArray::number(m_jpeg.size()),
            "\"byteLength\":" + QByteArray::number(m_jpeg.size() - 1));
    const QByteArray otherFile = QByteArray(valid).replace("\"jpegFile\":\"", "\"jpegFile\":\"x");
    for (const QByteArray &damaged : { wrongLength, otherFile }) {
        writeBytes(file, damaged);
        EXPECT_FALSE(resultOf(m_store.load(u"owner"_s, u"project"_s)));
    }
    // The main file still holds the last damaged version, so this load can only succeed through
    // the backup.
    writeBytes(file + u".bak"_s, valid);
    EXPECT_TRUE(resultOf(m_store.load(u"owner"_s, u"project"_s)));
}

TEST_F(ProjectCoverStoreTest, RemovingTheLastProjectRemovesTheOwnerFolderAndOwnersNeverMix)
{
    // Both owners use the same project id, so only the owner part of the folder and stem hashes
    // separates them.
    resultOf(m_store.save(u"a"_s, u"same"_s, u"c"_s, m_jpeg));
    resultOf(m_store.save(u"b"_s, u"same"_s, u"c"_s, jpegOf(720, 405, qRgb(1, 2, 3))));
    EXPECT_NE(resultOf(m_store.load(u"a"_s, u"same"_s))->sha256,
        resultOf(m_store.load(u"b"_s, u"same"_s))->sha256);
    resultOf(m_store.remove(u"a"_s, u"same"_s));
    EXPECT_FALSE(QFileInfo::exists(ownerFolder(u"a"_s)));
    EXPECT_FALSE(resultOf(m_store.load(u"a"_s, u"same"_s)));
    EXPECT_TRUE(resultOf(m_store.load(u"b"_s, u"same"_s)));
    resultOf(m_store.remove(u"a"_s, u"none"_s)); // nothing to remove: no failure
}
