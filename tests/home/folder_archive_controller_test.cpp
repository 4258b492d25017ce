// The open cloud project's folder archive over fakes of the cloud, the workspace and the
// library: what the projection hides (the edge cases as one table), a load that overlapped an
// archive change dropped, a failed or unavailable load, and the count of the "Arhiv map" button.
#include "base/failure.h"
#include "base/shared_future.h"
#include "editing/drafts/memory_viewer_draft_store.h"
#include "home/folder_archive_controller.h"
#include "home/page_home.h"
#include "home_fixtures.h"
#include "look/viewer_modal_dialog.h"
#include "shell/error_message.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_status.h"
#include "shell/page/page_tabs.h"
#include "shell/page/viewer_message_bar.h"
#include "shell/settings/viewer_settings_store.h"
#include "support/event_waits.h"
#include "teams/viewer_team_opened_project.h"
#include "workspace/layout/centre_rules.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korvane::folder_archive_controller_test {
namespace {

using namespace Qt::StringLiterals;

// Ana's id is home_testing::kOwner, so snapshots built for kOwner belong to the account that is
// signed in on the page.
const ViewerCloudAccount kAna{ home_testing::kOwner, u"ana.novak@example.si"_s };
// A different owner than Ana, so the team case can show that the load asks for the project's owner
// and not for the signed-in account.
const QString kTeamOwner = u"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"_s;
// "ab" repeated 32 times gives 64 characters, the length of a SHA-256 in hex. The package digest,
// the listed head and the snapshots share it, which makes the open package the latest revision.
const QString kRevision = u"ab"_s.repeated(32);

// The name is the id in capitals, "a" becoming "A". `parent` is nullopt for the root.
KorvaneFolder folder(const QString &id, const std::optional<QString> &parent, bool root = false)
{
    KorvaneFolder made;
    made.id = id;
    made.projectId = u"hisa"_s;
    made.name = id.toUpper();
    made.parentFolderId = parent;
    made.isProjectRoot = root;
    return made;
}

ViewerCapture capture(const QString &id, const QString &folderId)
{
    ViewerCapture made;
    made.capture.id = id;
    made.capture.projectId = u"hisa"_s;
    made.capture.folderId = folderId;
    return made;
}

// Root R with A → B → C and D beside A; one photo in each folder, two in D.
std::shared_ptr<const ViewerProjectPackage> housePackage()
{
    // The tests pick folders by position, so the order matters: index 0 is the root, 1 is A and 4
    // is D. Changing the order would archive a different folder.
    ViewerProjectPackage package;
    package.path = u"/tmp/hisa.korvane"_s;
    package.sha256 = kRevision;
    package.project.id = u"hisa"_s;
    package.project.name = u"Hiša"_s;
    package.folders = { folder(u"r"_s, std::nullopt, true), folder(u"a"_s, u"r"_s),
        folder(u"b"_s, u"a"_s), folder(u"c"_s, u"b"_s), folder(u"d"_s, u"r"_s) };
    package.captures = { capture(u"p-r"_s, u"r"_s), capture(u"p-a"_s, u"a"_s),
        capture(u"p-b"_s, u"b"_s), capture(u"p-c"_s, u"c"_s), capture(u"p-d"_s, u"d"_s),
        capture(u"p-d2"_s, u"d"_s) };
    return std::make_shared<const ViewerProjectPackage>(std::move(package));
}

// Builds an available snapshot of "hisa" at kRevision. `archived` names just the folders archived
// themselves; hiding the folders below them is left to the controller.
ViewerFolderArchiveSnapshot snapshotOf(const QStringList &archived, const QString &owner)
{
    ViewerFolderArchiveSnapshot snapshot;
    snapshot.available = true;
    snapshot.ownerId = owner;
    snapshot.projectId = u"hisa"_s;
    snapshot.revisionKey = kRevision;
    for (const QString &id : archived) {
        snapshot.records.append(ViewerFolderArchiveRecord{ id });
    }
    return snapshot;
}

// Stands in for the backend in two ways. With `answer` set and `holdLoads` off a load is finished
// when it returns; otherwise it stays pending until the test resolves or fails its promise.
// Changes stay pending in both cases, so a test decides when they end.
class FakeArchiveCloud : public FolderArchiveCloud
{
public:
    struct Asked
    {
        QString ownerId;
        QString projectId;
        std::optional<QString> teamId;
    };
    QList<Asked> loads;
    // Promises are added and not removed, so last() is the newest held load and first() stays the
    // oldest even after it was resolved.
    QList<SharedPromise<ViewerFolderArchiveSnapshot>> pendingLoads;
    QList<SharedPromise<ViewerFolderArchiveSnapshot>> pendingChanges;
    QStringList changes;
    bool holdLoads = false;
    // Called at the time of the load, so replacing it affects later loads but not those already
    // answered.
    std::function<ViewerFolderArchiveSnapshot()> answer;

