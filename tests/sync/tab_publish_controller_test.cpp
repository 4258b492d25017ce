// Publishing a cloud tab's edits on the real page over a fake cloud and timers the test drives:
// when a run starts, what it sends, how it ends, and the rebase onto a newer revision.
#include "base/background_work.h"
#include "tab_draft_journal_fixtures.h"
#include "tab_sync_fixtures.h"

#include "base/files.h"
#include "base/service_failures.h"
#include "base/sha256.h"
#include "cloud/viewer_cloud_conflicts.h"
#include "editing/drafts/file_viewer_draft_store.h"
#include "platform/app_paths.h"
#include "shell/error_message.h"
#include "shell/page/page_status.h"
#include "shell/page/viewer_message_bar.h"
#include "support/gallery.h"
#include "sync/page/open_head_refresher.h"
#include "sync/page/session_rebase.h"
#include "sync/page/tab_publish_cloud.h"
#include "sync/page/tab_publish_controller.h"
#include "teams/viewer_team_opened_project.h"

#include <QDir>
#include <QDirIterator>

namespace korvane::tab_publish_controller_test {
namespace {

using namespace korvane::testing;
using namespace std::chrono_literals;

// The fake cloud starts with this revision as its head, so a fresh tab is up to date until a test
// moves the head. A tab that still has this SHA-256 at the end of a test has not left its first
// revision.
const QString kOpened = QString(64, u'b'); // the revision every tab opens

// The number gives both the id and the age: 5 becomes "rev-5", created at 5000 ms. Keep the
// numbers of one project's revisions apart: 1 is the opened one, tests commit by hand as 5,
// publishes count from 10 and other devices from 90. The byte length is a filler, so a revision
// that must match an upload needs the upload's length set afterwards.
ViewerCloudBackup revisionOf(const QString &sha256, int number)
{
    ViewerCloudBackup revision;
    revision.id = u"rev-"_s + QString::number(number);
    revision.userId = u"ana"_s;
    revision.projectId = u"hisa"_s;
    revision.projectName = u"Hiša"_s;
    revision.sha256 = sha256;
    revision.byteLength = 10;
    revision.createdAt = Instant::fromMilliseconds(1000 * qint64(number));
    return revision;
}

// The cloud of Ana's project Hisa: library loads answered at once (or held, or failing),
// revision packages written as small files, publishes that move the head.
class FakePublishCloud : public TabPublishCloud
{
public:
    QTemporaryDir dir;
    ViewerCloudLibrary library;
    bool failLoads = false;
    // Checked before failLoads, so a held load stays open even when both are set. The test must
    // resolve heldLoad itself. Only the newest promise is kept: a second load during the hold
    // replaces the first.
    bool holdLoads = false;
    std::optional<SharedPromise<ViewerCloudLibrary>> heldLoad;
    // While this is set, publishUpload fails with it before looking at the head, and neither the
    // head nor the published list changes. Set it back to nullptr to let uploads through.
    std::exception_ptr publishFailure;
    int loads = 0;
    int builds = 0;
    QList<ViewerDraftUpload> published;
    QHash<QString, PagePackage> revisions; // what opening a revision gives, by SHA-256

    // The opened revision is entered both as the head and as the whole history. Code that moves
    // the head later has to keep these two in step, which is why each such place sets latestBackup
    // and also prepends to backups.
    FakePublishCloud()
    {
        ViewerCloudProject project;
        project.projectId = u"hisa"_s;
        project.projectName = u"Hiša"_s;
        project.latestBackup = revisionOf(kOpened, 1);
        project.backups = { project.latestBackup };
        library.projects = { project };
    }

    // Returns a reference into the library, so a change made through it is what the next load
    // reports. A library already handed out by loadLibrary is a copy and keeps the older head,
    // which is how a run can end up holding an outdated one.
    ViewerCloudProject &project() { return library.projects.first(); }
    // Another device published `package` (its SHA-256) as the head.
    void publishElsewhere(const PagePackage &package)
    {
        // The number is taken before the package is inserted, so the first foreign revision is 90
        // and the next one, with another SHA-256, is 91.
        const ViewerCloudBackup revision = revisionOf(package->sha256, 90 + int(revisions.size()));
        project().latestBackup = revision;
        project().backups.prepend(revision);
        revisions.insert(package->sha256, package);
    }
    // Matches the folder prefix that buildRevision uses, so the two strings must change together.
    // An empty list means that the code under test has removed the folders of the packages it
    // built.
    QStringList leftArtifacts() const
    {
        return QDir(dir.path()).entryList({ u"korvane-viewer-edited-revision-*"_s }, QDir::Dirs);
    }

