/*
 * Builds new revisions of an open package, each with one more photo, and checks what is refused,
 * what is written and what is left on disk. OpenPackage writes a fixture to a file and opens it
 * with the real reader; photoRequest supplies a valid request that each test then alters. A
 * successful build is read back with the same reader, while a refused one is compared by its
 * message through refusalOf. Artifacts and opened packages own files on disk, so they are
 * disposed, and the disposal awaited, before folders are counted or removed.
 */
#include "transfer/viewer_cloud_photo_package.h"

#include "base/files.h"
#include "base/sha256.h"
#include "model/korvane_viewer_package_reader.h"
#include "support/package_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

namespace korvane::viewer_cloud_photo_package_test {

using namespace Qt::StringLiterals;
using testing::PackageFixture;

const QString kLinkText = u"Povezana fotografija nima veljavnega izvornega tlorisa ali točke."_s;

// An open package: two photos in "space-1" (sort orders 3 and 7), a floor plan of level
// "level-1" in "space-2", and a project with that one level.
class OpenPackage
{
public:
    // The package ends up with photoCount + 1 captures, because the floor plan is added after the
    // photos. That extra one matters wherever captures are counted.
    explicit OpenPackage(int photoCount = 2)
    {
        PackageFixture fixture = PackageFixture::sample(photoCount, 48);
        fixture.project.floorLevels = { { u"level-1"_s, u"Pritličje"_s, 0 } };
        // Copying the first space keeps its other fields, so only the id and name set below differ
        // from those of "space-1".
        KorvaneSpace plans = fixture.spaces[0];
        plans.id = u"space-2"_s;
        plans.name = u"Tlorisi"_s;
        fixture.spaces.append(plans);
        // Both indexes exist only from two photos on. The gap between 3 and 7 shows whether a new
        // photo's order follows the highest one (8) or the number of photos.
        if (photoCount >= 2) {
            fixture.captures[0].capture.sortOrder = 3;
            fixture.captures[1].capture.sortOrder = 7;
        }
        testing::FixtureCapture plan;
        plan.capture = PackageFixture::makeCapture(
            u"plan-1"_s, fixture.project.id, fixture.folders[0].id, plans.id);
        plan.capture.kind = KorvaneCaptureKind::floorPlan;
        plan.capture.floorLevelId = u"level-1"_s;
        plan.photo = PackageFixture::photoBytes(900, 48);
        fixture.captures.push_back(plan);
        const QString path = fixture.writeTo(joinPath(m_folder.path(), u"open.korvane"_s));
        package = KorvaneViewerPackageReader().openPackage(path);
    }
    // Waits for the disposal because m_folder is destroyed right after this body and takes the
    // package file with it.
    ~OpenPackage() { package.dispose().waitForFinished(); }

    // Writes plain filler bytes, not an image. Requests with such files succeed, so a test may
    // choose the type by the name alone; a length of 0 gives an empty file. The file is flushed
    // when the local QFile goes out of scope.
    QString photo(const QString &name, qint64 length = 32) const
    {
        const QString path = joinPath(m_folder.path(), name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(length, 'p'));
        return path;
    }

    ViewerProjectPackage package;

private:
    QTemporaryDir m_folder;
};

// No value means that the action went through. The "file: " prefix tells a FileException from a
// FormatException with the same text; an exception of another type passes on and fails the test.
std::optional<QString> refusalOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const FormatException &error) {
        return error.message();
    } catch (const FileException &error) {
        return u"file: "_s + error.message();
    }
    return std::nullopt;
}

// Other test programs make revision folders in the shared temporary folder at the same time, so
// a test that counts them points the temporary folder at one of its own while it runs.
class OwnTemporaryFolder
{
public:
    // Members are initialised in the order of their declaration, so m_folder is created under the
    // old temporary folder and the old value is saved before TMPDIR is replaced.
    OwnTemporaryFolder()
        : m_hadOld(qEnvironmentVariableIsSet("TMPDIR"))
        , m_old(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(m_folder.path()));
    }
    ~OwnTemporaryFolder()
    {
        // qgetenv gives an empty value both for an unset and for an empty variable, so m_hadOld
        // decides which state to restore. This body runs before m_folder is removed, so TMPDIR
        // does not go on naming a deleted folder.
        if (m_hadOld) {
            qputenv("TMPDIR", m_old);
        } else {
            qunsetenv("TMPDIR");
        }
    }

