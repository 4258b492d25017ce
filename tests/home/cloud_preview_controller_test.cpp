// The cloud cards' previews on fakes whose answers the tests give in the order they choose: the
// four slots and their queue, the one download at a time, the back-off and what lifts it, the
// keys that change with the archive, and the results an account change or a new key drops.
#include "base/background_work.h"
#include "home/cloud_preview_controller.h"

#include "base/failure.h"
#include "base/shared_future.h"
#include "home/cloud_preview_loaders.h"
#include "home_fixtures.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_status.h"
#include "support/event_waits.h"

#include <QApplication>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace korvane::cloud_preview_controller_test {
namespace {

using namespace Qt::StringLiterals;
using testing::settle;

const ViewerCloudAccount kPreviewOwner{ home_testing::kOwner, u"ana@example.si"_s };
const ViewerCloudAccount kPreviewOther{ u"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"_s,
    u"bor@example.si"_s };

// A listed project whose latest revision has an id and a package hash of its own.
ViewerCloudProject project(const QString &id, const QString &name = u"Hiša"_s)
{
    ViewerCloudProject made = home_testing::cloudProject(id, name);
    made.latestBackup.id = u"revision-"_s + id;
    // Repeats one letter from a to f, chosen by the id's hash, 64 times, which has the form of a
    // SHA-256 in hex. Two ids can get the same letter, so the revision id is what surely keeps two
    // request keys apart.
    made.latestBackup.sha256 = QString(64, QChar(char16_t(u'a' + qHash(id) % 6)));
    made.latestBackup.revisionKey = made.latestBackup.sha256;
    made.backups = { made.latestBackup };
    return made;
}

// Loaders whose every answer waits for the test.
struct FakeLoaders : CloudPreviewLoaders
{
    // One request together with the promise that answers it. The load stays under way until the
    // test resolves or fails the answer.
    struct PreviewCall
    {
        ViewerCloudBackup revision;
        SharedPromise<std::optional<ViewerCloudProjectPreview>> answer;
    };
    // A request for a preview rendered from the project's package, with the archived folders and
    // photos to leave out. Such calls are made for cached packages and for downloads alike.
    struct ProjectedCall
    {
        ViewerCloudBackup revision;
        QSet<QString> folders;
        QSet<QString> photos;
        // False asks for a package that is already cached, true allows it to be fetched.
        bool download = false;
        SharedPromise<std::optional<ViewerCloudProjectedPreview>> answer;
    };
    struct CoverCall
    {
        int count = 0;
        QByteArray sheet;
        SharedPromise<QByteArray> answer;
    };

    // The room is for 64 calls of each kind, and the largest test here makes twelve. A test that
    // goes beyond 64 has to raise the number, as appending could then move the stored calls.
    FakeLoaders()
    {
        // An answer given runs the next step at once, which may ask again: no element moves.
        previews.reserve(64);
        projected.reserve(64);
        covers.reserve(64);
    }

    bool available = true;
    QList<PreviewCall> previews;
    QList<ProjectedCall> projected;
    QList<CoverCall> covers;

    bool isAvailable() const override { return available; }
    QFuture<std::optional<ViewerCloudProjectPreview>> loadProjectPreview(
        const ViewerCloudBackup &revision) override
    {
        // Stored before the future is handed out, so the index in the list is the order in which
        // the controller asked.
        previews.append({ revision, {} });
        return previews.last().answer.future();
    }
    QFuture<std::optional<ViewerCloudProjectedPreview>> loadProjectedPreview(
        const ViewerCloudBackup &revision, const QSet<QString> &folders,
        const QSet<QString> &photos, bool download) override
    {
        projected.append({ revision, folders, photos, download, {} });
        return projected.last().answer.future();
    }
    QFuture<QByteArray> coverFromPreview(int count, const QByteArray &sheet) override
    {
        covers.append({ count, sheet, {} });
        return covers.last().answer.future();
    }