    bool isAvailable() const override { return true; }
    QFuture<ViewerCloudLibrary> loadLibrary() override
    {
        // Counted before the hold and failure switches are looked at, so a load that hangs or
        // fails still counts as an attempt.
        ++loads;
        if (holdLoads) {
            heldLoad.emplace();
            return heldLoad->future();
        }
        if (failLoads) {
            return failedFuture<ViewerCloudLibrary>(
                ViewerCloudLoadException(ViewerCloudLoadIssue::unavailable));
        }
        // As the backend's catalog gives it: each project with its head only.
        ViewerCloudLibrary listed = library;
        for (ViewerCloudProject &project : listed.projects) {
            project.backups = { project.latestBackup };
        }
        return QtFuture::makeReadyFuture(listed);
    }
    // Unlike loadLibrary, loadRevisions gives the full history. A revision that is no longer the
    // head can be found only this way, and the counter shows that the publisher asked for it.
    int revisionLoads = 0;
    QFuture<QList<ViewerCloudBackup>> loadRevisions(const QString &) override
    {
        ++revisionLoads;
        return QtFuture::makeReadyFuture(project().backups);
    }
    // Ignores the edited documents and writes a tiny file instead. The build number is part of the
    // bytes, "revizija 1" and then "revizija 2", so each build has a SHA-256 of its own, and a
    // test can tell a reused upload from a rebuilt one. The size and hash returned are those of
    // the bytes written.
    QFuture<ViewerCloudRevisionArtifact> buildRevision(const PagePackage &, const Documents &,
        const QString &selected, const QList<ViewerCapture> &) override
    {
        ++builds;
        const QString folder =
            dir.filePath(u"korvane-viewer-edited-revision-"_s + QString::number(builds));
        QDir().mkpath(folder);
        const QByteArray bytes = QByteArray("revizija ") + QByteArray::number(builds);
        const QString file = folder + u"/revision.korvane"_s;
        writeFileAtomically(file, bytes);
        return QtFuture::makeReadyFuture(ViewerCloudRevisionArtifact{
            file, qint64(bytes.size()), sha256Hex(bytes), Instant{}, selected });
    }
    QFuture<ViewerCloudBackup> publishUpload(
        const ViewerDraftUpload &upload, const ViewerCloudProject &expected) override
    {
        if (publishFailure) {
            return failedFuture<ViewerCloudBackup>(publishFailure);
        }
        // The caller passes the project as it last saw it. If the head has moved since, the upload
        // is refused and nothing is recorded, so a publish cannot overwrite another device's
        // revision.
        if (expected.latestBackup != project().latestBackup) {
            return failedFuture<ViewerCloudBackup>(ViewerCloudHeadConflictException());
        }
        // The number is read before the upload is appended, so the first publish becomes "rev-10",
        // created at 10000 ms. The SHA-256 and length come from the upload, since the tab's new
        // package is compared with them.
        ViewerCloudBackup revision = revisionOf(upload.sha256, 10 + int(published.size()));
        revision.byteLength = upload.byteLength;
        project().latestBackup = revision;
        project().backups.prepend(revision);
        published.append(upload);
        return QtFuture::makeReadyFuture(revision);
    }
    QStringList downloads; // revision ids
    bool failDownloads = false;
    // The id is noted before the outcome is chosen, so failed downloads count too. The path
    // returned on success names a file that the fake does not write; the resume tests look only at
    // how many downloads were asked for.
    QFuture<QString> downloadRevision(const ViewerCloudBackup &revision) override
    {
        downloads.append(revision.id);
        return failDownloads ? failedFuture<QString>(TimeoutFailure())
                             : QtFuture::makeReadyFuture(dir.filePath(u"ni-paketa.korvane"_s));
    }
    int opened = 0;
    // Gives only packages registered through publishElsewhere. A revision the tab published itself
    // is not in the table and would fail here with a format error. The counter goes up in both
    // cases.
    QFuture<PagePackage> openRevision(const ViewerCloudBackup &revision) override
    {
        ++opened;
        const PagePackage package = revisions.value(revision.sha256);
        return package ? QtFuture::makeReadyFuture(package)
                       : failedFuture<PagePackage>(FormatException(u"ni paketa"_s));
    }
    QFuture<std::optional<KorvaneStructureSnapshot>> loadStructure(
        const QString &, const QString &, qint64) override
    {
        return QtFuture::makeReadyFuture(std::optional<KorvaneStructureSnapshot>());
    }
};

// A base class of its own because C++ builds bases in the order they are listed and members after
// them. PublishPage names it first, so the fake exists by the time the DraftPage constructor
// receives it; as a plain member of PublishPage it would not.
struct CloudHolder
{
    std::shared_ptr<FakePublishCloud> fake = std::make_shared<FakePublishCloud>();
};

// The page with one shown cloud tab of Hisa (editors for p1 and p2), publishing over the fake.
struct PublishPage : CloudHolder, DraftPage
{
    std::shared_ptr<PageTab> tab;

    // The drafts go to `store` when given, else to memory.
    explicit PublishPage(std::function<std::unique_ptr<ViewerDraftStore>()> store = {})
        : DraftPage(PathPolicy::portable(), fake, std::move(store))
    {
        tab = addTab(true);
        tab->title = u"Hiša"_s;
        show(tab);
    }

