/*
 * Tests the viewer's home page on a real KorvaneViewerPage whose stores are swapped for fakes or
 * pointed at temporary folders. The fixture's makePage hands store factories to the page through
 * PageServices and then lets the event loop settle, so a test starts after the page's own start-up
 * calls. From there a test drives the controllers reached through home, answers loads and saves by
 * hand where it uses FakeSectionStore, and waits on the returned future before it checks state.
 * That order matters, since several cases turn on what happens between a request and its answer.
 * The last test needs no page and checks CloudActionMarkers alone.
 */
#include "base/background_work.h"
#include "home/page_home.h"

#include "home/card_dates_controller.h"
#include "home/cloud_action_markers.h"
#include "home/home_sections_controller.h"
#include "home/viewer_home_screen.h"
#include "home_fixtures.h"
#include "library/viewer_card_dates.h"
#include "library/viewer_card_dates_store.h"
#include "library/viewer_home_section_store.h"
#include "library/viewer_recent_files_store.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_status.h"
#include "shell/page/page_stores.h"
#include "shell/page/page_tab.h"
#include "support/event_waits.h"
#include "support/refusing_folder.h"
#include "teams/viewer_team_opened_project.h"

#include <QApplication>
#include <QFileInfo>
#include <QPromise>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;
using home_testing::cloudProject;
using testing::runUntil;
using testing::waitFor;

// A pending answer of a fake store that the test gives when it wants.
template <typename T>
struct Pending
{
    // QPromise can be moved but not copied. Holding it by shared pointer makes Pending copyable,
    // and each copy, such as one a QList makes when it grows, answers the same future.
    std::shared_ptr<QPromise<T>> promise = std::make_shared<QPromise<T>>();

    Pending() { promise->start(); }
    QFuture<T> future() const { return promise->future(); }
    // The exception alone does not end the future: finish() is what lets waiters and continuations
    // run.
    void fail()
    {
        promise->setException(std::make_exception_ptr(StateFailure(u"disk full"_s)));
        promise->finish();
    }
};

// The home sections' store, answering each load and save when the test says.
struct FakeSectionStore : PageHomeSectionStore
{
    struct Save
    {
        std::optional<QString> accountId;
        ViewerHomeSectionPreferences preferences;
        Pending<void> answer;
    };
    // Kept in call order, so last() is the newest request. Tests use it rather than an index
    // because the page may have loaded on its own at the start.
    QList<std::pair<std::optional<QString>, Pending<ViewerHomeSectionPreferences>>> loads;
    QList<Save> saves;

    QFuture<ViewerHomeSectionPreferences> load(const std::optional<QString> &accountId) override
    {
        // The empty braces build a fresh, started Pending, so each call gets its own unanswered
        // future. A missing account id stands for the signed-out state.
        loads.append({ accountId, {} });
        return loads.last().second.future();
    }
    QFuture<void> save(const std::optional<QString> &accountId,
        const ViewerHomeSectionPreferences &preferences) override
    {
        saves.append({ accountId, preferences, {} });
        return saves.last().answer.future();
    }
};

// The recent files' store whose favourite toggle fails or flips, as the test says.
struct FakeRecentStore : PageRecentFilesStore
{
    FakeRecentStore()
        : PageRecentFilesStore({})
    {
    }
    // Read on each call, so a test can let one toggle fail and the next succeed on the same store.
    bool failing = false;
    QStringList toggled;
    QFuture<QList<ViewerRecentFile>> toggleFavorite(const QString &path) override
    {
        // Noted before the failure check, so a failed attempt counts as well.
        toggled.append(path);
        if (failing) {
            return QtFuture::makeExceptionalFuture<QList<ViewerRecentFile>>(
                std::make_exception_ptr(StateFailure(u"disk full"_s)));
        }
        // The answer is the whole new list, not a change to the old one: one entry for the given
        // path, marked as favourite however often it is toggled.
        ViewerRecentFile flipped{ .path = path, .displayName = u"Hiša"_s, .isFavorite = true };
        return QtFuture::makeReadyFuture(QList<ViewerRecentFile>{ flipped });
    }
};

struct FakeLibrary : HomeCloudLibrary
{
    CloudLibraryFields shown;
    // Returns a copy of the fields as they are now, so a test can change shown after the page is
    // built and the next read sees it.
    CloudLibraryFields view() const override { return shown; }
};