    // In the order of asking, repeats included, which is what the queue test compares.
    QStringList previewProjects() const
    {
        QStringList ids;
        for (const PreviewCall &call : previews) {
            ids.append(call.revision.projectId);
        }
        return ids;
    }
    // Counts the calls that may fetch the package; attempts on the cache sit in the same list and
    // are left out.
    int downloads() const
    {
        return int(std::count_if(projected.cbegin(), projected.cend(),
            [](const ProjectedCall &call) { return call.download; }));
    }
};

// The revision's own one-photo preview.
std::optional<ViewerCloudProjectPreview> ownPreview(
    const ViewerCloudBackup &revision, int count = 1, const QByteArray &jpeg = "jpeg")
{
    // Carries the package hash of its revision, since a preview with another hash is not accepted
    // for the card.
    return ViewerCloudProjectPreview{ revision.sha256, count, jpeg };
}

class CloudPreviewControllerTest : public ::testing::Test
{
protected:
    // Signs in before the controller is built and leaves the library live, so a test that needs
    // the offline behaviour has to switch live off itself.
    void SetUp() override
    {
        page = std::make_unique<KorvaneViewerPage>(ViewerPageInputs(), PageServices());
        page->setAccount(kPreviewOwner);
        // The library is read through a callback, so a test can change it while loads are running
        // and the controller judges their results by the new state.
        controller = std::make_unique<CloudPreviewController>(
            *page, [this] { return library; }, loaders);
        // Time stands still unless a test moves now, which makes the back-off deadlines exact.
        controller->setClock([this] { return now; });
        library.live = true;
    }

    void TearDown() override
    {
        // The controller refers to the page and therefore goes first. Then the pool is drained and
        // the queued events are handled, so no late job or continuation runs into the next test.
        controller.reset();
        page.reset();
        korvane::backgroundPool()->waitForDone();
        QApplication::processEvents();
    }

    // The account is fixed to kPreviewOwner and not read from the page.
    QFuture<void> prefetch(const QList<ViewerCloudProject> &projects)
    {
        return controller->prefetchCloudProjectPreviews(projects, kPreviewOwner);
    }
    QFuture<void> prefetch(const ViewerCloudProject &one) { return prefetch(QList{ one }); }