    TabPublishController &publisher() { return drafts->publishing(); }
    // The edit is made on the tab and the schedule is then asked for explicitly, in that order,
    // since scheduling looks at what is unpublished. The default p1 is also the photo
    // editedElsewhere changes; pass p2 for an edit that must not collide with the other device.
    void editAndSchedule(const QString &captureId = u"p1"_s)
    {
        edit(*tab, captureId);
        page->cloudSync().scheduleAutomaticCloudPublish();
    }
    // Moving the clock fires the timers that are due, and settling then lets the work they started
    // run on. A test that moved only the timers could look at the page in the middle of a run.
    void advance(std::chrono::milliseconds by)
    {
        timers->advance(by);
        settleSync();
    }
    // Asks the publisher's own rule rather than comparing documents here, so the tests follow the
    // same notion of a pending edit that arms and cancels the timer.
    bool hasUnpublished() const { return TabPublishController::sessionHasPendingCloudEdits(*tab); }
};

// The package of Hisa another device published: p1 with a note of its own.
PagePackage editedElsewhere(const QString &sha256, bool withSpace = true)
{
    // The package is copied before it is changed, so the one from packageOf stays as it was. The
    // extraction folder takes the first four characters of the SHA-256, "eeee" or "ffff" in these
    // tests, which keeps two foreign revisions apart.
    PagePackage base = packageOf({ u"p1"_s, u"p2"_s });
    auto package = std::make_shared<ViewerProjectPackage>(*base);
    package->sha256 = sha256;
    package->extractionDirectory = u"/tmp/druga-naprava-"_s + sha256.left(4);
    // The other device's edit is made with a real editor on the package's own p1 document. Its
    // note differs from those the local edits add, so p1 counts as changed on both sides once this
    // device edits it too, while p2 stays as in the base.
    ViewerEditController other(package->captures[0].capture.document, QString(64, u'a'), 640, 480);
    other.setTool(ViewerEditorTool::text);
    other.addText({ 0.75, 0.75 }, u"Okno"_s);
    package->captures[0].capture =
        package->captures[0].capture.copyWith({ .document = other.document() });
    if (withSpace) {
        KorvaneSpace space;
        space.id = u"prostor"_s;
        space.projectId = u"hisa"_s;
        space.folderId = u"mapa"_s;
        space.name = u"Kuhinja"_s;
        package->spaces = { space };
    }
    return package;
}

TEST(TabPublishController, ABurstOfEditsPublishesOnce1400msAfterTheLast)
{
    PublishPage publishPage;
    // Each edit comes 1000 ms after the one before, short of the 1400 ms delay, so it starts the
    // wait anew. When the loop ends, 1000 ms have passed since the last edit: 399 ms more make
    // 1399 and nothing may run, and the next millisecond makes 1400.
    for (int edit = 0; edit < 10; ++edit) {
        publishPage.editAndSchedule();
        publishPage.advance(1000ms);
    }
    EXPECT_EQ(publishPage.fake->loads, 0);
    publishPage.advance(399ms);
    EXPECT_EQ(publishPage.fake->loads, 0);
    publishPage.advance(1ms);

    ASSERT_EQ(publishPage.fake->published.size(), 1);
    EXPECT_EQ(publishPage.fake->loads, 1) << "the new head is listed without a second load";
    EXPECT_EQ(publishPage.fake->builds, 1);
    const PageTab &tab = *publishPage.tab;
    EXPECT_EQ(tab.status, u"Spremembe so potrjeno shranjene v Cloud."_s);
    EXPECT_EQ(publishPage.page->status().text(), tab.status);
    EXPECT_FALSE(publishPage.page->status().isBusy());
    EXPECT_FALSE(publishPage.hasUnpublished());
    // After the acknowledgement the tab stands on the revision it has just sent, and the page's
    // own view has to follow. If the two differed, the next edit would be compared with an
    // outdated base.
    EXPECT_EQ(tab.view.package->sha256, publishPage.fake->published.first().sha256);
    EXPECT_EQ(publishPage.page->tabs().view().package, tab.view.package);
    EXPECT_EQ(tab.cloudConfirmedAt, publishPage.fake->project().latestBackup.createdAt);
    const CloudLibraryFields &listed = publishPage.library();
    ASSERT_EQ(listed.projects.size(), 1);
    EXPECT_EQ(listed.projects.first().latestBackup.sha256, tab.view.package->sha256);
    // The opened revision and the published one. The fake's library answer carries one revision
    // per project, so the second entry shows that the page added the new head to its list itself.
    EXPECT_EQ(listed.projects.first().backups.size(), 2);
    EXPECT_FALSE(publishPage.stored(tab).has_value()) << "all acknowledged: the draft goes";
    EXPECT_FALSE(publishPage.publisher().isPublishTimerArmed(tab));
}

TEST(TabPublishController, AnUndoBackToThePublishedStateCancelsTheArmedPublish)
{
    PublishPage publishPage;
    publishPage.editAndSchedule();
    ASSERT_TRUE(publishPage.publisher().isPublishTimerArmed(*publishPage.tab));
    publishPage.tab->view.editors.value(u"p1"_s)->undo();
    ASSERT_FALSE(publishPage.hasUnpublished());
    // Scheduling with nothing left to publish has to disarm the timer, not merely leave it alone.
    // The 30 s below cover both the 1400 ms delay and the 20 s retry, so a timer that survived
    // would show up as a load.
    publishPage.page->cloudSync().scheduleAutomaticCloudPublish();
    EXPECT_FALSE(publishPage.publisher().isPublishTimerArmed(*publishPage.tab));
    publishPage.advance(30s);
    EXPECT_EQ(publishPage.fake->loads, 0);
}

// Every burst of edits publishes a whole package, which the journal keeps as the upload until
// the cloud acknowledges it; the tab then opens the journal's copy. Ten bursts leave one.
TEST(TabPublishController, ManyPublishesLeaveAtMostOnePackageInTheJournal)
{
    // The order of these locals matters. The folder, the paths and the cloud must outlive the
    // page, because the page's journal writes into the folder and the store factory refers to the
    // paths; locals are destroyed in reverse order, so the page goes first.
    QTemporaryDir home;
    const AppPaths paths(PathPolicy::portable(), home.path());
    CloudHolder cloud;
    DraftPage draftPage(PathPolicy::portable(), cloud.fake,
        [&] { return FileViewerDraftStore::forCurrentChannel(paths); });
    const std::shared_ptr<PageTab> tab = draftPage.addTab(true);
    tab->view.package = withPhotoFiles(tab->view.package, home.path());
    draftPage.show(tab);
    // Walks the whole home folder and not just the journal's current place, so a package forgotten
    // in any subfolder makes the list longer than the single path expected below.
    const auto journalPackages = [&] {
        QStringList found;
        QDirIterator walk(
            home.path(), { u"*.korvane"_s }, QDir::Files, QDirIterator::Subdirectories);
        while (walk.hasNext()) {
            found.append(walk.next());
        }
        return found;
    };
    // Checked after every burst and not only at the end, so a package that piles up is reported
    // with the number of the burst that left it. The expected path is read anew each time, as the
    // tab moves on to the newest copy.
    for (int burst = 1; burst <= 10; ++burst) {
        SCOPED_TRACE(burst);
        edit(*tab, u"p1"_s);
        draftPage.page->cloudSync().scheduleAutomaticCloudPublish();
        draftPage.timers->advance(1400ms);
        draftPage.settleSync();
        ASSERT_EQ(cloud.fake->published.size(), burst);
        EXPECT_EQ(tab->status, TabPublishController::acknowledgedText());
        EXPECT_EQ(journalPackages(), QStringList{ tab->path }) << "the tab's package alone";
    }
    // The other side of the clean-up: removing old packages must not take the file that the tab
    // still has open.
    EXPECT_TRUE(QFile::exists(tab->view.package->path));
}

TEST(TabPublishController, ADraftAdoptedFromAWindowThatIsGoneIsPublished1400msLater)
{
    PublishPage publishPage;
    ViewerEditController left(
        MeasurementDocument::createEmpty(u"p1"_s, Instant{}), QString(64, u'a'), 640, 480);
    left.setTool(ViewerEditorTool::text);
    ASSERT_TRUE(left.addText({ 0.25, 0.25 }, u"Omara"_s));
    // Built by hand as the gone window would have left it. The base lacks the note and the current
    // capture has it, so there is something to publish. The base revision is the cloud's head, so
    // the draft needs no rebase before it is sent.
    ViewerDraftCapture capture;
    capture.base = captureOf(u"p1"_s);
    capture.current = TabDraftController::captureWithDocument(capture.base, left.document());
    capture.locallySavedDocument = left.document();
    publishPage.page->stores().draftStore()->save(
        { .scope = { u"ana"_s, u"hisa"_s, u"cloud"_s, u"okno-ubito"_s },
            .baseRevisionSha256 = kOpened,
            .captures = { capture } });
    const std::shared_ptr<PageTab> reopened = publishPage.addTab(true, false);
    publishPage.show(reopened);
    // Nothing here asks for a publish to be scheduled. The restore has to arm the 1400 ms timer
    // itself, or a recovered draft would wait until the user's next edit.
    publishPage.drafts->restoreSessionDraft(reopened).waitForFinished();
    EXPECT_EQ(
        reopened->status, u"Lokalni osnutek je obnovljen. Spremembe čakajo na potrditev Cloud."_s);

    publishPage.advance(1399ms);
    EXPECT_TRUE(publishPage.fake->published.isEmpty());
    publishPage.advance(1ms);
    ASSERT_EQ(publishPage.fake->published.size(), 1);
    EXPECT_EQ(publishPage.fake->published.first().captures.first().current.capture.document,
        left.document());
    EXPECT_EQ(reopened->status, TabPublishController::acknowledgedText());
}

TEST(TabPublishController, WhatNeverPublishesByItself)
{
    // Each row changes one condition on an otherwise publishable tab. Only switching automatic
    // publishing off leaves the manual command working; the other rows concern whose project it
    // is, and there the manual command must send nothing either.
    struct Case
    {
        const char *what;
        std::function<void(PublishPage &)> change;
        bool manualPublishes;
    };
    const QList<Case> cases = {
        { "automatic publishing off",
            [](PublishPage &publishPage) {
                ViewerSettings settings = publishPage.page->stores().settings();
                settings.autoPublishCloudEdits = false;
                publishPage.page->stores().setSettings(settings);
            },
            true },
        { "a tab of a local file",
            [](PublishPage &publishPage) {
                publishPage.tab->view.cloudProjectId.reset();
                publishPage.tab->view.cloudOwnerId.reset();
            },
            false },
        { "a team-shared tab",
            [](PublishPage &publishPage) {
                publishPage.tab->view.sharedProject = std::make_shared<ViewerTeamOpenedProject>(
                    ViewerTeamSharedProject{}, u"/tmp/skupni.korvane"_s, u"/tmp/skupni"_s,
                    [] { return QtFuture::makeReadyFuture(); });
            },
            false },
        { "a tab another account opened",
            [](PublishPage &publishPage) { publishPage.tab->view.cloudOwnerId = u"bojan"_s; },
            false },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.what);
        PublishPage publishPage;
        publishPage.editing->allowed = true;
        row.change(publishPage);
        // The page keeps its own copy of the active tab's view. The row changed only the tab's, so
        // it is copied across; otherwise the page would go on working with the old project, owner
        // or sharing state.
        publishPage.page->tabs().view() = publishPage.tab->view;
        publishPage.editAndSchedule();
        EXPECT_FALSE(publishPage.publisher().isPublishTimerArmed(*publishPage.tab));
        // Long enough for the 1400 ms delay and a 20 s retry, so a run that was put off instead of
        // ruled out would be caught too.
        publishPage.advance(30s);
        EXPECT_EQ(publishPage.fake->loads, 0);

        publishPage.page->cloudSync().publishEditedPackageToCloud(); // "Objavi", Ctrl+S
        publishPage.settleSync();
        EXPECT_EQ(publishPage.fake->published.size(), row.manualPublishes ? 1 : 0);
    }
}

TEST(TabPublishController, ADueRunWaitsWhileThePageIsBusyOrALineIsDrawn)
{
    PublishPage publishPage;
    publishPage.editAndSchedule();
    publishPage.page->status().setBusy(true);
    publishPage.advance(1400ms);
    EXPECT_EQ(publishPage.fake->loads, 0);
    EXPECT_TRUE(publishPage.publisher().isPublishTimerArmed(*publishPage.tab)) << "2 s more";
    publishPage.page->status().setBusy(false);

    // A line being drawn: the run sends nothing and tries again 20 s later.
    ViewerEditController &editor = *publishPage.tab->view.editors.value(u"p2"_s);
    editor.setTool(ViewerEditorTool::line);
    editor.beginLineDraft({ 0.1, 0.1 });
    editor.updateLineDraft({ 0.2, 0.2 });
    ASSERT_TRUE(editor.hasPendingDraft());
    // The edit of p1 is still waiting while the line is drawn on p2. The postponed run starts
    // after its 2 s and loads the library, but stops before building, so a half-drawn line never
    // gets into a package.
    publishPage.advance(2000ms);
    EXPECT_EQ(publishPage.fake->loads, 1);
    EXPECT_EQ(publishPage.fake->builds, 0);
    EXPECT_EQ(publishPage.tab->status, TabPublishController::automaticStartText())
        << "the status stays";
    publishPage.advance(19999ms);
    EXPECT_EQ(publishPage.fake->loads, 1);

    // The line is dropped 1 ms before the retry is due. The retry at exactly 20 s then finds no
    // open line and publishes the p1 edit that has waited all along, without a new edit or
    // schedule.
    editor.cancelDraft();
    publishPage.advance(1ms);
    EXPECT_EQ(publishPage.fake->published.size(), 1);
}

TEST(TabPublishController, AFailedRunKeepsTheDraftAndTriesAgainIn20s)
{
    struct Case
    {
        const char *what;
        std::function<void(FakePublishCloud &)> fail;
        QString status;
        bool isError;
        bool keepsUpload;
        int builds; // in all, once the retry succeeded
    };
    // The load fails with a cloud exception, yet the status expected here carries a file failure
    // with the publisher's own sentence. The user is told that the draft is kept, not what the
    // backend reported.
    const QString offline = TabPublishController::failurePrefix()
        + viewerErrorMessage(FileException(FileFailure::readFailed,
            u"Cloud stanja še ni mogoče potrditi. Osnutek je ohranjen."_s));
    // One exception object serves both as the failure the fake returns and as the source of the
    // expected text, so the two cannot drift apart.
    const std::exception_ptr upload =
        std::make_exception_ptr(TimeoutFailure(u"Nalaganje je poteklo."_s));
    const QList<Case> cases = {
        { "offline", [](FakePublishCloud &cloud) { cloud.failLoads = true; }, offline, true, false,
            1 },
        { "a head another device moved",
            [](FakePublishCloud &cloud) {
                // Only the exception is raised; the fake's head stays where it was. The retry
                // therefore meets the same head and can send the kept upload. A head that really
                // moved is covered by the tests that use publishElsewhere.
                cloud.publishFailure = std::make_exception_ptr(ViewerCloudHeadConflictException());
            },
            TabPublishController::conflictText(), false, true, 1 },
        { "a failed upload", [upload](FakePublishCloud &cloud) { cloud.publishFailure = upload; },
            TabPublishController::failurePrefix() + viewerErrorMessage(upload), true, true, 1 },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.what);
        PublishPage publishPage;
        row.fail(*publishPage.fake);
        publishPage.editAndSchedule();
        publishPage.advance(1400ms);
        const PageTab &tab = *publishPage.tab;
        EXPECT_EQ(tab.status, row.status);
        EXPECT_EQ(tab.statusIsError, row.isError);
        EXPECT_EQ(publishPage.page->status().text(), row.status);
        EXPECT_EQ(tab.pendingUpload.has_value(), row.keepsUpload);
        EXPECT_TRUE(publishPage.stored(tab).has_value()) << "the draft stays";
        EXPECT_FALSE(publishPage.page->status().isBusy());
        // Taken as a baseline after the first failure, so the check below is about the wait alone:
        // 19999 ms add no load, and the next millisecond completes the 20 s.
        const int loads = publishPage.fake->loads;
        publishPage.advance(19999ms);
        EXPECT_EQ(publishPage.fake->loads, loads);

        // Both switches are reset whichever one the row used, so the same retry steps serve every
        // row.
        publishPage.fake->failLoads = false;
        publishPage.fake->publishFailure = nullptr;
        publishPage.advance(1ms);
        EXPECT_EQ(publishPage.fake->published.size(), 1);
        // One build in total for each row, for two different reasons. Offline, the first run ended
        // before building, so the retry makes the only package. After a refused or failed upload
        // the built package was kept as the pending upload and is sent again.
        EXPECT_EQ(publishPage.fake->builds, row.builds)
            << "a retry onto the same head rebuilds nothing";
        EXPECT_EQ(tab.status, TabPublishController::acknowledgedText());
    }
}