    bool isAvailable() const override { return true; }
    QFuture<ViewerFolderArchiveSnapshot> loadProjectArchives(const QString &ownerId,
        const QString &projectId, const std::optional<QString> &teamId) override
    {
        loads.append(Asked{ ownerId, projectId, teamId });
        if (!holdLoads && answer) {
            return QtFuture::makeReadyFuture(answer());
        }
        pendingLoads.append(SharedPromise<ViewerFolderArchiveSnapshot>());
        return pendingLoads.last().future();
    }
    QFuture<ViewerFolderArchiveSnapshot> setArchived(bool archived, const QString &revisionKey,
        const QString &folderId, const QString &ownerId, const QString &projectId) override
    {
        // One line holds all the arguments, for example "archive a", then the revision, the owner
        // and "hisa", so a test can check the whole call with one comparison.
        changes.append((archived ? u"archive "_s : u"restore "_s) + folderId + u' ' + revisionKey
            + u' ' + ownerId + u' ' + projectId);
        pendingChanges.append(SharedPromise<ViewerFolderArchiveSnapshot>());
        return pendingChanges.last().future();
    }
};

// Permits each edit and does in small what leaving a photo means: the selection is cleared and the
// project grid opens in the current tab. `leaves` counts the calls, so a test sees a needless
// second one.
class FakeArchiveWorkspace : public FolderArchiveWorkspace
{
public:
    // Not owned. The workspace exists before the page, so SetUp fills this in once the page is
    // built; leaveShownCapture() needs it set.
    KorvaneViewerPage *page = nullptr;
    int leaves = 0;

    bool canStartStructureEdit(const QString &) override { return true; }
    bool canMutateCloudProject() const override { return true; }
    void leaveShownCapture() override
    {
        leaves += 1;
        page->tabs().view().selectedCapture.reset();
        page->tabs().view().projectGridOpen = true;
    }
    void openCapture(const ViewerCapture &) override { }
};

// Keeps the library in `fields`, which tests fill directly. setArchivedFolderIds() writes into the
// same fields, so what the controller stores is seen by its next view() as well as by the test.
class FakeArchiveLibrary : public HomeActionsLibrary
{
public:
    CloudLibraryFields fields;
    // Raising this number imitates a change of the signed-in account while a load is under way.
    quint64 generation = 1;

    CloudLibraryFields view() const override { return fields; }
    void setActionError(const std::optional<QString> &) override { }
    QFuture<void> refreshCloudProjects(bool) override { return QtFuture::makeReadyFuture(); }
    quint64 accountGeneration() const override { return generation; }
    void setArchivedFolderIds(const QString &projectId, const QSet<QString> &ids) override
    {
        fields.archivedFolderIdsByProject.insert(projectId, ids);
    }
};

class FolderArchiveControllerTest : public home_testing::HomeWidgetTest
{
protected:
    void SetUp() override
    {
        HomeWidgetTest::SetUp();
        PageServices services;
        services.settingsStore = [this] {
            return std::make_unique<ViewerSettingsStore>(home.filePath(u"settings"_s));
        };
        services.draftStore = [] { return std::make_unique<MemoryViewerDraftStore>(); };
        // The page calls this factory to get its home. The fakes are shared pointers, so the test
        // can still steer them after the controller has its own copies.
        services.home = pageHomeFactory([this](KorvaneViewerPage &) {
            HomeScreenSeams seams;
            seams.folderArchive = { cloud, workspace, library,
                [this](const ViewerCloudProject &project) { retried.append(project.projectId); } };
            return seams;
        });
        page = std::make_unique<KorvaneViewerPage>(ViewerPageInputs(), services);
        workspace->page = page.get();
        page->setAccount(kAna);
        library->fields.projects = { home_testing::cloudProject(u"hisa"_s, u"Hiša"_s) };
        // The listed head must equal the package's digest, or the open tab would count as an older
        // revision and its snapshots would not reach the library.
        library->fields.projects.first().latestBackup.revisionKey = kRevision;
        openOwnTab();
    }
    void dropWidgets() override { page.reset(); }

