// The open project following its linked structure, on the real page over a fake cloud: what
// keeps a refresh out, what a snapshot without floor plans does for the owner and for a team
// member, the floor-plan import's quiet deferral, lost team access, and the acknowledgement's
// outcomes.
#include "base/backend_failures.h"
#include "bridge/viewer_tarnel_floor_plan_deferred.h"
#include "bridge/viewer_tarnel_floor_plan_import.h"
#include "cloud_sync_fakes.h"
#include "editing/edit_controller.h"
#include "shell/error_message.h"
#include "shell/page/page_status.h"
#include "shell/page/viewer_message_bar.h"
#include "shell/tabs/page_open_tabs.h"
#include "support/gallery.h"
#include "sync/page/linked_structure_cache.h"
#include "sync/page/linked_structure_controller.h"
#include "sync/page/tab_publish_cloud.h"
#include "teams/viewer_team_opened_project.h"

#include <gtest/gtest.h>

namespace korvane::linked_structure_controller_test {
namespace {

using namespace korvane::testing;
using namespace Qt::StringLiterals;

// The project is "hisa" in each snapshot, to match what showProject() opens, and the tests tell
// snapshots apart by version. With floorPlan set, one plan is added, which brings the floor-plan
// import into the refresh.
KorvaneStructureSnapshot snapshotOf(qint64 version, bool floorPlan = false)
{
    KorvaneStructureSnapshot snapshot;
    snapshot.version = version;
    snapshot.projectId = u"hisa"_s;
    snapshot.projectName = u"Hiša"_s;
    if (floorPlan) {
        KorvaneTarnelFloorPlan plan;
        plan.floorId = u"pritlicje"_s;
        snapshot.floorPlans = { plan };
    }
    return snapshot;
}

// Gives back a ready preparation when one is set and otherwise fails with the stored exception.
// Unless a test changes it, that is the deferral, so an import is put off by default.
class FakeFloorPlans : public ViewerTarnelFloorPlanImport
{
public:
    QFuture<std::shared_ptr<ViewerTarnelFloorPlanPreparation>> prepare(const ViewerProjectPackage &,
        std::function<bool()>, const QString &, const KorvaneStructureSnapshot &,
        const std::optional<QString> &, bool) override
    {
        // Counted before the outcome is chosen, so failed and deferred imports count too.
        ++prepared;
        if (preparation) {
            return QtFuture::makeReadyFuture(preparation);
        }
        return failedFuture<std::shared_ptr<ViewerTarnelFloorPlanPreparation>>(failure);
    }
    QFuture<void> retryFailedDownloads(const QString &, const QString &) override
    {
        return QtFuture::makeReadyFuture();
    }

    std::exception_ptr failure = std::make_exception_ptr(ViewerTarnelFloorPlanDeferred());
    std::shared_ptr<ViewerTarnelFloorPlanPreparation> preparation; // given instead, when set
    int prepared = 0;
};

// Loads answer with what the test queued (none when nothing is queued), acknowledgements are
// recorded and fail when the test says.
class FakeStructureCloud : public LinkedStructureCloud
{
public:
    bool isAvailable() const override { return true; }
    QFuture<std::optional<KorvaneStructureSnapshot>> load(const QString &ownerId,
        const QString &projectId, qint64 knownVersion,
        const std::optional<QString> &teamId) override
    {
        // Each load is kept as four texts: owner, project, known version and team, the last one
        // empty when there is no team. Tests read the version at index 2. It's recorded before the
        // failure is looked at, so a failed load is counted as well.
        loads.append({ ownerId, projectId, QString::number(knownVersion), teamId.value_or(u""_s) });
        if (loadFailure) {
            return failedFuture<std::optional<KorvaneStructureSnapshot>>(loadFailure);
        }
        // A queued snapshot is used up by one load. The next load finds the list empty and answers
        // nullopt, which means nothing newer than the known version.
        return QtFuture::makeReadyFuture(
            answers.isEmpty() ? std::nullopt : std::optional(answers.takeFirst()));
    }
    QFuture<QString> installationClientId() override
    {
        return QtFuture::makeReadyFuture(u"viewer-windows"_s);
    }
    QFuture<void> acknowledgeApplied(const QString &clientId, qint64 generation,
        const QString &ownerId, const QString &projectId) override
    {
        // Recorded even when the answer is a failure: the list holds attempts, not successes.
        acknowledged.append({ clientId, QString::number(generation), ownerId, projectId });
        return ackFailure ? failedFuture<void>(ackFailure) : QtFuture::makeReadyFuture();
    }
    ViewerTarnelFloorPlanImport *floorPlans() override { return &plans; }
    std::shared_ptr<TabPublishCloud> publishing() override { return publish; }