TEST(TabPublishController, SigningOutDuringAWaitEndsTheRunWithoutATrace)
{
    PublishPage publishPage;
    // Holding the load leaves the run waiting in the middle, where the sign-out can reach it. The
    // assertion below makes sure the promise exists before the test resolves it.
    publishPage.fake->holdLoads = true;
    publishPage.editAndSchedule();
    publishPage.advance(1400ms);
    ASSERT_TRUE(publishPage.fake->heldLoad.has_value());
    EXPECT_TRUE(publishPage.page->status().isBusy());

    publishPage.cloud.signInAs(std::nullopt);
    publishPage.settleSync();
    // The answer arrives after the account is gone. The run must drop it: nothing is published, no
    // retry is armed, the busy flag is given back, and the status stays at the start text instead
    // of turning into a failure.
    publishPage.fake->heldLoad->resolve(publishPage.fake->library);
    publishPage.settleSync();
    EXPECT_EQ(publishPage.tab->status, TabPublishController::automaticStartText());
    EXPECT_FALSE(publishPage.publisher().isPublishTimerArmed(*publishPage.tab));
    EXPECT_FALSE(publishPage.publisher().tabBeingPublished());
    EXPECT_FALSE(publishPage.page->status().isBusy());
    EXPECT_TRUE(publishPage.fake->published.isEmpty());
    EXPECT_TRUE(publishPage.stored(*publishPage.tab).has_value()) << "the draft stays";
}