    std::shared_ptr<FakeLoaders> loaders = std::make_shared<FakeLoaders>();
    CloudLibraryFields library;
    qint64 now = 1'000'000;
    std::unique_ptr<KorvaneViewerPage> page;
    std::unique_ptr<CloudPreviewController> controller;
};

// The key lists the revision id, the package hash, the preview's hash or null, and two lists of
// ids. Sets have no order of their own, so without sorting the same archive could give different
// keys and load a preview twice.
TEST(CloudPreviewRequestKey, IsCompactJsonWithSortedIds)
{
    ViewerCloudBackup revision;
    revision.id = u"r-1"_s;
    revision.sha256 = u"abc"_s;
    EXPECT_EQ(cloudPreviewRequestKey(revision, {}, {}), u"[\"r-1\",\"abc\",null,[],[]]"_s);
    // Once the revision has preview metadata, its hash replaces the null, so a new preview for the
    // same package also gives a new key.
    revision.preview = ViewerCloudPreviewMetadata{};
    revision.preview->sha256 = u"def"_s;
    // Code-unit order: upper case before lower case, "Z" before "a", "é" last.
    EXPECT_EQ(
        cloudPreviewRequestKey(revision, { u"b"_s, u"a"_s, u"Z"_s, u"é"_s }, { u"f2"_s, u"f1"_s }),
        u"[\"r-1\",\"abc\",\"def\",[\"Z\",\"a\",\"b\",\"é\"],[\"f1\",\"f2\"]]"_s);
}

TEST_F(CloudPreviewControllerTest, TwelveCardsLoadFourAtOnceAndTheRestInTheOrderTheyAsked)
{
    QList<ViewerCloudProject> projects;
    for (int i = 1; i <= 12; ++i) {
        projects.append(project(u"p%1"_s.arg(i)));
    }
    library.projects = projects;
    const QFuture<void> all = prefetch(projects);
    EXPECT_EQ(loaders->previewProjects(), (QStringList{ u"p1"_s, u"p2"_s, u"p3"_s, u"p4"_s }));
    EXPECT_EQ(controller->slots().inUse(), 4);
    // Four of the twelve run and eight wait. A waiting card has no call in the fake loaders yet.
    EXPECT_EQ(controller->slots().waiting(), 8);
    for (const ViewerCloudProject &each : projects) {
        EXPECT_TRUE(controller->isPreviewLoading(each.projectId)) << "waiting counts as preparing";
    }

    // Answers in a scripted order: each end lets the oldest waiter in at once.
    const QList<int> order = { 2, 0, 3, 1, 5, 4, 7, 6, 9, 8, 11, 10 };
    for (int index : order) {
        // Each end starts one more load: answering index 2 starts p5 at index 4, and answering
        // index 0 starts p6 at index 5. By the fifth answer, which is for index 5, that load is
        // there. An order that runs ahead of the queue stops here instead of reading past the
        // list.
        ASSERT_LT(index, loaders->previews.size()) << "load " << index << " has not started";
        // Copied, because answering can append further calls to the list being read. The copied
        // promise still answers the same call.
        const FakeLoaders::PreviewCall call = loaders->previews.at(index);
        call.answer.resolve(ownPreview(call.revision));
        settle();
        EXPECT_LE(controller->slots().inUse(), 4);
    }
    QStringList expected;
    for (const ViewerCloudProject &each : projects) {
        expected.append(each.projectId);
    }
    EXPECT_EQ(loaders->previewProjects(), expected) << "the queue is first in, first out";
    EXPECT_TRUE(all.isFinished());
    EXPECT_EQ(controller->slots().inUse(), 0);
    for (const ViewerCloudProject &each : projects) {
        EXPECT_FALSE(controller->isPreviewLoading(each.projectId));
        ASSERT_TRUE(controller->cloudCardPreview(each));
        EXPECT_EQ(controller->cloudCardPreview(each)->photoCount, 1);
    }
    EXPECT_TRUE(loaders->covers.isEmpty()) << "one photo: its JPEG as it is";

    // Settled keys are not loaded again.
    prefetch(projects);
    // Still the twelve calls from before, so the stored previews answered the second prefetch.
    EXPECT_EQ(loaders->previews.size(), 12);
}

// Three cards without a stored preview fall back to their packages. These fallbacks form a line of
// their own beside the four slots: p1 fails, p2 gives a picture, p3 gives nothing, and each end
// starts the next.
TEST_F(CloudPreviewControllerTest, PackagesForPreviewsDownloadOneAtATimeWithoutASlot)
{
    const QList<ViewerCloudProject> projects = { project(u"p1"_s), project(u"p2"_s),
        project(u"p3"_s) };
    library.projects = projects;
    prefetch(projects);
    for (const FakeLoaders::PreviewCall &call : loaders->previews) {
        call.answer.resolve(std::nullopt); // no preview anywhere: the package is needed
    }
    settle();
    ASSERT_EQ(loaders->projected.size(), 1) << "one download at a time";
    EXPECT_TRUE(loaders->projected.at(0).download);
    EXPECT_EQ(loaders->projected.at(0).revision.projectId, u"p1"_s);
    EXPECT_EQ(controller->slots().inUse(), 0) << "a download holds no slot";

    // A failed download backs its key off and lets the next one go.
    loaders->projected.at(0).answer.fail(StateFailure(u"offline"_s));
    settle();
    ASSERT_EQ(loaders->projected.size(), 2);
    EXPECT_EQ(loaders->projected.at(1).revision.projectId, u"p2"_s);
    EXPECT_TRUE(controller->retryTimes().contains(
        controller->cloudPreviewRequestKey(projects.at(0).latestBackup)));

    const QByteArray cover = home_testing::jpegOf(Qt::red);
    // The photo count comes from the two included ids, and the picture is taken over as it is,
    // without cutting a tile.
    loaders->projected.at(1).answer.resolve(
        ViewerCloudProjectedPreview{ { u"c1"_s, u"c2"_s }, cover });
    settle();
    ASSERT_EQ(loaders->projected.size(), 3);
    EXPECT_EQ(loaders->projected.at(2).revision.projectId, u"p3"_s);
    const std::optional<CloudProjectPreview> shown = controller->cloudCardPreview(projects.at(1));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->photoCount, 2);
    EXPECT_EQ(shown->image, cover);
    EXPECT_EQ(shown->includedCaptureIds, (QSet<QString>{ u"c1"_s, u"c2"_s }));
    // No preview even from the package is an answer, not a failure: the loading mark goes and the
    // card has nothing to show.
    loaders->projected.at(2).answer.resolve(std::nullopt);
    settle();
    EXPECT_FALSE(controller->cloudCardPreview(projects.at(2))) << "the placeholder";
    EXPECT_FALSE(controller->isPreviewLoading(u"p3"_s));
}

