// The cloud cards' previews through the real gateway, on a page wired as the program wires it:
// the card of a published three-photo project shows its first photo and the count 3 after the
// start-up refresh, and archiving that photo gives the card a new key and a picture of the
// second photo with the count 2 after the next refresh.
#include "base/background_work.h"
#include "home/cloud_preview_controller.h"
#include "home/home_card_pictures.h"
#include "home/home_page_sync.h"
#include "home/page_home.h"
#include "model/korvane_viewer_package_reader.h"
#include "support/package_fixture.h"
#include "sync/cloud_library_state.h"
#include "sync/cloud_sync_fakes.h"
#include "sync/page/page_cloud_sync.h"
#include "transfer/transfer_machine.h"
#include "transfer/viewer_cloud_revision_publish.h"
#include "transfer/viewer_cloud_transfers.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

namespace korvane::cloud_preview_end_to_end_test {
namespace {

using namespace korvane::testing;
using namespace Qt::StringLiterals;

// Indexed by capture position, so capture-0 is red, capture-1 green and capture-2 blue. Each pair
// differs by at least 140 in some channel, far beyond the tolerance of near(), so one seen colour
// can match only one of them.
const QColor kPhotoColours[] = { QColor(200, 30, 30), QColor(30, 180, 60), QColor(30, 40, 200) };

// The plain 16:9 image has the same proportions as the 720 by 405 preview checked later.
std::string jpegOf(const QColor &colour)
{
    QImage image(160, 90, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes.toStdString();
}

// JPEG coding shifts colours slightly, hence 24 steps of slack per channel: an expected red of 200
// accepts 176 to 224.
bool near(const QColor &seen, const QColor &expected)
{
    return std::abs(seen.red() - expected.red()) <= 24
        && std::abs(seen.green() - expected.green()) <= 24
        && std::abs(seen.blue() - expected.blue()) <= 24;
}

// A picture that can't be decoded yields an invalid colour, whose channels read as 0. That is not
// near any of the photo colours, so the expectation fails without a separate null check.
QColor centreOf(const QByteArray &jpeg)
{
    const QImage image = QImage::fromData(jpeg, "JPEG");
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

// Call publishThreePhotos() before startPage(), so that the project is already there for the
// start-up refresh. library(), home() and cardShowing() dereference the page and work only once
// startPage() has created it.
struct PreviewMachine : TransferMachine
{
    QTemporaryDir files;
    SyncLog log = std::make_shared<QStringList>();
    std::shared_ptr<FakeRealtimeTimers> timers = std::make_shared<FakeRealtimeTimers>();
    std::unique_ptr<KorvaneViewerPage> page;

    // The transfers are installed here because publishThreePhotos() fetches them from the service
    // through viewerCloudTransfersOf().
    PreviewMachine() { useViewerCloudTransfers(*service); }

    ~PreviewMachine()
    {
        // The page goes first and the background jobs are then waited for, all while the temporary
        // directory, the timers and the service of the base still exist. Members and base are
        // destroyed only after this body ends.
        page.reset();
        korvane::backgroundPool()->waitForDone();
    }

    // Publishes a package of three photos, red, green and blue, as the project's first revision.
    void publishThreePhotos()
    {
        PackageFixture fixture = PackageFixture::sample(3);
        for (int index = 0; index < 3; ++index) {
            fixture.captures[size_t(index)].photo = jpegOf(kPhotoColours[index]);
            fixture.captures[size_t(index)].capture.document.revision = 1;
        }
        const QString file = fixture.writeTo(files.filePath(u"hisa.korvane"_s));
        // The publish call takes its project id, time stamp and hash from the package as read
        // back. The package is disposed of only after the awaited publish has finished.
        const ViewerProjectPackage package = awaitLong(KorvaneViewerPackageReader().open(file));
        awaitLong(viewerCloudTransfersOf(*service)->publish().publishVerifiedPackage(
            QFileInfo(file).size(), std::nullopt, ViewerCloudRevisionPublish::projectCreateKind(),
            *service->account(), file, package.project.id, u"Hiša"_s, package.project.updatedAt,
            package.sha256));
        awaitLong(package.dispose());
    }

    // The page with its home library and its cloud synchronisation, the cards' pictures wired
    // into both as the program wires them.
    bool startPage()
    {
        // Both the home factory and the cloud synchronisation have to be in the services before
        // startSyncPage() receives them. The two lambdas take the page as an argument because it
        // doesn't exist yet when they are written.
        PageServices services = syncPageServices(files, log);
        services.home = pageHomeFactory([](KorvaneViewerPage &made) {
            HomeScreenSeams seams;
            seams.library = homePageCloudLibrary(made);
            seams.pictures = homeCardPictures(made);
            return seams;
        });
        useViewerCloudSync(services, ViewerCloudServiceHandle(service.get()),
            { .timers = timers, .parts = [](CloudSyncParts &parts, KorvaneViewerPage &made) {
                 parts.pictures = homeCloudProjectPictures(made);
             } });
        page = startSyncPage(services, service.get());
        // Waiting for live alone would not do: the list counts as ready only when no load is
        // running either.
        return runUntil([&] { return library().live && !library().loading; }, 60'000);
    }

    const CloudLibraryFields &library() const
    {
        return PageCloudSync::of(*page)->library().fields();
    }
    PageHome &home() const { return *PageHome::of(*page); }

    // The card's picture as the home screen reads it, once it shows `count` photos.
    std::optional<ViewerCloudProjectPreview> cardShowing(int count)
    {
        // On a timeout this still holds the last preview read, possibly with another count, so a
        // value alone doesn't prove that the count was reached.
        std::optional<ViewerCloudProjectPreview> shown;
        runUntil(
            [&] {
                // The list is read anew on each pass, since a refresh may change the project whose
                // preview is asked for.
                const QList<ViewerCloudProject> &projects = library().projects;
                shown = projects.isEmpty() ? std::nullopt
                                           : home().seams().pictures->preview(projects.first());
                return shown && shown->captureCount == count;
            },
            60'000);
        return shown;
    }
};

TEST(CloudPreviewEndToEnd, ACardShowsItsFirstPhotoAndArchivingItShowsTheNext)
{
    PreviewMachine machine;
    machine.publishThreePhotos();
    ASSERT_TRUE(machine.startPage());
    ASSERT_EQ(machine.library().projects.size(), 1);
    // A copy, so the id and the backup from before the archiving stay at hand after the refresh.
    const ViewerCloudProject house = machine.library().projects.first();

    const std::optional<ViewerCloudProjectPreview> first = machine.cardShowing(3);
    ASSERT_TRUE(first) << "the card got no preview";
    EXPECT_EQ(first->captureCount, 3);
    EXPECT_EQ(QImage::fromData(first->jpegBytes, "JPEG").size(), QSize(720, 405));
    EXPECT_TRUE(near(centreOf(first->jpegBytes), kPhotoColours[0]))
        << "the first photo fills the card";
    EXPECT_FALSE(machine.home().previews().isPreviewLoading(house.projectId));
    // Taken before the archiving, to be compared with the key of the refreshed project.
    const QString before = machine.home().previews().cloudPreviewRequestKey(house.latestBackup);

    awaitLong(
        machine.service->libraryActions().setPhotoArchived(house.projectId, u"capture-0"_s, true));
    // Runs only after the archiving has been awaited, so the refresh can see its result.
    machine.page->cloudSync().refreshCloudProjects(false);
    const std::optional<ViewerCloudProjectPreview> second = machine.cardShowing(2);
    ASSERT_TRUE(second) << "the card did not follow the archived photo";
    EXPECT_TRUE(near(centreOf(second->jpegBytes), kPhotoColours[1]));
    const ViewerCloudProject archived = machine.library().projects.first();
    EXPECT_NE(machine.home().previews().cloudPreviewRequestKey(archived.latestBackup), before);
    // Beyond count and colour, the stored preview must name exactly the two remaining captures.
    const std::optional<CloudProjectPreview> stored =
        machine.home().previews().cloudCardPreview(archived);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->includedCaptureIds, (QSet<QString>{ u"capture-1"_s, u"capture-2"_s }));
}

} // namespace
} // namespace korvane::cloud_preview_end_to_end_test