private:
    QTemporaryDir m_folder;
    bool m_hadOld;
    QByteArray m_old;
};

int revisionFolders()
{
    return QDir(QDir::tempPath())
        .entryList({ u"korvane-viewer-cloud-revision-*"_s }, QDir::Dirs)
        .size();
}

// A request that passes as it stands, with no floor level, link or names. Tests change single
// fields, so a refusal can be traced to the field changed.
ViewerCloudPhotoRequest photoRequest(const QString &file)
{
    return { .targetFolderId = u"folder-root"_s,
        .targetSpaceId = u"space-1"_s,
        .photoFile = file,
        .width = 4000,
        .height = 3000 };
}

TEST(ViewerCloudPhotoPackage, EveryRuleRefusesWithItsOwnText)
{
    const OpenPackage open;
    const QString jpg = open.photo(u"slika.jpg"_s);
    // Copies of the open project, each with one flaw. twinLevels holds "Pritličje" and "
    // pritličje ", which are equal once trimmed and compared without case; levelGone drops the
    // level that "plan-1" still uses.
    KorvaneProject otherProject = open.package.project;
    otherProject.id = u"project-2"_s;
    KorvaneProject twinLevels = open.package.project;
    twinLevels.floorLevels.append({ u"level-2"_s, u"  pritličje "_s, 1 });
    KorvaneProject levelGone = open.package.project;
    levelGone.floorLevels.clear();

    struct Case
    {
        const char *name;
        std::function<void(ViewerCloudPhotoRequest &)> change;
        std::optional<QString> refusal;
    };
    // Some of the changes capture locals by reference and run later in the loop, so those locals
    // have to be declared before it and outlive it. Each row expects one text, which shows which
    // rule answered.
    const QList<Case> cases = {
        { "a valid photo", [](ViewerCloudPhotoRequest &) {}, std::nullopt },
        { "a space of another folder", [](auto &r) { r.targetFolderId = u"folder-x"_s; },
            u"Izbrani prostor ne pripada odprtemu Cloud projektu."_s },
        { "no photo file", [&](auto &r) { r.photoFile = jpg + u".gone"_s; },
            u"file: Izbrana fotografija ne obstaja."_s },
        { "an empty photo", [&](auto &r) { r.photoFile = open.photo(u"prazna.jpg"_s, 0); },
            u"Fotografija je prazna ali presega varnostno omejitev 200 MB."_s },
        { "a width of 65,536", [](auto &r) { r.width = 65536; },
            u"Dimenzije fotografije niso veljavne."_s },
        { "a recorded name of 256", [](auto &r) { r.originalFileName = QString(256, u'x'); },
            u"Ime fotografije ni veljavno."_s },
        { "a heic photo", [&](auto &r) { r.photoFile = open.photo(u"slika.heic"_s); },
            u"Podprti so JPG, PNG in WebP."_s },
        { "a photo name of 81", [](auto &r) { r.photoName = QString(81, u'n'); },
            u"Ime fotografije mora vsebovati največ 80 znakov."_s },
        { "another project's record", [&](auto &r) { r.projectOverride = otherProject; },
            u"Posodobljena struktura ne pripada odprtemu projektu."_s },
        { "levels differing in case and spaces", [&](auto &r) { r.projectOverride = twinLevels; },
            u"Struktura etaž ni veljavna."_s },
        { "a used level removed", [&](auto &r) { r.projectOverride = levelGone; },
            u"Posodobljena struktura ne vsebuje vseh uporabljenih etaž."_s },
        { "an unknown level", [](auto &r) { r.floorLevelId = u"level-9"_s; },
            u"Izbrana etaža ne pripada projektu."_s },
        { "a plan without level", [](auto &r) { r.kind = KorvaneCaptureKind::floorPlan; },
            u"Tloris mora biti dodeljen etaži."_s },
        { "a position without plan",
            [](auto &r) {
                r.linkPosition = NormalizedPoint{ 0.5, 0.5 };
            },
            kLinkText },
        { "a link to a photo",
            [](auto &r) {
                r.linkPosition = NormalizedPoint{ 0.5, 0.5 };
                r.linkedFromCaptureId = u"capture-0"_s;
            },
            kLinkText },
        { "a link from another level",
            [](auto &r) {
                // The plan exists and lies on "level-1", but photoRequest sets no floor level, so
                // the levels of photo and plan do not match.
                r.linkPosition = NormalizedPoint{ 0.5, 0.5 };
                r.linkedFromCaptureId = u"plan-1"_s;
            },
            kLinkText },
    };
    // Has to exist before the first count. The photos made by the cases go to the folder of
    // OpenPackage by full path, so they do not disturb the counting.
    const OwnTemporaryFolder ownTemporaryFolder;
    const int foldersBefore = revisionFolders();
    const ViewerCloudPhotoPackageService service;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ViewerCloudPhotoRequest request = photoRequest(jpg);
        c.change(request);
        // Declared outside the lambda so that the artifact outlives the build and can be disposed.
        // After a refusal it is still default-constructed, and disposing it has to be harmless.
        ViewerCloudRevisionArtifact artifact;
        EXPECT_EQ(
            refusalOf([&] { artifact = service.createNow(open.package, request); }), c.refusal);
        artifact.dispose().waitForFinished();
    }
    EXPECT_EQ(revisionFolders(), foldersBefore);
}