const ViewerCloudAccount kAna{ home_testing::kOwner, u"ana@example.si"_s };
const ViewerCloudAccount kBor{ u"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"_s, u"bor@example.si"_s };

class PageHomeTest : public ::testing::Test
{
protected:
    // The page goes first, so nothing new is started from it. Then the background work runs out,
    // and the last round of events delivers what that work had queued, before the next test
    // begins.
    void TearDown() override
    {
        page.reset();
        korvane::backgroundPool()->waitForDone();
        QApplication::processEvents();
    }

    // A page with the home library over the given stores; `sections` stays the test's to read.
    void makePage(
        std::function<std::unique_ptr<PageHomeSectionStore>(const QString &)> sectionStore,
        std::function<std::unique_ptr<PageCardDatesStore>(const QString &)> cardDates = {},
        std::function<std::unique_ptr<PageRecentFilesStore>()> recent = {})
    {
        PageServices services;
        // The page's factory takes two strings, but the tests need just the folder, so the second
        // is dropped here.
        services.homeSectionStore = [sectionStore](const QString &folder, const QString &) {
            return sectionStore(folder);
        };
        // Left at its default, this is an empty std::function, and so is the recent files' factory
        // below.
        services.cardDatesStore = cardDates;
        services.recentFilesStore = recent;
        services.home = pageHomeFactory([this](KorvaneViewerPage &) {
            HomeScreenSeams seams;
            // The page gets the same object the fixture holds, not a copy of its fields, so later
            // edits to library->shown reach it.
            seams.library = library;
            return seams;
        });
        page = std::make_unique<KorvaneViewerPage>(ViewerPageInputs(), services);
        home = PageHome::of(*page);
        // ASSERT_NE needs a function that returns void, which is why makePage hands its results
        // over through page and home.
        ASSERT_NE(home, nullptr);
        // The start's own loads (the recent files, the sections) come in first.
        for (int i = 0; i < 5; ++i) {
            // One round may not be enough: handling an event can queue another, such as the
            // continuation of a finished load.
            QApplication::processEvents();
        }
    }

    // A page over one fake section store.
    FakeSectionStore *makeFakePage()
    {
        auto owned = std::make_unique<FakeSectionStore>();
        FakeSectionStore *store = owned.get();
        // std::function needs a copyable callable, which a lambda holding a unique_ptr is not,
        // hence the shared pointer around it. The factory can give the store away once; a second
        // call would return null.
        auto shared = std::make_shared<std::unique_ptr<FakeSectionStore>>(std::move(owned));
        makePage([shared](const QString &) { return std::move(*shared); });
        // The page owns the store by now, so this pointer is good only while the page lives.
        return store;
    }

    std::shared_ptr<FakeLibrary> library = std::make_shared<FakeLibrary>();
    std::unique_ptr<KorvaneViewerPage> page;
    // Belongs to page: it dangles after page.reset() until makePage sets it again.
    PageHome *home = nullptr;
};

TEST_F(PageHomeTest, TheSameValueNeitherShowsNorSaves)
{
    FakeSectionStore *store = makeFakePage();
    int shown = 0;
    QObject::connect(&home->sections(), &HomeSectionsController::changed, [&] { ++shown; });
    // These two values are the ones a fresh page already has, so neither call may signal or save.
    // The name sort further down differs, and gives exactly one signal and one save.
    home->sections().setHomeProjectSort(ViewerHomeSection::cloud, ViewerProjectSort::newestFirst);
    home->sections().setHomeSectionExpanded(ViewerHomeSection::local, false);
    EXPECT_EQ(store->saves.size(), 0);
    EXPECT_EQ(shown, 0);
    home->sections().setHomeProjectSort(ViewerHomeSection::cloud, ViewerProjectSort::nameAscending);
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(store->saves.size(), 1);
    EXPECT_EQ(store->saves.first().preferences.cloudSort, ViewerProjectSort::nameAscending);
    EXPECT_EQ(store->saves.first().accountId, std::nullopt) << "signed out keeps its own";
}

