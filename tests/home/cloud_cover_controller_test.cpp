/*
 * Tests how a project's cover photo is chosen, reset, loaded and shown, with a real page and
 * library state but a scripted cloud, cover store, preview source and picker. Choosing takes the
 * photos from the package open in the tab or from a download, offers them in the picker, sends the
 * choice to the cloud, and then updates the store and the listed project. A selection carries a
 * generation number, which shows whether a change was based on the current state. The scripts are
 * shared with the controller, so a test can set answers and read the recorded calls while the page
 * stands. Loads that end late must be dropped when a newer load, a newer selection or another
 * account has come in between.
 */
#include "base/background_work.h"
#include "home/cloud_cover_controller.h"

#include "base/sha256.h"
#include "cloud/viewer_cloud_conflicts.h"
#include "cover_fixtures.h"
#include "home/cloud_action_markers.h"
#include "home/page_home.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_status.h"
#include "shell/page/page_stores.h"
#include "support/event_waits.h"
#include "sync/cloud_library_state.h"

#include <QApplication>
#include <QDir>
#include <QPromise>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace korvane::cloud_cover_controller_test {
namespace {

using namespace Qt::StringLiterals;
using namespace home_testing;
using testing::waitFor;

// Ana is the owner in these tests. Bor only takes her place on the page, to show that work begun
// for her stops.
const ViewerCloudAccount kAna{ kOwner, u"ana@example.si"_s };
const ViewerCloudAccount kBor{ u"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"_s, u"bor@example.si"_s };
// The start shared by the texts of all failed choices; the reason follows it.
const QString kFailed = u"Projektne slike ni bilo mogoče nastaviti: "_s;

// A project of Ana's whose latest revision has a digest of its own.
ViewerCloudProject houseProject()
{
    // The digest is 64 equal letters, the length of a SHA-256 in hex. A test makes a package of
    // another revision by giving it 64 of a different letter.
    ViewerCloudProject project = cloudProject(u"hisa"_s, u"Hiša"_s);
    project.latestBackup.id = u"rev-1"_s;
    project.latestBackup.sha256 = QString(64, u'a');
    project.latestBackup.revisionKey = project.latestBackup.sha256;
    project.backups = { project.latestBackup };
    return project;
}

template <typename T>
QFuture<T> failing(const std::exception &failure)
{
    return QtFuture::makeExceptionalFuture<T>(std::make_exception_ptr(failure));
}

// What the covers asked of the cloud, and what it answers.
struct CloudScript
{
    bool available = true;
    std::optional<ViewerProjectPackage> package; // none: the download fails
    int opens = 0;
    QStringList coverPhotos; // the photo files made into covers
    QByteArray coverJpeg = jpegOf(Qt::darkGreen);
    QList<std::pair<QString, qint64>> selects; // capture id, expected generation
    // A test in which a choice reaches the cloud sets this or selectFailure first, because the
    // scripted answer is read without a check.
    std::optional<ViewerCloudProjectCardImageMetadata> selectAnswer;
    std::exception_ptr selectFailure;
    QList<qint64> clears; // expected generations
    QHash<QString, ViewerCloudProjectCardImage> images; // by project id
    QStringList imageLoads;
};

// The controller takes ownership of this object, while the script inside it is shared. That is how
// a test keeps its hold on the answers and the records.
struct ScriptedCloud : CloudCoverCloud
{
    explicit ScriptedCloud(std::shared_ptr<CloudScript> script)
        : script(std::move(script))
    {
    }

    bool isAvailable() const override { return script->available; }

    QFuture<std::optional<ViewerCloudProjectCardImage>> loadProjectCardImage(
        const ViewerCloudProject &project) override
    {
        // Recorded before the lookup, so a load that fails is counted as well.
        script->imageLoads.append(project.projectId);
        const auto found = script->images.constFind(project.projectId);
        if (found == script->images.constEnd()) {
            return failing<std::optional<ViewerCloudProjectCardImage>>(StateFailure(u"offline"_s));
        }
        return QtFuture::makeReadyFuture(std::optional(*found));
    }

