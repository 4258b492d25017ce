/*
 * Tests downloading a package that is split into hashed segments, with a fake fetch in place of
 * the network. SegmentedPackage cuts a small package into pieces, names each object by its SHA-256
 * and decodes a matching plan. The fixture serves copies of those objects and counts fetches and
 * currency checks, so a test can tell a cached segment from a fetched one and stop the work at a
 * chosen check. The cases check the output file, the segment cache and leftover rebuild folders
 * after success, damage, refusal and interruption. The last test goes through the revision reader,
 * which compares a manifest with its library row.
 */
#include "transfer/korvane_segment_transfer.h"
#include "transfer/korvane_segmented_revision.h"

#include "base/failure.h"
#include "base/files.h"
#include "base/sha256.h"
#include "cloud/library/viewer_cloud_backup.h"
#include "support/event_waits.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace korvane::korvane_segment_transfer_test {
namespace {

const QString kOwner = QStringLiteral("lastnik-1");
const QString kProject = QStringLiteral("projekt-1");

QByteArray segmentBytesOf(char fill, int length)
{
    // The first byte holds the length and the rest the fill, so the three pieces differ in content
    // as well as in size.
    QByteArray bytes(length, fill);
    bytes[0] = char(length);
    return bytes;
}

// A package of three segments, the objects that hold them, and its plan.
struct SegmentedPackage
{
    QList<QByteArray> pieces{ segmentBytesOf('a', 10), segmentBytesOf('b', 20),
        segmentBytesOf('c', 5) };
    QHash<QString, QByteArray> objects;
    QByteArray whole;
    // Assigned last in the constructor, because the plan needs the length and hash of the finished
    // whole.
    std::optional<KorvaneSegmentPlan> plan;

    SegmentedPackage()
    {
        Json segments = Json::array();
        for (const QByteArray &piece : pieces) {
            const QString sha = sha256Hex(piece);
            const QString path = kOwner + u'/' + kProject + QStringLiteral("/objects/") + sha
                + QStringLiteral(".bin");
            objects.insert(path, piece);
            // The offset is the size of the whole before this piece joins it, so the append has to
            // stay below: the pieces of 10, 20 and 5 bytes get offsets 0, 10 and 30, and the whole
            // ends at 35.
            segments.push_back(Json{ { "offset", whole.size() }, { "byteLength", piece.size() },
                { "sha256", jsonString(sha) }, { "path", jsonString(path) },
                { "kind", "otherBody" } });
            whole += piece;
        }
        // One hash serves as revision key, checksum and manifest folder. The manifest and the
        // expected identity passed beside it must agree on it, as on owner, project and length.
        const QString sha = sha256Hex(whole);
        plan = KorvaneSegmentPlan::decode(
            Json{ { "format", "korvane-cloud-segments-v2" }, { "schemaVersion", 2 },
                { "ownerId", jsonString(kOwner) }, { "projectId", jsonString(kProject) },
                { "revisionKey", jsonString(sha) }, { "byteLength", whole.size() },
                { "sha256", jsonString(sha) }, { "segments", segments } },
            { whole.size(),
                kOwner + u'/' + kProject + u'/' + sha + QStringLiteral("/manifest.json"), kOwner,
                kProject, sha });
    }

    // Mirrors the cache layout: one folder for the owner and project, and in it a file named by
    // the segment's own hash. Change it together with the transfer, or the tests will damage and
    // look for the wrong files.
    QString cachedPath(const QString &cacheFolder, int index) const
    {
        return joinPath(cacheFolder, KorvaneSegmentTransfer::projectFolderName(kOwner, kProject),
            sha256Hex(pieces[index]) + QStringLiteral(".bin"));
    }
};

class SegmentTransferTest : public ::testing::Test
{
protected:
    QTemporaryDir folder;
    SegmentedPackage package;
    // A copy, so a test can spoil what is served while the package keeps the right bytes to
    // compare with.
    QHash<QString, QByteArray> served; // what the fake fetch gives, by path
    int fetches = 0;
    int currencyChecks = 0;
    // The number of the check that throws, counted from 1 over all downloads of a test. The
    // counter is raised before it is compared, so 0 is never met.
    int failingCheck = 0; // 0: never fails

    QString cacheFolder() const
    {
        return joinPath(folder.path(), QStringLiteral("verified-segments-v2"));
    }
    QString outputFolder() const { return joinPath(folder.path(), QStringLiteral("packages")); }
    QString outputFile() const { return joinPath(outputFolder(), QStringLiteral("project.tmp")); }

    void SetUp() override { served = package.objects; }

    QFuture<QString> download()
    {
        const auto fetch = [this](const QString &path, qint64) {
            ++fetches;
            // A path that is not served gives empty bytes, not a failed future.
            return QtFuture::makeReadyFuture(served.value(path));
        };
        const auto requireCurrent = [this] {
            if (++currencyChecks == failingCheck) {
                throw std::runtime_error("no longer current");
            }
        };
        QFuture<QString> result = KorvaneSegmentTransfer::download(QCoreApplication::instance(),
            cacheFolder(), fetch, outputFile(), *package.plan, requireCurrent);
        // Only waits for the end. A failure stays in the returned future and is thrown when the
        // caller asks for result() or waitForFinished().
        EXPECT_TRUE(testing::waitFor(result));
        return result;
    }