TEST_F(PageHomeTest, AChangeDuringALoadWins)
{
    FakeSectionStore *store = makeFakePage();
    page->setAccount(kAna);
    QFuture<void> loaded = home->sections().loadHomeSections();
    ASSERT_EQ(store->loads.last().first, kAna.id);
    // Falls between the load's start and its answer, which the fake holds back until the promise
    // is finished below.
    home->sections().setHomeSectionExpanded(ViewerHomeSection::local, true);
    ViewerHomeSectionPreferences stored;
    // Only cloud is set, so stored disagrees with the screen in both fields: local is false here
    // and true there. Ending with local true and cloud false shows the answer was neither applied
    // nor merged in.
    stored.cloud = true;
    store->loads.last().second.promise->addResult(stored);
    store->loads.last().second.promise->finish();
    ASSERT_TRUE(waitFor(loaded));
    EXPECT_TRUE(home->sections().preferences().local);
    EXPECT_FALSE(home->sections().preferences().cloud) << "the older load is dropped";

    // A load with nothing changed meanwhile applies.
    loaded = home->sections().loadHomeSections();
    store->loads.last().second.promise->addResult(stored);
    store->loads.last().second.promise->finish();
    ASSERT_TRUE(waitFor(loaded));
    EXPECT_EQ(home->sections().preferences(), stored);
}

TEST_F(PageHomeTest, AFailedSaveIsShownOnlyWhileItsAccountIsSignedIn)
{
    FakeSectionStore *store = makeFakePage();
    page->setAccount(kAna);
    home->sections().setHomeSectionExpanded(ViewerHomeSection::cloud, true);
    // Called directly to get a future to wait on: once it ends, the failure has been dealt with
    // and the status can be checked.
    QFuture<void> handled =
        home->sections().saveHomeSections(kAna.id, home->sections().preferences());
    store->saves.last().answer.fail();
    ASSERT_TRUE(waitFor(handled));
    EXPECT_EQ(page->status().text(), u"Prikaza razdelkov ni bilo mogoče trajno shraniti."_s);
    EXPECT_TRUE(page->status().isError());
    EXPECT_TRUE(home->sections().preferences().cloud) << "the change stays on screen";

    // Puts a plain text in place of the first error, so an error seen below could come only from
    // the second save.
    page->status().setStatus(u"Pripravljeno"_s, false);
    handled = home->sections().saveHomeSections(kAna.id, home->sections().preferences());
    // The account changes after the save has begun but before it fails, so the failure belongs to
    // someone no longer signed in and must leave the status alone.
    page->setAccount(kBor);
    store->saves.last().answer.fail();
    ASSERT_TRUE(waitFor(handled));
    EXPECT_EQ(page->status().text(), u"Pripravljeno"_s);
    EXPECT_FALSE(page->status().isError());
}

TEST_F(PageHomeTest, TheUnorganizedSortSurvivesARestart)
{
    QTemporaryDir folder;
    // Each call opens a new store on the same folder, so the second page reads what the first one
    // wrote.
    const auto realStore = [&folder](const QString &) {
        return std::make_unique<ViewerHomeSectionStore>(folder.path(), u"DEV"_s);
    };
    makePage(realStore);
    page->setAccount(kAna);
    // Checked before bind() too, when it has no page to ask and must still give a sort.
    PageHomeSections seam;
    EXPECT_EQ(seam.unorganizedSort(), u"newestFirst"_s) << "unbound: the workspace's default";
    seam.bind(*page);
    seam.changeUnorganizedSort(u"nameDescending"_s, kAna.id);
    EXPECT_EQ(seam.unorganizedSort(), u"nameDescending"_s);
    // Waits for a full save before the page goes, so the file is sure to hold the new sort when
    // the second page loads it.
    ASSERT_TRUE(
        waitFor(home->sections().saveHomeSections(kAna.id, home->sections().preferences())));
    page.reset();

    makePage(realStore);
    page->setAccount(kAna);
    ASSERT_TRUE(waitFor(home->sections().loadHomeSections()));
    EXPECT_EQ(home->sections().preferences().unorganizedSort, ViewerProjectSort::nameDescending);
    page->setAccount(kBor);
    ASSERT_TRUE(waitFor(home->sections().loadHomeSections()));
    EXPECT_EQ(home->sections().preferences().unorganizedSort, ViewerProjectSort::newestFirst)
        << "another account keeps its own";
}