    QFuture<ViewerCloudProjectCardImageMetadata> selectProjectCardImage(const QString &captureId,
        const QByteArray &jpegBytes, const ViewerCloudProject &project) override
    {
        Q_UNUSED(jpegBytes);
        const auto &selection = project.cardImageSelection;
        // The generation sent is that of the project the controller passed in: 0 without a
        // selection, 2 for a project listed with generation 2.
        script->selects.append({ captureId, selection ? selection->generation : 0 });
        if (script->selectFailure) {
            return QtFuture::makeExceptionalFuture<ViewerCloudProjectCardImageMetadata>(
                script->selectFailure);
        }
        return QtFuture::makeReadyFuture(*script->selectAnswer);
    }

    QFuture<ViewerCloudProjectCardImageSelection> clearProjectCardImage(
        const ViewerCloudProject &project) override
    {
        // Needs a project with a selection: the controller may ask for a clearing only when there
        // is something to clear.
        const qint64 generation = project.cardImageSelection->generation;
        script->clears.append(generation);
        // Clearing leaves a tombstone with the next generation in place of the image, so clearing
        // 3 answers with 4.
        return QtFuture::makeReadyFuture(
            withTombstone(project, generation + 1).cardImageSelection.value());
    }

    QFuture<ViewerProjectPackage> openLatestRevision(const ViewerCloudProject &project) override
    {
        Q_UNUSED(project);
        ++script->opens;
        if (!script->package) {
            return failing<ViewerProjectPackage>(StateFailure(u"offline"_s));
        }
        // The answer is a copy, so the script's package is still there for the next opening.
        return QtFuture::makeReadyFuture(*script->package);
    }

    QFuture<QByteArray> coverFromPhoto(const QString &photoPath) override
    {
        // The same JPEG comes back for every photo. Which photo was used can only be told from the
        // recorded path, and the digest to expect is that of coverJpeg.
        script->coverPhotos.append(photoPath);
        return QtFuture::makeReadyFuture(script->coverJpeg);
    }

    std::shared_ptr<CloudScript> script;
};

// The covers kept in memory; loads wait while `holdLoads` is set, until the test answers.
struct MemoryCoverStore : PageProjectCoverStore
{
    QHash<QString, ViewerProjectCover> stored; // by project id
    QStringList removed;
    bool holdLoads = false;
    // Each held load keeps its project id, because its answer is looked up only when it is let go.
    QList<std::pair<std::shared_ptr<QPromise<std::optional<ViewerProjectCover>>>, QString>> held;

    QFuture<std::optional<ViewerProjectCover>> load(
        const QString &ownerId, const QString &projectId) override
    {
        Q_UNUSED(ownerId);
        // The flag is read when the load is asked for. Lowering it later lets new loads through
        // but leaves the held ones waiting.
        if (holdLoads) {
            auto promise = std::make_shared<QPromise<std::optional<ViewerProjectCover>>>();
            promise->start();
            held.append({ promise, projectId });
            return promise->future();
        }
        const auto found = stored.constFind(projectId);
        return QtFuture::makeReadyFuture(
            found == stored.constEnd() ? std::nullopt : std::optional(*found));
    }
    void answerHeld()
    {
        for (auto &[promise, projectId] : held) {
            // The lookup happens now and not when the load was asked for, so a cover stored in the
            // meantime is found.
            const auto found = stored.constFind(projectId);
            promise->addResult(found == stored.constEnd() ? std::nullopt : std::optional(*found));
            promise->finish();
        }
        held.clear();
    }
    QFuture<ViewerProjectCover> save(const QString &ownerId, const QString &projectId,
        const QString &captureId, const QByteArray &jpegBytes,
        std::optional<Instant> savedAt) override
    {
        Q_UNUSED(ownerId);
        Q_UNUSED(savedAt);
        // The digest is worked out from the bytes, so a saved cover can be compared with the
        // digest in the cloud's selection.
        const ViewerProjectCover cover{ captureId, jpegBytes, sha256Hex(jpegBytes) };
        stored.insert(projectId, cover);
        return QtFuture::makeReadyFuture(cover);
    }
    QFuture<void> remove(const QString &ownerId, const QString &projectId) override
    {
        Q_UNUSED(ownerId);
        // Each request is recorded, even when there was no cover to remove.
        removed.append(projectId);
        stored.remove(projectId);
        return QtFuture::makeReadyFuture();
    }
};

// The previews the covers read: the photos a rendered preview counts, and the tries asked.
struct RecordedPreviews : CloudCoverPreviews
{
    QHash<QString, QSet<QString>> counted;
    QStringList retried;