TEST_F(CloudPreviewControllerTest, AFailedKeyWaitsSixtySecondsUnlessAVisibleRefreshLiftsIt)
{
    library.live = false; // from the cache: a failure is not absorbed by a download
    library.fromCache = true;
    const ViewerCloudProject house = project(u"p1"_s);
    library.projects = { house };
    prefetch(house);
    ASSERT_EQ(loaders->previews.size(), 1);
    loaders->previews.at(0).answer.fail(StateFailure(u"offline"_s));
    settle();
    EXPECT_FALSE(controller->isPreviewLoading(u"p1"_s));
    const QString key = controller->cloudPreviewRequestKey(house.latestBackup);
    // The failure happened at 1,000,000, so the key is blocked until 1,060,000.
    EXPECT_EQ(controller->retryTimes().value(key), now + 60'000);

    // Background refreshes every ten seconds do not try it again.
    for (int tick = 1; tick <= 5; ++tick) {
        // The five ticks end at 1,050,000, ten seconds short of the deadline. The step of 10,001
        // after the loop reaches 1,060,001, one millisecond past it.
        now += 10'000;
        prefetch(house);
    }
    EXPECT_EQ(loaders->previews.size(), 1);
    now += 10'001;
    prefetch(house);
    EXPECT_EQ(loaders->previews.size(), 2) << "after sixty seconds it is tried again";
    loaders->previews.at(1).answer.fail(StateFailure(u"offline"_s));
    settle();

    // A visible refresh lifts the block at once; so does a retry.
    controller->forgetRetryTimes();
    prefetch(house);
    ASSERT_EQ(loaders->previews.size(), 3);
    loaders->previews.at(2).answer.fail(StateFailure(u"offline"_s));
    settle();
    // The clock has not moved since the last failure, so the key is blocked again. The retry
    // passes the block without forgetRetryTimes being called.
    controller->retryCloudProjectPreview(house, kPreviewOwner);
    ASSERT_EQ(loaders->previews.size(), 4);
    loaders->previews.at(3).answer.resolve(ownPreview(house.latestBackup));
    settle();
    EXPECT_TRUE(controller->retryTimes().isEmpty()) << "a stored preview clears its back-off";
    // Even an explicit retry asks for nothing while a preview for the current key is stored.
    controller->retryCloudProjectPreview(house, kPreviewOwner);
    EXPECT_EQ(loaders->previews.size(), 4) << "a preview already there stays";
}

// A preview that breaks a rule is treated by what is possible at the time. Offline it counts as a
// failure and its key backs off; live, the package is downloaded and rendered instead. In neither
// case does the spoilt picture reach the card.
TEST_F(CloudPreviewControllerTest, APreviewThatDoesNotFitFailsOfflineAndIsRenderedOnline)
{
    struct Case
    {
        const char *name;
        std::function<void(ViewerCloudProjectPreview &)> spoil;
    };
    // The numbers lie one past the limits: 501 photos where 500 are allowed, and 524,289 bytes
    // where 512 KiB are 524,288.
    const QList<Case> cases = {
        { "another revision", [](ViewerCloudProjectPreview &p) { p.revisionSha256 = u"b"_s; } },
        { "no photo", [](ViewerCloudProjectPreview &p) { p.captureCount = 0; } },
        { "501 photos", [](ViewerCloudProjectPreview &p) { p.captureCount = 501; } },
        { "empty JPEG", [](ViewerCloudProjectPreview &p) { p.jpegBytes.clear(); } },
        { "over 512 KiB", [](ViewerCloudProjectPreview &p) { p.jpegBytes.fill('x', 524'289); } },
    };
    int index = 0;
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        for (const bool live : { false, true }) {
            library.live = live;
            // A new id for each round, so neither a stored result nor a back-off from an earlier
            // round can decide this one.
            const ViewerCloudProject house = project(u"p%1"_s.arg(++index));
            library.projects = { house };
            // Taken before the prefetch because the list of calls grows over all rounds; the check
            // below looks at the difference.
            const qsizetype downloads = loaders->downloads();
            prefetch(house);
            std::optional<ViewerCloudProjectPreview> spoilt = ownPreview(house.latestBackup);
            each.spoil(*spoilt);
            loaders->previews.last().answer.resolve(spoilt);
            settle();
            const QString key = controller->cloudPreviewRequestKey(house.latestBackup);
            EXPECT_EQ(controller->retryTimes().contains(key), !live);
            EXPECT_EQ(loaders->downloads(), downloads + (live ? 1 : 0));
            // The download has to be answered, or it would keep its place and the next live case
            // could not start one.
            if (live) {
                loaders->projected.last().answer.resolve(std::nullopt);
                settle();
            }
            EXPECT_FALSE(controller->cloudCardPreview(house));
        }
    }
}

// The count decides the way to the card: three photos mean a contact sheet from which a tile is
// cut, while one photo skips that step. Both previews are answered, but a single cover call
// results.
TEST_F(CloudPreviewControllerTest, AContactSheetShowsItsFirstTileAndOnePhotoItsOwnJpeg)
{
    const ViewerCloudProject three = project(u"p1"_s);
    const ViewerCloudProject one = project(u"p2"_s);
    library.projects = { three, one };
    prefetch(library.projects);
    loaders->previews.at(0).answer.resolve(ownPreview(three.latestBackup, 3, "sheet"));
    settle();
    loaders->previews.at(1).answer.resolve(ownPreview(one.latestBackup, 1, "photo"));
    settle();
    ASSERT_EQ(loaders->covers.size(), 1);
    EXPECT_EQ(loaders->covers.at(0).count, 3);
    EXPECT_EQ(loaders->covers.at(0).sheet, "sheet");
    EXPECT_TRUE(controller->isPreviewLoading(u"p1"_s)) << "the tile is still being cut";
    loaders->covers.at(0).answer.resolve(QByteArray("tile"));
    settle();

    const std::optional<CloudProjectPreview> sheet = controller->cloudCardPreview(three);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->photoCount, 3);
    EXPECT_EQ(sheet->image, "tile");
    // The revision's own preview says how many photos there are but not which, so no set of ids is
    // given. A rendered one names them.
    EXPECT_FALSE(sheet->includedCaptureIds);
    const std::optional<CloudProjectPreview> photo = controller->cloudCardPreview(one);
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->image, "photo");
}

TEST_F(CloudPreviewControllerTest, ArchivingOnePhotoGivesANewKeyAndOnePhotoFewer)
{
    const ViewerCloudProject house = project(u"p1"_s);
    library.projects = { house };
    prefetch(house);
    loaders->previews.at(0).answer.resolve(ownPreview(house.latestBackup, 3));
    settle();
    loaders->covers.at(0).answer.resolve(QByteArray("all three"));
    settle();
    const QString before = controller->cloudPreviewRequestKey(house.latestBackup);
    ASSERT_TRUE(controller->cloudCardPreview(house));
    // With nothing archived and a name other than the inbox's, the revision's own preview is used.
    EXPECT_FALSE(controller->cloudCardUsesProjection(house));

    // The revision stays the same and just the archive changes. The archived ids are part of the
    // key, so the stored preview no longer belongs to the card.
    library.archivedPhotoIdsByProject.insert(u"p1"_s, { u"c2"_s });
    EXPECT_NE(controller->cloudPreviewRequestKey(house.latestBackup), before);
    EXPECT_FALSE(controller->cloudCardPreview(house)) << "the old preview is no longer shown";
    EXPECT_TRUE(controller->cloudCardUsesProjection(house));
    // Prune removes what the card has already stopped showing: the entry under the old key.
    controller->prune();
    EXPECT_TRUE(controller->storedPreviews().isEmpty());

    prefetch(house);
    // The revision's own preview still contains the archived photo, so the request goes to the
    // rendered kind and hands over c2 to be left out.
    ASSERT_EQ(loaders->projected.size(), 1);
    const FakeLoaders::ProjectedCall &call = loaders->projected.at(0);
    EXPECT_FALSE(call.download) << "first from the cached package";
    EXPECT_EQ(call.photos, QSet<QString>{ u"c2"_s });
    EXPECT_TRUE(call.folders.isEmpty());
    // Of the three photos c1 and c3 remain, so the count falls from 3 to 2.
    call.answer.resolve(ViewerCloudProjectedPreview{ { u"c1"_s, u"c3"_s }, QByteArray("c1") });
    settle();
    const std::optional<CloudProjectPreview> shown = controller->cloudCardPreview(house);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->photoCount, 2);
    EXPECT_EQ(shown->image, "c1");
    EXPECT_EQ(shown->includedCaptureIds, (QSet<QString>{ u"c1"_s, u"c3"_s }));
}

