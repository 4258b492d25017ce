/*
 * Writes edited project revisions and checks the result: a sample package is built and opened by
 * the real reader, the service turns it plus edited documents or overrides into a new
 * revision.korvane in a temporary folder, and the tests inspect the zip, its manifest or the
 * reopened project. The fixture points TMPDIR at a folder private to the running test, so leftover
 * revision folders can be listed. Refusals are therefore checked twice, by message and by the
 * absence of a folder. A written revision keeps its folder until dispose() finishes, so tests that
 * produce one dispose of it before they end.
 */
#include "model/viewer_edited_package_service.h"

#include "base/sha256.h"
#include "model/korvane_viewer_package_reader.h"
#include "model/package_format.h"
#include "model/zip_container.h"
#include "support/package_fixture.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace korvane::viewer_edited_package_service_test {
namespace {

using testing::PackageFixture;

// Keeps this thread's event loop turning instead of blocking, so work that needs events delivered
// here can still complete. The last processEvents handles what was posted just as the future
// finished. There is no timeout, so a future that never finishes hangs the test.
template <typename T>
void waitFor(const QFuture<T> &future)
{
    while (!future.isFinished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QCoreApplication::processEvents();
}

// Googletest builds a new fixture object for each test, so changes to m_base or to its files on
// disk do not carry over to the next one.
class EditedPackageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_root = QDir(testing::testOutputDir(QStringLiteral("edited_package")))
                     .filePath(QString::fromLatin1(info->name()));
        // Whatever an earlier run left under this test's name goes first, since a stale revision
        // folder would fail the checks for an empty list.
        QDir(m_root).removeRecursively();
        QDir().mkpath(m_root + QStringLiteral("/tmp"));
        // Has to be read before the next line replaces it, because TearDown puts this value back
        // for later tests in the same process.
        m_previousTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(m_root + QStringLiteral("/tmp")));
        PackageFixture fixture = PackageFixture::sample(3, 4000);
        KorvaneFloorLevel level;
        level.id = QStringLiteral("level-1");
        level.name = QStringLiteral("Pritličje");
        fixture.project.floorLevels.append(level);
        // Ties the third capture to level-1. The refusal of a project without levels depends on
        // this link.
        fixture.captures[2].capture.floorLevelId = level.id;
        m_base = reader.openPackage(fixture.writeTo(m_root + QStringLiteral("/base.korvane")));
    }
    void TearDown() override
    {
        QDir(m_base.extractionDirectory).removeRecursively();
        qputenv("TMPDIR", m_previousTemp);
    }

    QStringList revisionFolders() const
    {
        return QDir(m_root + QStringLiteral("/tmp"))
            .entryList({ QStringLiteral("korvane-viewer-edited-revision-*") },
                QDir::Dirs | QDir::NoDotAndDotDot);
    }

    // Uses the synchronous createNow, so the exception arrives right here. ADD_FAILURE records a
    // missing exception without leaving the function, so the folder check below still runs. That
    // check expects no revision folder at all, so do not call this while a written artifact is
    // still undisposed.
    void expectRefused(const ViewerEditedPackageService::Documents &documents,
        const ViewerRevisionOverrides &overrides, const QString &message,
        const QString &selected = QStringLiteral("capture-0"))
    {
        try {
            service.createNow(m_base, documents, selected, overrides);
            ADD_FAILURE() << "written";
        } catch (const FormatException &failure) {
            EXPECT_EQ(failure.message(), message);
        }
        EXPECT_EQ(revisionFolders(), QStringList());
    }

    const KorvaneViewerPackageReader reader{};
    const ViewerEditedPackageService service{};
    ViewerProjectPackage m_base;
    QString m_root;
    QByteArray m_previousTemp;
};