TEST(TabPublishController, AnUploadCommittedBeforeTheAppEndedIsAcknowledgedNotSentAgain)
{
    PublishPage publishPage;
    publishPage.editAndSchedule();
    publishPage.fake->publishFailure =
        std::make_exception_ptr(TimeoutFailure(u"Odgovor se je izgubil."_s));
    publishPage.advance(1400ms);
    ASSERT_TRUE(publishPage.tab->pendingUpload.has_value());
    // The commit had landed; only its reply was lost.
    const ViewerDraftUpload upload = *publishPage.tab->pendingUpload;
    // The head now has the SHA-256 and length of the pending upload, which is how the next run can
    // tell that its own commit arrived. The fake's published list stays empty because the test
    // moved the head by hand, so any entry in it later would be a second send.
    ViewerCloudBackup committed = revisionOf(upload.sha256, 5);
    committed.byteLength = upload.byteLength;
    publishPage.fake->project().latestBackup = committed;
    publishPage.fake->project().backups.prepend(committed);
    publishPage.fake->publishFailure = nullptr;

    publishPage.advance(20s);
    EXPECT_TRUE(publishPage.fake->published.isEmpty());
    EXPECT_EQ(publishPage.tab->view.package->sha256, upload.sha256);
    EXPECT_FALSE(publishPage.hasUnpublished());
    EXPECT_EQ(publishPage.tab->status, TabPublishController::acknowledgedText());
}

TEST(TabPublishController, ALostReplyThenAnotherDevicesEditOfThatPhotoMakesNoCopy)
{
    PublishPage publishPage;
    publishPage.editAndSchedule();
    // The commit lands, its reply is lost, and the connection's retry of it meets the head it
    // moved: a conflict.
    publishPage.fake->publishFailure = std::make_exception_ptr(ViewerCloudHeadConflictException());
    publishPage.advance(1400ms);
    ASSERT_TRUE(publishPage.tab->pendingUpload.has_value()) << "kept through the conflict";
    const ViewerDraftUpload upload = *publishPage.tab->pendingUpload;
    ViewerCloudBackup committed = revisionOf(upload.sha256, 5);
    committed.byteLength = upload.byteLength;
    publishPage.fake->project().latestBackup = committed;
    publishPage.fake->project().backups.prepend(committed);
    // Then another device edits p1 on top of it.
    publishPage.fake->publishElsewhere(editedElsewhere(QString(64, u'e')));
    publishPage.fake->publishFailure = nullptr;

    publishPage.advance(20s);
    const PageTab &tab = *publishPage.tab;
    EXPECT_EQ(tab.view.package->sha256, QString(64, u'e'));
    for (const ViewerCapture &capture : tab.view.package->captures) {
        EXPECT_FALSE(capture.capture.id.startsWith(u"recovered-"_s));
    }
    EXPECT_TRUE(publishPage.fake->published.isEmpty()) << "nothing is sent twice";
    EXPECT_FALSE(publishPage.hasUnpublished());
    EXPECT_EQ(publishPage.fake->revisionLoads, 1) << "the library lists only the head";
}

TEST(TabPublishController, EditsOnAnOlderRevisionAreCarriedOverBeforeTheyAreSent)
{
    struct Case
    {
        const char *what;
        QString editedCapture;
        bool copy;
    };
    for (const Case &row : QList<Case>{ { "a photo only this device changed", u"p2"_s, false },
             { "a photo both devices changed", u"p1"_s, true } }) {
        SCOPED_TRACE(row.what);
        PublishPage publishPage;
        // The head moves before the local edit, so the tab edits an outdated revision. Sending it
        // as it is would lose the other device's note.
        publishPage.fake->publishElsewhere(editedElsewhere(QString(64, u'e')));
        publishPage.editAndSchedule(row.editedCapture);
        publishPage.advance(1400ms);

        const PageTab &tab = *publishPage.tab;
        ASSERT_EQ(publishPage.fake->published.size(), 1) << tab.status.toStdString();
        EXPECT_EQ(tab.status, TabPublishController::acknowledgedText());
        // The base has two photos. An edit of p2 is put onto the new revision and the count stays
        // 2. An edit of p1 meets the other device's note, so the local version is added at the end
        // as a third photo and neither side is lost.
        EXPECT_EQ(tab.view.package->captures.size(), row.copy ? 3 : 2);
        if (row.copy) {
            const ViewerCapture &copy = tab.view.package->captures.last();
            EXPECT_TRUE(copy.capture.id.startsWith(u"recovered-"_s));
        }
        EXPECT_EQ(tab.retiredPackages.size(), 1) << "the older revision is released with the tab";
    }
}