TEST_F(CloudPreviewControllerTest, TheArchivedFoldersComeFromTheLibraryElseTheRememberedSnapshot)
{
    const ViewerCloudProject house = project(u"p1"_s);
    library.projects = { house };
    QStringList asked;
    // Answers any key with one archived folder and notes the key, so the test sees both the result
    // and how the question was put.
    controller->setRememberedFolderArchive([&](const QString &key) {
        asked.append(key);
        ViewerFolderArchiveSnapshot snapshot;
        snapshot.available = true;
        snapshot.records = { { u"snapshot-folder"_s } };
        return std::optional(snapshot);
    });
    EXPECT_EQ(controller->cloudCardArchivedFolderIds(house.latestBackup),
        QSet<QString>{ u"snapshot-folder"_s });
    const QString owner = home_testing::kOwner;
    // One question with one key: the owner's id twice, then the project id, closed by a slash.
    EXPECT_EQ(asked, QStringList{ owner + u'/' + owner + u"/p1/"_s });
    // An entry with an empty set says that the project has no archived folders. A missing entry
    // says nothing, and that is when the snapshot is asked.
    library.archivedFolderIdsByProject.insert(u"p1"_s, {});
    EXPECT_TRUE(controller->cloudCardArchivedFolderIds(house.latestBackup).isEmpty())
        << "the library's set wins, even empty";
}