TEST_F(PageHomeTest, AnAccountChangeShowsTheDefaultsAndDropsTheOldLoad)
{
    FakeSectionStore *store = makeFakePage();
    page->setAccount(kAna);
    // Made before the load starts, so this change is no reason to drop the answer. What must drop
    // it is the switch of account below.
    home->sections().setHomeSectionExpanded(ViewerHomeSection::teams, true);
    QFuture<void> loaded = home->sections().loadHomeSections();
    home->markers().beginOpening(u"p1"_s);
    home->setCloudArchiveExpanded(true);
    page->setAccount(kBor);
    home->resetSections();
    home->clearAccountState();
    EXPECT_EQ(home->sections().preferences(), ViewerHomeSectionPreferences());
    EXPECT_FALSE(home->markers().openingId());
    EXPECT_FALSE(home->isArchiveExpanded());
    ViewerHomeSectionPreferences old;
    // Differs from the defaults, so the last check would fail if the late answer were applied.
    old.local = true;
    store->loads.last().second.promise->addResult(old);
    store->loads.last().second.promise->finish();
    ASSERT_TRUE(waitFor(loaded));
    EXPECT_EQ(home->sections().preferences(), ViewerHomeSectionPreferences());
}

TEST_F(PageHomeTest, OpeningAPackageMadeThreeYearsAgoChangesBothCardDates)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(u"hisa.korvane"_s);
    makePage([](const QString &) { return std::make_unique<PageHomeSectionStore>(); },
        [&folder](const QString &path) {
            // The page without a settings folder names the file alone: it goes in the test's.
            return std::make_unique<ViewerCardDatesStore>(
                folder.filePath(QFileInfo(path).fileName()));
        });
    page->setAccount(kAna);
    page->stores().setRecentFiles({ ViewerRecentFile{ .path = file, .displayName = u"Hiša"_s } });
    library->shown.projects = { cloudProject(u"p1"_s, u"Hiša"_s) };
    // The first refresh gives both cards a date with no package open. It is the value that the
    // package's own date has to replace later.
    ASSERT_TRUE(waitFor(home->refreshCardDates()));
    const QString localKey = ViewerCardDatesStore::localKey(file);
    const QString cloudKey = ViewerCardDatesStore::cloudKey(kAna.id, u"p1"_s);
    EXPECT_EQ(home->cardDates().cardKeys(), QStringList({ localKey, cloudKey }));
    const Instant firstSeen = home->cardDates().dates().value(localKey);
    ASSERT_TRUE(home->cardDates().dates().contains(cloudKey));

    // Three years back cannot be mistaken for a date taken during the test.
    const Instant created = Instant::fromDateTime(
        QDateTime::currentDateTimeUtc().addYears(-3).toTimeZone(QTimeZone::utc()));
    auto package = std::make_shared<ViewerProjectPackage>();
    package->path = file;
    package->project.createdAt = created;
    // The open view names both a file path and a cloud project with its owner, so one package
    // supplies the date for the local card and the cloud card.
    page->tabs().view().package = package;
    page->tabs().view().cloudOwnerId = kAna.id;
    page->tabs().view().cloudProjectId = u"p1"_s;
    ASSERT_TRUE(waitFor(home->refreshCardDates()));
    QWidget scope;
    ViewerCardDates::publish(&scope)->setDates(home->cardDates().dates());
    // Built through local time, so the expected text holds in whatever time zone the test runs.
    const QString tooltip =
        u"Ustvarjeno: "_s + created.toDateTime().toLocalTime().toString(u"dd. MM. yyyy HH:mm"_s);
    EXPECT_EQ(ViewerCardDates::tooltip(&scope, localKey), tooltip);
    EXPECT_EQ(ViewerCardDates::tooltip(&scope, cloudKey), tooltip);
    EXPECT_NE(home->cardDates().dates().value(localKey), firstSeen);
}

TEST_F(PageHomeTest, AFailedFavouriteToggleLeavesTheListAndSaysWhy)
{
    // A shared pointer around the unique one, for the same reason as in makeFakePage; store stays
    // valid while the page owns the object.
    auto owned =
        std::make_shared<std::unique_ptr<FakeRecentStore>>(std::make_unique<FakeRecentStore>());
    FakeRecentStore *store = owned->get();
    makePage([](const QString &) { return std::make_unique<PageHomeSectionStore>(); }, {},
        [owned] { return std::move(*owned); });
    const QList<ViewerRecentFile> before = { ViewerRecentFile{
        .path = u"/p/hisa.korvane"_s, .displayName = u"Hiša"_s } };
    page->stores().setRecentFiles(before);
    store->failing = true;
    ASSERT_TRUE(waitFor(home->toggleFavorite(u"/p/hisa.korvane"_s)));
    EXPECT_EQ(page->stores().recentFiles(), before);
    EXPECT_TRUE(page->status().isError());
    EXPECT_FALSE(home->isFavorite(u"/P/HISA.korvane"_s));

    store->failing = false;
    ASSERT_TRUE(waitFor(home->toggleFavorite(u"/p/hisa.korvane"_s)));
    EXPECT_TRUE(page->stores().recentFiles().first().isFavorite);
    EXPECT_TRUE(home->isFavorite(u"/P/HISA.korvane"_s)) << "letter case aside";

    // A team-shared project's tab at exactly that path is never marked.
    auto tab = std::make_shared<PageTab>();
    tab->path = u"/p/shared.korvane"_s;
    tab->view.sharedProject = std::make_shared<ViewerTeamOpenedProject>(ViewerTeamSharedProject(),
        u"/p/shared.korvane"_s, QString(), [] { return QtFuture::makeReadyFuture(); });
    page->tabs().tabs().append(tab);
    ASSERT_TRUE(waitFor(home->toggleFavorite(u"/p/shared.korvane"_s)));
    // The two are the failed and the successful toggle above; the shared project's path never
    // reached the store.
    EXPECT_EQ(store->toggled.size(), 2);
}