    // No entry means that no preview is known, which is not the same as a preview that counts no
    // photos.
    std::optional<QSet<QString>> previewCaptureIds(const ViewerCloudProject &project) const override
    {
        const auto found = counted.constFind(project.projectId);
        return found == counted.constEnd() ? std::nullopt : std::optional(*found);
    }
    void retryPreview(const ViewerCloudProject &project) override
    {
        retried.append(project.projectId);
    }
};

// What the picker was shown and what it answers.
struct PickerScript
{
    int shown = 0;
    QStringList candidates;
    std::optional<QString> marked;
    // Left empty, the picker is cancelled. A photo's id with false chooses that photo; no id with
    // true resets the cover.
    std::optional<ProjectCoverChoice> answer;
    std::function<void()> whileOpen;
};

// Builds the page signed in as Ana, with the house as the one listed project, and puts the
// controller on top of it. The scripts are members, so a test arranges them before it calls
// choose().
class CloudCoverControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(photos.isValid());
        PageServices services;
        // Gives the page its home, which home() and the marker checks rely on.
        services.home = pageHomeFactory();
        auto owned = std::make_unique<MemoryCoverStore>();
        store = owned.get();
        // A std::function must be copyable and a lambda that holds a unique_ptr is not, so the
        // store sits in a shared holder. The factory can hand it out once; a second call would
        // give null.
        auto holder = std::make_shared<std::unique_ptr<MemoryCoverStore>>(std::move(owned));
        services.projectCoverStore = [holder] { return std::move(*holder); };
        page = std::make_unique<KorvaneViewerPage>(ViewerPageInputs(), services);
        page->setAccount(kAna);
        // Lets the page settle with the account in place before the controller is attached.
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
        }
        CloudCoverController::Sources sources;
        sources.cloud = std::make_unique<ScriptedCloud>(cloud);
        sources.previews = previews;
        sources.library = [this] { return &library; };
        sources.picker = [this](QWidget *, const QString &, const QList<ViewerCapture> &offered,
                             const std::optional<QString> &marked) {
            // Keeps what was offered, then runs the hook, and reads the answer last, so the hook
            // can act while the picker is open and even change the answer.
            ++picker.shown;
            picker.candidates.clear();
            for (const ViewerCapture &capture : offered) {
                picker.candidates.append(capture.capture.id);
            }
            picker.marked = marked;
            if (picker.whileOpen) {
                picker.whileOpen();
            }
            return QtFuture::makeReadyFuture(picker.answer);
        };
        covers = new CloudCoverController(*page, std::move(sources));
        // The house has to be listed, since the results of a choice are checked on the project in
        // the library.
        list({ house });
    }

    void TearDown() override
    {
        // The page goes first, while the library and the scripts that its controller uses are
        // still alive. Then the pool is emptied and the events its jobs left are handled.
        page.reset();
        korvane::backgroundPool()->waitForDone();
        QApplication::processEvents();
    }

    void list(
        const QList<ViewerCloudProject> &projects, const QList<ViewerCloudProject> &archived = {})
    {
        // Both lists are replaced as a whole, so a call without the second argument also empties
        // the archived projects.
        library.update([&](CloudLibraryFields &fields) {
            fields.projects = projects;
            fields.archivedProjects = archived;
        });
    }

    ViewerCloudProject listed(const QString &id = u"hisa"_s) const
    {
        // The project must be in the library; value() throws when it is not.
        return library.project(id).value();
    }

    // A downloaded package of the house with three photos.
    void offerDownload()
    {
        // The photos differ on purpose: c1 and c2 lie in the root as JPEG and PNG, while c3 lies
        // in the folder kopalnica, so archiving that folder affects c3 alone. The fake cloud
        // records a chosen path without reading the file.
        cloud->package = coverPackage(house,
            { coverCapture(u"c1"_s, u"image/jpeg"_s, u"root"_s, photos.filePath(u"c1.jpg"_s)),
                coverCapture(u"c2"_s, u"image/png"_s, u"root"_s, photos.filePath(u"c2.png"_s)),
                coverCapture(
                    u"c3"_s, u"image/jpeg"_s, u"kopalnica"_s, photos.filePath(u"c3.jpg"_s)) });
    }

    void choose(const ViewerCloudProject &project)
    {
        // Waits for the whole action to end. A failed assertion leaves only this helper, and the
        // calling test goes on to its own checks.
        ASSERT_TRUE(waitFor(covers->chooseCloudProjectCover(project)));
    }

    QString status() const { return page->status().text(); }
    bool statusIsError() const { return page->status().isError(); }
    PageHome &home() const { return *PageHome::of(*page); }

    QTemporaryDir photos;
    ViewerCloudProject house = houseProject();
    std::shared_ptr<CloudScript> cloud = std::make_shared<CloudScript>();
    std::shared_ptr<RecordedPreviews> previews = std::make_shared<RecordedPreviews>();
    PickerScript picker;
    // Declared before the library, which takes it in its initializer; members are built in the
    // order of declaration.
    GenerationTicket refreshTicket;
    CloudLibraryState library{ refreshTicket };
    std::unique_ptr<KorvaneViewerPage> page;
    // This and the controller below are plain pointers that the test does not delete. They are not
    // to be used after the page is reset in TearDown.
    MemoryCoverStore *store = nullptr;
    CloudCoverController *covers = nullptr;
};