TEST(TabPublishController, ARevisionOfAnotherProjectIsNotMergedInto)
{
    PublishPage publishPage;
    // The package names another project but is registered as the head of Hisa, and its photo ids
    // are the same as the tab's. Without a check of the project id the merge would have nothing to
    // stumble over.
    PagePackage foreign = editedElsewhere(QString(64, u'f'));
    auto other = std::make_shared<ViewerProjectPackage>(*foreign);
    other->project.id = u"vikend"_s;
    publishPage.fake->publishElsewhere(other);
    publishPage.editAndSchedule();
    publishPage.advance(1400ms);
    EXPECT_EQ(publishPage.tab->status,
        TabPublishController::failurePrefix()
            + viewerErrorMessage(FormatException(u"Cloud revizija ne pripada projektu."_s)));
    EXPECT_TRUE(publishPage.tab->statusIsError);
    EXPECT_EQ(publishPage.tab->view.package->sha256, kOpened);
    EXPECT_TRUE(publishPage.stored(*publishPage.tab).has_value());
}

TEST(TabPublishController, AnUploadThatCannotBeKeptIsDroppedWithItsPackage)
{
    PublishPage publishPage;
    publishPage.editAndSchedule();
    // The draft is written before the run; the write of the built upload fails.
    publishPage.drafts->persistSessionDraft(*publishPage.tab);
    publishPage.counts->failing = true;
    publishPage.advance(1400ms);
    EXPECT_FALSE(publishPage.tab->pendingUpload.has_value());
    // The package folder is removed on the background pool, so the test waits for the pool before
    // it looks; otherwise the folder might still be there.
    korvane::backgroundPool()->waitForDone();
    EXPECT_TRUE(publishPage.fake->leftArtifacts().isEmpty());
    EXPECT_TRUE(publishPage.tab->statusIsError);
    EXPECT_TRUE(publishPage.fake->published.isEmpty());

    publishPage.counts->failing = false;
    // The upload was dropped together with its package, so the retry cannot reuse it and has to
    // build again from the edits, which are still in the tab.
    publishPage.advance(20s);
    EXPECT_EQ(publishPage.fake->published.size(), 1);
}

// The shown tab follows a head another device published, through the page's head refresh.
struct HeadPage : PublishPage
{
    // Initialised after the base classes, so the page and the fake it is given already exist. The
    // constructor then installs this same object in the page, so the tests and the page share one
    // refresher.
    std::shared_ptr<OpenHeadRefresher> refresher = std::make_shared<OpenHeadRefresher>(*page, fake);

    HeadPage() { sync().parts().headRefresh = refresher; }

    void refresh(bool allowBusy = false)
    {
        refresher->refreshOpenCloudHead(fake->project(), syncAccount(u"ana"_s), allowBusy)
            .waitForFinished();
        settleSync();
    }
    // The selection is made in the page's view and then saved into the tab, in that order, since
    // the refresh reads the tab's state. The id must be in the package, because the result of the
    // lookup is dereferenced unchecked.
    void select(const QString &captureId)
    {
        page->tabs().view().selectedCapture = *tab->view.package->captureById(captureId);
        page->openTabs().sessions().saveActiveSession();
    }
};

TEST(OpenHeadRefresher, AnUneditedTabTakesTheNewRevisionInPlace)
{
    struct Case
    {
        const char *what;
        std::optional<QString> selected;
        std::function<void(ViewerProjectPackage &)> change;
        std::optional<QString> expected;
    };
    // The selection follows the photo's id. If the new revision lacks it, or nothing was selected,
    // the first photo is taken. The last row is the exception: the unorganised project stays on
    // its grid, and the spaces around its name check that they do not hide it.
    const QList<Case> cases = {
        { "the selected photo stays selected", u"p2"_s, [](ViewerProjectPackage &) {}, u"p2"_s },
        { "a photo the new revision lacks gives way to the first", u"p2"_s,
            [](ViewerProjectPackage &package) { package.captures.removeLast(); }, u"p1"_s },
        { "nothing selected: the first photo", std::nullopt, [](ViewerProjectPackage &) {},
            u"p1"_s },
        { "nothing selected in the unorganised project: the grid stays", std::nullopt,
            [](ViewerProjectPackage &package) { package.project.name = u" Neurejeno "_s; },
            std::nullopt },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.what);
        HeadPage headPage;
        if (row.selected) {
            headPage.select(*row.selected);
        }
        auto next = std::make_shared<ViewerProjectPackage>(*editedElsewhere(QString(64, u'e')));
        row.change(*next);
        headPage.fake->publishElsewhere(next);
        // Holds the old package so that it can be compared by pointer afterwards. The tab has to
        // retire exactly this one, not a copy.
        const PagePackage old = headPage.tab->view.package;
        headPage.refresh();

        const PageTab &tab = *headPage.tab;
        ASSERT_EQ(headPage.page->tabs().tabs().size(), 1) << "the same tab, no second one";
        EXPECT_EQ(headPage.page->tabs().activeTab(), &tab);
        EXPECT_EQ(tab.view.package->sha256, QString(64, u'e'));
        EXPECT_EQ(headPage.page->tabs().view().package, tab.view.package);
        // The editors belonged to the photos of the old revision. They must go with it, or an edit
        // would be made on a document the tab no longer shows.
        EXPECT_TRUE(tab.view.editors.isEmpty());
        EXPECT_EQ(tab.retiredPackages, QList<PagePackage>{ old }) << "kept until released";
        EXPECT_EQ(headPage.editing->selected, row.expected);
        EXPECT_EQ(headPage.page->status().text(),
            u"Cloud projekt je samodejno posodobljen na novo revizijo."_s);
        EXPECT_FALSE(headPage.page->status().isBusy());
    }
}