    QList<KorvaneStructureSnapshot> answers;
    std::exception_ptr loadFailure;
    std::exception_ptr ackFailure;
    QList<QStringList> loads;
    QList<QStringList> acknowledged;
    FakeFloorPlans plans;
    // Null until prepareOneChange() sets it; the tests that publish nothing do without it.
    std::shared_ptr<TabPublishCloud> publish;
};

// Writes every revision as "neu" and answers its publish and the library after it as told.
class FakePublish : public TabPublishCloud
{
public:
    bool isAvailable() const override { return true; }
    QFuture<ViewerCloudLibrary> loadLibrary() override
    {
        return QtFuture::makeReadyFuture(library);
    }
    QFuture<QList<ViewerCloudBackup>> loadRevisions(const QString &) override
    {
        return QtFuture::makeReadyFuture(QList<ViewerCloudBackup>());
    }
    QFuture<ViewerCloudRevisionArtifact> buildRevision(const PagePackage &, const Documents &,
        const QString &, const QList<ViewerCapture> &) override
    {
        ViewerCloudRevisionArtifact artifact;
        // The same checksum that prepareOneChange() lists as the head of "hisa", so that by
        // default the library agrees with what was uploaded.
        artifact.sha256 = QString(64, u'e');
        return QtFuture::makeReadyFuture(artifact);
    }
    QFuture<ViewerCloudBackup> publishUpload(
        const ViewerDraftUpload &upload, const ViewerCloudProject &project) override
    {
        published.append(upload.sha256);
        // Runs inside the publish, before its reply exists. A test can use it to change the page
        // in the middle of an upload.
        if (onPublish) {
            onPublish();
        }
        // reply is a template whose empty checksum and user are filled in here. Left untouched, it
        // confirms the upload: an upload of 64 "e" comes back as 64 "e". A test that sets its
        // checksum gets a reply for another revision.
        ViewerCloudBackup revision = reply;
        revision.sha256 = revision.sha256.isEmpty() ? upload.sha256 : revision.sha256;
        revision.projectId = project.projectId;
        revision.userId = revision.userId.isEmpty() ? u"ana"_s : revision.userId;
        return QtFuture::makeReadyFuture(revision);
    }
    QFuture<QString> downloadRevision(const ViewerCloudBackup &) override
    {
        return QtFuture::makeReadyFuture(QString());
    }
    QFuture<PagePackage> openRevision(const ViewerCloudBackup &) override
    {
        return QtFuture::makeReadyFuture(PagePackage());
    }
    QFuture<std::optional<KorvaneStructureSnapshot>> loadStructure(
        const QString &, const QString &, qint64) override
    {
        return QtFuture::makeReadyFuture(std::optional<KorvaneStructureSnapshot>());
    }