    QByteArray outputBytes() const
    {
        QFile file(outputFile());
        // A missing output reads as empty, so comparing it with the expected bytes fails the test
        // without a separate check.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QStringList rebuildFolders() const
    {
        return QDir(outputFolder()).entryList({ QStringLiteral("segment-rebuild-*") }, QDir::Dirs);
    }
};

TEST_F(SegmentTransferTest, FetchesOnceThenRebuildsFromTheCacheAlone)
{
    EXPECT_EQ(download().result(), outputFile());
    EXPECT_EQ(fetches, 3);
    // With the output gone, the second download has to write it again; the count staying at 3
    // shows that its bytes came from the cache.
    ASSERT_TRUE(QFile::remove(outputFile()));
    EXPECT_EQ(download().result(), outputFile());
    EXPECT_EQ(fetches, 3);
    EXPECT_EQ(outputBytes(), package.whole);
    EXPECT_TRUE(rebuildFolders().isEmpty());
    const QStringList cached = QDir(QFileInfo(package.cachedPath(cacheFolder(), 0)).path())
                                   .entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    EXPECT_EQ(cached.size(), 3); // no "verified-" folder left
}

TEST_F(SegmentTransferTest, FetchesAgainACachedSegmentThatIsAlteredOrUnreadable)
{
    download().waitForFinished();
    const QString altered = package.cachedPath(cacheFolder(), 1);
    QFile file(altered);
    // ReadWrite does not truncate, so "x" replaces only the first byte. The file keeps its 20
    // bytes, and its size alone does not give the change away.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.write("x");
    file.close();
    // A folder where a cached segment should be cannot be read, nor replaced.
    const QString unreadable = package.cachedPath(cacheFolder(), 2);
    // The file has to go first, since a folder cannot be made under a name that a file holds.
    ASSERT_TRUE(QFile::remove(unreadable));
    ASSERT_TRUE(QDir().mkpath(unreadable));
    fetches = 0;
    EXPECT_EQ(download().result(), outputFile());
    // Segments 1 and 2 are fetched and segment 0 still comes from the cache. The output is whole
    // even though segment 2 cannot be stored over the folder.
    EXPECT_EQ(fetches, 2);
    EXPECT_EQ(outputBytes(), package.whole);
    QFile repaired(altered);
    ASSERT_TRUE(repaired.open(QIODevice::ReadOnly));
    EXPECT_EQ(repaired.readAll(), package.pieces[1]);
}

TEST_F(SegmentTransferTest, RefusesAShortSegmentAndLeavesTheOutputAlone)
{
    ASSERT_TRUE(QDir().mkpath(outputFolder()));
    writeFileAtomically(outputFile(), "earlier");
    const QString second = package.plan->segments().at(1).path;
    // Serves 19 of the 20 bytes under the unchanged path and hash.
    served[second].chop(1);
    try {
        download().waitForFinished();
        ADD_FAILURE() << "downloaded";
    } catch (const FormatException &failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("Downloaded segment checksum mismatch."));
    }
    // The earlier file must survive byte for byte, so a failed download may not open or clear the
    // output before its segments are verified.
    EXPECT_EQ(outputBytes(), QByteArray("earlier"));
    EXPECT_TRUE(rebuildFolders().isEmpty());
    EXPECT_FALSE(QFile::exists(package.cachedPath(cacheFolder(), 1)));
}

TEST_F(SegmentTransferTest, StopsWhenTheWorkIsNoLongerCurrent)
{
    failingCheck = 6; // start, then before and after each of two fetches, then before the third
    EXPECT_THROW(download().waitForFinished(), std::runtime_error);
    EXPECT_EQ(fetches, 2);
    EXPECT_FALSE(QFile::exists(outputFile()));
    EXPECT_TRUE(rebuildFolders().isEmpty());
}

TEST_F(SegmentTransferTest, ReadsASegmentedRevisionAgainstItsRow)
{
    const KorvaneSegmentPlan &plan = *package.plan;
    ViewerCloudBackup revision;
    revision.userId = kOwner;
    revision.projectId = kProject;
    revision.byteLength = plan.byteLength();
    revision.sha256 = plan.sha256();
    revision.storagePath = plan.manifestPath();
    const QByteArray manifest = writeJsonBytes(plan.toJson());
    const auto reader = korvaneSegmentedRevisionDownload(
        QCoreApplication::instance(), [this](const QString &path, qint64) {
            ++fetches;
            return QtFuture::makeReadyFuture(served.value(path));
        });
    QFuture<void> read = reader(
        revision, manifest, outputFile(), [] {}, cacheFolder());
    ASSERT_TRUE(testing::waitFor(read));
    // The future has already ended; this call throws the failure it may hold.
    read.waitForFinished();
    EXPECT_EQ(outputBytes(), package.whole);
    EXPECT_EQ(fetches, 3);

    // The row and its storage path agree on the new owner, so the mismatch left is with the owner
    // inside the manifest. The segments are cached by now, and the refusal must come all the same.
    revision.userId = QStringLiteral("drugi");
    revision.storagePath = QStringLiteral("drugi/") + kProject + u'/' + plan.sha256()
        + QStringLiteral("/manifest.json");
    try {
        reader(
            revision, manifest, outputFile(), [] {}, cacheFolder())
            .waitForFinished();
        ADD_FAILURE() << "read";
    } catch (const FormatException &failure) {
        EXPECT_EQ(
            failure.message(), QStringLiteral("Invalid or foreign segmented package identity."));
    }
}

} // namespace
} // namespace korvane::korvane_segment_transfer_test