// Follows a choice all the way: download, picker, a JPEG made from the photo, the selection in the
// cloud, the stored file, the listed project and the status.
TEST_F(CloudCoverControllerTest, ACaptureChosenIsSelectedStoredAndShown)
{
    offerDownload();
    picker.answer = ProjectCoverChoice{ u"c2"_s, false };
    // The cloud's answer carries the digest of the very JPEG the fake makes, so the stored cover
    // and the selection agree and the card shows the cover.
    ViewerCloudProjectCardImageMetadata image =
        coverImage(house, u"c2"_s, sha256Hex(cloud->coverJpeg), 1);
    cloud->selectAnswer = image;
    int changes = 0;
    QObject::connect(covers, &CloudCoverController::changed, [&] { ++changes; });

    choose(house);

    EXPECT_EQ(cloud->opens, 1) << "nothing open in a tab: the latest revision is downloaded";
    EXPECT_EQ(picker.candidates, (QStringList{ u"c1"_s, u"c2"_s, u"c3"_s }));
    EXPECT_EQ(picker.marked, std::nullopt);
    EXPECT_EQ(cloud->coverPhotos, QStringList{ photos.filePath(u"c2.png"_s) });
    ASSERT_EQ(cloud->selects.size(), 1);
    EXPECT_EQ(cloud->selects.first(), std::pair(u"c2"_s, qint64(0))) << "no selection: 0";
    ASSERT_TRUE(store->stored.contains(u"hisa"_s));
    EXPECT_EQ(store->stored.value(u"hisa"_s).captureId, u"c2"_s);
    // The list takes over the selection as the cloud answered it, so the next change would start
    // from its generation.
    EXPECT_EQ(listed().cardImageSelection, ViewerCloudProjectCardImageSelection::fromImage(image));
    EXPECT_EQ(covers->cloudCardCover(listed()), store->stored.value(u"hisa"_s));
    EXPECT_EQ(status(), u"Projektna slika za »Hiša« je sinhronizirana."_s);
    EXPECT_FALSE(statusIsError());
    EXPECT_EQ(previews->retried, QStringList{ u"hisa"_s });
    // The card's mark must be taken off at the end, or it would block the next action.
    EXPECT_EQ(home().markers().actingId(), std::nullopt);
    EXPECT_GT(changes, 0);
}

TEST_F(CloudCoverControllerTest, TheOpenLatestRevisionGivesCandidatesWithoutADownload)
{
    // The tab shows Ana's latest revision of the house; an archived photo is left out.
    page->tabs().view().package = std::make_shared<const ViewerProjectPackage>(coverPackage(
        house, { coverCapture(u"open-1"_s), coverCapture(u"open-2"_s), coverCapture(u"gone"_s) }));
    // Owner, project and the package's digest together say that the tab holds Ana's latest
    // revision. The second half of the test changes the digest alone.
    page->tabs().view().cloudOwnerId = kAna.id;
    page->tabs().view().cloudProjectId = house.projectId;
    // The id "gone" is in the open package but archived in the library, so the picker must offer
    // two of the three photos.
    library.update([](CloudLibraryFields &fields) {
        fields.archivedPhotoIdsByProject.insert(u"hisa"_s, { u"gone"_s });
    });
    choose(house);
    EXPECT_EQ(cloud->opens, 0);
    EXPECT_EQ(picker.candidates, (QStringList{ u"open-1"_s, u"open-2"_s }));
    EXPECT_EQ(status(), u"Izberi eno fotografijo za projektno kartico."_s) << "cancelled";
    EXPECT_EQ(home().markers().actingId(), std::nullopt);

    // Another revision in the tab is not the latest: the latest is downloaded.
    offerDownload();
    page->tabs().view().package = std::make_shared<const ViewerProjectPackage>([&] {
        // Starts from the downloadable package and changes only its digest, from 64 times a to 64
        // times b, so nothing but the revision can cause the download.
        ViewerProjectPackage older = *cloud->package;
        older.sha256 = QString(64, u'b');
        return older;
    }());
    choose(house);
    EXPECT_EQ(cloud->opens, 1);
}