    // Fills the tab state by hand in place of a real download. Package, project id and owner id
    // together make the tab an open cloud project of Ana's own.
    void openOwnTab()
    {
        PageViewState &view = page->tabs().view();
        view.package = package;
        view.cloudProjectId = u"hisa"_s;
        view.cloudOwnerId = kAna.id;
    }
    FolderArchiveController &archives() const { return PageHome::of(*page)->folderArchives(); }
    // For Ana's own tab the key is her id twice, then "hisa" and two empty parts. It has to match
    // the controller's format exactly, because isLoading(), isUnavailable() and changeCounter()
    // are asked by this text.
    QString ownKey() const { return kAna.id + u'/' + kAna.id + u"/hisa//"_s; }
    // A QSet has no fixed order, so the ids are sorted before they are compared with a list.
    QStringList sorted(const QSet<QString> &ids) const
    {
        QStringList list(ids.cbegin(), ids.cend());
        list.sort();
        return list;
    }
    // Keeps the order in which the visible package gives the folders. The expected lists are
    // therefore in package order, r, a, b, c, d, and are not sorted here.
    QStringList visibleFolderIds()
    {
        QStringList ids;
        for (const KorvaneFolder &item : archives().visiblePackage(package).folders()) {
            ids.append(item.id);
        }
        return ids;
    }

