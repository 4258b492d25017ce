// The data and sync dialog's values and actions from fake sources: each tab's save status, the
// sync description, names and waiting ids, and "Sinhroniziraj zdaj" in its order, tabs
// published one after another; and the dialog drawn with three tabs.
#include "cloud/cloud_await.h"
#include "cloud/screens/fake_cloud_screen_service.h"
#include "cloud/screens/viewer_data_sync_dialog.h"
#include "look/viewer_modal_dialog.h"
#include "look/viewer_tarnel_backdrop.h"
#include "shell/page/page_tab.h"
#include "support/gallery.h"
#include "sync/page/data_sync_feeder.h"

#include <QPromise>

#include <gtest/gtest.h>

namespace korvane::data_sync_feeder_test {
namespace {

using namespace Qt::StringLiterals;

// The two times differ so that a test can tell where a status took its confirmation from:
// kConfirmed is put on a tab, kListed comes with a listed backup.
const Instant kConfirmed{ 1'700'000'000'000'000, true };
const Instant kListed{ 1'700'100'000'000'000, true };

// Answers from plain fields that a test sets before or between calls, and the feeder sees the new
// values at its next question. The refreshes finish at once, while a publish stays open until the
// test finishes its promise, so a test can stop "Sinhroniziraj zdaj" halfway.
struct FakeSources : DataSyncSources
{
    QList<std::shared_ptr<PageTab>> open;
    // An index into open; a negative value means that no tab is active. Any other value must be
    // within the list, as activeTab() checks only the sign.
    int active = -1;
    // Signed in as "ana" unless a test resets it; an empty optional stands for signed out.
    std::optional<QString> account = u"ana"_s;
    bool realtime = false;
    QList<ViewerCloudProject> projects;
    QList<ViewerCloudProject> archived;
    // Both hashes are keyed by owner and project joined with a slash, for example "ana/p2".
    QHash<QString, QString> failures;
    QHash<QString, QString> acknowledgements;
    const PageTab *publishing = nullptr;
    // All actions write into this one list, so a test can compare their order across refreshes and
    // publishes.
    QStringList calls;
    QList<std::shared_ptr<QPromise<void>>> held; // publishes end when the test ends them

    QList<std::shared_ptr<PageTab>> tabs() const override { return open; }
    std::shared_ptr<PageTab> activeTab() const override
    {
        return active >= 0 ? open[active] : nullptr;
    }
    std::optional<QString> accountId() const override { return account; }
    bool hasCloudService() const override { return true; }
    bool isRealtimeConnected() const override { return realtime; }
    int cloudRefreshSeconds() const override { return 45; }
    QList<ViewerCloudProject> activeProjects() const override { return projects; }
    QList<ViewerCloudProject> archivedProjects() const override { return archived; }
    std::optional<QString> structureFailure(const QString &key) const override
    {
        // A missing key gives nullopt, which keeps "no failure" apart from a failure with an empty
        // text.
        return failures.contains(key) ? std::optional(failures[key]) : std::nullopt;
    }
    std::optional<QString> pendingAcknowledgement(const QString &key) const override
    {
        return acknowledgements.contains(key) ? std::optional(acknowledgements[key]) : std::nullopt;
    }
    const PageTab *tabBeingPublished() const override { return publishing; }
    QFuture<void> retryFailedFloorPlanDownloads(
        const QString &ownerId, const QString &projectId) override
    {
        calls << u"retry "_s + ownerId + u'/' + projectId;
        return QtFuture::makeReadyFuture();
    }
    QFuture<void> refreshCloudProjects() override
    {
        calls << u"projects"_s;
        return QtFuture::makeReadyFuture();
    }
    QFuture<void> refreshTeamProjects() override
    {
        calls << u"teams"_s;
        return QtFuture::makeReadyFuture();
    }
    QFuture<void> refreshLinkedStructure() override
    {
        calls << u"structure"_s;
        return QtFuture::makeReadyFuture();
    }
    QFuture<void> publish(const std::shared_ptr<PageTab> &tab) override
    {
        calls << u"publish "_s + tab->title;
        // QPromise can't be copied, so the list holds it by shared pointer. It must also outlive
        // this call: a promise destroyed before it is finished cancels its future.
        held.append(std::make_shared<QPromise<void>>());
        held.last()->start();
        return held.last()->future();
    }
    void forgetVerifiedCatalog() override { calls << u"forget"_s; }
};

// Builds a tab with only what the feeder's answers are tested on. The checksum follows from the
// title, so tabOf("Hiša") holds "sha-Hiša", and a listed project matches the tab only when the
// test gives it that same text. Without a project id the package is named after the title, for
// example "local-Skica", and the view's cloud ids stay empty.
std::shared_ptr<PageTab> tabOf(const QString &title, std::optional<QString> ownerId,
    std::optional<QString> projectId, QStringList captureIds = {})
{
    auto package = std::make_shared<ViewerProjectPackage>();
    package->project.id = projectId.value_or(u"local-"_s + title);
    package->sha256 = u"sha-"_s + title;
    // Only the id of a capture is filled in; the ids that begin with "recovered-" are the ones the
    // tests expect to be counted as copies.
    for (const QString &id : captureIds) {
        ViewerCapture capture;
        capture.capture.id = id;
        package->captures.append(capture);
    }
    auto tab = std::make_shared<PageTab>();
    tab->title = title;
    tab->view.package = package;
    tab->view.cloudOwnerId = ownerId;
    tab->view.cloudProjectId = projectId;
    return tab;
}

// The names hold letters such as š and ž, so the char pointers are read as UTF-8. The checksum is
// left to the caller, because it decides whether the listed revision is the one in the tab.
ViewerCloudProject listed(const char *id, const char *name, const QString &sha)
{
    ViewerCloudProject project;
    project.projectId = QString::fromUtf8(id);
    project.projectName = QString::fromUtf8(name);
    project.latestBackup.userId = u"ana"_s;
    project.latestBackup.sha256 = sha;
    project.latestBackup.createdAt = kListed;
    return project;
}

// The feeder owns the fake sources, and the raw pointer beside it lets a test change them
// afterwards. It's valid as long as the feeder lives.
struct Fixture
{
    Fixture()
    {
        auto made = std::make_unique<FakeSources>();
        // The pointer has to be taken before the move on the next line, which leaves made empty.
        sources = made.get();
        feeder = std::make_unique<DataSyncFeeder>(std::move(made));
    }
    FakeSources *sources = nullptr;
    std::unique_ptr<DataSyncFeeder> feeder;
};

// Each tab stands for one state, and the statuses keep the order of the open tabs. The tab without
// a package sits at index 2 of the six, so from there on a status has an index one lower than its
// tab: sameRevision is open[3] but statuses[2].
TEST(DataSyncFeeder, EveryTabWithAPackageHasItsSaveStatus)
{
    Fixture f;
    const auto local = tabOf(u"Skica"_s, std::nullopt, std::nullopt);
    const auto restored =
        tabOf(u"Pisarna"_s, u"ana"_s, u"p2"_s, { u"recovered-1"_s, u"c"_s, u"recovered-2"_s });
    restored->status = u"Objavljeno."_s;
    const auto sameRevision = tabOf(u"Hiša"_s, u"ana"_s, u"p1"_s);
    const auto newerListed = tabOf(u"Garaža"_s, u"ana"_s, u"p3"_s);
    const auto foreign = tabOf(u"Tuji"_s, u"bor"_s, u"p9"_s);
    auto noPackage = std::make_shared<PageTab>();
    f.sources->open = { local, restored, noPackage, sameRevision, newerListed, foreign };
    // The listed checksum of p1 equals that of the tab "Hiša", while p3 lists "sha-newer" against
    // the tab's "sha-Garaža". Only the first may lend its time to the tab.
    f.sources->projects = { listed("p1", "Hiša", u"sha-Hiša"_s),
        listed("p3", "Garaža", u"sha-newer"_s) };
    f.sources->failures[u"ana/p2"_s] = u"Tlorisa ni bilo mogoče prenesti."_s;
    f.sources->acknowledgements[u"ana/p2"_s] = u"Potrditev strukture še čaka."_s;
    f.sources->publishing = sameRevision.get();

    const QList<ViewerProjectSaveStatus> statuses = f.feeder->statuses();
    // Fatal on purpose: the checks below index up to 4 and would read past the end of a shorter
    // list.
    ASSERT_EQ(statuses.size(), 5) << "the tab without a package is left out";
    EXPECT_TRUE(statuses[0].localOnly);
    EXPECT_FALSE(statuses[0].ownerMismatch);
    // Of the ids "recovered-1", "c" and "recovered-2", two have the prefix.
    EXPECT_EQ(statuses[1].recoveredCopies, 2);
    // The tab's own status comes first, then the structure failure, then the waiting
    // acknowledgement, one on each line.
    EXPECT_EQ(statuses[1].details,
        u"Objavljeno.\nTlorisa ni bilo mogoče prenesti.\nPotrditev strukture še čaka."_s);
    EXPECT_TRUE(statuses[1].cloudPending) << "a structure failure waits for the cloud";
    EXPECT_TRUE(statuses[2].publishing);
    EXPECT_EQ(statuses[2].lastConfirmedAt, kListed) << "the listed revision is the tab's";
    EXPECT_FALSE(statuses[3].lastConfirmedAt) << "a newer revision is not the tab's";
    EXPECT_TRUE(statuses[4].ownerMismatch);

    // A confirmation kept on the tab itself counts even though the listed revision is still
    // another one. The statuses are asked for again, since the list taken above is a copy from
    // before the change.
    newerListed->cloudConfirmedAt = kConfirmed;
    EXPECT_EQ(f.feeder->statuses()[3].lastConfirmedAt, kConfirmed);

    // Signed out, every tab with an owner is another owner's.
    f.sources->account.reset();
    EXPECT_TRUE(f.feeder->statuses()[2].ownerMismatch);
    // The local tab has no owner that could differ from the account, so it stays without a
    // mismatch.
    EXPECT_FALSE(f.feeder->statuses()[0].ownerMismatch);
}

// The three states are taken in turn on one feeder. The watch is still connected when the account
// is reset, so the last check also shows that being signed out goes before the watch.
TEST(DataSyncFeeder, TheDescriptionFollowsTheAccountAndTheWatch)
{
    Fixture f;
    // The 45 in the text is what cloudRefreshSeconds() answers.
    EXPECT_EQ(f.feeder->syncDescription(),
        u"Spremembe drugih naprav preverjam vsakih 45 sekund. V ozadju redkeje."_s);
    f.sources->realtime = true;
    EXPECT_EQ(f.feeder->syncDescription(), DataSyncFeeder::kRealtimeDescription);
    f.sources->account.reset();
    EXPECT_EQ(f.feeder->syncDescription(), u"Lokalne datoteke lahko uporabljaš brez prijave."_s);
}

// Names are gathered from open tabs, active projects and archived ones. For p1 both a tab and a
// listed project have a name, and the tab's "Hiša (urejeno)" wins over "Hiša".
TEST(DataSyncFeeder, NamesAndTheProjectsThatWaitForTheCloud)
{
    Fixture f;
    f.sources->projects = { listed("p1", "Hiša", u"x"_s), listed("p4", "Klet", u"x"_s) };
    f.sources->archived = { listed("p5", "Stara garaža", u"x"_s) };
    f.sources->failures[u"ana/p4"_s] = u"Tlorisa ni bilo mogoče prenesti."_s;
    const auto tab = tabOf(u"Hiša (urejeno)"_s, u"ana"_s, u"p1"_s);
    // The upload is left empty, because its mere presence makes the project wait.
    tab->pendingUpload = ViewerDraftUpload{};
    f.sources->open = { tab };
    EXPECT_EQ(f.feeder->projectNames(),
        (QHash<QString, QString>{ { u"p1"_s, u"Hiša (urejeno)"_s }, { u"p4"_s, u"Klet"_s },
            { u"p5"_s, u"Stara garaža"_s } }));
    // p1 waits because of the tab's upload and p4 because of its structure failure; p5 has
    // neither.
    EXPECT_EQ(f.feeder->pendingProjectIds(), (QSet<QString>{ u"p1"_s, u"p4"_s }));
}

// The publishes are held open here, so the test can see that the second doesn't begin before the
// first has ended.
TEST(DataSyncFeeder, SyncNowRefreshesInOrderThenPublishesOneTabAfterAnother)
{
    Fixture f;
    const auto first = tabOf(u"A"_s, u"ana"_s, u"p1"_s);
    const auto clean = tabOf(u"B"_s, u"ana"_s, u"p2"_s);
    const auto second = tabOf(u"C"_s, u"ana"_s, u"p3"_s);
    first->pendingUpload = ViewerDraftUpload{};
    second->pendingUpload = ViewerDraftUpload{};
    f.sources->open = { first, clean, second };
    // The active tab is B, which has nothing to upload. It therefore shows two separate choices:
    // the floor-plan retry takes the active tab's project p2, while the publishes go to A and C
    // only.
    f.sources->active = 1;

    const QFuture<void> done = f.feeder->syncNow();
    // No event loop has to run before this check: the fake refreshes are finished when returned,
    // so the chain gets as far as the first held publish within syncNow().
    EXPECT_EQ(f.sources->calls,
        (QStringList{
            u"retry ana/p2"_s, u"projects"_s, u"teams"_s, u"structure"_s, u"publish A"_s }));
    // Ending the publish of A lets the chain go on, and settle() gives its continuation time to
    // run. After that the last held promise belongs to C, which is why the same call below ends
    // the other publish.
    f.sources->held.last()->finish();
    korvane::testing::settle();
    EXPECT_EQ(f.sources->calls.last(), u"publish C"_s);
    // The returned future covers the whole run, so it stays open while C is still being published.
    EXPECT_FALSE(done.isFinished());
    f.sources->held.last()->finish();
    korvane::testing::settle();
    EXPECT_TRUE(done.isFinished());

    // After a lifecycle change the catalog is read whole, then projects and teams.
    f.sources->calls.clear();
    // This callback works without a screen service, so null is enough here.
    f.feeder->inputs(nullptr).onLifecycleChanged();
    EXPECT_EQ(f.sources->calls, (QStringList{ u"forget"_s, u"projects"_s, u"teams"_s }));
}

// The three tabs are chosen to show different rows: one being published with an upload waiting,
// one that is only local, and one with two recovered copies and a failed floor plan.
TEST(DataSyncFeeder, GalleryWithThreeTabs)
{
    Fixture f;
    const auto publishing = tabOf(u"Hiša Novak"_s, u"ana"_s, u"p1"_s);
    publishing->pendingUpload = ViewerDraftUpload{};
    publishing->draftSaveFailed = false;
    const auto local = tabOf(u"Skica.korvane"_s, std::nullopt, std::nullopt);
    const auto restored =
        tabOf(u"Pisarna"_s, u"ana"_s, u"p2"_s, { u"recovered-a"_s, u"recovered-b"_s });
    f.sources->open = { publishing, local, restored };
    f.sources->publishing = publishing.get();
    f.sources->failures[u"ana/p2"_s] = u"Tlorisa nadstropja ni bilo mogoče prenesti."_s;

    korvane::testing::FakeCloudScreenService service;
    // The same account id as in the fake sources, so the dialog and the feeder agree on who is
    // signed in.
    service.current = ViewerCloudAccount{ u"ana"_s, u"ana@primer.si"_s };
    ViewerTarnelBackdrop window;
    window.setChild(new QWidget);
    window.resize(1000, 900);
    window.show();
    ViewerDataSyncDialog *dialog = ViewerDataSyncDialog::show(&window, f.feeder->inputs(&service));
    korvane::testing::settle();
    // The dialog's requests are answered by hand, one after another, so that the picture is taken
    // with both results in place. The assertion guards last(), which needs an entry.
    ASSERT_EQ(service.inspections.count(), 1);
    // The sizes are in bytes: 48 MiB is 50,331,648 and 700 KiB is 716,800.
    service.inspections.last().resolve(ViewerCacheUsage{ 48 * 1024 * 1024, 700 * 1024, 0 });
    korvane::testing::settle();
    ASSERT_EQ(service.lifecycleLoads.count(), 1);
    service.lifecycleLoads.last().resolve(QList<ViewerProjectLifecycle>{});
    korvane::testing::settle();
    korvane::testing::saveGalleryImage(korvane::testing::renderWithPopup(window, dialog->frame()),
        u"data-sync-three-tabs"_s, u"sync"_s);
    // Closes the dialog while its window, service and feeder still exist, and lets the closing run
    // to its end before they go out of scope.
    dialog->frame()->reject();
    korvane::testing::settle();
}

} // namespace
} // namespace korvane::data_sync_feeder_test