TEST_F(CloudCoverControllerTest, AResetClearsTheCloudSelectionOnlyWhenThereIsAnImage)
{
    offerDownload();
    picker.answer = ProjectCoverChoice{ std::nullopt, true };
    const ViewerProjectCover cover{ u"c1"_s, "jpeg", QString(64, u'1') };
    store->stored.insert(u"hisa"_s, cover);

    // No selection in the cloud: nothing is sent, the stored cover goes.
    choose(house);
    EXPECT_TRUE(cloud->clears.isEmpty());
    EXPECT_EQ(store->removed, QStringList{ u"hisa"_s });
    EXPECT_EQ(status(), u"Projektna kartica ponovno uporablja prvo fotografijo projekta."_s);
    EXPECT_EQ(listed().cardImageSelection, std::nullopt);

    // A selected image is cleared with its generation; the tombstone replaces it.
    const ViewerCloudProject selected =
        withImage(house, coverImage(house, u"c1"_s, cover.sha256, 3));
    list({ selected });
    store->stored.insert(u"hisa"_s, cover);
    // The stored cover is loaded first, so that there is a shown cover for the reset to take away.
    ASSERT_TRUE(waitFor(covers->loadStoredProjectCovers({ selected }, kAna.id)));
    ASSERT_TRUE(covers->cloudCardCover(listed()));
    picker.answer = ProjectCoverChoice{ std::nullopt, true };
    choose(selected);
    EXPECT_EQ(picker.marked, u"c1"_s);
    EXPECT_EQ(cloud->clears, QList<qint64>{ 3 });
    // The selection itself stays, without an image and one generation higher (3 becomes 4), which
    // differs from a project that never had a selection.
    ASSERT_TRUE(listed().cardImageSelection);
    EXPECT_FALSE(listed().cardImageSelection->image);
    EXPECT_EQ(listed().cardImageSelection->generation, 4);
    EXPECT_FALSE(covers->covers().contains(u"hisa"_s));
    EXPECT_FALSE(covers->cloudCardCover(listed()));
    // One entry for each of the two resets: the card falls back to the preview, so it is asked for
    // again even when the cloud had nothing to clear.
    EXPECT_EQ(previews->retried, (QStringList{ u"hisa"_s, u"hisa"_s }));
}

TEST_F(CloudCoverControllerTest, AConflictChangesNothingHere)
{
    offerDownload();
    const ViewerProjectCover cover{ u"c1"_s, "jpeg", QString(64, u'1') };
    const ViewerCloudProject selected =
        withImage(house, coverImage(house, u"c1"_s, cover.sha256, 2));
    list({ selected });
    store->stored.insert(u"hisa"_s, cover);
    // Loads the cover before the conflicts, so the checks can show that a refused choice leaves
    // the stored, listed and shown state as it was.
    ASSERT_TRUE(waitFor(covers->loadStoredProjectCovers({ selected }, kAna.id)));

    struct Case
    {
        // Tells the two conflicts apart: false when only the picture was changed elsewhere, true
        // when the project itself has a newer revision.
        bool headChanged;
        QString text;
    };
    const Case cases[] = {
        { false,
            u"Slika projekta se je spremenila na drugi napravi. Osveži projekt in ponovno izberi "
            u"sliko."_s },
        { true,
            u"Projekt je bil posodobljen na drugi napravi. Osveži projekt in ponovno izberi "
            u"sliko."_s },
    };
    for (const Case &test : cases) {
        cloud->selectFailure =
            std::make_exception_ptr(ViewerCloudProjectCardImageConflictException(test.headChanged));
        picker.answer = ProjectCoverChoice{ u"c3"_s, false };
        // Both cases start from the same selected project, so the second also shows that the first
        // left nothing behind.
        choose(selected);
        EXPECT_EQ(status(), kFailed + test.text);
        EXPECT_TRUE(statusIsError());
        EXPECT_EQ(store->stored.value(u"hisa"_s), cover);
        EXPECT_EQ(listed(), selected);
        EXPECT_EQ(covers->cloudCardCover(listed()), cover);
        EXPECT_EQ(home().markers().actingId(), std::nullopt);
    }
    EXPECT_EQ(cloud->selects.last(), std::pair(u"c3"_s, qint64(2))) << "the current generation";
}