// A list that cannot be written says why in the system's words: a refused folder is no missing
// file.
TEST_F(PageHomeTest, AListThatCannotBeWrittenSaysWhyNotThatItIsGone)
{
    using testing::RefusingFolder;
    const struct
    {
        const char *name;
        RefusingFolder::Way way;
        QString status;
    } refusals[] = {
        { "a read-only folder", RefusingFolder::Way::readOnly,
            u"Dostop do datoteke ali mape ni dovoljen. Izberi drugo mesto ali preveri "
            u"dovoljenja."_s },
        { "an immutable folder (not permitted)", RefusingFolder::Way::immutable,
            u"Datoteke ni mogoče prebrati ali shraniti. Preveri izbrano mesto in dostop."_s },
    };
    int checked = 0;
    for (const auto &refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        makePage([](const QString &) { return std::make_unique<PageHomeSectionStore>(); }, {},
            [&folder] { return std::make_unique<ViewerRecentFilesStore>(folder.path()); });
        const QString file = folder.filePath(u"hisa.korvane"_s);
        // Written while the folder still accepts files, so the entry exists and the later failure
        // comes from the toggle's own write.
        ASSERT_TRUE(waitFor(page->stores().recentFilesStore()->record(
            { .path = file, .displayName = u"Hiša"_s, .kind = ViewerRecentFileKind::korvane })));
        const RefusingFolder refusing(folder.path(), refusal.way);
        // Not every way works on every system or for every user. One that does not refuse is
        // passed over instead of failing the test.
        if (refusing.refuses()) {
            ASSERT_TRUE(waitFor(home->toggleFavorite(file)));
            EXPECT_EQ(page->status().text(), refusal.status);
            EXPECT_TRUE(page->status().isError());
            ++checked;
        }
        // The folder is removed at the end of this round, so the page using it has to go first;
        // TearDown would come too late.
        page.reset();
        QThreadPool::globalInstance()->waitForDone();
    }
    // One refusing way is enough to pass. With none, nothing was checked, so the test reports a
    // skip rather than a success.
    if (checked == 0) {
        GTEST_SKIP() << "no folder refuses new files here (run as administrator without chattr)";
    }
}

TEST(CloudActionMarkers, OneMarkAtATimeAndAnAccountChangeClearsThem)
{
    CloudActionMarkers markers;
    EXPECT_TRUE(markers.beginOpening(u"p1"_s));
    EXPECT_FALSE(markers.beginOpening(u"p2"_s)) << "a second opening is ignored";
    // Opening and acting are separate marks, so creating may begin while p1 is opening. It then
    // holds the acting mark, and the action on p3 is turned away.
    EXPECT_TRUE(markers.beginCreate());
    EXPECT_EQ(markers.actingId(), u"__create__"_s);
    EXPECT_FALSE(markers.beginAction(u"p3"_s));
    markers.endOpening(u"p2"_s);
    EXPECT_EQ(markers.openingId(), u"p1"_s) << "only its holder ends it";
    // Sets the remaining marks, so that the clearing below has all four to undo.
    markers.setBulkRunning(true);
    markers.setBulkProgress(CloudBulkProgress{ 1, 4 });
    markers.clearForAccountChange();
    EXPECT_FALSE(markers.openingId());
    EXPECT_FALSE(markers.actingId());
    EXPECT_FALSE(markers.isBulkRunning());
    EXPECT_FALSE(markers.bulkProgress());
}

} // namespace
} // namespace korvane
