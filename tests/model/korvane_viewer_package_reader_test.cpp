/*
 * Opens project packages, which are ZIP files with a manifest and photos, and checks what comes
 * out or why they are refused. A full open extracts and verifies the photos; a progressive open
 * reads the manifest and leaves each photo to a task that ViewerSourceStore runs on demand.
 * PackageFixture builds a good package, its editManifest and editEntries hooks spoil it while it
 * is written, and the fixture class gives the test a private temporary folder. With that folder
 * the tests can tell whether a refused open has left an extraction folder behind.
 */
#include "model/korvane_viewer_package_reader.h"

#include "base/files.h"
#include "base/sha256.h"
#include "model/viewer_source_store.h"
#include "support/package_fixture.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <functional>

namespace korvane::korvane_viewer_package_reader_test {
namespace {

using testing::PackageFixture;
using testing::ZipEntrySpec;
using Entries = std::vector<ZipEntrySpec>;

constexpr qint64 kMiB = 1024 * 1024;

// Runs the event loop until the future is done, so that work which needs this thread's events can
// go on; a plain blocking wait would hold it up. It does not rethrow a stored failure. That
// surfaces when the caller asks for the result or calls waitForFinished.
template <typename T>
void waitFor(const QFuture<T> &future)
{
    while (!future.isFinished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // One more round for events that were posted as the future finished.
    QCoreApplication::processEvents();
}

// Each test gets its own temporary folder (TMPDIR), so leftover extraction folders can be
// counted without other tests or programs getting in the way.
class PackageReaderTest : public ::testing::Test
{
protected:
    // Names the folder after the running test and clears it first, because TearDown leaves the
    // files where they are. TMPDIR must be set before the test opens a package, as the extraction
    // folder is created below it.
    void SetUp() override
    {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        // A slash in a test name would otherwise create a nested folder.
        m_root = QDir(testing::testOutputDir(QStringLiteral("package_reader")))
                     .filePath(QString::fromLatin1(info->name()).replace(u'/', u'_'));
        QDir(m_root).removeRecursively();
        QDir().mkpath(m_root + QStringLiteral("/tmp"));
        m_previousTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(m_root + QStringLiteral("/tmp")));
    }
    // Puts the variable back for later tests in the same process; it runs after a failed assertion
    // as well.
    void TearDown() override { qputenv("TMPDIR", m_previousTemp); }

    QString pathFor(const QString &name) const { return QDir(m_root).filePath(name); }
    QString write(const PackageFixture &fixture,
        const QString &name = QStringLiteral("package.korvane")) const
    {
        return fixture.writeTo(pathFor(name));
    }
    // Lists the folders by the prefix that the reader gives them, so an empty list means that
    // nothing was left behind. Tests that open a package successfully have to remove its folder
    // before they rely on this.
    QStringList extractionFolders() const
    {
        return QDir(m_root + QStringLiteral("/tmp"))
            .entryList({ QStringLiteral("korvane-viewer-*") }, QDir::Dirs | QDir::NoDotAndDotDot);
    }

    // Opens in both modes and expects the same failure, with nothing left behind.
    void expectFailure(const QString &path, ViewerPackageFailure kind, const QString &message,
        bool prefixOnly = false)
    {
        // A rule about the container or the manifest must hold whether or not the photos are read,
        // so a case passes only if both modes refuse it alike. Cases that only a full open can
        // notice do not belong here.
        for (bool metadataOnly : { false, true }) {
            SCOPED_TRACE(metadataOnly ? "progressive" : "full");
            try {
                reader.openPackage(path, metadataOnly);
                // Reached only if the open returned normally.
                ADD_FAILURE() << "opened";
            } catch (const ViewerPackageException &failure) {
                EXPECT_EQ(failure.failure(), kind) << failure.what();
                // For messages that end in text from elsewhere, such as a parser's own words, only
                // the fixed beginning is compared.
                if (prefixOnly) {
                    EXPECT_TRUE(failure.message().startsWith(message)) << failure.what();
                } else {
                    EXPECT_EQ(failure.message(), message);
                }
            }
            // Inside the loop, so a folder left by the first mode is not blamed on the second.
            EXPECT_EQ(extractionFolders(), QStringList());
        }
    }

    const KorvaneViewerPackageReader reader{};
    QString m_root;
    QByteArray m_previousTemp;
};

TEST_F(PackageReaderTest, FullOpenExtractsAndVerifiesEveryPhoto)
{
    PackageFixture fixture = PackageFixture::sample(3, 5000);
    // 8 is deflate in the ZIP format, and 0 means stored without compression.
    fixture.photoMethod = 8;
    // Name and media type change together, since a type that does not fit the extension is
    // refused.
    fixture.captures[1].capture.imageAssetName = QStringLiteral("captures/capture-1/source.png");
    fixture.captures[1].mediaType = QStringLiteral("image/png");
    // The file extension is matched without regard to letter case; the extension of a photo inside
    // the package is not.
    const QString path = write(fixture, QStringLiteral("Valid.KORVANE"));

    const QFuture<ViewerProjectPackage> opened = reader.open(path);
    waitFor(opened);
    const ViewerProjectPackage package = opened.result();
    EXPECT_EQ(package.path, QFileInfo(path).absoluteFilePath());
    EXPECT_EQ(package.sha256, sha256HexOfFile(path));
    EXPECT_EQ(package.project.id, QStringLiteral("project-1"));
    ASSERT_EQ(package.captures.size(), 3);
    EXPECT_TRUE(
        QFileInfo::exists(joinPath(package.extractionDirectory, QStringLiteral("manifest.json"))));
    // The prefix has 15 characters.
    EXPECT_EQ(QFileInfo(package.extractionDirectory).fileName().left(15),
        QStringLiteral("korvane-viewer-"));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const ViewerCapture &capture = package.captures[i];
        // Extracted photos lie directly in the extraction folder under names made from their
        // index, here source-0.jpg, source-1.png and source-2.jpg. Only the extension comes from
        // the package.
        const QString expectedName =
            QStringLiteral("source-%1%2").arg(i).arg(QLatin1String(i == 1 ? ".png" : ".jpg"));
        EXPECT_EQ(QFileInfo(capture.sourcePath).fileName(), expectedName);
        EXPECT_EQ(QFileInfo(capture.sourcePath).absolutePath(),
            QFileInfo(package.extractionDirectory).absoluteFilePath());
        EXPECT_EQ(QFileInfo(capture.sourcePath).size(), 5000);
        EXPECT_EQ(sha256HexOfFile(capture.sourcePath), capture.sha256);
        EXPECT_EQ(capture.byteLength, 5000);
        // The name from the manifest is kept beside the new path, because a later extraction has
        // to find the entry by it.
        EXPECT_EQ(capture.capture.imageAssetName, fixture.captures[i].capture.imageAssetName);
        EXPECT_EQ(capture.capture.id, fixture.captures[i].capture.id);
        EXPECT_FALSE(capture.capture.sourceImageAssetName);
    }
    EXPECT_EQ(package.captures[1].mediaType, QStringLiteral("image/png"));