TEST_F(CloudCoverControllerTest, FailuresBeforeThePickerEndWithTheirTexts)
{
    struct Case
    {
        const char *name;
        std::function<void()> arrange;
        QString text;
    };
    const Case cases[] = {
        { "only archived photos",
            [this] {
                // Every photo is ruled out, by two different routes: c1 and c2 by their own ids,
                // c3 through its archived folder.
                offerDownload();
                library.update([](CloudLibraryFields &fields) {
                    fields.archivedFolderIdsByProject.insert(u"hisa"_s, { u"kopalnica"_s });
                    fields.archivedPhotoIdsByProject.insert(u"hisa"_s, { u"c1"_s, u"c2"_s });
                });
            },
            u"Projekt nima fotografije JPEG, PNG ali WebP, ki jo Viewer lahko uporabi."_s },
        { "a package of another project",
            [this] {
                offerDownload();
                cloud->package->project.id = u"vrt"_s;
            },
            u"Preverjena revizija ne pripada izbranemu projektu."_s },
        { "a package of another revision",
            [this] {
                offerDownload();
                cloud->package->sha256 = QString(64, u'c');
            },
            u"Preverjena revizija ne pripada izbranemu projektu."_s },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // Only the archived folder is lifted. The ids c1 and c2 stay archived in the later cases,
        // but c3 becomes usable, so those cases do not fail for want of a photo.
        library.update(
            [](CloudLibraryFields &fields) { fields.archivedFolderIdsByProject.clear(); });
        test.arrange();
        choose(house);
        EXPECT_EQ(status(), kFailed + test.text);
        EXPECT_TRUE(statusIsError());
        // The count is not reset between the cases, so zero here covers all cases run so far.
        EXPECT_EQ(picker.shown, 0) << "no dialog";
        EXPECT_EQ(home().markers().actingId(), std::nullopt);
    }
}

TEST_F(CloudCoverControllerTest, ADownloadedPackageIsDisposedAndTheTabsIsNot)
{
    QTemporaryDir extracted;
    // With automatic removal off, the folder can disappear only because the action disposed of its
    // package.
    extracted.setAutoRemove(false);
    offerDownload();
    cloud->package->extractionDirectory = extracted.path();
    choose(house);
    // The picker has no answer, so this is a cancelled choice: the download is cleaned up then
    // too. The removal may end later than the action, hence the wait.
    ASSERT_TRUE(testing::runUntil([&] { return !QDir(extracted.path()).exists(); }))
        << "the action's own package is disposed";

    QTemporaryDir tabFolder;
    // A copy keeps the latest revision's digest, so this time the tab's package is the one used.
    ViewerProjectPackage open = *cloud->package;
    open.extractionDirectory = tabFolder.path();
    page->tabs().view().package = std::make_shared<const ViewerProjectPackage>(open);
    page->tabs().view().cloudOwnerId = kAna.id;
    page->tabs().view().cloudProjectId = house.projectId;
    choose(house);
    // Gives a removal every chance to run before the check; without the wait the folder might
    // still exist only because its removal was pending.
    korvane::backgroundPool()->waitForDone();
    QApplication::processEvents();
    EXPECT_TRUE(QDir(tabFolder.path()).exists()) << "the tab keeps its package";
}

TEST_F(CloudCoverControllerTest, AnAccountChangeWhileThePickerStandsEndsSilently)
{
    offerDownload();
    picker.answer = ProjectCoverChoice{ u"c1"_s, false };
    // The account changes before the answer is returned, and the answer still names c1. The
    // controller therefore has to compare the accounts after the picker closes, not only at the
    // start.
    picker.whileOpen = [this] { page->setAccount(kBor); };
    choose(house);
    EXPECT_TRUE(cloud->selects.isEmpty());
    EXPECT_TRUE(store->stored.isEmpty());
    // The prompt from before the picker is still the status: neither a success nor an error is
    // reported to Bor for an action of Ana's.
    EXPECT_EQ(status(), u"Izberi eno fotografijo za projektno kartico."_s);
}