TEST_F(EditedPackageTest, AnEditedDocumentReopensWithOnlyItsCaptureUpdated)
{
    // The number 7 is the marker that has to survive writing and reopening.
    MeasurementDocument edited = m_base.captures[1].capture.document.copyWith({ .revision = 7 });
    const QFuture<ViewerCloudRevisionArtifact> created = service.create(
        m_base, { { QStringLiteral("capture-1"), edited } }, QStringLiteral("capture-1"));
    waitFor(created);
    const ViewerCloudRevisionArtifact artifact = created.result();
    EXPECT_EQ(QFileInfo(artifact.file).fileName(), QStringLiteral("revision.korvane"));
    EXPECT_TRUE(QFileInfo(artifact.file)
                    .absolutePath()
                    .contains(QStringLiteral("korvane-viewer-edited-revision-")));
    // Length and digest are compared with the finished file, which would expose values taken
    // before the last byte was written.
    EXPECT_EQ(artifact.byteLength, QFileInfo(artifact.file).size());
    EXPECT_EQ(artifact.sha256, sha256HexOfFile(artifact.file));
    EXPECT_EQ(artifact.selectedCaptureId, QStringLiteral("capture-1"));

    {
        // The enclosing block ends the container's life before the same file is opened again by
        // the reader and later disposed of.
        ZipContainer zip(artifact.file, 10);
        // One manifest and three photos make four entries, and the manifest has to come first.
        ASSERT_EQ(zip.entries().size(), 4u);
        EXPECT_EQ(zip.entries()[0].name, QStringLiteral("manifest.json"));
        // Method 8 is deflate in the zip format; a stored entry would carry 0.
        for (const ZipEntry &entry : zip.entries()) {
            EXPECT_EQ(entry.method, 8) << entry.name.toStdString();
        }
        std::string manifestText;
        // The callback appends rather than assigns, so the text is right however many pieces the
        // data comes in.
        zip.extract(zip.entries()[0], package::kMaxManifestBytes,
            [&](const char *data, qint64 length) { manifestText.append(data, size_t(length)); });
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test: 0 on a match, npos otherwise. It works on the raw text because parsing would lose
        // the indentation that it pins down.
        EXPECT_EQ(
            manifestText.rfind(
                "{\n  \"format\": \"com.ostrel.korvane.project-package\",\n  \"schemaVersion\": 4,",
                0),
            0u);
        const Json manifest = parseJson(manifestText);
        QStringList capabilities;
        for (const Json &capability : manifest["documentContract"]["capabilities"]) {
            capabilities << qStringFromJson(capability);
        }
        EXPECT_EQ(capabilities, package::writtenCapabilities());
        EXPECT_EQ(manifest["exportedAt"], formatIso8601Utc(artifact.exportedAt).toStdString());
    }

    const ViewerProjectPackage reopened =
        reader.openPackage(artifact.file.left(artifact.file.size()));
    ASSERT_EQ(reopened.captures.size(), 3);
    EXPECT_EQ(reopened.captures[1].capture.document.revision, 7);
    // A single instant, artifact.exportedAt, is stamped on the edited capture, its document and
    // the project.
    EXPECT_TRUE(reopened.captures[1].capture.updatedAt.isSameMoment(artifact.exportedAt));
    EXPECT_TRUE(reopened.captures[1].capture.document.updatedAt.isSameMoment(artifact.exportedAt));
    for (int i : { 0, 2 }) {
        EXPECT_TRUE(reopened.captures[i].capture.updatedAt.isSameMoment(
            m_base.captures[i].capture.updatedAt));
        EXPECT_EQ(reopened.captures[i].sha256, m_base.captures[i].sha256);
    }
    EXPECT_TRUE(reopened.project.updatedAt.isSameMoment(artifact.exportedAt));
    QDir(reopened.extractionDirectory).removeRecursively();

    waitFor(artifact.dispose());
    EXPECT_EQ(revisionFolders(), QStringList());
}

// Every input here breaks one relation between parts of the project, and the distinct messages
// show which check caught it.
TEST_F(EditedPackageTest, RefusesWhatItCannotWrite)
{
    const MeasurementDocument document = m_base.captures[0].capture.document;
    expectRefused({}, {}, QStringLiteral("Projekt nima dokumentov za shranjevanje."));
    // The key says capture-1 but the document was taken from capture-0.
    expectRefused({ { QStringLiteral("capture-1"), document } }, {},
        QStringLiteral("Urejeni dokument ne pripada izbrani fotografiji."));
    expectRefused({ { QStringLiteral("capture-0"), document } }, {},
        QStringLiteral("Izbrana fotografija ne pripada odprtemu projektu."),
        QStringLiteral("nobody"));

    KorvaneProject withoutLevels = m_base.project;
    withoutLevels.floorLevels.clear();
    expectRefused({}, { .project = withoutLevels },
        QStringLiteral("Etaže ni mogoče odstraniti, dokler vsebuje tlorise ali fotografije."));
    KorvaneProject twinLevels = m_base.project;
    // The appended copy repeats the id level-1, while the link from the third capture stays
    // intact.
    twinLevels.floorLevels.append(twinLevels.floorLevels[0]);
    expectRefused({}, { .project = twinLevels }, QStringLiteral("Struktura etaž ni veljavna."));

    QList<KorvaneFolder> twoRoots = m_base.folders;
    twoRoots.append(twoRoots[0]);
    // With an id of its own the copy is no mere duplicate, so what remains wrong is the second
    // root.
    twoRoots.last().id = QStringLiteral("folder-2");
    expectRefused(
        {}, { .folders = twoRoots }, QStringLiteral("Projekt ima več kot eno korensko mapo."));

    QList<ViewerCapture> lost = m_base.captures;
    lost[0].capture.spaceId = QStringLiteral("space-9");
    expectRefused(
        {}, { .captures = lost }, QStringLiteral("Fotografija nima veljavne mape in prostora."));
}