    QStringList published;
    ViewerCloudBackup reply;
    ViewerCloudLibrary library;
    std::function<void()> onPublish;
};

// The new head is opened in place of the shown package.
class InstallingHeadRefresh : public CloudHeadRefresh
{
public:
    // Takes a reference to the pointer and not the pointer itself, because the fixture creates
    // this object before the page exists. The page is looked up at each call.
    explicit InstallingHeadRefresh(KorvaneViewerPage *&page)
        : m_page(page)
    {
    }
    QFuture<void> refreshOpenCloudHead(
        const ViewerCloudProject &project, const ViewerCloudAccount &, bool) override
    {
        ++followed;
        // A copy gets the new checksum and replaces the shown package, so the old object stays as
        // it was and a test can compare the two by address.
        auto package = std::make_shared<ViewerProjectPackage>(*m_page->tabs().view().package);
        package->sha256 = project.latestBackup.sha256;
        m_page->tabs().view().package = package;
        return QtFuture::makeReadyFuture();
    }
    int followed = 0;

private:
    KorvaneViewerPage *&m_page;
};

// Counts the reloads of the open project's folder archives.
class CountingHome : public PageHomeHooks
{
public:
    // Counts into the fixture's own field, which has to outlive the page that holds this object.
    explicit CountingHome(int &count)
        : m_count(count)
    {
    }
    void refreshFolderArchives() override { ++m_count; }

private:
    int &m_count;
};

// The page with a real LinkedStructureController over the fakes above. A test calls showProject(),
// queues answers or failures on cloud, calls refresh() and then reads the page, the recorded loads
// and the acknowledgements. prepareOneChange() is added only where the refresh should publish.
struct StructurePage : SyncPageFixture
{
    std::shared_ptr<FakeStructureCloud> cloud = std::make_shared<FakeStructureCloud>();
    // Borrowed; the page's parts share ownership of the controller.
    LinkedStructureController *structure = nullptr;
    // Null until make() calls realParts. head refers to this field, so it has to be set before a
    // cloud head is followed.
    KorvaneViewerPage *made = nullptr;
    std::shared_ptr<InstallingHeadRefresh> head = std::make_shared<InstallingHeadRefresh>(made);
    std::shared_ptr<FakePublish> publish = std::make_shared<FakePublish>();
    int receiptsCommitted = 0;
    int archiveReloads = 0;

    // The floor-plan import changes one capture of the laid-over package.
    void prepareOneChange()
    {
        // To be called after showProject(), because the preparation below is made from the open
        // package and open() would otherwise have none to give.
        cloud->publish = publish;
        ViewerTarnelFloorPlanPreparation::Operations operations;
        // The three operations succeed at once, and only the committed receipts are counted, since
        // a test checks them.
        operations.revalidate = [] { return QtFuture::makeReadyFuture(); };
        operations.recordFailure = [](std::exception_ptr, auto) {
            return QtFuture::makeReadyFuture();
        };
        operations.commitReceipts = [this](QStringList, auto) {
            ++receiptsCommitted;
            return QtFuture::makeReadyFuture();
        };
        cloud->plans.preparation = std::make_shared<ViewerTarnelFloorPlanPreparation>(
            *open(), 1, QStringList{ u"plan"_s }, QStringList(), operations);
        publish->library = syncLibrary({ u"hisa"_s }, u"ana"_s);
        // Lists the revision that FakePublish builds as the project's newest, which is how the
        // library confirms the upload. A test that wants it unconfirmed replaces the library after
        // this call.
        publish->library.projects[0].latestBackup.sha256 = QString(64, u'e');
        publish->library.projects[0].latestBackup.revisionKey = QString(64, u'e');
    }

    StructurePage()
    {
        // Both hooks have to be set before make(), which builds the page with them.
        home = [this](
                   KorvaneViewerPage &) { return std::make_unique<CountingHome>(archiveReloads); };
        realParts = [this](CloudSyncParts &parts, KorvaneViewerPage &page) {
            auto controller = std::make_shared<LinkedStructureController>(page, cloud);
            structure = controller.get();
            parts.linkedStructure = controller;
            made = &page;
            parts.headRefresh = head;
        };
        make();
        // Answers the page's first library load, so that each test starts with "hisa" already
        // listed as a project of "ana".
        answerLoad(0, syncLibrary({ u"hisa"_s }, u"ana"_s));
    }