    QTemporaryDir home;
    std::shared_ptr<const ViewerProjectPackage> package = housePackage();
    std::shared_ptr<FakeArchiveCloud> cloud = std::make_shared<FakeArchiveCloud>();
    std::shared_ptr<FakeArchiveWorkspace> workspace = std::make_shared<FakeArchiveWorkspace>();
    std::shared_ptr<FakeArchiveLibrary> library = std::make_shared<FakeArchiveLibrary>();
    QStringList retried;
    // Declared last, so it is destroyed first, while the fakes and the settings directory it uses
    // still exist.
    std::unique_ptr<KorvaneViewerPage> page;
};

// Each row sets the library, the tab and the backend's answer, refreshes once, and then compares
// the hidden folders and photos, the visible folders and whether the selection was left. One
// controller serves all the rows, so each round first clears what the last one left behind.
TEST_F(FolderArchiveControllerTest, TheProjectionHidesArchivedBranchesAsEachCaseSays)
{
    const struct
    {
        const char *name;
        QStringList snapshot; // what the backend's snapshot lists
        // nullopt leaves the project out of the library's map, so the snapshot decides. A set that
        // is present decides in its place for an own tab, while a team tab ignores it.
        std::optional<QSet<QString>> listed; // the library's archived folders of the project
        QSet<QString> archivedPhotos; // the library's, or the team's for a team tab
        bool teamTab;
        bool olderSnapshot; // written against an older revision than the listed head
        QString selected; // the photo on screen before the load
        // Includes the folders below an archived one. In the first row the snapshot lists just
        // "a", but b lies in a and c in b, so all three are hidden and r and d remain.
        QStringList hiddenFolders;
        // Joins two sources: photos in hidden folders and photos archived one by one. In the team
        // row, hiding b takes p-b and p-c along, and p-r is added because the team archived it
        // itself.
        QStringList hiddenPhotos;
        QStringList visibleFolders;
        // True where the selected photo lies in a hidden folder: p-c below A in the first row, and
        // p-c below B in the team row.
        bool leftTheSelection;
    } rows[] = {
        { "a subfolder of the archived folder holds the selected photo", { u"a"_s }, std::nullopt,
            {}, false, false, u"p-c"_s, { u"a"_s, u"b"_s, u"c"_s },
            { u"p-a"_s, u"p-b"_s, u"p-c"_s }, { u"r"_s, u"d"_s }, true },
        { "the project root is never hidden", { u"r"_s }, std::nullopt, {}, false, false, u"p-r"_s,
            {}, {}, { u"r"_s, u"a"_s, u"b"_s, u"c"_s, u"d"_s }, false },
        { "restoring A shows A, B and C again", {}, std::nullopt, {}, false, false, u"p-b"_s, {},
            {}, { u"r"_s, u"a"_s, u"b"_s, u"c"_s, u"d"_s }, false },
        { "a photo archived in a visible folder stays in the visible package", {}, std::nullopt,
            { u"p-d2"_s }, false, false, u"p-d"_s, {}, { u"p-d2"_s },
            { u"r"_s, u"a"_s, u"b"_s, u"c"_s, u"d"_s }, false },
        { "the library's listed folders win over the snapshot", { u"a"_s }, QSet{ u"d"_s }, {},
            false, true, u"p-a"_s, { u"d"_s }, { u"p-d"_s, u"p-d2"_s },
            { u"r"_s, u"a"_s, u"b"_s, u"c"_s }, false },
        { "a team tab: its team's photos and snapshot, not the library's folders", { u"b"_s },
            QSet{ u"d"_s }, { u"p-r"_s }, true, false, u"p-c"_s, { u"b"_s, u"c"_s },
            { u"p-b"_s, u"p-c"_s, u"p-r"_s }, { u"r"_s, u"a"_s, u"d"_s }, true },
    };
    QTemporaryDir download;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Drops the snapshot of the previous row, which would otherwise still hide folders in this
        // one.
        archives().clearAccountState();
        cloud->loads.clear();
        workspace->leaves = 0;
        library->fields.archivedFolderIdsByProject.clear();
        library->fields.archivedPhotoIdsByProject.clear();
        if (row.listed) {
            library->fields.archivedFolderIdsByProject.insert(u"hisa"_s, *row.listed);
        }
        PageViewState &view = page->tabs().view();
        // The tab starts as Ana's own in each round; a team row then puts its shared project in.
        view.sharedProject.reset();
        QString owner = kAna.id;
        if (row.teamTab) {
            // For a team tab the archived photos come from the shared project, so the library's
            // photo list is left empty.
            ViewerTeamSharedProject shared;
            shared.project = { kTeamOwner, u"hisa"_s, u"Hiša"_s, std::nullopt };
            shared.teamId = u"ekipa"_s;
            shared.archivedPhotoIds = row.archivedPhotos;
            view.sharedProject = std::make_shared<ViewerTeamOpenedProject>(
                shared, download.filePath(u"hisa.korvane"_s), download.path());
            owner = kTeamOwner;
        } else {
            library->fields.archivedPhotoIdsByProject.insert(u"hisa"_s, row.archivedPhotos);
        }
        view.selectedCapture = *package->captureById(row.selected);
        view.projectGridOpen = false;
        cloud->answer = [&row, owner] {
            ViewerFolderArchiveSnapshot snapshot = snapshotOf(row.snapshot, owner);
            // A snapshot of the latest revision is written into the library at once and would
            // replace the listed {d} with {a}. The different revision key keeps the library's own
            // set in place, so the row can show that it wins.
            if (row.olderSnapshot) {
                snapshot.revisionKey = u"cd"_s.repeated(32);
            }
            return snapshot;
        };

        // The fake answers with a finished future, so the result is applied before this call
        // returns and the checks need no event loop.
        archives().refreshFolderArchives();

        // Exactly one load per refresh, and the two checks below read it with first().
        ASSERT_EQ(cloud->loads.size(), 1);
        EXPECT_EQ(cloud->loads.first().ownerId, owner);
        EXPECT_EQ(cloud->loads.first().teamId,
            row.teamTab ? std::optional<QString>(u"ekipa"_s) : std::nullopt);
        EXPECT_EQ(sorted(archives().hiddenFolderIds()), row.hiddenFolders);
        EXPECT_EQ(sorted(archives().archivedCaptureIds()), row.hiddenPhotos);
        EXPECT_EQ(visibleFolderIds(), row.visibleFolders);
        EXPECT_EQ(workspace->leaves, row.leftTheSelection ? 1 : 0);
        EXPECT_EQ(view.selectedCapture.has_value(), !row.leftTheSelection);
        // The package counts as whole as long as no folder is hidden. A photo archived by itself,
        // like p-d2, does not change that.
        EXPECT_EQ(archives().visiblePackage(package).isWhole(), row.hiddenFolders.isEmpty());
    }
    // The page outlives this function's locals, so the tab lets go of the team project while its
    // download directory still exists.
    page->tabs().view().sharedProject.reset();
}

