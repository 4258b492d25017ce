/*
 * Drives the viewer page through start-up, frames, settings, lifecycle changes and teardown with
 * its services faked. PageFixture supplies factories whose fakes append to one shared log, so the
 * order of entries shows the order of the page's steps. A test sets inputs and flags, calls make,
 * then triggers frame actions by hand or runs the event loop until background work has landed. The
 * fixture must be declared before the page, because the factories capture it. Checks usually note
 * the log's size first and compare just what was added after it.
 */
#include "recording_page_hooks.h"

#include "base/files.h"
#include "shell/error_message.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_status.h"
#include "shell/page/page_stores.h"
#include "shell/page/viewer_message_bar.h"
#include "shell/settings/viewer_settings_store.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QPromise>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;
using namespace Qt::StringLiterals;

namespace korvane_viewer_page_test {
namespace {

// Runs the event loop until `done` holds; queued deliveries and background loads land here.
template <typename Predicate>
bool runUntil(Predicate done)
{
    // After ten seconds the wait gives up and returns false, so a missing delivery fails the
    // assertion instead of hanging the run.
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Asked once more after the loop, so a condition met during the last pass still counts when
    // the deadline has expired by then.
    return done();
}

// Lets what is queued arrive.
void deliverQueued()
{
    // One delivery can queue another, so a single pass may not be enough. This serves checks that
    // something does not happen, where runUntil would have no condition to wait for.
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

// Recent files the library would list.
class ListedRecentFiles : public PageRecentFilesStore
{
public:
    ListedRecentFiles(QString folder, QList<ViewerRecentFile> files)
        : PageRecentFilesStore(std::move(folder))
        , m_files(std::move(files))
    {
    }
    // The future is ready at once, so the test decides the list and no disk is read. The folder
    // still goes to the base class, as the page derives the paths of other stores from it.
    QFuture<QList<ViewerRecentFile>> load() override { return QtFuture::makeReadyFuture(m_files); }

private:
    QList<ViewerRecentFile> m_files;
};

// A page with every service faked; set the inputs and flags, then `make`.
struct PageFixture
{
    // Shared with the fakes, which the page owns, so they and the test write to and read from the
    // same list through the teardown.
    PageLog log = std::make_shared<QStringList>();
    QTemporaryDir dir;
    // Initialised from `dir`, which therefore has to be declared above it. filePath only builds
    // the path and creates nothing, which lets a test put a plain file in its place.
    QString settingsFolder = dir.filePath(u"KorvaneViewerDev"_s);
    AccountCloudService cloud;
    std::shared_ptr<ScriptedFileDialog> dialog = std::make_shared<ScriptedFileDialog>();
    ViewerPageInputs inputs;
    bool draftStoreFails = false;
    bool withInbox = false;
    QList<ViewerRecentFile> recentFiles;
    // These three pointers are borrowed from hooks that the page owns. They are set when the page
    // calls the matching factory and must not be used once the page is gone.
    RecordingCloudSync *sync = nullptr;
    RecordingSibling *sibling = nullptr;
    RecordingWorkspace *workspace = nullptr;
    QStringList openedPaths;

    // The store factories log before they create anything, so even a creation that throws leaves
    // its entry. The flags are read when a factory runs, not when this method does, so they have
    // to be set before make.
    PageServices services()
    {
        PageServices services;
        services.settingsStore = [this] {
            log->append(u"create settings store"_s);
            return std::make_unique<ViewerSettingsStore>(settingsFolder);
        };
        services.draftStore = [this]() -> std::unique_ptr<ViewerDraftStore> {
            log->append(u"create draft store"_s);
            // Stands for local storage that is not available. The exception's text is what the
            // page is expected to show as its status.
            if (draftStoreFails) {
                throw FileException(FileFailure::createFailed, u"Lokalna shramba ni na voljo."_s);
            }
            return std::make_unique<RecordingDraftStore>(log);
        };
        services.recentFilesStore = [this] {
            log->append(u"create recent files store"_s);
            return std::make_unique<ListedRecentFiles>(u"/data/recent"_s, recentFiles);
        };
        services.cardDatesStore = [this](const QString &file) {
            log->append(u"create card dates store "_s + file);
            return std::make_unique<PageCardDatesStore>();
        };
        // Folder and channel go into the entry, so the start-up test also checks the path the page
        // worked out, such as /data/recent/home-sections-v1 from the recent files folder
        // /data/recent.
        services.homeSectionStore = [this](const QString &folder, const QString &channel) {
            log->append(u"create home section store "_s + folder + u' ' + channel);
            return std::make_unique<PageHomeSectionStore>();
        };
        services.teamNotificationStore = [this](const QString &folder) {
            log->append(u"create team notification store "_s + folder);
            return std::make_unique<PageTeamNotificationStore>();
        };
        services.projectCoverStore = [this] {
            log->append(u"create cover store"_s);
            return std::make_unique<PageProjectCoverStore>();
        };
        services.fileDialog = dialog;
        services.workspace = [this](KorvaneViewerPage &) {
            auto hooks = std::make_unique<RecordingWorkspace>();
            // The raw pointer is taken before the return, since ownership then moves to the page
            // and the fixture could no longer reach the hooks. The cloud sync and sibling
            // factories do the same.
            workspace = hooks.get();
            return hooks;
        };
        services.cloudSync = [this](KorvaneViewerPage &) {
            auto hooks = std::make_unique<RecordingCloudSync>(log);
            sync = hooks.get();
            return hooks;
        };
        services.home = [this](
                            KorvaneViewerPage &) { return std::make_unique<RecordingHome>(log); };
        services.teams = [this](
                             KorvaneViewerPage &) { return std::make_unique<RecordingTeams>(log); };
        services.installation = [this](KorvaneViewerPage &) {
            return std::make_unique<RecordingInstallation>(log);
        };
        services.review = [this](KorvaneViewerPage &) {
            return std::make_unique<RecordingReview>(log, withInbox);
        };
        services.sibling = [this](KorvaneViewerPage &) {
            auto hooks = std::make_unique<RecordingSibling>(log);
            sibling = hooks.get();
            return hooks;
        };
        services.windowChannels = [this](KorvaneViewerPage &) {
            return std::make_unique<RecordingWindowChannels>(log);
        };
        return services;
    }

    // Takes the inputs as they are now; later changes to the fixture's inputs are not passed on.
    // The opener is replaced after construction and finishes at once, so a chosen file is recorded
    // within the same call.
    std::unique_ptr<KorvaneViewerPage> make()
    {
        auto page = std::make_unique<KorvaneViewerPage>(inputs, services());
        page->setPathOpener([this](const QString &path) {
            openedPaths.append(path);
            return QtFuture::makeReadyFuture();
        });
        return page;
    }

    // Everything logged from `from` on.
    QStringList since(qsizetype from) const { return log->mid(from); }
};

// Appends to the tab list directly and does not make the tab active, so a test that needs a shown
// tab sets the active index itself.
std::shared_ptr<PageTab> addTab(KorvaneViewerPage &page, const QString &id)
{
    auto tab = std::make_shared<PageTab>();
    tab->id = id;
    tab->path = u"/projects/"_s + id + u".korvane"_s;
    page.tabs().tabs().append(tab);
    return tab;
}

} // namespace

TEST(KorvaneViewerPageTest, StartsInOrderAndRunsTheStartUpWorkAfterTheFirstFrame)
{
    PageFixture fixture;
    fixture.cloud.signedIn = ViewerCloudAccount{ u"acc-1"_s, u"ana@example.com"_s };
    fixture.withInbox = true;
    fixture.inputs = { .initialPaths = { u"/a.korvane"_s, u"/b.jpg"_s },
        .invitationId = u"4f9d2c3a-1b2c-4d5e-8f60-0a1b2c3d4e5f"_s,
        .cloudService = &fixture.cloud,
        .siblingLaunch = WindowsTarnelBridgeLaunch{ u"/requests/1.json"_s, false } };
    const auto page = fixture.make();
    // Everything here is logged by construction alone, before any frame. The order matters: the
    // stores that take a path come after the recent files store, whose folder they build on.
    EXPECT_EQ(entries(*fixture.log),
        entries(QStringList{ u"start review foreground"_s, u"create draft store"_s,
            u"create bridge"_s, u"subscribe sibling launches"_s, u"create settings store"_s,
            u"create cover store"_s, u"register shortcut"_s, u"start installation reporter"_s,
            u"installation reporting"_s, u"create review inbox"_s, u"bind cloud changes"_s,
            u"start refresh timer"_s, u"create recent files store"_s,
            u"create home section store /data/recent/home-sections-v1 DEV"_s,
            u"create team notification store /data/recent/team-notifications"_s,
            u"create card dates store /data/recent/card-dates-v1.json"_s, u"load home sections"_s,
            u"subscribe drops"_s }));
    EXPECT_EQ(page->account(), fixture.cloud.signedIn);
    EXPECT_EQ(page->pendingInvitationId(), fixture.inputs.invitationId);
    EXPECT_FALSE(page->lifecycle().isBackgroundLaunch());

    const qsizetype started = fixture.log->size();
    // Runs the waiting frame actions directly, so the page need not be shown. The log must hold
    // the start-up work once, with the bridge ready before the sibling's request and the
    // invitation last.
    page->liveness().runFrameActions();
    EXPECT_EQ(entries(fixture.since(started)),
        entries(QStringList{ u"bridge ready"_s, u"sibling launch /requests/1.json"_s,
            u"start review inbox"_s, u"refresh cloud projects"_s, u"refresh team projects"_s,
            u"open /a.korvane, /b.jpg"_s, u"open invitation"_s }));

    // The settings and the recent files arrive later: the refresh is re-armed with the loaded
    // interval and the card dates follow the recent files.
    ASSERT_TRUE(runUntil([&] {
        // The first timer entry comes from construction with the default interval, the second from
        // the loaded settings, hence a count of two.
        return fixture.log->count(u"start refresh timer"_s) == 2
            && fixture.log->contains(u"refresh card dates"_s);
    }));
    page->liveness().runFrameActions(); // nothing runs twice
    EXPECT_EQ(fixture.log->count(u"open invitation"_s), 1);
}

TEST(KorvaneViewerPageTest, SignedOutStartWithoutCloudSkipsTheAccountWork)
{
    PageFixture fixture;
    // The fixture's cloud object is not put into the inputs, so the page has no cloud service, and
    // no invitation id is set either. The background request itself is still carried out.
    fixture.inputs.siblingLaunch = WindowsTarnelBridgeLaunch{ u"/requests/2.json"_s, true };
    const auto page = fixture.make();
    page->liveness().runFrameActions();
    for (const QString &entry : { u"start installation reporter"_s, u"start refresh timer"_s,
             u"refresh cloud projects"_s, u"open invitation"_s, u"create review inbox"_s }) {
        EXPECT_FALSE(fixture.log->contains(entry)) << entry.toStdString();
    }
    EXPECT_TRUE(page->lifecycle().isBackgroundLaunch());
    EXPECT_TRUE(fixture.log->contains(u"sibling launch /requests/2.json"_s));
}

// A widget of the page that counts its paints.
class PaintCounter : public QWidget
{
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

// A frame asked for by a change that shows nothing new paints nothing: the window's idle
// decorations pay for every repaint of the page. What is already due is painted first.
TEST(KorvaneViewerPageTest, AFrameRunsItsActionsAfterWhatIsDueWithoutRepaintingThePage)
{
    PageFixture fixture;
    const auto page = fixture.make();
    auto *probe = new PaintCounter(page.get());
    probe->setGeometry(0, 0, 40, 40);
    page->resize(400, 300);
    page->show();
    // The first paint has to be over and the queue drained before the baseline is taken, or a late
    // paint from showing the window would be counted against the frame.
    ASSERT_TRUE(runUntil([&] { return probe->paints > 0; }));
    deliverQueued();
    const int painted = probe->paints;

    bool ran = false;
    page->liveness().afterFrame([&] { ran = true; });
    ASSERT_TRUE(runUntil([&] { return ran; }));
    deliverQueued();
    EXPECT_EQ(probe->paints, painted);

    // A paint count cannot be negative, so -1 means that the action has not run yet and the wait
    // below can test for zero or more.
    int paintsSeen = -1;
    // update() only schedules a paint. If the baseline is 2, the action must read 3, which shows
    // that the due paint came before it; reading 2 would mean that the action ran first.
    probe->update();
    page->liveness().afterFrame([&] { paintsSeen = probe->paints; });
    ASSERT_TRUE(runUntil([&] { return paintsSeen >= 0; }));
    EXPECT_EQ(paintsSeen, painted + 1);
}

TEST(KorvaneViewerPageTest, AForegroundRequestEndsABackgroundStartForTheInstallationReport)
{
    PageFixture fixture;
    fixture.inputs.siblingLaunch = WindowsTarnelBridgeLaunch{ u"/requests/2.json"_s, true };
    const auto page = fixture.make();
    page->liveness().runFrameActions();
    // Start-up has already logged this entry, so the checks compare with the count so far and not
    // with zero.
    const qsizetype before = fixture.log->count(u"installation reporting"_s);
    // Calls the handler the page subscribed with, as if a sibling had sent a request to the
    // running page. A background request leaves the mode alone; the first foreground one ends it
    // and reports once more.
    fixture.sibling->handler(WindowsTarnelBridgeLaunch{ u"/requests/3.json"_s, true });
    EXPECT_TRUE(page->lifecycle().isBackgroundLaunch()) << "another background request";
    EXPECT_EQ(fixture.log->count(u"installation reporting"_s), before);
    fixture.sibling->handler(WindowsTarnelBridgeLaunch{ u"/requests/4.json"_s, false });
    EXPECT_FALSE(page->lifecycle().isBackgroundLaunch());
    EXPECT_EQ(fixture.log->count(u"installation reporting"_s), before + 1);
    EXPECT_TRUE(fixture.log->contains(u"sibling launch /requests/4.json"_s));
}

// The expected list fixes the teardown order: reporters, subscriptions and timers stop first, then
// each tab's draft is written, then shared projects are released, and the draft store closes last
// because the drafts need it.
TEST(KorvaneViewerPageTest, TearsDownInOrderWritingEveryDraftBeforeClosingTheStore)
{
    PageFixture fixture;
    fixture.inputs.cloudService = &fixture.cloud;
    auto page = fixture.make();
    addTab(*page, u"a"_s);
    const auto shown = addTab(*page, u"b"_s);
    // Only tab c has a shared project, so exactly one release is expected, and it must come after
    // c's draft.
    addTab(*page, u"c"_s)->view.sharedProject = std::shared_ptr<ViewerTeamOpenedProject>(
        reinterpret_cast<ViewerTeamOpenedProject *>(new char),
        [](ViewerTeamOpenedProject *p) { delete reinterpret_cast<char *>(p); });
    page->tabs().setActiveIndex(1);
    // The turn is set through the tab model's current view, while onDraft looks for it in tab b's
    // own view. It can be found there only if the page stores the shown view into its tab before
    // the drafts are written.
    page->tabs().view().quarterTurns = 3;
    bool shownTabSavedFirst = false;
    fixture.sync->onDraft = [&](const PageTab &) {
        shownTabSavedFirst = fixture.log->count() > 0 && shown->view.quarterTurns == 3;
    };
    // The draft of a fails, yet those of b and c and the closing of the store must still follow in
    // the log.
    fixture.sync->failingDraftTabIds = { u"a"_s };
    // Left waiting on purpose: the teardown drops it, so its entry must not turn up in any check
    // below.
    page->liveness().afterFrame([&] { fixture.log->append(u"late frame action"_s); });

    const qsizetype started = fixture.log->size();
    page->dispose();
    EXPECT_EQ(entries(fixture.since(started)),
        entries(QStringList{ u"dispose installation reporter"_s, u"dispose review"_s,
            u"cancel sibling link"_s, u"clear cloud inbox"_s, u"remove shortcut"_s,
            u"cancel drops"_s, u"cancel timers"_s, u"draft a"_s, u"draft b"_s, u"draft c"_s,
            u"release shared project c"_s, u"close draft store"_s }));
    EXPECT_TRUE(shownTabSavedFirst);
    EXPECT_FALSE(page->liveness().isMounted());

    // Nothing after the teardown: no frame action, no second teardown, no lifecycle change.
    const qsizetype disposed = fixture.log->size();
    page->liveness().runFrameActions();
    page->dispose();
    page->appLifecycleChanged(ViewerAppLifecycleState::paused);
    // A sign-in after the teardown must not reach the page, and neither may the destructor at
    // reset() repeat any step. The log stays as long as it was.
    fixture.cloud.signIn(ViewerCloudAccount{ u"acc-2"_s, {} });
    page.reset();
    EXPECT_EQ(fixture.since(disposed), QStringList());
}

TEST(KorvaneViewerPageTest, RefreshFinishingAfterTheTeardownChangesNothing)
{
    PageFixture fixture;
    const auto page = fixture.make();
    PageLiveness &liveness = page->liveness();
    // Compared at the end to show that no status was set in between; the guarded callback is the
    // one place in this test that would set one.
    const quint64 statusBefore = page->status().generation();

    QPromise<QString> refresh;
    refresh.start();
    // As a cloud refresh takes it: before its first wait, over the refresh's ticket.
    deliverWhileCurrent(liveness.guard({ &liveness.tickets().cloudRefresh }), refresh.future(),
        [&](const QString &message) { page->status().setStatus(message, false); });
    // The refresh is still pending here. Its result arrives after the teardown, when the guard no
    // longer lets the callback run.
    page->dispose();
    refresh.addResult(u"Knjižnica je osvežena."_s);
    refresh.finish();
    deliverQueued();
    EXPECT_EQ(page->status().generation(), statusBefore);
}

TEST(KorvaneViewerPageTest, OneMessageBarForTheNewestFailureBeforeAFrame)
{
    struct Case
    {
        const char *name;
        QList<std::pair<QString, bool>> statuses;
        std::optional<QString> bar;
    };
    // Each case sets two statuses before one frame. What counts is the state at the frame: the
    // second failure replaces the first, and a later success leaves nothing to announce.
    const Case cases[] = {
        { "two failures", { { u"Prva napaka"_s, true }, { u"Druga napaka"_s, true } },
            u"Druga napaka"_s },
        { "a failure replaced", { { u"Napaka"_s, true }, { u"Odprto"_s, false } }, std::nullopt },
        { "a failure after progress", { { u"Odpiram"_s, false }, { u"Napaka"_s, true } },
            u"Napaka"_s },
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PageFixture fixture;
        const auto page = fixture.make();
        // Gets the start-up actions out of the way, so that the next frame handles just the
        // statuses of this case.
        page->liveness().runFrameActions();
        for (const auto &[text, isError] : testCase.statuses) {
            page->status().setStatus(text, isError);
        }
        // Setting a status shows no bar by itself; the bar waits for the next frame, and that is
        // how two failures become one message.
        EXPECT_EQ(page->messageBar()->shownCount(), 0);
        page->liveness().runFrameActions();
        page->announceStatusError(); // a later build announces nothing again
        page->liveness().runFrameActions();
        if (!testCase.bar) {
            EXPECT_EQ(page->messageBar()->shownCount(), 0);
            continue;
        }
        EXPECT_EQ(page->messageBar()->shownCount(), 1);
        ASSERT_TRUE(page->messageBar()->message());
        const ViewerMessage &message = *page->messageBar()->message();
        EXPECT_EQ(message.text, *testCase.bar);
        EXPECT_EQ(message.key, u"viewer-status-error"_s);
        EXPECT_EQ(message.duration, std::chrono::seconds(12));
        EXPECT_TRUE(message.showCloseButton);
    }
}

TEST(KorvaneViewerPageTest, WithoutLocalStoreRunsWithoutDraftsAndSaysSoOnce)
{
    PageFixture fixture;
    fixture.draftStoreFails = true;
    const auto page = fixture.make();
    EXPECT_EQ(page->stores().draftStore(), nullptr);
    EXPECT_EQ(page->status().text(), u"Lokalna shramba ni na voljo."_s);
    EXPECT_TRUE(page->status().isError());
    page->liveness().runFrameActions();
    // The second frame must not announce the same failure again, so the count below stays at one.
    page->liveness().runFrameActions();
    EXPECT_EQ(page->messageBar()->shownCount(), 1);
    // The hook would give a scope; without a store no tab has one.
    const auto tab = addTab(*page, u"a"_s);
    EXPECT_EQ(page->draftScope(*tab), std::nullopt);
    page->dispose();
    // There was no store to close, so the teardown leaves that step out.
    EXPECT_FALSE(fixture.log->contains(u"close draft store"_s));

    // The counterpart with a working store: a tab made in the same way does get a scope, so the
    // missing one above comes from the missing store.
    PageFixture withStore;
    const auto other = withStore.make();
    EXPECT_NE(other->draftScope(*addTab(*other, u"a"_s)), std::nullopt);
    EXPECT_FALSE(other->status().isError());
}

TEST(KorvaneViewerPageTest, AppliedSettingsStayInForceWhenTheFileCannotBeWritten)
{
    PageFixture fixture;
    fixture.cloud.signedIn = ViewerCloudAccount{ u"acc-1"_s, {} };
    fixture.inputs.cloudService = &fixture.cloud;
    // The settings folder's place is taken by a file.
    QFile blocker(fixture.settingsFolder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const auto page = fixture.make();
    // The second timer entry shows that the settings load has been dealt with. Without this wait
    // its entries could fall into the part of the log checked below.
    ASSERT_TRUE(runUntil([&] { return fixture.log->count(u"start refresh timer"_s) == 2; }));

    const ViewerSettings chosen =
        ViewerSettings().copyWith({ .autoPublishCloudEdits = false, .cloudRefreshSeconds = 60 });
    const qsizetype before = fixture.log->size();
    // The settings take effect and the status is set within this call, before the write has
    // finished. With publishing turned off the pending publish timers are cancelled, and the
    // refresh is re-armed for 60 seconds.
    QFuture<void> applied = page->applyViewerSettings(chosen);
    EXPECT_EQ(page->status().text(), u"Nastavitve Vovirovu so shranjene."_s);
    EXPECT_FALSE(page->status().isError());
    EXPECT_EQ(entries(fixture.since(before)),
        entries(QStringList{ u"start refresh timer"_s, u"cancel publish timers"_s }));
    ASSERT_TRUE(runUntil([&] { return applied.isFinished(); }));

    // Saving to the same blocked folder yields the error to expect, so the test does not depend on
    // the system's wording. result() waits for the save, and a null exception pointer would mean
    // that it succeeded.
    const std::exception_ptr expected =
        ViewerSettingsStore(fixture.settingsFolder).save(chosen).result();
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(page->status().text(),
        u"Nastavitev ni bilo mogoče trajno shraniti: "_s + viewerErrorMessage(expected));
    EXPECT_TRUE(page->status().isError());
    // The failed write changes the status alone; the chosen settings are not rolled back.
    EXPECT_EQ(page->stores().settings(), chosen);
    EXPECT_EQ(page->stores().settings().cloudRefreshInterval(), std::chrono::seconds(60));
}

TEST(KorvaneViewerPageTest, AppliedSettingsAreSavedAndAutomaticPublishingScheduled)
{
    PageFixture fixture;
    const auto page = fixture.make();
    const ViewerSettings chosen = ViewerSettings().copyWith({ .compactProjectTree = true });
    const qsizetype before = fixture.log->size();
    QFuture<void> applied = page->applyViewerSettings(chosen);
    // Signed out: no refresh to re-arm.
    EXPECT_EQ(entries(fixture.since(before)), entries(QStringList{ u"schedule publish"_s }));
    ASSERT_TRUE(runUntil([&] { return applied.isFinished(); }));
    EXPECT_FALSE(page->status().isError());
    EXPECT_EQ(
        ViewerSettingsStore::readFile(fixture.settingsFolder + u"/settings-v2.json"_s), chosen);
}

TEST(KorvaneViewerPageTest, LoadedSettingsAndRecentFilesComeIntoForce)
{
    PageFixture fixture;
    ViewerRecentFile recent;
    recent.path = u"/projects/hisa.korvane"_s;
    recent.displayName = u"Hiša"_s;
    fixture.recentFiles = { recent };
    const ViewerSettings stored = ViewerSettings().copyWith({ .cloudRefreshSeconds = 20 });
    // Written before the page exists, so that its first load finds the file. A null result means
    // that the save succeeded.
    ASSERT_EQ(ViewerSettingsStore(fixture.settingsFolder).save(stored).result(), nullptr);
    const auto page = fixture.make();
    // No event has been processed since make, so the loaded settings cannot have been delivered
    // yet.
    EXPECT_EQ(page->stores().settings(), ViewerSettings()); // the defaults until loaded
    ASSERT_TRUE(runUntil([&] { return page->stores().settings() == stored; }));
    ASSERT_TRUE(runUntil([&] { return page->stores().recentFiles() == fixture.recentFiles; }));
    EXPECT_FALSE(page->status().isError());
}

// Settings chosen before the first load has delivered stay in force: the file the load read
// is older than they are.
TEST(KorvaneViewerPageTest, SettingsAppliedBeforeTheFirstLoadStayInForce)
{
    PageFixture fixture;
    const ViewerSettings stored = ViewerSettings().copyWith({ .cloudRefreshSeconds = 20 });
    ASSERT_EQ(ViewerSettingsStore(fixture.settingsFolder).save(stored).result(), nullptr);
    const auto page = fixture.make();
    ASSERT_EQ(page->stores().settings(), ViewerSettings()); // the load has not delivered
    // Built from the defaults and not from `stored`, so the two differ in both fields: if the late
    // load won, the refresh seconds would be 20 and the compact tree off.
    const ViewerSettings chosen = ViewerSettings().copyWith({ .compactProjectTree = true });
    QFuture<void> applied = page->applyViewerSettings(chosen);
    ASSERT_TRUE(runUntil([&] { return applied.isFinished(); }));
    // Gives the first load another chance to deliver after the save is done, since an overwrite
    // could come that late.
    deliverQueued();
    EXPECT_EQ(page->stores().settings(), chosen);
    EXPECT_EQ(
        ViewerSettingsStore::readFile(fixture.settingsFolder + u"/settings-v2.json"_s), chosen);
}

TEST(KorvaneViewerPageTest, InvitationCountsOnlyAsALowerCaseUuid)
{
    struct Case
    {
        QString id;
        bool pending;
    };
    // The rejected rows before the empty one each break the first id in a single way. The one with
    // a line break at the end shows that the whole string has to match, not just its first line.
    const Case cases[] = {
        { u"4f9d2c3a-1b2c-4d5e-8f60-0a1b2c3d4e5f"_s, true },
        { u"4F9D2C3A-1B2C-4D5E-8F60-0A1B2C3D4E5F"_s, false },
        { u"4f9d2c3a-1b2c-6d5e-8f60-0a1b2c3d4e5f"_s, false }, // version 6
        { u"4f9d2c3a-1b2c-4d5e-cf60-0a1b2c3d4e5f"_s, false }, // variant c
        { u"4f9d2c3a-1b2c-4d5e-8f60-0a1b2c3d4e5"_s, false }, // 35 characters
        { u"4f9d2c3a-1b2c-4d5e-8f60-0a1b2c3d4e5f\n"_s, false },
        { u""_s, false },
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.id.toStdString());
        EXPECT_EQ(KorvaneViewerPage::isPendingInvitationId(testCase.id), testCase.pending);
    }
    PageFixture fixture;
    // The upper-case id goes through a whole page as well: it is dropped at construction, so the
    // first frame has no invitation to open.
    fixture.inputs.invitationId = cases[1].id;
    const auto page = fixture.make();
    page->liveness().runFrameActions();
    EXPECT_EQ(page->pendingInvitationId(), std::nullopt);
    EXPECT_FALSE(fixture.log->contains(u"open invitation"_s));
}

TEST(KorvaneViewerPageTest, LifecycleChangeWritesEveryTabsDraftEvenAfterAFailure)
{
    PageFixture fixture;
    const auto page = fixture.make();
    addTab(*page, u"a"_s);
    const auto shown = addTab(*page, u"b"_s);
    addTab(*page, u"c"_s);
    page->tabs().setActiveIndex(1);
    page->tabs().view().quarterTurns = 2;
    // Two of three drafts fail, the shown tab's among them. The log must still hold all three
    // attempts, and b must still have its turn stored.
    fixture.sync->failingDraftTabIds = { u"a"_s, u"b"_s };

    qsizetype before = fixture.log->size();
    // Going to the background runs the background steps first and then writes the drafts, in tab
    // order.
    page->appLifecycleChanged(ViewerAppLifecycleState::hidden);
    EXPECT_EQ(entries(fixture.since(before)),
        entries(QStringList{
            u"background"_s, u"review background"_s, u"draft a"_s, u"draft b"_s, u"draft c"_s }));
    EXPECT_EQ(shown->view.quarterTurns, 2);
    EXPECT_FALSE(page->lifecycle().isForeground());

    // Still in the background: the drafts are written again all the same.
    before = fixture.log->size();
    // From hidden to paused the page stays in the background, so the two background entries do not
    // come again, but the drafts do.
    page->appLifecycleChanged(ViewerAppLifecycleState::paused);
    EXPECT_EQ(entries(fixture.since(before)),
        entries(QStringList{ u"draft a"_s, u"draft b"_s, u"draft c"_s }));
    page->appLifecycleChanged(ViewerAppLifecycleState::resumed);
    EXPECT_TRUE(page->lifecycle().isForeground());
}

TEST(KorvaneViewerPageTest, OnlyTheFocusOfItsOwnViewCounts)
{
    PageFixture fixture;
    const auto page = fixture.make();
    page->show(); // its surroundings: the view that shows it
    const ViewerViewId own = page->lifecycle().viewId();
    ASSERT_NE(own, 0u);

    const qsizetype before = fixture.log->size();
    // Any id other than the page's own will do. The report must leave both the log and the focus
    // flag alone.
    page->windowFocusChanged(own + 1, false);
    EXPECT_EQ(fixture.since(before), QStringList());
    EXPECT_TRUE(page->lifecycle().isWindowFocused());

    // Losing focus puts the page in the background like a lifecycle change does, but here no
    // drafts are written.
    page->windowFocusChanged(own, false);
    EXPECT_EQ(entries(fixture.since(before)),
        entries(QStringList{ u"background"_s, u"review background"_s }));
    EXPECT_FALSE(page->lifecycle().isForeground());
}

TEST(KorvaneViewerPageTest, DisplayedPackageLeavesOutHiddenCapturesAndStaysTheSame)
{
    PageFixture fixture;
    const auto page = fixture.make();
    auto package = std::make_shared<ViewerProjectPackage>();
    for (const QString &id : { u"a"_s, u"hidden"_s, u"c"_s }) {
        ViewerCapture capture;
        capture.capture.id = id;
        package->captures.append(capture);
    }
    fixture.sync->hiddenCaptureIds = { u"hidden"_s };
    const PagePackage shown = page->displayPackage(package);
    ASSERT_EQ(shown->captures.size(), 2);
    EXPECT_EQ(shown->captures.at(1).capture.id, u"c"_s);
    // The same package with the same hidden ids gives the same object, so the page does not
    // rebuild it for each request.
    EXPECT_EQ(page->displayPackage(package), shown);

    // The package object has not changed, only the workspace's edits. That alone must lead to a
    // new displayed package, which carries the edited sort order.
    fixture.workspace->editedCaptureIds = { u"c"_s };
    const PagePackage edited = page->displayPackage(package);
    EXPECT_NE(edited, shown);
    EXPECT_EQ(edited->captures.at(1).capture.sortOrder, 1000);
}

TEST(KorvaneViewerPageTest, ChosenFileIsOpenedAndACancelledChooserDoesNothing)
{
    PageFixture fixture;
    // Used up in order: the first chooser returns a path, the second returns nothing, as when the
    // user cancels.
    fixture.dialog->answers = { u"/photos/kuhinja.jpg"_s, std::nullopt };
    const auto page = fixture.make();
    page->chooseFile();
    EXPECT_EQ(fixture.openedPaths, QStringList{ u"/photos/kuhinja.jpg"_s });
    ASSERT_EQ(fixture.dialog->requests.size(), 1);
    const FileOpenRequest expected{ .confirmButtonText = u"Odpri"_s,
        .typeGroups = { { u"Projekt Korvane"_s, { u"korvane"_s } },
            { u"Fotografije"_s, { u"jpg"_s, u"jpeg"_s, u"png"_s, u"webp"_s } } } };
    EXPECT_EQ(fixture.dialog->requests.first(), expected);

    // A cancelled chooser must not touch the status either, so the generation is compared along
    // with the number of opened paths.
    const quint64 generation = page->status().generation();
    page->chooseFile();
    EXPECT_EQ(fixture.openedPaths.size(), 1);
    EXPECT_EQ(page->status().generation(), generation);
}

} // namespace korvane_viewer_page_test
