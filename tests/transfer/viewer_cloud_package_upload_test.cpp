/*
 * Uploads packages into an in-memory store and checks which objects arrive, in what order, and
 * what stays on disk afterwards. The fixture writes a package file and keeps the same bytes in
 * memory for comparison. The package size relative to kPartBytes decides between one object and
 * numbered parts followed by a manifest. During a test TMPDIR points into the fixture's own
 * folder, so upload folders left behind can be listed without seeing those of other programs.
 */
#include "transfer/viewer_cloud_manifest.h"

#include "base/files.h"
#include "base/sha256.h"
#include "cloud/cloud_future.h"
#include "cloud/library/viewer_cloud_backup.h"

#include "../cloud/cloud_await.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korvane::viewer_cloud_package_upload_test {
namespace {

struct StoredObject
{
    QString mediaType;
    QString path;
    QByteArray bytes;
    QFile::Permissions folderPermissions;
};

// Keeps what each store call was given; fails the call whose path ends with `failingSuffix`.
struct RecordingStore
{
    QList<StoredObject> objects;
    QString failingSuffix;

    // The returned callback holds this object by pointer, so the RecordingStore has to stay in
    // place until the upload has ended. The futures it returns are already finished.
    ViewerCloudObjectStore store()
    {
        return [this](const QString &mediaType, const QString &file, const QString &path) {
            // An empty suffix needs its own check because endsWith is true for an empty string,
            // which would refuse every object. Refusing before the append keeps a refused object
            // out of the count.
            if (!failingSuffix.isEmpty() && path.endsWith(failingSuffix)) {
                return failedFuture<void>(Failure(QStringLiteral("storage refused")));
            }
            QFile local(file);
            local.open(QIODevice::ReadOnly);
            // Contents and folder permissions are copied during the call, because the upload
            // folder is gone once the upload ends.
            objects.append({ mediaType, path, local.readAll(),
                QFileInfo(QFileInfo(file).path()).permissions() });
            SharedPromise<void> stored;
            stored.resolve();
            return stored.future();
        };
    }
};

class PackageUploadTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running. The replacement TMPDIR lies inside
    // m_temp and is therefore removed with it.
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        m_previousTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", m_temp.filePath(QStringLiteral("tmp")).toUtf8());
        QDir().mkpath(m_temp.filePath(QStringLiteral("tmp")));
    }
    void TearDown() override { qputenv("TMPDIR", m_previousTemp); }

    // Marks one byte in 4093 with a running number: byte 0 holds 0, byte 4093 holds 1, byte 8186
    // holds 2, wrapping after 256 marks. The contents are thus not uniform, and a part cut at a
    // wrong offset would differ.
    QString packageOf(qint64 size)
    {
        QByteArray bytes(size, '\0');
        for (qint64 index = 0; index < size; index += 4093) {
            bytes[index] = char(index / 4093);
        }
        const QString path = m_temp.filePath(QStringLiteral("package.korvane"));
        writeFileAtomically(path, bytes);
        m_package = bytes;
        return path;
    }
    QStringList leftUploadFolders() const
    {
        return QDir(m_temp.filePath(QStringLiteral("tmp")))
            .entryList({ QStringLiteral("korvane-viewer-cloud-upload-*") },
                QDir::AllEntries | QDir::Hidden);
    }

    QTemporaryDir m_temp;
    QByteArray m_previousTemp;
    QByteArray m_package;
    QObject m_context;
    const QString m_base = QStringLiteral("owner/projekt-1/") + QString(64, u'a');
};

TEST_F(PackageUploadTest, packageOfOnePartIsOneObject)
{
    RecordingStore store;
    const QString file = packageOf(ViewerCloudMultipartManifest::kPartBytes);
    const QString path = testing::await(ViewerCloudMultipartManifest::uploadPackage(
        &m_context, m_base, m_package.size(), file, sha256Hex(m_package), store.store()));
    EXPECT_EQ(path, m_base + QStringLiteral(".korvane"));
    ASSERT_EQ(store.objects.size(), 1);
    EXPECT_EQ(
        store.objects[0].mediaType, QStringLiteral("application/vnd.ostrel.korvane.project+zip"));
    EXPECT_EQ(store.objects[0].bytes.size(), m_package.size());
}