    // The owner's project "hisa" shown, or a team's share of Bojan's.
    void showProject(bool shared = false)
    {
        auto package = std::make_shared<ViewerProjectPackage>();
        package->project.id = u"hisa"_s;
        package->project.name = u"Hiša"_s;
        auto tab = std::make_shared<PageTab>();
        tab->title = u"Hiša"_s;
        // A shared project is known by its team and by its owner "bojan", and the view's own cloud
        // ids stay empty. An own project has those ids and no shared project. The tests rely on
        // this difference for the load's arguments and for the acknowledgement.
        if (shared) {
            ViewerTeamSharedProject project;
            project.teamId = u"ekipa"_s;
            project.project = { u"bojan"_s, u"hisa"_s, u"Hiša"_s, std::nullopt };
            tab->view.sharedProject = std::make_shared<ViewerTeamOpenedProject>(
                project, u"/tmp/skupni.korvane"_s, QString());
        } else {
            tab->view.cloudProjectId = u"hisa"_s;
            tab->view.cloudOwnerId = u"ana"_s;
        }
        package->sha256 = QString(64, u'a'); // the listed head
        tab->view.package = package;
        page->tabs().tabs().append(tab);
        // The tab was added at the end, so its index is the size less one.
        page->tabs().setActiveIndex(int(page->tabs().tabs().size()) - 1);
        page->tabs().setShowingHome(false);
        // open() reads the package through the page's view, so that view has to be the new tab's.
        page->tabs().view() = tab->view;
    }

    // Waits for the refresh and then for the work it left behind. A failed assertion in here ends
    // only this helper, as googletest does for any function called from a test, and the test
    // itself goes on.
    void refresh(bool allowBusy = false)
    {
        ASSERT_TRUE(waitFor(structure->refreshLinkedStructure(allowBusy)));
        settleSync();
    }