TEST_F(CloudCoverControllerTest, TheActionWaitsForNoOtherActionAndAnIdlePage)
{
    offerDownload();
    struct Case
    {
        const char *name;
        std::function<void()> arrange;
        std::function<void()> undo;
    };
    // Each case blocks the action in one way and then takes the block away, so the next case is
    // held back by its own reason alone.
    const Case cases[] = {
        { "another card's action", [this] { home().markers().beginAction(u"vrt"_s); },
            [this] { home().markers().endAction(u"vrt"_s); } },
        { "an opening", [this] { home().markers().beginOpening(u"vrt"_s); },
            [this] { home().markers().endOpening(u"vrt"_s); } },
        { "a busy page", [this] { page->status().setBusy(true); },
            [this] { page->status().setBusy(false); } },
        { "no cloud service", [this] { cloud->available = false; },
            [this] { cloud->available = true; } },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        test.arrange();
        choose(house);
        EXPECT_EQ(cloud->opens, 0);
        test.undo();
    }
    // Checked last and outside the table because signing out differs from the cases above: here an
    // error status is expected as well.
    page->setAccount(std::nullopt);
    choose(house);
    EXPECT_EQ(cloud->opens, 0);
    EXPECT_TRUE(statusIsError()) << "signed out: the edit rule says why";
}

TEST_F(CloudCoverControllerTest, StoredCoversFollowTheSelections)
{
    const QByteArray cloudJpeg = jpegOf(Qt::darkBlue);
    // The house's image gets this same digest, so the stored file already is the selected image
    // and needs no fetch.
    const ViewerProjectCover stored{ u"c1"_s, "stored", QString(64, u'1') };
    const ViewerCloudProject garden = cloudProject(u"vrt"_s, u"Vrt"_s);
    const ViewerCloudProject barn = cloudProject(u"skedenj"_s, u"Skedenj"_s);
    const ViewerCloudProject shed = cloudProject(u"lopa"_s, u"Lopa"_s);
    // The house's own image, the garden's other image (fetched), a tombstone, none at all.
    const ViewerCloudProject houseSelected =
        withImage(house, coverImage(house, u"c1"_s, stored.sha256, 1));
    // The digest is that of cloudJpeg and not of the stored cover, so the garden's file is out of
    // date and its image has to be fetched.
    const ViewerCloudProjectCardImageMetadata gardenImage =
        coverImage(garden, u"g2"_s, sha256Hex(cloudJpeg), 5);
    const ViewerCloudProject gardenSelected = withImage(garden, gardenImage);
    const ViewerCloudProject barnCleared = withTombstone(barn, 2);
    // All four projects start with the same stored cover, so the different results below come from
    // their selections alone.
    for (const QString &id : { u"hisa"_s, u"vrt"_s, u"skedenj"_s, u"lopa"_s }) {
        store->stored.insert(id, stored);
    }
    cloud->images.insert(u"vrt"_s, ViewerCloudProjectCardImage{ gardenImage, cloudJpeg });
    const QList<ViewerCloudProject> projects = { houseSelected, gardenSelected, barnCleared };
    list(projects, { shed });

    // The shed is listed among the archived projects, and its cover is loaded together with the
    // others.
    ASSERT_TRUE(waitFor(covers->loadStoredProjectCovers(projects + QList{ shed }, kAna.id)));
    EXPECT_EQ(covers->cloudCardCover(houseSelected), stored);
    EXPECT_EQ(cloud->imageLoads, QStringList{ u"vrt"_s }) << "the house's cover is its image";
    ASSERT_TRUE(covers->cloudCardCover(gardenSelected));
    EXPECT_EQ(covers->cloudCardCover(gardenSelected)->jpegBytes, cloudJpeg);
    EXPECT_EQ(store->stored.value(u"vrt"_s).captureId, u"g2"_s);
    EXPECT_FALSE(covers->cloudCardCover(barnCleared)) << "reset on another device";
    EXPECT_TRUE(store->stored.contains(u"skedenj"_s)) << "the file stays in the store";
    EXPECT_EQ(covers->cloudCardCover(shed), stored) << "no selection: the stored one";

    // A project that left the lists is pruned; an account change forgets everything.
    ViewerCloudLibrary next;
    // The garden and the shed are missing from the new library, so their covers go and the house's
    // alone remains.
    next.projects = { houseSelected };
    covers->prune(next);
    EXPECT_EQ(covers->covers().keys(), QStringList{ u"hisa"_s });
    covers->clearAccountState();
    EXPECT_TRUE(covers->covers().isEmpty());
}