// One byte over the single-object size gives two parts, the second a single byte long, and the
// manifest as third object. The returned path names the manifest, so the parts it lists have to be
// stored before it.
TEST_F(PackageUploadTest, largerPackageGoesUpInPartsWithTheManifestLast)
{
    RecordingStore store;
    const QString file = packageOf(ViewerCloudMultipartManifest::kPartBytes + 1);
    const QString path = testing::await(ViewerCloudMultipartManifest::uploadPackage(
        &m_context, m_base, m_package.size(), file, sha256Hex(m_package), store.store()));
    EXPECT_EQ(path, m_base + QStringLiteral("/manifest.json"));
    ASSERT_EQ(store.objects.size(), 3);
    EXPECT_EQ(store.objects[0].path, m_base + QStringLiteral("/part-0000.bin"));
    EXPECT_EQ(store.objects[1].path, m_base + QStringLiteral("/part-0001.bin"));
    EXPECT_EQ(store.objects[1].bytes, m_package.right(1));
    EXPECT_EQ(store.objects[0].mediaType, QStringLiteral("application/octet-stream"));
    EXPECT_EQ(store.objects[2].mediaType,
        QStringLiteral("application/vnd.ostrel.korvane-cloud-manifest+json"));
    // The parts of the user's package wait in a folder only its owner can open.
    EXPECT_EQ(store.objects[0].folderPermissions & (QFile::ReadGroup | QFile::ReadOther), 0);

    ViewerCloudBackup revision;
    revision.storagePath = path;
    revision.byteLength = m_package.size();
    revision.sha256 = sha256Hex(m_package);
    const ViewerCloudManifest manifest =
        ViewerCloudMultipartManifest::parseManifest(store.objects[2].bytes, revision);
    ASSERT_EQ(manifest.parts.size(), 2);
    EXPECT_EQ(manifest.parts[0].sha256, sha256Hex(store.objects[0].bytes));
    EXPECT_EQ(manifest.parts[1].byteLength, 1);
    EXPECT_TRUE(leftUploadFolders().isEmpty());
}

TEST_F(PackageUploadTest, failuresEndTheUploadAndRemoveItsFolder)
{
    struct FailureCase
    {
        const char *name;
        qint64 recordedExtra; // bytes the caller claims beyond the file
        const char *failingSuffix;
        const char *message;
        int storedBefore;
    };
    // The file holds kPartBytes + 5 bytes. In the first case the caller claims one more, so part 0
    // is stored and part 1 finds 5 bytes where 6 are expected. The second case stores part 0 and
    // loses part 1; the third stores both parts and loses the manifest.
    const FailureCase cases[] = {
        { "short read", 1, "", "Korvane paketa ni bilo mogoče prebrati v celoti.", 1 },
        { "a part refused", 0, "part-0001.bin", "storage refused", 1 },
        { "the manifest refused", 0, "manifest.json", "storage refused", 2 },
    };
    const QString file = packageOf(ViewerCloudMultipartManifest::kPartBytes + 5);
    for (const FailureCase &example : cases) {
        SCOPED_TRACE(example.name);
        RecordingStore store;
        store.failingSuffix = QString::fromUtf8(example.failingSuffix);
        try {
            testing::await(ViewerCloudMultipartManifest::uploadPackage(&m_context, m_base,
                m_package.size() + example.recordedExtra, file, sha256Hex(m_package),
                store.store()));
            // Records the missing exception without leaving the loop, so the checks below and the
            // remaining cases still run.
            ADD_FAILURE() << "uploaded";
        } catch (const Failure &failure) {
            EXPECT_EQ(failure.message(), QString::fromUtf8(example.message));
        }
        EXPECT_EQ(store.objects.size(), example.storedBefore);
        EXPECT_TRUE(leftUploadFolders().isEmpty());
    }
}

} // namespace
} // namespace korvane::viewer_cloud_package_upload_test
