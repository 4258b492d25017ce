// The structure edits' cloud over a scripted service, tab and library: what each query answers
// from the page's library, what a refresh asks of the refresh cycle, and publishing against the
// open revision.
#include "../cloud/cloud_await.h"
#include "base/service_failures.h"
#include "structure_cloud_fakes.h"

#include <gtest/gtest.h>

namespace korvane::viewer_structure_cloud_test {
namespace {

using namespace korvane::testing;

// Holds the states the fakes work on. Rig and fakes share them through shared_ptr, so a test can
// change the tab, library or service after make() and the cloud answers from the new values at its
// next call.
struct StructureCloudRig
{
    std::shared_ptr<FakeStructureCloudService::State> service =
        std::make_shared<FakeStructureCloudService::State>();
    std::shared_ptr<FakeStructureCloudTab::State> tab =
        std::make_shared<FakeStructureCloudTab::State>();
    std::shared_ptr<FakeLibraryView::State> library = std::make_shared<FakeLibraryView::State>();
    // Handed to the cloud inside make(), so its callbacks are filled in before make() is called.
    ViewerStructureCloudActivity activity;
    std::unique_ptr<ViewerStructureCloud> cloud;

    ViewerStructureCloud &make()
    {
        cloud = std::make_unique<ViewerStructureCloud>(
            std::make_unique<FakeStructureCloudService>(service),
            std::make_unique<FakeStructureCloudTab>(tab),
            std::make_unique<FakeLibraryView>(library), activity);
        return *cloud;
    }
};

// Builds a revision that differs between calls in its hash alone. No file is created at the path.
ViewerCloudRevisionArtifact artifactOf(const QString &sha256)
{
    return { QStringLiteral("/tmp/revision.korvane"), 321, sha256, Instant{}, QString() };
}

// Changes one condition per case, starting from an open project that takes edits. Permission,
// record and head are asked separately, so a case shows which of them failed.
// canMoveGridCaptures() needs them all, plus an active project, a live library and no photo move
// under way; just the first case meets that.
TEST(ViewerStructureCloud, EachConditionOfAStructureEditIsAnsweredFromThePagesLibrary)
{
    struct Case
    {
        const char *name;
        std::function<void(StructureCloudRig &)> change;
        // The expected answers of canMutateCloudProject(), hasOpenCloudProjectRecord(),
        // hasCurrentCloudHead() and canMoveGridCaptures(), in this order.
        bool mutate;
        bool record;
        bool head;
        bool canMove;
    };
    const Case cases[] = {
        { "the owner's open project at its head", [](StructureCloudRig &) {}, true, true, true,
            true },
        // Its record and head are known, but only the current (active) projects take edits.
        { "an archived project",
            [](StructureCloudRig &rig) {
                // Moves the project to the archived list and leaves the current list with whatever
                // was archived, so a lookup that read the current list alone would lose the
                // record.
                std::swap(rig.library->projects, rig.library->archivedProjects);
            },
            true, true, true, false },
        { "editing not allowed", [](StructureCloudRig &rig) { rig.tab->ownerMayEdit = false; },
            false, true, true, false },
        { "another owner's project",
            [](StructureCloudRig &rig) { rig.tab->ownerId = QStringLiteral("owner-2"); }, false,
            true, true, false },
        { "a project the library lacks",
            [](StructureCloudRig &rig) { rig.tab->projectId = QStringLiteral("cloud-9"); }, true,
            false, false, false },
        { "a newer head",
            [](StructureCloudRig &rig) {
                // The newest revision comes first. The tab still holds sha-1, so the project is
                // found by its id but its head, sha-2, is not the open revision.
                rig.library->projects = { structureProject(
                    { QStringLiteral("sha-2"), QStringLiteral("sha-1") }) };
            },
            true, true, false, false },
        { "a library not loaded live (cache, load issue, failed pass)",
            [](StructureCloudRig &rig) { rig.library->live = false; }, true, true, true, false },
        { "photo-move edits of the project",
            [](StructureCloudRig &rig) {
                // Says yes to the project id alone, so the case also proves that this callback is
                // asked about the project.
                rig.activity.captureMoveEdits = [](const QString &id) { return id == u"cloud-1"; };
            },
            true, true, true, false },
        { "a pending photo move of the account",
            [](StructureCloudRig &rig) {
                // Asked with the account id instead of the project id; with cloud-1 passed here
                // the move would wrongly stay allowed.
                rig.activity.pendingCaptureMoves = [](const QString &id) {
                    return id == u"owner-1";
                };
            },
            true, true, true, false },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        StructureCloudRig rig;
        // Runs before make() because two of the cases fill in callbacks of the activity.
        test.change(rig);
        ViewerStructureCloud &cloud = rig.make();
        EXPECT_TRUE(cloud.hasCloudService());
        EXPECT_EQ(cloud.canMutateCloudProject(), test.mutate);
        EXPECT_EQ(cloud.hasOpenCloudProjectRecord(), test.record);
        EXPECT_EQ(cloud.hasCurrentCloudHead(), test.head);
        EXPECT_EQ(cloud.canMoveGridCaptures(), test.canMove);
        EXPECT_EQ(cloud.cloudProjectId(), rig.tab->projectId);
        EXPECT_EQ(cloud.cloudOwnerId(), rig.tab->ownerId);
        EXPECT_EQ(cloud.accountGeneration(), 3u);
        EXPECT_EQ(cloud.syncGeneration(), 5u);
    }
}

// Removes the account, then the service, then the library, and checks which answers depend on
// each.
TEST(ViewerStructureCloud, WithoutThePagesLibraryOrSignedOutEveryEditIsRefused)
{
    StructureCloudRig rig;
    rig.activity.folderArchiveBusy = [] { return true; };
    ViewerStructureCloud &cloud = rig.make();
    EXPECT_TRUE(cloud.folderArchiveBusy());
    // The cloud already exists at this point, so the refusals below show that it asks for the
    // account at each call and keeps no copy from its construction.
    rig.service->gateway.signInAs(std::nullopt);
    EXPECT_FALSE(cloud.canMutateCloudProject());
    EXPECT_FALSE(cloud.canMoveGridCaptures());
    rig.service->gateway.dispose();
    EXPECT_FALSE(cloud.hasCloudService());

    // No library given: no project is listed, a refresh ends at once.
    StructureCloudRig bare;
    // The null library stands for a page without a listing; the cloud must accept it and answer as
    // if no project were known.
    ViewerStructureCloud unlisted(std::make_unique<FakeStructureCloudService>(bare.service),
        std::make_unique<FakeStructureCloudTab>(bare.tab), nullptr);
    // Permission comes from the account and the tab, so it holds without a library. Moving
    // captures also needs the project's record, and that is what fails here.
    EXPECT_TRUE(unlisted.canMutateCloudProject());
    EXPECT_FALSE(unlisted.hasOpenCloudProjectRecord());
    EXPECT_FALSE(unlisted.canMoveGridCaptures());
    EXPECT_EQ(unlisted.syncGeneration(), 0u);
    // Checked without waiting: with nothing to load, the future is finished when it is returned.
    EXPECT_TRUE(unlisted.refreshCloudProjects().isFinished());
}

TEST(ViewerStructureCloud, ARefreshIsOnePassOfTheRefreshCycleAndNeverFails)
{
    StructureCloudRig rig;
    ViewerStructureCloud &cloud = rig.make();
    await(cloud.refreshCloudProjects());
    EXPECT_EQ(rig.library->refreshes, 1);

    // What the pass brings is answered at once: the tab moved on to the new head.
    rig.library->onRefresh = [&] {
        // List and tab change together. With the list alone at sha-2 the open sha-1 would be
        // behind, and the head check below would fail.
        rig.library->projects = { structureProject(
            { QStringLiteral("sha-2"), QStringLiteral("sha-1") }) };
        rig.tab->packageSha256 = QStringLiteral("sha-2");
    };
    await(cloud.refreshCloudProjects());
    EXPECT_TRUE(cloud.hasCurrentCloudHead());

    // A failing pass must end the refresh normally, since callers wait for it without handling an
    // error.
    rig.library->onRefresh = [] { throw StateFailure(QStringLiteral("Ni mogoče.")); };
    EXPECT_NO_THROW(await(cloud.refreshCloudProjects()));

    rig.service->gateway.signInAs(std::nullopt);
    EXPECT_TRUE(cloud.refreshCloudProjects().isFinished());
    // Three passes: the plain one, the one that moved the head and the one that threw. The
    // signed-out refresh adds none.
    EXPECT_EQ(rig.library->refreshes, 3);
}

TEST(ViewerStructureCloud, AnEditIsPublishedAgainstTheRevisionTheOpenPackageCameFrom)
{
    StructureCloudRig rig;
    ViewerStructureCloud &cloud = rig.make();
    await(cloud.publishPackage(artifactOf(QStringLiteral("sha-new")), QStringLiteral("cloud-1")));
    ASSERT_EQ(rig.service->publishedAgainst.size(), 1);
    // The service receives a project record whose latest backup is the open package's hash, which
    // is how the expected head travels with the edit.
    EXPECT_EQ(rig.service->publishedAgainst[0].latestBackup.sha256, u"sha-1");

    // The library already knows a newer head: the edit still names the open revision, which
    // the backend refuses.
    rig.library->projects = { structureProject(
        { QStringLiteral("sha-2"), QStringLiteral("sha-1") }) };
    // The fake answers with a conflict whatever it is sent, so the hash it recorded has to be
    // checked separately below.
    rig.service->reply = FakeStructureCloudService::Reply::conflict;
    EXPECT_THROW(await(cloud.publishPackage(
                     artifactOf(QStringLiteral("sha-new")), QStringLiteral("cloud-1"))),
        ViewerCloudHeadConflictException);
    ASSERT_EQ(rig.service->publishedAgainst.size(), 2);
    // The listing says sha-2 by now, yet sha-1 is sent. Sending the listed head instead would let
    // the edit overwrite a revision it was not made from.
    EXPECT_EQ(rig.service->publishedAgainst[1].latestBackup.sha256, u"sha-1");
}

// Tells refusals made before anything is sent from one made on the service's reply. The recorded
// calls show which of the two happened.
TEST(ViewerStructureCloud, PublishRefusals)
{
    struct Case
    {
        const char *name;
        std::function<void(StructureCloudRig &)> change;
        QString projectId;
        bool conflict; // else the message
        const char *message;
        // Whether the service was called; true just for the reply that names another revision,
        // which can be judged only after sending.
        bool sent;
    };
    const Case cases[] = {
        { "a package that is no revision of the project",
            [](StructureCloudRig &rig) { rig.tab->packageSha256 = QStringLiteral("sha-x"); },
            QStringLiteral("cloud-1"), true, "", false },
        { "another project than the open one", [](StructureCloudRig &) {},
            QStringLiteral("cloud-2"), false, "Korvane Cloud ni na voljo.", false },
        { "signed out", [](StructureCloudRig &rig) { rig.service->gateway.signInAs(std::nullopt); },
            QStringLiteral("cloud-1"), false, "Korvane Cloud ni na voljo.", false },
        { "a reply naming another revision",
            [](StructureCloudRig &rig) {
                rig.service->reply = FakeStructureCloudService::Reply::otherRow;
            },
            QStringLiteral("cloud-1"), false, "Nova Cloud revizija nima veljavne identitete.",
            true },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        StructureCloudRig rig;
        ViewerStructureCloud &cloud = rig.make();
        // Applied after make(), unlike in the query test: these cases change shared state and no
        // activity callback.
        test.change(rig);
        // Called outside the try block, so a refusal has to arrive through the future; a throw
        // from the call itself would end the test.
        const QFuture<void> sent =
            cloud.publishPackage(artifactOf(QStringLiteral("sha-new")), test.projectId);
        if (test.conflict) {
            EXPECT_THROW(await(sent), ViewerCloudHeadConflictException);
        } else {
            try {
                await(sent);
                // Reached when nothing was thrown. It records the failure and lets the test go on
                // to the count below.
                ADD_FAILURE() << "published";
            } catch (const Failure &failure) {
                EXPECT_EQ(failure.message(), QString::fromUtf8(test.message));
            }
        }
        EXPECT_EQ(rig.service->publishedAgainst.size(), test.sent ? 1 : 0);
    }
}

} // namespace
} // namespace korvane::viewer_structure_cloud_test