TEST(OpenHeadRefresher, WhatKeepsTheTabOnItsRevision)
{
    struct Case
    {
        const char *what;
        std::function<void(HeadPage &)> change;
        QString status;
        int downloads;
    };
    const QString waiting = u"Nova Cloud revizija čaka, ker imaš neshranjene spremembe ali "
                            u"nedokončano risanje. Najprej jih dokončaj, shrani ali zavrzi."_s;
    const QList<Case> cases = {
        { "an edit not yet published", [](HeadPage &headPage) { edit(*headPage.tab, u"p1"_s); },
            waiting, 0 },
        { "a line being drawn",
            [](HeadPage &headPage) {
                ViewerEditController &editor = *headPage.tab->view.editors.value(u"p1"_s);
                editor.setTool(ViewerEditorTool::line);
                editor.beginLineDraft({ 0.1, 0.1 });
                editor.updateLineDraft({ 0.3, 0.3 });
            },
            waiting, 0 },
        { "a package of another project",
            [](HeadPage &headPage) {
                auto other =
                    std::make_shared<ViewerProjectPackage>(*editedElsewhere(QString(64, u'f')));
                other->project.id = u"vikend"_s;
                headPage.fake->publishElsewhere(other);
            },
            u"Cloud revizije ni bilo mogoče varno odpreti: "_s
                + viewerErrorMessage(
                    FormatException(u"Cloud head does not match the verified project package."_s)),
            1 },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.what);
        HeadPage headPage;
        // Every row starts with a newer head waiting, so the tab has a reason to move. The
        // foreign-project row then publishes a second head on top of this one, and that is the one
        // the refresh meets.
        headPage.fake->publishElsewhere(editedElsewhere(QString(64, u'e')));
        row.change(headPage);
        // The edit is made on the tab, so the page's own view is brought into line before the
        // refresh decides.
        headPage.page->tabs().view() = headPage.tab->view;
        headPage.refresh();
        EXPECT_EQ(headPage.tab->view.package->sha256, kOpened);
        EXPECT_EQ(headPage.page->status().text(), row.status);
        EXPECT_TRUE(headPage.page->status().isError());
        // Counts packages opened. Unfinished local work has to stop the refresh before it opens
        // anything, while a package of another project can be recognised only once it is open,
        // hence 1 in that row.
        EXPECT_EQ(headPage.fake->opened, row.downloads);
        EXPECT_FALSE(headPage.page->status().isBusy());
    }
}

TEST(OpenHeadRefresher, ARefreshAllowedWhileBusyHandsTheFlagBack)
{
    HeadPage headPage;
    headPage.fake->publishElsewhere(editedElsewhere(QString(64, u'e')));
    headPage.page->status().setBusy(true);
    headPage.refresh();
    EXPECT_EQ(headPage.fake->opened, 0) << "busy: nothing";
    // The flag was set by the caller, who is still at work. The refresh may run under it but must
    // leave it set; clearing it at the end would let other work start in the middle of the
    // caller's.
    headPage.refresh(true);
    EXPECT_EQ(headPage.tab->view.package->sha256, QString(64, u'e'));
    EXPECT_TRUE(headPage.page->status().isBusy());
}

TEST(OpenHeadRefresher, TheOpenProjectsRecordIsFoundAlsoWhenArchived)
{
    HeadPage headPage;
    // Nothing has put a library into the page yet, so there is no record to find, although the tab
    // has its project id. The record comes from the listed projects or the archived ones, not from
    // the tab.
    EXPECT_FALSE(OpenHeadRefresher::openCloudProjectRecord(*headPage.page).has_value());
    headPage.sync().library().update([&](CloudLibraryFields &fields) {
        fields.archivedProjects = { headPage.fake->project() };
    });
    const std::optional<ViewerCloudProject> record =
        OpenHeadRefresher::openCloudProjectRecord(*headPage.page);
    ASSERT_TRUE(record.has_value());
    EXPECT_TRUE(OpenHeadRefresher::hasCurrentCloudHead(*headPage.tab->view.package, *record));
}

// The owner's project Hisa listed, and a draft of it by `writerId` with origin `origin`.
void leaveDraft(PublishPage &publishPage, const QString &writerId,
    const QString &origin = u"cloud"_s, const QString &projectId = u"hisa"_s)
{
    // The project has to be in the page's library, since a draft whose project is not listed is
    // not opened. The draft itself holds no change, as its current photo equals the base: its
    // being in the store is enough for the resume.
    publishPage.sync().library().update(
        [&](CloudLibraryFields &fields) { fields.projects = publishPage.fake->library.projects; });
    ViewerDraftCapture capture;
    capture.base = captureOf(u"p1"_s);
    capture.current = capture.base;
    capture.locallySavedDocument = capture.base.capture.document;
    publishPage.page->stores().draftStore()->save(
        { .scope = { u"ana"_s, projectId, origin, writerId }, .captures = { capture } });
}

TEST(TabDraftController, PendingDraftsOfTheOwnerAreOpenedOncePerAccountReport)
{
    struct Case
    {
        const char *what;
        QString writer;
        QString origin;
        QString projectId;
        int downloads;
    };
    // Only a cloud draft of a listed project leads to a download. A local file's draft is skipped
    // because of its origin, and one of an unlisted project because there is nothing to download
    // it from.
    const QList<Case> cases = {
        { "a cloud draft of a window that is gone", u"okno-ubito"_s, u"cloud"_s, u"hisa"_s, 1 },
        { "a draft of a local file", u"okno-ubito"_s, u"local:/tmp/hisa.korvane"_s, u"hisa"_s, 0 },
        { "a project no longer listed", u"okno-ubito"_s, u"cloud"_s, u"vikend"_s, 0 },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.what);
        PublishPage publishPage;
        leaveDraft(publishPage, row.writer, row.origin, row.projectId);
        publishPage.drafts->resumePendingOwnerDrafts();
        publishPage.settleSync();
        EXPECT_EQ(publishPage.fake->downloads.size(), row.downloads);
        EXPECT_EQ(publishPage.page->tabs().activeTab(), publishPage.tab.get())
            << "the tab the user saw stays in front";
        // The draft is still handled only once when the resume is asked for again without a new
        // account report. Otherwise each call would download the project anew.
        publishPage.drafts->resumePendingOwnerDrafts();
        publishPage.settleSync();
        EXPECT_EQ(publishPage.fake->downloads.size(), row.downloads) << "once per report";
    }
}