// Follows one change from start to end: first load, change under way, a refused second change, the
// backend's answer, the message, and the reload that follows.
TEST_F(FolderArchiveControllerTest, ArchivingAFolderCountsOneMoreAndTheProjectionFollows)
{
    cloud->answer = [] { return snapshotOf({ u"d"_s }, home_testing::kOwner); };
    archives().refreshFolderArchives();
    ASSERT_TRUE(archives().folderArchiveAvailable());
    EXPECT_EQ(folderArchiveButtonText(*archives().archivedFolderCount()), u"Arhiv map · 1"_s);
    EXPECT_EQ(library->fields.archivedFolderIdsByProject.value(u"hisa"_s), QSet{ u"d"_s })
        << "a snapshot of the latest revision is the library's at once";
    EXPECT_EQ(retried, QStringList{ u"hisa"_s });
    const QSet<QString> before = archives().hiddenFolderIds();
    EXPECT_EQ(archives().hiddenFolderIds(), before);

    // p-b lies in B, below A. Archiving A must therefore hide the photo on screen, though its own
    // folder is not the one being archived.
    page->tabs().view().selectedCapture = *package->captureById(u"p-b"_s);
    // The fake holds the change open, so the busy state and the refusal of a second change can be
    // checked before it is resolved.
    const QFuture<void> changed = archives().changeFolderArchive(package->folders.at(1), true);
    EXPECT_TRUE(archives().folderArchiveBusy());
    ASSERT_EQ(
        cloud->changes, QStringList{ u"archive a "_s + kRevision + u' ' + kAna.id + u" hisa"_s });
    EXPECT_TRUE(archives().changeFolderArchive(package->folders.at(4), true).isFinished())
        << "a second change while one runs does nothing";
    EXPECT_EQ(cloud->changes.size(), 1);
    // The reload after the change asks for this answer. It has to be replaced before the change is
    // resolved, or the reload would bring back the old {d} and show A again.
    cloud->answer = [] { return snapshotOf({ u"a"_s, u"d"_s }, home_testing::kOwner); };
    cloud->pendingChanges.first().resolve(snapshotOf({ u"a"_s, u"d"_s }, home_testing::kOwner));
    // Lets the continuations of the resolved future run; until then the controller has not taken
    // up the answer.
    testing::settle();
    ASSERT_TRUE(changed.isFinished());
    EXPECT_FALSE(archives().folderArchiveBusy());
    EXPECT_EQ(page->status().text(), u"Mapa je arhivirana. Obnoviš jo lahko v »Arhiv map«."_s);
    EXPECT_FALSE(page->status().isError());
    EXPECT_EQ(workspace->leaves, 1);
    EXPECT_TRUE(page->tabs().view().projectGridOpen);
    // Two, not four: A and D are archived themselves, while B and C are hidden through A and are
    // not counted.
    EXPECT_EQ(folderArchiveButtonText(*archives().archivedFolderCount()), u"Arhiv map · 2"_s);
    EXPECT_EQ(
        sorted(archives().hiddenFolderIds()), (QStringList{ u"a"_s, u"b"_s, u"c"_s, u"d"_s }));
    EXPECT_EQ(cloud->loads.size(), 2) << "the snapshot is loaded again after the change";

    // The root is no folder to archive.
    EXPECT_TRUE(archives().changeFolderArchive(package->folders.at(0), true).isFinished());
    // Still the one change from before, so the request for the root did not reach the backend.
    EXPECT_EQ(cloud->changes.size(), 1);
}