    PagePackage open() const { return page->tabs().view().package; }
};

// One page goes through the obstacles in turn, each removed before the next is set, so an empty
// list of loads can be put down to the one in place.
TEST(LinkedStructureController, NothingIsLoadedWhileAnyTabHoldsEditsOrThePageIsBusy)
{
    StructurePage page;
    page.showProject();
    page.editing->reviewing = true;
    // Building the page may already have reloaded the archives, so the count is compared with its
    // value from here and not with zero.
    const int archiveReloads = page.archiveReloads;
    page.refresh();
    EXPECT_TRUE(page.cloud->loads.isEmpty()) << "a review item being written";
    EXPECT_EQ(page.archiveReloads, archiveReloads + 1) << "reloaded whatever follows";
    page.editing->reviewing = false;

    auto inactive = std::make_shared<PageTab>();
    auto editor = std::make_shared<ViewerEditController>(
        MeasurementDocument::createEmpty(u"p1"_s, Instant{}), QString(64, u'a'), 640, 480, true);
    inactive->view.editors.insert(u"p1"_s, editor);
    // Putting the edited tab in front moves the project to index 1, so the active index has to
    // follow. It goes back to 0 once that tab is removed.
    page.page->tabs().tabs().prepend(inactive);
    page.page->tabs().setActiveIndex(1);
    page.refresh();
    EXPECT_TRUE(page.cloud->loads.isEmpty()) << "an inactive tab's unpublished edit";

    page.page->tabs().tabs().removeAll(inactive);
    page.page->tabs().setActiveIndex(0);
    // The hold is never released in this test: the last two refreshes differ only in allowBusy.
    page.page->status().holdBusy({ PageBusyHolder::Kind::captureMove, 1 });
    page.refresh();
    EXPECT_TRUE(page.cloud->loads.isEmpty()) << "busy";
    page.refresh(true);
    EXPECT_EQ(page.cloud->loads.size(), 1) << "busy, but allowed";
}

// Only one snapshot is queued, so the second refresh is told that there is nothing new.
TEST(LinkedStructureController, ASecondLoadWithNothingNewKeepsThePackageAndOnlyAcknowledges)
{
    StructurePage page;
    page.showProject();
    page.cloud->answers = { snapshotOf(4) };
    const PagePackage before = page.open();
    page.refresh();
    const PagePackage structured = page.open();
    // Compared by address: laying the structure over the project makes a new package and doesn't
    // change the shown one.
    EXPECT_NE(structured, before);
    EXPECT_EQ(page.cloud->acknowledged,
        QList<QStringList>({ { u"viewer-windows"_s, u"4"_s, u"ana"_s, u"hisa"_s } }));

    page.refresh();
    EXPECT_EQ(page.cloud->loads.last().at(2), u"4"_s) << "the applied version is the known one";
    EXPECT_EQ(page.open(), structured);
    // The second refresh acknowledges once more although no snapshot came with it, so an
    // acknowledgement that didn't get through has another chance.
    EXPECT_EQ(page.cloud->acknowledged.size(), 2);
}

// The same kind of snapshot as for an own project changes the package here too, but acknowledging
// is left to the project's owner.
TEST(LinkedStructureController, ATeamsShareIsLaidOverButNeverAcknowledged)
{
    StructurePage page;
    page.showProject(true);
    page.cloud->answers = { snapshotOf(2) };
    const PagePackage before = page.open();
    page.refresh();
    // The load names Bojan as the owner, not the signed-in "ana", and carries the team. Version 0
    // says that nothing is known yet.
    EXPECT_EQ(
        page.cloud->loads.first(), QStringList({ u"bojan"_s, u"hisa"_s, u"0"_s, u"ekipa"_s }));
    EXPECT_NE(page.open(), before);
    EXPECT_TRUE(page.cloud->acknowledged.isEmpty());
}

TEST(LinkedStructureController, LostAccessToAShareClosesItsTabsAndRefreshesTheTeams)
{
    // These three codes are all taken as lost access. Each gets a page of its own, because the
    // first run closes the tab that the next one needs.
    for (const QString code : { u"42501"_s, u"28000"_s, u"PGRST301"_s }) {
        SCOPED_TRACE(code.toStdString());
        StructurePage page;
        page.showProject(true);
        page.cloud->loadFailure =
            std::make_exception_ptr(BackendDatabaseFailure(code, u"Dostop zavrnjen."_s));
        // Drops what was recorded while the page was being set up, so that the counts of 1 below
        // belong to the refresh alone.
        page.parts.clear();
        page.refresh();
        // The share was the only tab, so closing its tabs leaves none.
        EXPECT_TRUE(page.page->tabs().tabs().isEmpty());
        EXPECT_EQ(page.parts.count(u"teams in background"_s), 1);
        EXPECT_EQ(page.parts.count(u"teams: access lost"_s), 1);
        EXPECT_TRUE(page.page->status().isError());
        EXPECT_TRUE(page.page->status().text().startsWith(
            u"Samodejno usklajevanje prostorov začasno ni uspelo: "_s));
    }
}

// The same snapshot is imported twice, first with the default deferral and then with a real error,
// and the two leave different traces.
TEST(LinkedStructureController, ADeferredFloorPlanImportIsQuietAndAFailedOneIsKept)
{
    StructurePage page;
    page.showProject();
    page.cloud->answers = { snapshotOf(3, true) };
    // Kept for comparison, since a deferral must leave the status line just as it was.
    const QString before = page.page->status().text();
    page.refresh();
    EXPECT_EQ(page.cloud->plans.prepared, 1);
    EXPECT_EQ(page.page->status().text(), before);
    EXPECT_FALSE(page.structure->floorPlanFailures().value(u"ana/hisa"_s));

    // Queued again because the first refresh used up its answer.
    page.cloud->answers = { snapshotOf(3, true) };
    page.cloud->plans.failure = std::make_exception_ptr(FormatException(u"Tloris ni veljaven."_s));
    page.refresh();
    // The stored failure is the mapped message alone; the status line has the same text behind its
    // prefix.
    const QString mapped = viewerErrorMessage(page.cloud->plans.failure);
    EXPECT_EQ(page.structure->floorPlanFailures().value(u"ana/hisa"_s), mapped);
    EXPECT_EQ(page.page->status().text(),
        u"Samodejno usklajevanje prostorov začasno ni uspelo: "_s + mapped);
    EXPECT_TRUE(page.page->status().isError());
}

TEST(LinkedStructureController, AFailedAcknowledgementWaitsInTheStatusAndTheBar)
{
    const struct
    {
        QString code;
        // Whether the failure reaches the user. The first two codes leave no trace in any of the
        // three places, while the third shows up in all of them.
        bool shown;
    } cases[] = { { u"PGRST202"_s, false }, { u"42883"_s, false }, { u"XX000"_s, true } };
    for (const auto &failure : cases) {
        SCOPED_TRACE(failure.code.toStdString());
        StructurePage page;
        page.showProject();
        page.cloud->answers = { snapshotOf(5) };
        page.cloud->ackFailure = std::make_exception_ptr(
            BackendDatabaseFailure(failure.code, u"Potrditev ni uspela."_s));
        page.refresh();
        const QString text = u"Prostori so posodobljeni, potrditev Tarnel pa še čaka: "_s
            + viewerErrorMessage(page.cloud->ackFailure);
        EXPECT_EQ(page.structure->pendingAcknowledgements().value(u"ana/hisa"_s).has_value(),
            failure.shown);
        // The whole text is compared, so any other status line counts as not shown.
        EXPECT_EQ(page.page->status().text() == text, failure.shown)
            << page.page->status().text().toStdString();
        // The bar may have no message at all, so the optional is tested before its text is read.
        const auto &shown = page.page->messageBar()->message();
        EXPECT_EQ(shown && shown->text == text, failure.shown);
    }
}

// The full path with all replies in agreement: the import changes one capture, a revision is built
// and published, the library lists it as the head, the page opens it, and receipts and
// acknowledgement follow.
TEST(LinkedStructureController, ChangedFloorPlansOfTheOwnersProjectPublishOneRevisionAndReopenIt)
{
    StructurePage page;
    page.showProject();
    page.prepareOneChange();
    page.cloud->answers = { snapshotOf(6, true) };
    page.refresh();
    EXPECT_EQ(page.publish->published, QStringList({ QString(64, u'e') }));
    EXPECT_EQ(page.head->followed, 1);
    // The fake head refresh copies this checksum from the project it is given, so finding it here
    // shows that the page followed the revision the library listed.
    EXPECT_EQ(page.open()->sha256, QString(64, u'e'));
    EXPECT_EQ(page.receiptsCommitted, 1);
    EXPECT_EQ(page.cloud->acknowledged,
        QList<QStringList>({ { u"viewer-windows"_s, u"6"_s, u"ana"_s, u"hisa"_s } }));
    EXPECT_FALSE(page.structure->isPublishing());
}

TEST(LinkedStructureController, ANewEditDuringTheUploadLeavesTheOpenPackage)
{
    StructurePage page;
    page.showProject();
    page.prepareOneChange();
    page.cloud->answers = { snapshotOf(6, true) };
    const PagePackage before = page.open();
    // The edit arrives while the upload is under way, after the check for unpublished edits that
    // let the refresh begin. Opening the new head now would replace the package under that edit.
    page.publish->onPublish = [&] {
        // Checked from inside the publish, the one moment when the flag has to be set; the last
        // line of the test sees it cleared again.
        EXPECT_TRUE(page.page->cloudSync().isPublishingLinkedStructure());
        page.page->tabs().view().editors.insert(u"p1"_s,
            std::make_shared<ViewerEditController>(
                MeasurementDocument::createEmpty(u"p1"_s, Instant{}), QString(64, u'a'), 640, 480,
                true));
    };
    page.refresh();
    EXPECT_EQ(page.publish->published.size(), 1) << "the revision stays in the cloud";
    EXPECT_EQ(page.open(), before);
    EXPECT_EQ(page.head->followed, 0);
    // Without the new head open, the structure doesn't count as applied, so nothing is reported
    // back.
    EXPECT_TRUE(page.cloud->acknowledged.isEmpty());
    EXPECT_FALSE(page.page->cloudSync().isPublishingLinkedStructure());
}

// Each case breaks one of the two confirmations. In the first the reply names 64 "f" for an upload
// of 64 "e", though the library is right. In the second the empty checksum is filled in from the
// upload, but the library doesn't list the revision.
TEST(LinkedStructureController, RepliesOfAnotherRevisionAreFailures)
{
    const struct
    {
        QString replySha;
        bool listed;
        QString text;
    } cases[] = {
        { QString(64, u'f'), true, u"Cloud ni potrdil tlorisa."_s },
        { QString(), false, u"Nova Cloud revizija še ni potrjena."_s },
    };
    for (const auto &reply : cases) {
        SCOPED_TRACE(reply.text.toStdString());
        StructurePage page;
        page.showProject();
        page.prepareOneChange();
        page.publish->reply.sha256 = reply.replySha;
        if (!reply.listed) {
            // Has to come after prepareOneChange(), which would otherwise put the confirming
            // library back.
            page.publish->library = syncLibrary({ u"hisa"_s }, u"ana"_s);
        }
        page.cloud->answers = { snapshotOf(6, true) };
        page.refresh();
        EXPECT_EQ(page.page->status().text(),
            u"Samodejno usklajevanje prostorov začasno ni uspelo: "_s + reply.text);
        EXPECT_TRUE(page.cloud->acknowledged.isEmpty());
    }
}

// The keys run from p0 to p128, which makes 129 for a limit of 128, so exactly one has to go: p0,
// the first one inserted.
TEST(LinkedStructureController, TheHundredAndTwentyNinthTextDropsTheOldest)
{
    LinkedStructureTexts texts;
    for (int i = 0; i < 129; ++i) {
        texts.insert(u"ana/p"_s + QString::number(i), u"napaka"_s);
    }
    EXPECT_EQ(texts.size(), 128);
    EXPECT_FALSE(texts.value(u"ana/p0"_s));
    EXPECT_TRUE(texts.value(u"ana/p1"_s));
    EXPECT_TRUE(texts.value(u"ana/p128"_s));
}

// The page with the message bar of a waiting acknowledgement, as the failure shows it, and the
// status line of a failed refresh in the bar, as the page shows a status failure.
TEST(LinkedStructureGallery, AWaitingAcknowledgementAndAFailedRefresh)
{
    {
        // Each picture has its own page in its own scope, so the first page and its message are
        // gone before the second is built.
        StructurePage page;
        page.showProject();
        page.cloud->answers = { snapshotOf(5) };
        page.cloud->ackFailure =
            std::make_exception_ptr(BackendDatabaseFailure(u"XX000"_s, u"Potrditev ni uspela."_s));
        page.refresh();
        page.page->resize(960, 640);
        // Fatal, because the next line reads the message without asking again.
        ASSERT_TRUE(page.page->messageBar()->message().has_value());
        // Only the beginning is compared, as the mapped error follows it.
        EXPECT_TRUE(page.page->messageBar()->message()->text.startsWith(
            LinkedStructureController::acknowledgementPendingText()));
        EXPECT_FALSE(
            saveGallery(*page.page, u"structure-acknowledgement-waiting"_s, u"sync"_s).isNull());
    }
    {
        StructurePage page;
        page.showProject();
        page.cloud->loadFailure =
            std::make_exception_ptr(FormatException(u"Prostorov ni mogoče prebrati."_s));
        page.refresh();
        page.page->openTabs().rebuild(); // the shown tab, as the failed refresh left it
        page.page->resize(960, 640);
        // The test puts the status text into the bar itself, and the close button appears only if
        // the status is an error.
        page.page->messageBar()->showMessage({ .key = u"viewer-status"_s,
            .text = page.page->status().text(),
            .showCloseButton = page.page->status().isError() });
        EXPECT_TRUE(
            page.page->status().text().startsWith(LinkedStructureController::refreshFailedText()));
        EXPECT_FALSE(saveGallery(*page.page, u"structure-refresh-failed"_s, u"sync"_s).isNull());
    }
}

} // namespace
} // namespace korvane::linked_structure_controller_test