// The floor plan counts towards the limit. With 498 photos the package holds 499 captures and the
// new one is the 500th; with 499 it already holds 500 and the build is refused.
TEST(ViewerCloudPhotoPackage, AtMost500Photos)
{
    const ViewerCloudPhotoPackageService service;
    for (const int photos : { 498, 499 }) {
        SCOPED_TRACE(photos);
        const OpenPackage open(photos); // plus the floor plan
        ViewerCloudRevisionArtifact artifact;
        const auto refusal = refusalOf([&] {
            artifact = service.createNow(open.package, photoRequest(open.photo(u"a.jpg"_s)));
        });
        EXPECT_EQ(refusal,
            photos == 498 ? std::nullopt
                          : std::optional(u"Projekt je dosegel omejitev 500 fotografij."_s));
        artifact.dispose().waitForFinished();
    }
}

TEST(ViewerCloudPhotoPackage, ThePathAndMediaTypeFollowTheFilesOwnExtension)
{
    const OpenPackage open;
    struct Case
    {
        QString file;
        std::optional<QString> originalFileName;
        QString pathEnd;
        QString mediaType;
        QString recordedName;
    };
    // The extension is lower-cased but otherwise kept, so .jpeg does not become .jpg. In the last
    // row the recorded name ends in .jpg while the file is a .png: path and media type follow the
    // file, and the recorded name is only trimmed.
    const QList<Case> cases = {
        { u"IMG_1.JPG"_s, std::nullopt, u"/source.jpg"_s, u"image/jpeg"_s, u"IMG_1.JPG"_s },
        { u"b.jpeg"_s, std::nullopt, u"/source.jpeg"_s, u"image/jpeg"_s, u"b.jpeg"_s },
        { u"c.webp"_s, std::nullopt, u"/source.webp"_s, u"image/webp"_s, u"c.webp"_s },
        { u"d.png"_s, u" posnetek.jpg "_s, u"/source.png"_s, u"image/png"_s, u"posnetek.jpg"_s },
    };
    const ViewerCloudPhotoPackageService service;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        ViewerCloudPhotoRequest request = photoRequest(open.photo(c.file));
        request.originalFileName = c.originalFileName;
        const ViewerCloudRevisionArtifact artifact = service.createNow(open.package, request);
        EXPECT_EQ(QFileInfo(artifact.file).fileName(), artifact.selectedCaptureId + u".korvane"_s);
        EXPECT_EQ(artifact.sha256, sha256HexOfFile(artifact.file));
        EXPECT_EQ(artifact.byteLength, QFileInfo(artifact.file).size());
        const ViewerProjectPackage written =
            KorvaneViewerPackageReader().openPackage(artifact.file);
        ASSERT_EQ(written.captures.size(), open.package.captures.size() + 1);
        // Refers into the list held by `written`, so the checks on it come before that package is
        // disposed. The new capture is expected at the end of the list.
        const ViewerCapture &added = written.captures.last();
        EXPECT_EQ(added.capture.id, artifact.selectedCaptureId);
        EXPECT_TRUE(added.capture.imageAssetName.endsWith(c.pathEnd));
        EXPECT_EQ(added.mediaType, c.mediaType);
        EXPECT_EQ(added.capture.originalFileName, c.recordedName);
        EXPECT_EQ(added.capture.sortOrder, 8); // after 3 and 7
        EXPECT_EQ(added.capture.roomName, u"Kuhinja"_s);
        EXPECT_EQ(written.project.updatedAt.microsecondsSinceEpoch,
            artifact.exportedAt.microsecondsSinceEpoch);
        written.dispose().waitForFinished();
        artifact.dispose().waitForFinished();
    }
}