// Holds loads and changes open together to fix their order by hand. A result counts just when
// neither a folder change nor a change of account came between its start and its end.
TEST_F(FolderArchiveControllerTest, ALoadThatOverlappedAChangeIsDropped)
{
    cloud->answer = [] { return snapshotOf({}, home_testing::kOwner); };
    archives().refreshFolderArchives();
    ASSERT_TRUE(archives().folderArchiveAvailable());

    // From here on loads stay pending although `answer` is still set.
    cloud->holdLoads = true;
    archives().refreshFolderArchives();
    ASSERT_EQ(cloud->pendingLoads.size(), 1);
    EXPECT_TRUE(archives().isLoading(ownKey()));
    archives().refreshFolderArchives();
    EXPECT_EQ(cloud->pendingLoads.size(), 1) << "a key is loaded once at a time";

    const QFuture<void> changed = archives().changeFolderArchive(package->folders.at(1), true);
    // The change is counted as soon as it starts, not when the backend answers, so a load already
    // on its way can be recognised as outdated.
    EXPECT_EQ(archives().changeCounter(ownKey()), 1);
    // The load started before the change answers with what the backend held before it.
    cloud->pendingLoads.first().resolve(snapshotOf({ u"d"_s }, home_testing::kOwner));
    testing::settle();
    // The dropped load still ends its loading state; otherwise the key would block later loads for
    // good.
    EXPECT_FALSE(archives().isLoading(ownKey()));
    // The empty set of the first load stands. Had the late result been taken, this would be {d}.
    EXPECT_EQ(archives().folderArchiveSnapshot()->archivedFolderIds(), QSet<QString>())
        << "the overlapping load's result is dropped";
    archives().refreshFolderArchives();
    EXPECT_EQ(cloud->pendingLoads.size(), 1) << "no load starts while a change runs";

    cloud->pendingChanges.first().resolve(snapshotOf({ u"a"_s }, home_testing::kOwner));
    testing::settle();
    // The change's own answer is used at once, before the reload it starts has finished.
    EXPECT_EQ(archives().folderArchiveSnapshot()->archivedFolderIds(), QSet{ u"a"_s });
    ASSERT_EQ(cloud->pendingLoads.size(), 2) << "the change ends with a reload";
    cloud->pendingLoads.last().resolve(snapshotOf({ u"a"_s }, home_testing::kOwner));
    testing::settle();
    ASSERT_TRUE(changed.isFinished());
    EXPECT_EQ(sorted(archives().hiddenFolderIds()), (QStringList{ u"a"_s, u"b"_s, u"c"_s }));

    // A sign-in change while a load runs: its result is dropped too.
    archives().refreshFolderArchives();
    // The account changes after the load was started and before it is resolved, which is the order
    // that must lead to the result being dropped.
    library->generation += 1;
    archives().clearAccountState();
    // The third held load by now: the overlapping one, the reload after the change, and the one
    // just started. last() has to be that newest one.
    cloud->pendingLoads.last().resolve(snapshotOf({ u"d"_s }, home_testing::kOwner));
    testing::settle();
    EXPECT_EQ(archives().folderArchiveSnapshot(), std::nullopt);
}

// Walks one key through good, failed, unsupported and good again. The mark follows the latest
// load, while the last good snapshot goes on hiding its folders until an available one replaces
// it.
TEST_F(FolderArchiveControllerTest, AFailedOrUnavailableLoadMarksTheKeyUnavailable)
{
    // The good load comes first so that there is a snapshot to keep when the next one fails.
    cloud->answer = [] { return snapshotOf({ u"d"_s }, home_testing::kOwner); };
    archives().refreshFolderArchives();
    ASSERT_TRUE(archives().folderArchiveAvailable());

    cloud->holdLoads = true;
    archives().refreshFolderArchives();
    // Kept in a variable because the same failure goes to the load and into the expected message,
    // which must match word for word.
    const std::exception_ptr failure =
        std::make_exception_ptr(FormatException(u"Invalid folder archive record."_s));
    cloud->pendingLoads.last().fail(failure);
    testing::settle();
    EXPECT_TRUE(archives().isUnavailable(ownKey()));
    EXPECT_FALSE(archives().folderArchiveAvailable());
    EXPECT_EQ(page->status().text(),
        u"Arhiva map ni bilo mogoče preveriti: "_s + viewerErrorMessage(failure));
    EXPECT_TRUE(page->status().isError());
    EXPECT_EQ(archives().hiddenFolderIds(), QSet{ u"d"_s }) << "the last snapshot still hides";
    // The refusal is a finished future, not an error, so a caller waiting for the change is not
    // left hanging.
    EXPECT_TRUE(archives().changeFolderArchive(package->folders.at(1), true).isFinished());
    EXPECT_TRUE(cloud->changes.isEmpty()) << "no folder change while the archive is unavailable";

    // A backend without folder archives: unavailable without a word, the snapshot kept.
    page->status().setStatus(QString(), false);
    // A key marked unavailable may still be loaded again; without that it could not recover.
    archives().refreshFolderArchives();
    cloud->pendingLoads.last().resolve(
        ViewerFolderArchiveSnapshot::placeholder(kAna.id, u"hisa"_s));
    testing::settle();
    EXPECT_TRUE(archives().isUnavailable(ownKey()));
    // The status was emptied beforehand, so any text here would come from this load.
    EXPECT_EQ(page->status().text(), QString());
    EXPECT_EQ(archives().hiddenFolderIds(), QSet{ u"d"_s });

    // An available snapshot lifts the mark.
    archives().refreshFolderArchives();
    cloud->pendingLoads.last().resolve(snapshotOf({}, home_testing::kOwner));
    testing::settle();
    EXPECT_FALSE(archives().isUnavailable(ownKey()));
    EXPECT_TRUE(archives().folderArchiveAvailable());
    // Zero is a real count of an available archive with nothing in it, and differs from an
    // optional without a value.
    EXPECT_EQ(archives().archivedFolderCount(), 0);
}