// These inputs hold together as a project but break limits on single values, such as a room name
// of 81 characters. They share one message, so the trace name is what tells a failing case apart.
TEST_F(EditedPackageTest, RefusesARevisionTheReaderWouldRefuse)
{
    const struct
    {
        const char *name;
        std::function<void(KorvaneCapture &)> breakIt;
    } cases[] = {
        { "room_name_81", [](KorvaneCapture &c) { c.roomName = QString(81, u'r'); } },
        { "photo_name_256", [](KorvaneCapture &c) { c.photoName = QString(256, u'p'); } },
        { "width_zero", [](KorvaneCapture &c) { c.imageWidth = 0; } },
        { "bad_id", [](KorvaneCapture &c) { c.id = QStringLiteral("a b"); } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new copy per round keeps the damage of one case out of the next.
        QList<ViewerCapture> captures = m_base.captures;
        c.breakIt(captures[0].capture);
        expectRefused(
            {}, { .captures = captures }, QStringLiteral("Revizija ne ustreza pravilom paketa."));
    }
    KorvaneProject longName = m_base.project;
    longName.name = QString(81, u'n');
    expectRefused(
        {}, { .project = longName }, QStringLiteral("Revizija ne ustreza pravilom paketa."));
}

TEST_F(EditedPackageTest, APhotoChangedOnDiskIsRefused)
{
    QFile photo(m_base.captures[2].sourcePath);
    // ReadWrite opens without truncating, so the seven letters written at offset 10 replace bytes
    // 10 to 16 and leave the rest of the photo as it was.
    ASSERT_TRUE(photo.open(QIODevice::ReadWrite));
    photo.seek(10);
    photo.write("changed");
    photo.close();
    // The edit belongs to capture-0 while the damaged photo belongs to the third capture, so
    // photos without edits must be hashed again too.
    const MeasurementDocument document = m_base.captures[0].capture.document;
    const QFuture<ViewerCloudRevisionArtifact> created = service.create(
        m_base, { { QStringLiteral("capture-0"), document } }, QStringLiteral("capture-0"));
    waitFor(created);
    try {
        // Waiting rethrows the exception stored in the future. The temporary copy shares the state
        // of the const future and can be waited on.
        QFuture<ViewerCloudRevisionArtifact>(created).waitForFinished();
        ADD_FAILURE() << "written";
    } catch (const FormatException &failure) {
        EXPECT_EQ(failure.message(),
            QStringLiteral("Fotografija projekta ne prestane ponovnega SHA-256 preverjanja."));
    }
    EXPECT_EQ(revisionFolders(), QStringList());
}

// Both fields are set on the same capture, and the manifest entry shows their different fate: the
// context that names capture-1 is left out, the source asset name is written unchanged.
TEST_F(EditedPackageTest, DropsContextsOfLostFloorPlansAndKeepsSourceAssetNames)
{
    QList<ViewerCapture> captures = m_base.captures;
    captures[0].capture.floorPlanContext =
        KorvaneFloorPlanContext{ QStringLiteral("capture-1"), { 0.5, 0.5 } };
    captures[0].capture.sourceImageAssetName = QStringLiteral("captures/capture-0/original.jpg");
    // No document is passed, so the captures override alone is enough to write a revision, and the
    // selected id may be project-1 instead of a capture's id.
    const ViewerCloudRevisionArtifact artifact =
        service.createNow(m_base, {}, QStringLiteral("project-1"), { .captures = captures });
    ZipContainer zip(artifact.file, 10);
    std::string manifestText;
    zip.extract(zip.entries()[0], package::kMaxManifestBytes,
        [&](const char *data, qint64 length) { manifestText.append(data, size_t(length)); });
    zip.close();
    const Json entry = parseJson(manifestText)["captures"][0];
    EXPECT_FALSE(entry.contains("floorPlanContext"));
    EXPECT_EQ(entry["sourceImageAssetName"], "captures/capture-0/original.jpg");
    // A missing level is written as an explicit null, unlike the context, whose key is absent.
    EXPECT_EQ(entry["floorLevelId"], nullptr);
    EXPECT_EQ(artifact.selectedCaptureId, QStringLiteral("project-1"));
    waitFor(artifact.dispose());
}

TEST_F(EditedPackageTest, PreservationKeepsMetadataOfTheSamePhotoOnly)
{
    ViewerCapture previous = m_base.captures[0];
    // An empty list still counts as a value. The checks below ask whether the field is set, not
    // whether it holds anchors.
    previous.capture.tarnelRoomAnchors = QList<TarnelRoomAnchor>{};
    ViewerCapture refreshed = m_base.captures[0];
    EXPECT_TRUE(preserveViewerCaptureMetadata(refreshed, previous).capture.tarnelRoomAnchors);

    ViewerCapture otherPhoto = refreshed;
    // A different digest means a different photo, so the capture must come back exactly as it went
    // in.
    otherPhoto.sha256 = QString(64, u'b');
    EXPECT_EQ(preserveViewerCaptureMetadata(otherPhoto, previous), otherPhoto);

    ViewerProjectPackage previousPackage = m_base;
    previousPackage.captures[0] = previous;
    // The package version merges metadata into the first argument, and the extraction directory
    // stays that of the first argument as well.
    const ViewerProjectPackage merged = preserveViewerPackageMetadata(m_base, previousPackage);
    EXPECT_TRUE(merged.captures[0].capture.tarnelRoomAnchors);
    EXPECT_EQ(merged.extractionDirectory, m_base.extractionDirectory);
    EXPECT_EQ(preserveViewerPackageMetadata(m_base, m_base), m_base);
}

} // namespace
} // namespace korvane::viewer_edited_package_service_test