// The name is compared without regard to case and surrounding blanks, but as a whole: Neurejeno 2
// is an ordinary project.
TEST_F(CloudPreviewControllerTest, TheInboxInAnyCaseAlwaysUsesTheRenderedPreview)
{
    for (const QString &name : { u"Neurejeno"_s, u"  NEUREJENO "_s, u"neurejeno"_s }) {
        EXPECT_TRUE(controller->cloudCardUsesProjection(project(u"p1"_s, name)))
            << name.toStdString();
    }
    EXPECT_FALSE(controller->cloudCardUsesProjection(project(u"p1"_s, u"Neurejeno 2"_s)));
    loaders->available = false;
    EXPECT_FALSE(controller->cloudCardUsesProjection(project(u"p1"_s, u"Neurejeno"_s)))
        << "only with the full cloud service";
    library.projects = { project(u"p1"_s) };
    prefetch(library.projects);
    EXPECT_TRUE(loaders->previews.isEmpty()) << "nothing loads without the cloud service";
}

// A result is stored if it still fits when it arrives, not when it was asked for. The three parts
// change the listed revision, sign out, and sign in as someone else.
TEST_F(CloudPreviewControllerTest, ASignOutOrANewKeyWhileLoadingStoresNothing)
{
    const ViewerCloudProject house = project(u"p1"_s);
    const ViewerCloudProject garden = project(u"p2"_s);
    library.projects = { house, garden };
    prefetch(library.projects);
    ASSERT_EQ(loaders->previews.size(), 2);

    // Another revision of the garden is listed meanwhile: its old result is dropped.
    ViewerCloudProject newer = garden;
    newer.latestBackup.id = u"revision-p2-2"_s;
    library.projects = { house, newer };
    // This answer belongs to the old revision id, while the key of the listed project now contains
    // revision-p2-2.
    loaders->previews.at(1).answer.resolve(ownPreview(garden.latestBackup));
    settle();
    EXPECT_TRUE(controller->storedPreviews().isEmpty());
    EXPECT_FALSE(controller->isPreviewLoading(u"p2"_s));
    // A dropped result is no failure, so the new revision can be loaded without waiting.
    EXPECT_TRUE(controller->retryTimes().isEmpty());

    // Signed out while the house loads: nothing is stored and the marks are gone.
    page->setAccount(std::nullopt);
    // Clears the loading marks while the load itself is still unanswered; its late result must
    // then find nothing to write to.
    controller->clearAccountState();
    EXPECT_FALSE(controller->isPreviewLoading(u"p1"_s));
    loaders->previews.at(0).answer.resolve(ownPreview(house.latestBackup));
    settle();
    EXPECT_TRUE(controller->storedPreviews().isEmpty());
    // The slot is given back although the result was thrown away. Otherwise each sign-out during a
    // load would leave fewer slots for the next account.
    EXPECT_EQ(controller->slots().inUse(), 0);

    // Signed in as another account: the first account's loads start nothing.
    page->setAccount(kPreviewOther);
    // The account that asks is not the one on the page, so the request ends before any loader is
    // called and the count stays at the two earlier loads.
    controller->prefetchCloudProjectPreviews(library.projects, kPreviewOwner);
    EXPECT_EQ(loaders->previews.size(), 2);
}