TEST(TabDraftController, TheResumeWaitsWhileThePageIsBusyAndRetriesAfterAFailure)
{
    PublishPage publishPage;
    leaveDraft(publishPage, u"okno-ubito"_s);
    // While the page is busy the resume looks again every 2 s. The first look, at 2000 ms, still
    // finds it busy and downloads nothing; the second finds it free, and its download fails.
    publishPage.page->status().setBusy(true);
    publishPage.drafts->resumePendingOwnerDrafts();
    publishPage.advance(2000ms);
    EXPECT_TRUE(publishPage.fake->downloads.isEmpty());
    publishPage.page->status().setBusy(false);
    publishPage.fake->failDownloads = true;
    publishPage.advance(2000ms);
    EXPECT_EQ(publishPage.fake->downloads.size(), 1);
    EXPECT_FALSE(publishPage.page->status().isBusy());

    publishPage.fake->failDownloads = false;
    // A failed attempt must not count as the one resume allowed per report, or the draft would
    // stay unopened. The busy flag, checked just above, has to be free again for this second try.
    publishPage.drafts->resumePendingOwnerDrafts();
    publishPage.settleSync();
    EXPECT_EQ(publishPage.fake->downloads.size(), 2) << "a failed resume is tried again";
}

// After a crash the folder of the gone window's cloud draft cannot be listed when the start
// resumes the owner's drafts: the page says it cannot read a draft and tries again, and opens
// the project for the draft once the folder lists again.
TEST(TabDraftController, TheResumeTriesAgainWhileAFolderCannotBeRead)
{
    const Journal journal;
    const ViewerEditDraft left = journal.draft(u"cloud"_s, u"okno-ubito"_s, { u"Omara"_s });
    journal.window()->save(left);
    // The page gets a journal window of its own over the same files, so it meets the draft as one
    // left by somebody else. The journal is declared first because the factory refers to it for as
    // long as the page lives.
    PublishPage publishPage([&journal] { return journal.window(); });
    publishPage.sync().library().update(
        [&](CloudLibraryFields &fields) { fields.projects = publishPage.fake->library.projects; });
    {
        // The folder stays unreadable for as long as this handle lives, so the end of the block is
        // what makes it readable again. One retry falls inside the block and has to arm another,
        // which then succeeds outside it.
        const std::shared_ptr<void> refused = journal.refuseListing(left.scope);
        publishPage.drafts->resumePendingOwnerDrafts();
        publishPage.settleSync();
        EXPECT_TRUE(publishPage.fake->downloads.isEmpty());
        EXPECT_EQ(publishPage.page->status().text(), TabDraftController::draftUnreadText());
        EXPECT_TRUE(publishPage.page->status().isError());
        publishPage.advance(TabDraftController::kUnreadRetryDelay);
        EXPECT_TRUE(publishPage.fake->downloads.isEmpty()) << "still refused";
    }
    publishPage.advance(TabDraftController::kUnreadRetryDelay);
    EXPECT_EQ(publishPage.fake->downloads.size(), 1);
    EXPECT_NE(publishPage.page->status().text(), TabDraftController::draftUnreadText());
}

TEST(TabDraftController, AnAccountChangeCancelsThePreviousAccountsResumeRetry)
{
    PublishPage publishPage;
    publishPage.page->status().setBusy(true);
    publishPage.drafts->resumePendingOwnerDrafts(); // Ana's retry, 2 s from now
    // The account changes while Ana's retry is armed. Bojan's draft is saved and the page freed
    // before those 2 s are over, so a retry that survived the change would find work belonging to
    // the wrong account report.
    publishPage.cloud.signInAs(syncAccount(u"bojan"_s));
    publishPage.settleSync();
    ViewerDraftCapture capture;
    capture.base = captureOf(u"p1"_s);
    capture.current = capture.base;
    capture.locallySavedDocument = capture.base.capture.document;
    publishPage.page->stores().draftStore()->save(
        { .scope = { u"bojan"_s, u"hisa"_s, u"cloud"_s, u"okno-ubito"_s },
            .captures = { capture } });
    publishPage.page->status().setBusy(false);

    publishPage.advance(2000ms); // Bojan's first library has not arrived
    // Guards the index below, which would be -1 with no load waiting. The newest load is the one
    // answered, as earlier ones may belong to Ana.
    ASSERT_FALSE(publishPage.service->loads.isEmpty());
    publishPage.answerLoad(
        int(publishPage.service->loads.size()) - 1, syncLibrary({ u"hisa"_s }, u"bojan"_s));
    EXPECT_EQ(publishPage.fake->downloads.size(), 1) << "Bojan's draft is resumed once";
}

// The page's message bar with the status a publish run and the head refresh leave, as the page
// shows it (in the program only failures come up by themselves).
TEST(TabSyncGallery, TheStatusTextsOfPublishingAndTheHeadRefresh)
{
    struct Case
    {
        const char *name;
        std::function<void(HeadPage &)> drive;
    };
    const QList<Case> cases = {
        { "publish-started",
            [](HeadPage &headPage) {
                // The held load freezes the run right after its start, so the picture shows the
                // text of a publish in progress. The load is not resolved; the page is simply
                // dropped at the end of the row.
                headPage.fake->holdLoads = true;
                headPage.editAndSchedule();
                headPage.advance(1400ms);
            } },
        { "publish-conflict",
            [](HeadPage &headPage) {
                headPage.fake->publishFailure =
                    std::make_exception_ptr(ViewerCloudHeadConflictException());
                headPage.editAndSchedule();
                headPage.advance(1400ms);
            } },
        { "publish-failed-offline",
            [](HeadPage &headPage) {
                headPage.fake->failLoads = true;
                headPage.editAndSchedule();
                headPage.advance(1400ms);
            } },
        { "head-waiting-for-edits",
            [](HeadPage &headPage) {
                headPage.fake->publishElsewhere(editedElsewhere(QString(64, u'e')));
                edit(*headPage.tab, u"p1"_s);
                headPage.page->tabs().view() = headPage.tab->view;
                headPage.refresh();
            } },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        HeadPage headPage;
        row.drive(headPage);
        KorvaneViewerPage &page = *headPage.page;
        // A fixed size keeps the pictures comparable from run to run. The message is shown by hand
        // because not every status comes up by itself, and the close button appears for errors
        // only.
        page.resize(960, 640);
        page.messageBar()->showMessage({ .key = u"viewer-status"_s,
            .text = page.status().text(),
            .showCloseButton = page.status().isError() });
        const QImage image = saveGallery(page, QString::fromLatin1(row.name), u"sync"_s);
        EXPECT_FALSE(image.isNull());
        EXPECT_FALSE(page.status().text().isEmpty());
    }
}

} // namespace
} // namespace korvane::tab_publish_controller_test