    // The package on disk lives until dispose, which removes the whole folder; paths taken from
    // the captures are dead afterwards.
    waitFor(package.dispose());
    EXPECT_FALSE(QFileInfo::exists(package.extractionDirectory));
}

// Photos from a few bytes to a few hundred kilobytes, so that the open's pass reads them in
// many blocks, with photos that begin, end or lie whole within a block and blocks read again
// into once their photos are done: each extracted file against the photo itself, and a byte
// changed deep in a later photo refused as it is when the photo fits one block.
TEST_F(PackageReaderTest, FullOpenOfPhotosOverManyBlocks)
{
    // 262144 is 256 KiB and 262143 one byte less, 1048577 is 1 MiB plus one byte, and the tiny
    // sizes fall between large ones.
    const qint64 sizes[] = { 700000, 17, 262144, 262143, 90000, 1048577, 3 };
    for (const quint16 method : { quint16(0), quint16(8) }) {
        SCOPED_TRACE(method);
        PackageFixture fixture = PackageFixture::sample(std::size(sizes), 1);
        fixture.photoMethod = method;
        for (size_t i = 0; i < std::size(sizes); ++i) {
            // A different seed for each photo, so that content swapped between two photos would be
            // noticed.
            fixture.captures[i].photo = PackageFixture::photoBytes(int(i) + 40, sizes[i]);
        }
        const QString path = write(fixture, QStringLiteral("blocks-%1.korvane").arg(method));
        const ViewerProjectPackage package = reader.openPackage(path);
        EXPECT_EQ(package.sha256, sha256HexOfFile(path));
        ASSERT_EQ(package.captures.size(), qsizetype(std::size(sizes)));
        for (size_t i = 0; i < std::size(sizes); ++i) {
            SCOPED_TRACE(i);
            QFile photo(package.captures[qsizetype(i)].sourcePath);
            ASSERT_TRUE(photo.open(QIODevice::ReadOnly));
            // Compared inside EXPECT_TRUE so that a mismatch does not print up to a megabyte of
            // binary data.
            EXPECT_TRUE(photo.readAll().toStdString() == fixture.captures[i].photo);
        }
        waitFor(package.dispose());

        // Entry 0 is the manifest, so entry 6 is capture 5 with 1048577 bytes, and offset 1000000
        // is near its end. One bit changes and the length stays, which leaves the digest to find
        // it.
        fixture.editEntries = [](Entries &entries) { entries[6].data[1000000] ^= 0x20; };
        try {
            reader.openPackage(write(fixture, QStringLiteral("changed-%1.korvane").arg(method)));
            ADD_FAILURE() << "opened";
        } catch (const ViewerPackageException &failure) {
            EXPECT_EQ(failure.failure(), ViewerPackageFailure::integrityMismatch);
            EXPECT_EQ(failure.message(),
                QStringLiteral("A source photo SHA-256 does not match its manifest."));
        }
        EXPECT_EQ(extractionFolders(), QStringList());
    }
}

// More photos than the open extracts at once, in the file's order and in reverse, so that
// photos later in the manifest are extracted first: every photo lands whole, and a broken photo
// fails the open with the first broken one in manifest order, whichever was extracted first.
TEST_F(PackageReaderTest, ManyPhotosAtOnceReportTheFirstBrokenInManifestOrder)
{
    // Enough that the photos cannot all be in work at the same time. The two constants below are
    // capture indexes and not entry indexes.
    constexpr int kPhotos = 24;
    constexpr qint64 kShaChanged = 9; // a byte flipped
    constexpr qint64 kLonger = 20; // one byte more than declared
    const auto breakPhoto = [](ZipEntrySpec &entry, qint64 capture) {
        if (capture == kShaChanged) {
            entry.data[entry.data.size() / 2] ^= 0x01;
        } else {
            // The declared size is taken before the extra byte is added, so the header looks right
            // and the excess shows up only while the data is read.
            entry.declaredUncompressedSize = uint32_t(entry.data.size());
            entry.data += 'x';
        }
    };
    struct Case
    {
        // An empty list with a null message is the case in which the open must succeed.
        std::vector<qint64> broken;
        ViewerPackageFailure kind;
        const char *message;
    };
    // Captures 20 and 9 are broken in different ways, so the failure shows which one was reported.
    // With both broken, 9 wins because it comes first in the manifest. The last case breaks 20
    // alone, to show that it does fail by itself and with its own message.
    const Case cases[] = {
        { {}, {}, nullptr },
        { { kLonger, kShaChanged }, ViewerPackageFailure::integrityMismatch,
            "A source photo SHA-256 does not match its manifest." },
        { { kLonger }, ViewerPackageFailure::limitsExceeded,
            "A package entry expanded beyond its declared size." },
    };
    for (const quint16 method : { quint16(0), quint16(8) }) {
        for (const bool reversed : { false, true }) {
            for (const Case &c : cases) {
                SCOPED_TRACE(::testing::Message()
                    << "method " << method << (reversed ? " reversed" : "") << ", broken "
                    << c.broken.size());
                PackageFixture fixture = PackageFixture::sample(kPhotos, 1);
                fixture.photoMethod = method;
                for (int i = 0; i < kPhotos; ++i) {
                    // The sizes grow from 20000 to 551691 bytes, so photos that are started
                    // together finish at different times.
                    fixture.captures[size_t(i)].photo =
                        PackageFixture::photoBytes(i + 70, 20000 + 23117 * i);
                }
                fixture.editEntries = [&](Entries &entries) {
                    for (const qint64 capture : c.broken) {
                        // One is added to step over the manifest. This has to come before the
                        // reversal, while the entries are still in capture order.
                        breakPhoto(entries[size_t(capture) + 1], capture);
                    }
                    if (reversed) {
                        // The manifest stays in front and only the photos are turned round, which
                        // puts capture 20 ahead of capture 9 in the file.
                        std::reverse(entries.begin() + 1, entries.end());
                    }
                };
                const QString path = write(fixture,
                    QStringLiteral("many-%1-%2-%3.korvane")
                        .arg(method)
                        .arg(int(reversed))
                        .arg(c.broken.size()));
                if (!c.message) {
                    const ViewerProjectPackage package = reader.openPackage(path);
                    ASSERT_EQ(package.captures.size(), kPhotos);
                    for (int i = 0; i < kPhotos; ++i) {
                        QFile photo(package.captures[i].sourcePath);
                        ASSERT_TRUE(photo.open(QIODevice::ReadOnly));
                        EXPECT_TRUE(
                            photo.readAll().toStdString() == fixture.captures[size_t(i)].photo)
                            << i;
                    }
                    // Removed here because later cases expect to find no extraction folder.
                    QDir(package.extractionDirectory).removeRecursively();
                    continue;
                }
                try {
                    reader.openPackage(path);
                    ADD_FAILURE() << "opened";
                } catch (const ViewerPackageException &failure) {
                    EXPECT_EQ(failure.failure(), c.kind) << failure.what();
                    EXPECT_EQ(failure.message(), QString::fromLatin1(c.message));
                }
                EXPECT_EQ(extractionFolders(), QStringList());
            }
        }
    }
}

// A package refused for its manifest while the open's pass is still reading its photos (an
// entry no capture lists, after megabytes of photos): the open ends with the manifest's failure,
// stops the pass and leaves no folder, in both modes.
TEST_F(PackageReaderTest, AnOpenRefusedWhileItsPassReadsLeavesNoFolder)
{
    for (const quint16 method : { quint16(0), quint16(8) }) {
        SCOPED_TRACE(method);
        // 24 MiB of photos, to keep the reading busy while the manifest is being judged.
        PackageFixture fixture = PackageFixture::sample(12, 2 * kMiB);
        fixture.photoMethod = method;
        fixture.editEntries = [](Entries &entries) {
            entries.push_back({ .name = "unlisted.bin",
                .data = PackageFixture::photoBytes(99, 4 * kMiB),
                .method = 0 });
        };
        expectFailure(write(fixture, QStringLiteral("unlisted-%1.korvane").arg(method)),
            ViewerPackageFailure::unsafeArchive,
            QStringLiteral("The package contains missing or unlisted entries."));
    }
}

TEST_F(PackageReaderTest, ProgressiveOpenExtractsOnlyOnDemand)
{
    PackageFixture fixture = PackageFixture::sample(2, 3000);
    const QString path = write(fixture);
    const QFuture<ViewerProjectPackage> opened = reader.openProgressive(path);
    waitFor(opened);
    const ViewerProjectPackage package = opened.result();
    for (const ViewerCapture &capture : package.captures) {
        // The path is already settled although there is no file yet. The store knows it as a key
        // and creates the file when asked.
        EXPECT_FALSE(QFileInfo::exists(capture.sourcePath));
        EXPECT_TRUE(ViewerSourceStore::hasTask(capture.sourcePath));
    }
    const QFuture<void> ready = ViewerSourceStore::ensure(package.captures[1].sourcePath);
    waitFor(ready);
    // waitFor does not look at the outcome; waitForFinished rethrows a failure that the task has
    // stored.
    EXPECT_NO_THROW(QFuture<void>(ready).waitForFinished());
    EXPECT_EQ(sha256HexOfFile(package.captures[1].sourcePath), package.captures[1].sha256);
    // The data is collected under this second name, which has to be gone once the photo is in
    // place.
    EXPECT_FALSE(QFileInfo::exists(package.captures[1].sourcePath + QStringLiteral(".partial")));
    // Asking for one photo does not extract the others.
    EXPECT_FALSE(QFileInfo::exists(package.captures[0].sourcePath));

    // A second progressive open of the same package gets its own folder.
    const QFuture<ViewerProjectPackage> again = reader.openProgressive(path);
    waitFor(again);
    EXPECT_NE(again.result().extractionDirectory, package.extractionDirectory);
    waitFor(again.result().dispose());

    waitFor(package.dispose());
    EXPECT_FALSE(QFileInfo::exists(package.extractionDirectory));
    // The task of the photo that was never asked for is dropped as well.
    EXPECT_FALSE(ViewerSourceStore::hasTask(package.captures[0].sourcePath));
    // Holds only because the second package has been disposed of too.
    EXPECT_EQ(extractionFolders(), QStringList());
}

TEST_F(PackageReaderTest, PhotoOneByteShort)
{
    PackageFixture fixture = PackageFixture::sample(1, 2000);
    fixture.editEntries = [](Entries &entries) {
        // The entry now holds 1999 bytes while its header still declares 2000, as the manifest
        // does. Without the second line the difference would already show in the declared sizes,
        // before the data is read.
        entries[1].data.pop_back();
        entries[1].declaredUncompressedSize = 2000;
    };
    const QString path = write(fixture);
    try {
        reader.openPackage(path);
        ADD_FAILURE() << "opened";
    } catch (const ViewerPackageException &failure) {
        EXPECT_EQ(failure.failure(), ViewerPackageFailure::integrityMismatch);
        EXPECT_EQ(failure.message(),
            QStringLiteral("A source photo byte length does not match its manifest."));
    }
    EXPECT_EQ(extractionFolders(), QStringList());

    // This open succeeds, since it does not read the photo; the same damage appears when the photo
    // is asked for. It is then reported as a digest mismatch and not as a wrong length.
    const QFuture<ViewerProjectPackage> opened = reader.openProgressive(path);
    waitFor(opened);
    const ViewerProjectPackage package = opened.result();
    const QString photo = package.captures[0].sourcePath;
    const QFuture<void> ready = ViewerSourceStore::ensure(photo);
    waitFor(ready);
    try {
        QFuture<void>(ready).waitForFinished();
        ADD_FAILURE() << "extracted";
    } catch (const ViewerPackageException &failure) {
        EXPECT_EQ(failure.failure(), ViewerPackageFailure::integrityMismatch);
        EXPECT_EQ(failure.message(),
            QStringLiteral("Source SHA-256 does not match the verified project manifest."));
    }
    // A failed extraction must leave neither the finished name nor the partial one, or a later
    // look at the path would take broken data for the photo.
    EXPECT_FALSE(QFileInfo::exists(photo));
    EXPECT_FALSE(QFileInfo::exists(photo + QStringLiteral(".partial")));
    waitFor(package.dispose());
}

TEST_F(PackageReaderTest, PhotoLongerThanDeclaredStopsInBothModes)
{
    PackageFixture fixture = PackageFixture::sample(1, 2000);
    fixture.photoMethod = 8;
    fixture.editEntries = [](Entries &entries) {
        // 2001 bytes behind a declared 2000, so the header agrees with the manifest and reading
        // has to stop by itself.
        entries[1].data += 'x';
        entries[1].declaredUncompressedSize = 2000;
    };
    const QString path = write(fixture);
    const QString message = QStringLiteral("A package entry expanded beyond its declared size.");
    try {
        reader.openPackage(path);
        ADD_FAILURE() << "opened";
    } catch (const ViewerPackageException &failure) {
        EXPECT_EQ(failure.failure(), ViewerPackageFailure::limitsExceeded);
        EXPECT_EQ(failure.message(), message);
    }
    // The second argument asks for the manifest only, so the overlong photo goes unnoticed here.
    const ViewerProjectPackage package = reader.openPackage(path, true);
    try {
        // Called directly and not through the store, which makes the failure arrive as an ordinary
        // exception in this thread.
        KorvaneViewerPackageReader::extractProgressiveSource(path,
            package.captures[0].capture.imageAssetName, package.captures[0].sourcePath, 2000,
            package.captures[0].sha256);
        ADD_FAILURE() << "extracted";
    } catch (const ViewerPackageException &failure) {
        EXPECT_EQ(failure.failure(), ViewerPackageFailure::limitsExceeded);
        EXPECT_EQ(failure.message(), message);
    }
    EXPECT_FALSE(QFileInfo::exists(package.captures[0].sourcePath + QStringLiteral(".partial")));
    QDir(package.extractionDirectory).removeRecursively();
}

// One way to spoil a good package, with the failure it must cause. breakIt only prepares the
// fixture, whose hooks do their work when the package is written. The name also becomes the file
// name, so it may contain only characters that fit there.
struct FailureCase
{
    const char *name;
    std::function<void(PackageFixture &)> breakIt;
    ViewerPackageFailure kind;
    QString message;
    bool prefixOnly = false;
};

// Returns a reference into the manifest, so that edits made through it reach the package.
Json &firstCapture(Json &manifest)
{
    return manifest["captures"][0];
}

// Lists the broken packages roughly in the order in which an open meets the rules: container,
// manifest text, manifest rules, captures. Each edit should break one rule and leave those checked
// earlier intact, since the first failure is the one reported.
std::vector<FailureCase> failureCases()
{
    using K = ViewerPackageFailure;
    // Changes the parsed manifest, which is then written as well-formed JSON.
    const auto manifest = [](std::function<void(Json &)> edit) {
        return [edit](PackageFixture &f) { f.editManifest = edit; };
    };
    // Changes the ZIP entries, where index 0 is the manifest and index 1 the only photo.
    const auto entries = [](std::function<void(Entries &)> edit) {
        return [edit](PackageFixture &f) { f.editEntries = edit; };
    };
    // Replaces the bytes of the manifest entry, for texts that a Json value could not hold: the
    // byte C3 starts a two-byte UTF-8 sequence that 28 cannot continue, and 100000 nested lists go
    // deeper than the parser allows.
    const auto manifestText = [](std::string text) {
        return
            [text](PackageFixture &f) { f.editEntries = [text](Entries &e) { e[0].data = text; }; };
    };
    std::vector<FailureCase> cases = {
        // The container.
        { "too_many_entries", entries([](Entries &e) {
             // 501 more on top of the manifest and one photo make 503 entries; 501 is the highest
             // accepted number.
             for (int i = 0; i < 501; ++i) {
                 e.push_back({ .name = "extra/" + std::to_string(i), .data = "x" });
             }
         }),
            K::limitsExceeded,
            QStringLiteral("The package contains an unsupported number of entries.") },
        { "unsafe_name",
            entries([](Entries &e) { e.push_back({ .name = "../evil.jpg", .data = "x" }); }),
            K::unsafeArchive, QStringLiteral("The package contains an unsafe or duplicate path.") },
        { "backslash_name",
            entries([](Entries &e) { e.push_back({ .name = "captures\\x", .data = "x" }); }),
            K::unsafeArchive, QStringLiteral("The package contains an unsafe or duplicate path.") },
        { "duplicate_name", entries([](Entries &e) { e.push_back(e[1]); }), K::unsafeArchive,
            QStringLiteral("The package contains an unsafe or duplicate path.") },
        { "method_12", entries([](Entries &e) {
             e[1].method = 12;
             // A raw payload is written as it stands, so the fixture need not be able to compress
             // with this method.
             e[1].rawPayload = e[1].data;
         }),
            K::unsafeArchive,
            QStringLiteral("Encrypted or unsupported ZIP entries are not accepted.") },
        { "encrypted", entries([](Entries &e) { e[1].flags = 1; }), K::unsafeArchive,
            QStringLiteral("Encrypted or unsupported ZIP entries are not accepted.") },
        { "entry_past_200_mib",
            entries([](Entries &e) { e[1].declaredUncompressedSize = 200 * kMiB + 1; }),
            K::limitsExceeded,
            QStringLiteral("A package entry exceeds the supported size limit.") },
        { "total_past_2_gib", entries([](Entries &e) {
             // Each entry sits exactly at the limit for one entry, and only the sum is too large:
             // eleven times 200 MiB is 2200 MiB against 2048. The sizes are merely declared, with
             // one byte of data behind each.
             for (int i = 0; i < 11; ++i) {
                 e.push_back({ .name = "big/" + std::to_string(i),
                     .data = "x",
                     .declaredUncompressedSize = 200 * kMiB });
             }
         }),
            K::limitsExceeded,
            QStringLiteral("The package expands beyond the 2 GB safety limit.") },
        { "symlink", entries([](Entries &e) {
             // Host 3 stands for Unix in the ZIP format. The upper 16 bits of the attributes then
             // hold the file mode, and 0120000 in it marks a symbolic link.
             e.push_back({ .name = "captures/capture-0/link",
                 .data = "/etc/passwd",
                 .method = 0,
                 .madeByHost = 3,
                 .externalAttributes = 0120777u << 16 });
         }),
            K::unsafeArchive,
            QStringLiteral(
                "The package contains duplicate, directory, or symbolic-link entries.") },
        { "directory_entry", entries([](Entries &e) {
             // The name has no slash at its end, so the directory bit 0x10 in the attributes is
             // the only sign of a folder.
             e.push_back({ .name = "captures/capture-0",
                 .data = "",
                 .method = 0,
                 .externalAttributes = 0x10 });
         }),
            K::unsafeArchive,
            QStringLiteral(
                "The package contains duplicate, directory, or symbolic-link entries.") },
        { "local_name_differs",
            entries([](Entries &e) { e[1].localName = "captures/capture-0/other.jpg"; }),
            K::unsafeArchive,
            QStringLiteral(
                "The package contains duplicate, directory, or symbolic-link entries.") },
        { "local_names_repeat", entries([](Entries &e) { e[1].localName = "manifest.json"; }),
            K::unsafeArchive,
            QStringLiteral(
                "The package contains duplicate, directory, or symbolic-link entries.") },
        { "manifest_missing", entries([](Entries &e) {
             // The central and the local name change together; if they differed, the package would
             // be refused for that instead.
             e[0].name = "manifest2.json";
             e[0].localName = "manifest2.json";
         }),
            K::invalidFile, QStringLiteral("The package manifest is missing.") },
        { "manifest_past_16_mib",
            entries([](Entries &e) { e[0].declaredUncompressedSize = 16 * kMiB + 1; }),
            K::limitsExceeded, QStringLiteral("The manifest exceeds the 16 MiB safety limit.") },
        { "manifest_bomb", entries([](Entries &e) {
             // 17 MiB of blanks shrink to very little and claim to be 100 bytes. The declared size
             // passes the 16 MiB test, so the limit has to hold while the data is being expanded.
             e[0].rawPayload = testing::deflateRaw(std::string(17 * kMiB, ' '), 9);
             e[0].declaredUncompressedSize = 100;
         }),
            K::limitsExceeded,
            QStringLiteral("A package entry expanded beyond its declared size.") },
        { "extra_entry", entries([](Entries &e) {
             e.push_back({ .name = "captures/capture-0/thumb.jpg", .data = "x" });
         }),
            K::unsafeArchive, QStringLiteral("The package contains missing or unlisted entries.") },
        // The manifest text.
        { "manifest_list", manifestText("[]"), K::invalidFile,
            QStringLiteral(
                "The manifest is not valid UTF-8 JSON: Manifest root is not an object.") },
        { "manifest_bad_utf8", manifestText("{\"a\": \"\xC3\x28\"}"), K::invalidFile,
            QStringLiteral("The manifest is not valid UTF-8 JSON: "), true },
        { "manifest_too_deep", manifestText(std::string(100000, '[') + std::string(100000, ']')),
            K::invalidFile, QStringLiteral("The manifest is not valid UTF-8 JSON: "), true },
        // The manifest rules.
        { "schema_3", manifest([](Json &m) { m["schemaVersion"] = 3; }), K::unsupportedFormat,
            QStringLiteral("Korvane Viewer supports .korvane project package schema V4 only.") },
        { "document_schema_6",
            manifest([](Json &m) { m["documentContract"]["measurementDocumentSchema"] = 6; }),
            K::unsupportedFormat,
            QStringLiteral("The package does not declare MeasurementDocument V7.") },
        { "capability_missing",
            manifest([](Json &m) { m["documentContract"]["capabilities"].erase(0); }),
            K::unsupportedFormat,
            QStringLiteral("The package is missing required V7 document capabilities.") },
        { "capability_blank",
            manifest([](Json &m) { m["documentContract"]["capabilities"].push_back(" "); }),
            K::invalidFile, QStringLiteral("capability must be a non-empty string.") },
        { "integrity_md5", manifest([](Json &m) { m["integrity"]["algorithm"] = "md5"; }),
            K::unsupportedFormat,
            QStringLiteral("Only SHA-256 package integrity descriptors are supported.") },
        { "project_not_object", manifest([](Json &m) { m["project"] = 1; }), K::invalidFile,
            QStringLiteral("Project metadata is invalid: project must be an object.") },
        { "project_name_81", manifest([](Json &m) { m["project"]["name"] = std::string(81, 'n'); }),
            K::invalidFile, QStringLiteral("Project metadata is invalid.") },
        { "no_folders", manifest([](Json &m) { m["folders"] = Json::array(); }), K::limitsExceeded,
            QStringLiteral("The package must contain between 1 and 200 folders.") },
        { "folder_number", manifest([](Json &m) { m["folders"].push_back(5); }), K::invalidFile,
            QStringLiteral("folder must be an object.") },
        { "two_roots", manifest([](Json &m) {
             // A copy of the root with a new id, which is still marked as a root.
             Json second = m["folders"][0];
             second["id"] = "folder-2";
             m["folders"].push_back(second);
         }),
            K::invalidFile, QStringLiteral("The package contains multiple project roots.") },
        { "folder_chain_of_five", manifest([](Json &m) {
             Json parent = m["folders"][0];
             // The root and four folders, each inside the one before, make five levels.
             for (int i = 1; i <= 4; ++i) {
                 Json child = parent;
                 child["id"] = "folder-" + std::to_string(i);
                 // Needed because the child starts as a copy of the root and would otherwise count
                 // as a second one.
                 child["isProjectRoot"] = false;
                 child["parentFolderId"] = parent["id"];
                 m["folders"].push_back(child);
                 parent = child;
             }
         }),
            K::invalidFile, QStringLiteral("The folder hierarchy exceeds four levels.") },
        { "too_many_captures", manifest([](Json &m) {
             // Together with the one already there this makes 501. The copies repeat its id too,
             // but the count is refused before ids are compared.
             for (int i = 0; i < 500; ++i) {
                 m["captures"].push_back(m["captures"][0]);
             }
         }),
            K::limitsExceeded, QStringLiteral("The package contains too many captures.") },
        // Capture entries.
        { "capture_id_slash", manifest([](Json &m) { firstCapture(m)["id"] = "a/b"; }),
            K::invalidFile, QStringLiteral("A capture id is invalid or duplicated.") },
        { "capture_other_project",
            manifest([](Json &m) { firstCapture(m)["projectId"] = "other"; }), K::invalidFile,
            QStringLiteral("A capture belongs to a different project.") },
        { "capture_width_real", manifest([](Json &m) { firstCapture(m)["imageWidth"] = 4000.0; }),
            K::invalidFile, QStringLiteral("capture.imageWidth must be an integer.") },
        { "capture_width_zero", manifest([](Json &m) { firstCapture(m)["imageWidth"] = 0; }),
            K::invalidFile,
            QStringLiteral("Capture metadata or declared image korvanes are invalid.") },
        { "door_plan_list",
            manifest([](Json &m) { firstCapture(m)["tarnelDoorPlan"] = Json::array(); }),
            K::invalidFile, QStringLiteral("A capture location is invalid: "), true },
        { "location_text", manifest([](Json &m) { firstCapture(m)["location"] = "here"; }),
            K::invalidFile, QStringLiteral("A capture location is invalid: "), true },
        { "document_schema_6",
            manifest([](Json &m) { firstCapture(m)["document"]["schemaVersion"] = 6; }),
            K::unsupportedFormat,
            QStringLiteral("Every capture in a V4 package must contain MeasurementDocument V7.") },
        { "document_other_capture",
            manifest([](Json &m) { firstCapture(m)["document"]["captureId"] = "other"; }),
            K::invalidFile, QStringLiteral("A measurement document has a mismatched capture id.") },
        { "upper_case_extension",
            [](PackageFixture &f) {
                // Set on the fixture and not in the manifest alone, so that the manifest and the
                // ZIP entry still name the same photo and only the extension is at fault.
                f.captures[0].capture.imageAssetName =
                    QStringLiteral("captures/capture-0/source.JPG");
            },
            K::unsafeArchive, QStringLiteral("A source photo path is invalid or duplicated.") },
        { "tiff_extension",
            [](PackageFixture &f) {
                f.captures[0].capture.imageAssetName =
                    QStringLiteral("captures/capture-0/source.tiff");
            },
            K::unsupportedFormat,
            QStringLiteral("A source photo media type is unsupported or mismatched.") },
        { "media_type_mismatch",
            manifest([](Json &m) { firstCapture(m)["source"]["mediaType"] = "image/png"; }),
            K::unsupportedFormat,
            QStringLiteral("A source photo media type is unsupported or mismatched.") },
        { "file_name_with_nul", manifest([](Json &m) {
             // The length is passed because the text would otherwise end at the zero byte in the
             // middle.
             firstCapture(m)["source"]["originalFileName"] = std::string("a\0b", 3);
         }),
            K::invalidFile, QStringLiteral("A source photo filename is invalid.") },
        { "byte_length_differs",
            manifest([](Json &m) { firstCapture(m)["source"]["byteLength"] = 65; }), K::invalidFile,
            QStringLiteral("A source photo descriptor is invalid.") },
        { "sha_upper_case", manifest([](Json &m) {
             std::string sha = firstCapture(m)["source"]["sha256"];
             for (char &c : sha) {
                 // Digits stay as they are, so the digest has the same value in a spelling that is
                 // not accepted.
                 c = char(std::toupper(c));
             }
             firstCapture(m)["source"]["sha256"] = sha;
         }),
            K::invalidFile, QStringLiteral("A source photo descriptor is invalid.") },
        { "sort_order_negative", manifest([](Json &m) { firstCapture(m)["sortOrder"] = -1; }),
            K::invalidFile, QStringLiteral("A capture sort order is invalid.") },
        { "unknown_floor_level",
            manifest([](Json &m) { firstCapture(m)["floorLevelId"] = "level-9"; }), K::invalidFile,
            QStringLiteral("A capture references an unknown floor level.") },
        { "kind_number", manifest([](Json &m) { firstCapture(m)["kind"] = 3; }), K::invalidFile,
            QStringLiteral("The package is invalid: "), true },
        { "created_not_a_time",
            manifest([](Json &m) { firstCapture(m)["createdAt"] = "yesterday"; }), K::invalidFile,
            QStringLiteral("capture.createdAt must be an ISO-8601 timestamp.") },
        { "photo_sha_differs",
            manifest([](Json &m) { firstCapture(m)["source"]["sha256"] = std::string(64, 'a'); }),
            K::integrityMismatch,
            QStringLiteral("A source photo SHA-256 does not match its manifest.") },
    };
    return cases;
}

TEST_F(PackageReaderTest, RefusesEveryBrokenRuleWithItsKindAndMessage)
{
    for (const FailureCase &c : failureCases()) {
        SCOPED_TRACE(c.name);
        // One capture with a photo of 64 bytes; the case that declares 65 is off by one against
        // this size.
        PackageFixture fixture = PackageFixture::sample(1, 64);
        c.breakIt(fixture);
        // Two cases are called document_schema_6 and share this path, which works because each
        // package is opened before the next is written.
        const QString path =
            write(fixture, QString::fromLatin1(c.name) + QStringLiteral(".korvane"));
        if (QString::fromLatin1(c.name) == u"photo_sha_differs") {
            // Only a full open reads the photos.
            try {
                // The manifest holds a well-formed but wrong digest. A progressive open would
                // succeed with it, so expectFailure cannot be used.
                reader.openPackage(path);
                ADD_FAILURE() << "opened";
            } catch (const ViewerPackageException &failure) {
                EXPECT_EQ(failure.failure(), c.kind);
                EXPECT_EQ(failure.message(), c.message);
            }
            continue;
        }
        expectFailure(path, c.kind, c.message, c.prefixOnly);
    }
}

TEST_F(PackageReaderTest, RefusesBadFilesBeforeReadingThem)
{
    // The package itself is good, and only its extension is wrong in the first check.
    const PackageFixture fixture = PackageFixture::sample();
    expectFailure(write(fixture, QStringLiteral("package.zip")),
        ViewerPackageFailure::unsupportedFormat,
        QStringLiteral("The selected file must use the .korvane extension."));
    expectFailure(pathFor(QStringLiteral("missing.korvane")), ViewerPackageFailure::invalidFile,
        QStringLiteral("The selected package does not exist."));
    QFile empty(pathFor(QStringLiteral("empty.korvane")));
    // Opening for writing creates the file with no bytes in it.
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    expectFailure(empty.fileName(), ViewerPackageFailure::invalidFile,
        QStringLiteral("The selected package is empty."));
    QFile garbage(pathFor(QStringLiteral("garbage.korvane")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(100, 'g'));
    garbage.close();
    expectFailure(garbage.fileName(), ViewerPackageFailure::invalidFile,
        QStringLiteral("The ZIP container could not be decoded: "), true);

    // A sparse file of exactly 1 GiB passes the size test (and then is no zip); one byte more does
    // not.
    for (qint64 size : { qint64(1) << 30, (qint64(1) << 30) + 1 }) {
        // Both sizes are refused, and the question is for which reason. 1073741824 bytes must fail
        // with some other message, and 1073741825 with the one about the size.
        QFile big(pathFor(QStringLiteral("big-%1.korvane").arg(size)));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(size));
        big.close();
        try {
            // The mode makes no difference to the size test, so one is enough for such large
            // files.
            reader.openPackage(big.fileName(), true);
            ADD_FAILURE() << "opened";
        } catch (const ViewerPackageException &failure) {
            // Compares two truth values: the size message must appear exactly when the file is
            // over the limit.
            EXPECT_EQ(failure.message() == u"The selected package exceeds the 1 GB safety limit.",
                size > (qint64(1) << 30))
                << failure.what();
        }
        // Removed at once, as a file system without sparse files would really hold a gigabyte for
        // each.
        QFile::remove(big.fileName());
    }
    EXPECT_EQ(extractionFolders(), QStringList());
}

TEST_F(PackageReaderTest, LimitsAtTheirBoundsAreAccepted)
{
    // Declared sizes at the bounds pass the container tests; the package then fails later
    // for the extra entries, not for a limit.
    const auto laterFailure = [&](const char *name, std::function<void(Entries &)> edit) {
        SCOPED_TRACE(name);
        PackageFixture fixture = PackageFixture::sample();
        fixture.editEntries = edit;
        // The failure for unlisted entries comes after the container limits, so getting it proves
        // that the limits were passed.
        expectFailure(write(fixture, QString::fromLatin1(name) + QStringLiteral(".korvane")),
            ViewerPackageFailure::unsafeArchive,
            QStringLiteral("The package contains missing or unlisted entries."));
    };
    laterFailure("entry_at_200_mib", [](Entries &e) {
        e.push_back(
            { .name = "big", .data = "", .method = 0, .declaredUncompressedSize = 200 * kMiB });
    });
    laterFailure("total_at_2_gib", [](Entries &e) {
        // Takes off the manifest and the 64 bytes of the sample photo, so that the declared sizes
        // add up to exactly 2 GiB.
        qint64 rest = 2048 * kMiB - qint64(e[0].data.size()) - 64;
        for (int i = 0; rest > 0; ++i) {
            // Cut into pieces of at most 200 MiB, because a single entry may not be larger. Ten
            // full pieces and a last one of just under 48 MiB come out.
            const qint64 size = std::min<qint64>(rest, 200 * kMiB);
            e.push_back({ .name = "big/" + std::to_string(i),
                .data = "",
                .method = 0,
                .declaredUncompressedSize = uint32_t(size) });
            rest -= size;
        }
    });
    laterFailure("501_entries", [](Entries &e) {
        // With the manifest and the one photo this makes 501 entries, which is room for 500 photos
        // and their manifest.
        for (int i = 0; i < 499; ++i) {
            e.push_back({ .name = "extra/" + std::to_string(i), .data = "x" });
        }
    });

    // A manifest of exactly 16 MiB opens.
    PackageFixture padded = PackageFixture::sample();
    padded.editEntries = [](Entries &e) {
        // Blanks go in just before the last byte, where JSON allows them, so the text still
        // parses. Their number is what is missing to 16 MiB, so the entry ends up exactly at the
        // limit.
        e[0].data.insert(e[0].data.size() - 1, std::string(16 * kMiB - e[0].data.size(), ' '));
    };
    const ViewerProjectPackage package =
        reader.openPackage(write(padded, QStringLiteral("manifest_16_mib.korvane")));
    // The extracted manifest keeps its padding, so it is the text from the package and not one
    // written anew.
    EXPECT_EQ(
        QFileInfo(joinPath(package.extractionDirectory, QStringLiteral("manifest.json"))).size(),
        16 * kMiB);
    QDir(package.extractionDirectory).removeRecursively();
}

TEST_F(PackageReaderTest, FiveHundredCapturesInFourLevelsOfFolders)
{
    // 500 captures and four folder levels are both the highest accepted values; failureCases
    // refuses 501 and five.
    PackageFixture fixture = PackageFixture::sample(500, 8);
    fixture.editManifest = [](Json &m) {
        Json parent = m["folders"][0];
        // Three children below the root make four levels. The copy in parent is renewed in each
        // round, so every folder hangs below the previous one.
        for (int i = 1; i <= 3; ++i) {
            Json child = parent;
            child["id"] = "folder-" + std::to_string(i);
            child["isProjectRoot"] = false;
            child["parentFolderId"] = parent["id"];
            m["folders"].push_back(child);
            parent = child;
        }
    };
    const ViewerProjectPackage package = reader.openPackage(write(fixture), true);
    EXPECT_EQ(package.captures.size(), 500);
    EXPECT_EQ(package.folders.size(), 4);
    QDir(package.extractionDirectory).removeRecursively();
}

TEST_F(PackageReaderTest, PurposeFollowsTheKeyOrTheDocument)
{
    PackageFixture fixture = PackageFixture::sample(3, 16);
    // Three ways to state the purpose: a known key, which is taken as it is; no key, where the
    // document decides; and an unknown word, which reads as annotation and is not refused.
    fixture.editManifest = [](Json &m) {
        m["captures"][0]["purpose"] = "photoOnly";
        m["captures"][1].erase("purpose");
        m["captures"][2]["purpose"] = "draft";
        // A name for an original image may stand in the manifest, but it is not passed on to the
        // capture, as the check below shows.
        m["captures"][0]["sourceImageAssetName"] = "captures/capture-0/original.jpg";
    };
    const ViewerProjectPackage package = reader.openPackage(write(fixture), true);
    EXPECT_EQ(package.captures[0].capture.purpose(), KorvaneCapturePurpose::photoOnly);
    EXPECT_EQ(
        package.captures[1].capture.purpose(), KorvaneCapturePurpose::photoOnly); // empty document
    EXPECT_EQ(package.captures[2].capture.purpose(), KorvaneCapturePurpose::annotation);
    EXPECT_FALSE(package.captures[0].capture.sourceImageAssetName);
    QDir(package.extractionDirectory).removeRecursively();
}

} // namespace
} // namespace korvane::korvane_viewer_package_reader_test