TEST(ViewerCloudPhotoPackage, ALinkedPhotoPutsAMarkerOnItsPlan)
{
    const OpenPackage open;
    const QString pair = QString::fromUtf16(u"\U0001F3E0");
    struct Case
    {
        const char *name;
        QString photoName;
        qsizetype labelLength;
    };
    // A marker label holds at most 50 UTF-16 units. In the second row 49 letters are followed by a
    // two-unit character, and cutting at 50 would leave half of it, so the label stops at 49. The
    // photo's own name is kept in full.
    const QList<Case> cases = {
        { "80 units", QString(80, u'n'), 50 },
        { "a surrogate pair over units 50 and 51", QString(49, u'n') + pair + u"konec"_s, 49 },
    };
    const ViewerCloudPhotoPackageService service;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ViewerCloudPhotoRequest request = photoRequest(open.photo(u"link.jpg"_s));
        request.photoName = c.photoName;
        request.floorLevelId = u"level-1"_s;
        request.linkedFromCaptureId = u"plan-1"_s;
        request.linkPosition = NormalizedPoint{ 0.25, 0.75 };
        const ViewerCloudRevisionArtifact artifact = service.createNow(open.package, request);
        const ViewerProjectPackage written =
            KorvaneViewerPackageReader().openPackage(artifact.file);
        const ViewerCapture *plan = written.captureById(u"plan-1"_s);
        ASSERT_NE(plan, nullptr);
        const MeasurementDocument &before = open.package.captureById(u"plan-1"_s)->capture.document;
        EXPECT_EQ(plan->capture.document.revision, before.revision + 1);
        ASSERT_EQ(plan->capture.document.markers.size(), before.markers.size() + 1);
        const SketchMarker &marker = plan->capture.document.markers.back();
        EXPECT_EQ(marker.label.size(), c.labelLength);
        EXPECT_EQ(marker.symbol, SketchMarkerSymbol::photoLink);
        EXPECT_EQ(marker.targetCaptureId, artifact.selectedCaptureId);
        const ViewerCapture *added = written.captureById(artifact.selectedCaptureId);
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->capture.photoName, c.photoName);
        ASSERT_TRUE(added->capture.floorPlanContext.has_value());
        // The link runs both ways: the marker targets the new photo, and the photo names the
        // marker and its plan. Both ids have to agree, or one direction would lead nowhere.
        EXPECT_EQ(added->capture.floorPlanContext->anchorId, marker.id);
        EXPECT_EQ(added->capture.floorPlanContext->floorPlanCaptureId, u"plan-1"_s);
        written.dispose().waitForFinished();
        artifact.dispose().waitForFinished();
    }
}

TEST(ViewerCloudPhotoPackage, AnAlteredPhotoStopsTheBuildAndLeavesNothing)
{
    const OpenPackage open;
    const OwnTemporaryFolder ownTemporaryFolder;
    const int foldersBefore = revisionFolders();
    QFile altered(open.package.captures[1].sourcePath);
    // ReadWrite does not truncate, so writing "X" replaces the first byte and leaves the length
    // unchanged. The change can then be told by the hash but not by the size.
    ASSERT_TRUE(altered.open(QIODevice::ReadWrite));
    altered.write("X");
    altered.close();
    EXPECT_EQ(refusalOf([&] {
        ViewerCloudPhotoPackageService().createNow(
            open.package, photoRequest(open.photo(u"z.jpg"_s)));
    }),
        u"Obstoječa fotografija ne prestane ponovnega SHA-256 preverjanja."_s);
    EXPECT_EQ(revisionFolders(), foldersBefore);
}

} // namespace korvane::viewer_cloud_photo_package_test