TEST_F(CloudCoverControllerTest, AnOlderLoadOrAnotherAccountStoresNothing)
{
    const ViewerProjectCover first{ u"c1"_s, "first", QString(64, u'1') };
    store->stored.insert(u"hisa"_s, first);
    store->holdLoads = true;
    // This load stays held although the flag is lowered on the next line; only the later, empty
    // one runs through.
    const QFuture<void> older = covers->loadStoredProjectCovers({ house }, kAna.id);
    store->holdLoads = false;
    list({});
    ASSERT_TRUE(waitFor(covers->loadStoredProjectCovers({}, kAna.id)));
    // The house is listed again before the old answer arrives, so its absence cannot be why the
    // cover is dropped; the newer load has to be.
    list({ house });
    store->answerHeld();
    ASSERT_TRUE(waitFor(older));
    EXPECT_TRUE(covers->covers().isEmpty()) << "a newer load was asked for";

    store->holdLoads = true;
    const QFuture<void> before = covers->loadStoredProjectCovers({ house }, kAna.id);
    // No newer load is asked for this time, so the change of account alone has to stop the result.
    page->setAccount(kBor);
    store->answerHeld();
    ASSERT_TRUE(waitFor(before));
    EXPECT_TRUE(covers->covers().isEmpty()) << "signed in as another account";
}

TEST_F(CloudCoverControllerTest, ACloudImageOfAnOutdatedSelectionIsNotStored)
{
    const QByteArray cloudJpeg = jpegOf(Qt::darkBlue);
    const ViewerCloudProjectCardImageMetadata image =
        coverImage(house, u"c2"_s, sha256Hex(cloudJpeg), 5);
    // The load is asked for with generation 5, and the cloud answers with exactly that image. The
    // list below already holds generation 6 with another photo, so the answer is valid but late.
    const ViewerCloudProject selected = withImage(house, image);
    cloud->images.insert(u"hisa"_s, ViewerCloudProjectCardImage{ image, cloudJpeg });
    // By the time the image is in, the list holds a newer selection.
    list({ withImage(house, coverImage(house, u"c3"_s, QString(64, u'3'), 6)) });
    ASSERT_TRUE(waitFor(covers->loadStoredProjectCovers({ selected }, kAna.id)));
    // Neither the store nor the covers in memory may take the late image, or the card would show
    // c2 while c3 is selected.
    EXPECT_TRUE(store->stored.isEmpty());
    EXPECT_TRUE(covers->covers().isEmpty());
}

TEST_F(CloudCoverControllerTest, AnArchivedCoverPhotoGivesWayToThePreview)
{
    const ViewerProjectCover cover{ u"c1"_s, "jpeg", QString(64, u'1') };
    const ViewerCloudProject selected =
        withImage(house, coverImage(house, u"c1"_s, cover.sha256, 1));
    store->stored.insert(u"hisa"_s, cover);
    list({ selected });
    ASSERT_TRUE(waitFor(covers->loadStoredProjectCovers({ selected }, kAna.id)));
    ASSERT_EQ(covers->cloudCardCover(selected), cover);

    library.update([](CloudLibraryFields &fields) {
        fields.archivedPhotoIdsByProject.insert(u"hisa"_s, { u"c1"_s });
    });
    // The preview counts c2 and not the archived c1, so it can stand in for the cover.
    previews->counted.insert(u"hisa"_s, { u"c2"_s });
    EXPECT_FALSE(covers->cloudCardCover(selected));
    EXPECT_TRUE(covers->covers().contains(u"hisa"_s)) << "still stored and selected";
    // This preview still counts the archived photo, so it is no better than the cover, and the
    // cover is shown again. The decision is made at each call and the loaded cover is not thrown
    // away.
    previews->counted.insert(u"hisa"_s, { u"c1"_s, u"c2"_s });
    EXPECT_EQ(covers->cloudCardCover(selected), cover);
}

} // namespace
} // namespace korvane::cloud_cover_controller_test