TEST_F(CloudPreviewControllerTest, OfflineACardWithoutACachedPackageStaysOnItsPlaceholder)
{
    library.live = false;
    library.fromCache = true;
    const ViewerCloudProject house = project(u"p1"_s);
    library.projects = { house };
    // An archived photo sends the card straight to the rendered preview, so the first request is
    // for the cached package and not for the revision's own preview.
    library.archivedPhotoIdsByProject.insert(u"p1"_s, { u"c1"_s });
    prefetch(house);
    ASSERT_EQ(loaders->projected.size(), 1);
    loaders->projected.at(0).answer.resolve(std::nullopt); // not in the package cache
    // Live, the missing package would now be downloaded; from a cached library the attempt ends
    // here.
    EXPECT_EQ(loaders->downloads(), 0);
    settle();
    EXPECT_FALSE(controller->cloudCardPreview(house));
    EXPECT_FALSE(controller->isPreviewLoading(u"p1"_s));
    EXPECT_TRUE(controller->retryTimes().isEmpty()) << "no failure: the next prefetch tries";
}

TEST_F(CloudPreviewControllerTest, NoDownloadStartsWhilePhotosMove)
{
    const QList<ViewerCloudProject> projects = { project(u"p1"_s), project(u"p2"_s) };
    library.projects = projects;
    prefetch(projects);
    loaders->previews.at(0).answer.resolve(std::nullopt);
    settle();
    loaders->previews.at(1).answer.resolve(std::nullopt);
    settle();
    // The download of p1 is running and p2 waits behind it.
    ASSERT_EQ(loaders->projected.size(), 1);
    // Set while p1 still downloads, so the hold cannot stop that one. It takes effect when p1 ends
    // and p2 would be next.
    page->status().holdBusy({ PageBusyHolder::Kind::captureMove, 7 });
    loaders->projected.at(0).answer.resolve(std::nullopt);
    settle();
    EXPECT_EQ(loaders->projected.size(), 1) << "no download starts while photos move";
    // The waiting card is let go rather than kept in line, so it does not go on showing as loading
    // while the photos move.
    EXPECT_FALSE(controller->isPreviewLoading(u"p2"_s));
}

TEST_F(CloudPreviewControllerTest, PruningKeepsOnlyCurrentPreviewsAndRetryTimes)
{
    const ViewerCloudProject house = project(u"p1"_s);
    const ViewerCloudProject garden = project(u"p2"_s);
    const ViewerCloudProject shed = project(u"p3"_s);
    // Without this the failure of the shed would lead to a download, and there would be no retry
    // time to prune.
    library.live = false;
    library.projects = { house, garden };
    library.archivedProjects = { shed };
    // Three projects fit into the four slots, so all of them have a call to answer, the archived
    // one included.
    prefetch({ house, garden, shed });
    loaders->previews.at(0).answer.resolve(ownPreview(house.latestBackup));
    settle();
    loaders->previews.at(1).answer.resolve(ownPreview(garden.latestBackup));
    settle();
    loaders->previews.at(2).answer.fail(StateFailure(u"offline"_s));
    settle();
    ASSERT_EQ(controller->storedPreviews().size(), 2);
    ASSERT_EQ(controller->retryTimes().size(), 1);

    controller->prune();
    EXPECT_EQ(controller->storedPreviews().size(), 2) << "nothing changed";
    EXPECT_EQ(controller->retryTimes().size(), 1) << "an archived project counts too";

    ViewerCloudProject newer = garden;
    // The new revision id changes the garden's key. The house and the shed leave both lists
    // altogether, so the next prune has both kinds of outdated entry to remove.
    newer.latestBackup.id = u"revision-p2-2"_s;
    library.projects = { newer };
    library.archivedProjects = {};
    controller->prune();
    EXPECT_TRUE(controller->storedPreviews().isEmpty()) << "one gone, one with another key";
    EXPECT_TRUE(controller->retryTimes().isEmpty());
}

} // namespace
} // namespace korvane::cloud_preview_controller_test