// Opens a photo from disk three times: with matching data, with a wrong recorded width, and for a
// project missing from the library. Just the first may show the dialog.
TEST_F(FolderArchiveControllerTest, APhotoOfAnArchivedFolderShowsReadOnlyOnceItsBytesAreChecked)
{
    // A copy, because the package is shared and const. The path and the size are then set on it
    // without touching the tab's package.
    ViewerCapture photo = *package->captureById(u"p-b"_s);
    photo.sourcePath = home.filePath(u"p-b.jpg"_s);
    {
        // The inner block closes the file before the photo is opened, so the full JPEG is on disk
        // by then.
        QFile file(photo.sourcePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(home_testing::jpegOf(Qt::darkCyan, QSize(64, 48)));
    }
    // The recorded size must equal the decoded one, 64 × 48, for the photo to be accepted.
    photo.capture.imageWidth = 64;
    photo.capture.imageHeight = 48;
    const ViewerCloudProject house = library->fields.projects.first();
    // Looks the dialog up anew at each call, since it appears later and is destroyed after
    // closing; a stored pointer would go stale.
    const auto dialog = [this] {
        return page->findChild<ViewerModalDialog *>(u"viewer-archived-capture-dialog"_s);
    };
    PageHome::of(*page)->openArchivedFolderCapture(house, photo);
    ASSERT_TRUE(testing::runUntil([&] { return dialog() != nullptr; }));
    EXPECT_EQ(dialog()->options().title, photo.capture.displayPhotoName());
    dialog()->reject();
    // Waits until the first dialog is really gone, or the later null checks would find it.
    ASSERT_TRUE(testing::runUntil([&] { return dialog() == nullptr; }));

    // Bytes that are not the recorded photo: the message bar says why, nothing opens.
    photo.capture.imageWidth = 65;
    const QFuture<void> shown = archives().openArchivedFolderCapture(house, photo);
    ASSERT_TRUE(testing::runUntil([&] { return shown.isFinished(); }));
    EXPECT_EQ(dialog(), nullptr);
    // Stops the test if there is no message, since the next check reads through it.
    ASSERT_TRUE(page->messageBar()->message());
    // The measured size comes first and the recorded one second: the file is 64 wide and the
    // capture now says 65.
    EXPECT_EQ(page->messageBar()->message()->text,
        viewerErrorMessage(std::make_exception_ptr(FormatException(
            u"Dimenzije fotografije 64 × 48 se ne ujemajo s podatki projekta 65 × 48."_s))));

    // A project the library no longer lists shows nothing.
    ViewerCloudProject gone = house;
    // No listed project has this id, which makes the library check end the request.
    gone.projectId = u"drugo"_s;
    const QFuture<void> dropped = archives().openArchivedFolderCapture(gone, photo);
    ASSERT_TRUE(testing::runUntil([&] { return dropped.isFinished(); }));
    EXPECT_EQ(dialog(), nullptr);
}

} // namespace
} // namespace korvane::folder_archive_controller_test
