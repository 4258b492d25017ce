// The structure edits' cloud over a scripted service and tab: what each query answers from the
// loaded library, when the library is loaded, and publishing against the open revision.
#include "../cloud/cloud_await.h"
#include "base/service_failures.h"
#include "structure_cloud_fakes.h"

#include <gtest/gtest.h>

namespace korvane::viewer_structure_cloud_test {
namespace {

using namespace korvane::testing;

struct StructureCloudRig
{
    std::shared_ptr<FakeStructureCloudService::State> service =
        std::make_shared<FakeStructureCloudService::State>();
    std::shared_ptr<FakeStructureCloudTab::State> tab =
        std::make_shared<FakeStructureCloudTab::State>();
    ViewerStructureCloudActivity activity;
    std::unique_ptr<ViewerStructureCloud> cloud;

    ViewerStructureCloud &make()
    {
        cloud = std::make_unique<ViewerStructureCloud>(
            std::make_unique<FakeStructureCloudService>(service),
            std::make_unique<FakeStructureCloudTab>(tab), activity);
        return *cloud;
    }

    // Made, with the library loaded.
    ViewerStructureCloud &loaded()
    {
        make();
        await(cloud->refreshCloudProjects());
        return *cloud;
    }
};

ViewerCloudRevisionArtifact artifactOf(const QString &sha256)
{
    return { QStringLiteral("/tmp/revision.korvane"), 321, sha256, Instant{}, QString() };
}

TEST(ViewerStructureCloud, EachConditionOfAStructureEditIsAnsweredFromTheLoadedLibrary)
{
    struct Case
    {
        const char *name;
        std::function<void(StructureCloudRig &)> change;
        bool mutate;
        bool record;
        bool head;
        bool canMove;
    };
    const Case cases[] = {
        { "the owner's open project at its head", [](StructureCloudRig &) {}, true, true, true,
            true },
        { "an archived project",
            [](StructureCloudRig &rig) {
                std::swap(rig.service->library.projects, rig.service->library.archivedProjects);
            },
            true, true, true, true },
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
                rig.service->library.projects = { structureProject(
                    { QStringLiteral("sha-2"), QStringLiteral("sha-1") }) };
            },
            true, true, false, false },
        { "a library from the cache",
            [](StructureCloudRig &rig) { rig.service->library.fromCache = true; }, true, true, true,
            false },
        { "a library with a load issue",
            [](StructureCloudRig &rig) {
                rig.service->library.loadIssue = ViewerCloudLoadIssue::unavailable;
            },
            true, true, true, false },
        { "photo-move edits of the project",
            [](StructureCloudRig &rig) {
                rig.activity.captureMoveEdits = [](const QString &id) { return id == u"cloud-1"; };
            },
            true, true, true, false },
        { "a pending photo move of the account",
            [](StructureCloudRig &rig) {
                rig.activity.pendingCaptureMoves = [](const QString &id) {
                    return id == u"owner-1";
                };
            },
            true, true, true, false },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        StructureCloudRig rig;
        rig.tab->movesOn = false;
        test.change(rig);
        ViewerStructureCloud &cloud = rig.loaded();
        EXPECT_TRUE(cloud.hasCloudService());
        EXPECT_EQ(cloud.canMutateCloudProject(), test.mutate);
        EXPECT_EQ(cloud.hasOpenCloudProjectRecord(), test.record);
        EXPECT_EQ(cloud.hasCurrentCloudHead(), test.head);
        EXPECT_EQ(cloud.canMoveGridCaptures(), test.canMove);
        EXPECT_EQ(cloud.cloudProjectId(), rig.tab->projectId);
        EXPECT_EQ(cloud.cloudOwnerId(), rig.tab->ownerId);
    }
}

TEST(ViewerStructureCloud, SigningOutOrDisposingTheServiceEndsEveryEdit)
{
    StructureCloudRig rig;
    rig.activity.folderArchiveBusy = [] { return true; };
    ViewerStructureCloud &cloud = rig.loaded();
    EXPECT_TRUE(cloud.folderArchiveBusy());
    const quint64 generation = cloud.accountGeneration();
    rig.service->gateway.signInAs(std::nullopt);
    EXPECT_EQ(cloud.accountGeneration(), generation + 1);
    EXPECT_FALSE(cloud.canMutateCloudProject());
    EXPECT_FALSE(cloud.hasOpenCloudProjectRecord());
    EXPECT_FALSE(cloud.canMoveGridCaptures());
    // Signed in again, the old library is not taken for the account's.
    rig.service->gateway.signInAs(QStringLiteral("owner-1"));
    EXPECT_FALSE(cloud.hasOpenCloudProjectRecord());
    await(cloud.refreshCloudProjects());
    EXPECT_TRUE(cloud.canMoveGridCaptures());
    rig.service->gateway.dispose();
    EXPECT_FALSE(cloud.hasCloudService());
    EXPECT_FALSE(cloud.canMoveGridCaptures());
}

TEST(ViewerStructureCloud, TheLibraryLoadsOnceForEachOpenProjectAndPackage)
{
    StructureCloudRig rig;
    ViewerStructureCloud &cloud = rig.make();
    EXPECT_FALSE(cloud.canMoveGridCaptures()); // nothing loaded yet
    EXPECT_FALSE(cloud.hasCurrentCloudHead());
    settle();
    EXPECT_EQ(rig.service->loads, 1);
    EXPECT_TRUE(cloud.canMoveGridCaptures());
    EXPECT_GE(rig.tab->changes, 1); // the page shows the answer
    settle();
    EXPECT_EQ(rig.service->loads, 1);

    rig.tab->packageSha256 = QStringLiteral("sha-0"); // another revision opened
    EXPECT_FALSE(cloud.hasCurrentCloudHead());
    settle();
    EXPECT_EQ(rig.service->loads, 2);

    rig.tab->ownerMayEdit = false; // a local file or another owner's: nothing to load
    rig.tab->packageSha256 = QStringLiteral("sha-3");
    EXPECT_FALSE(cloud.canMoveGridCaptures());
    settle();
    EXPECT_EQ(rig.service->loads, 2);
}

TEST(ViewerStructureCloud, ARefreshNeverFailsAndOnlyTheNewestLoadCounts)
{
    StructureCloudRig rig;
    rig.tab->movesOn = false;
    ViewerStructureCloud &cloud = rig.loaded();
    const quint64 synced = cloud.syncGeneration();

    rig.service->loadFails = true;
    EXPECT_NO_THROW(await(cloud.refreshCloudProjects()));
    EXPECT_TRUE(cloud.hasOpenCloudProjectRecord()); // the lists stay
    EXPECT_FALSE(cloud.canMoveGridCaptures()); // but are no longer the backend's

    rig.service->loadFails = false;
    await(cloud.refreshCloudProjects());
    EXPECT_TRUE(cloud.canMoveGridCaptures());
    EXPECT_EQ(cloud.syncGeneration(), synced); // the same head

    // A load that ends after a newer one is dropped, and so is one of a replaced account.
    rig.service->holdLoads = true;
    const QFuture<void> older = cloud.refreshCloudProjects();
    const QFuture<void> newer = cloud.refreshCloudProjects();
    rig.service->library.projects = { structureProject(
        { QStringLiteral("sha-2"), QStringLiteral("sha-1") }) };
    rig.service->heldLoads[1]->addResult(rig.service->library);
    rig.service->heldLoads[1]->finish();
    await(newer);
    EXPECT_FALSE(cloud.hasCurrentCloudHead());
    EXPECT_EQ(cloud.syncGeneration(), synced + 1);
    rig.service->heldLoads[0]->addResult(
        ViewerCloudLibrary{ .projects = { structureProject({ QStringLiteral("sha-1") }) } });
    rig.service->heldLoads[0]->finish();
    await(older);
    EXPECT_FALSE(cloud.hasCurrentCloudHead());

    const QFuture<void> outlived = cloud.refreshCloudProjects();
    rig.service->gateway.signInAs(QStringLiteral("owner-2"));
    rig.service->heldLoads[2]->addResult(rig.service->library);
    rig.service->heldLoads[2]->finish();
    await(outlived);
    EXPECT_FALSE(cloud.hasOpenCloudProjectRecord());

    // Signed out, a refresh ends at once; a waiting one ends when the cloud goes.
    rig.service->gateway.signInAs(std::nullopt);
    EXPECT_TRUE(cloud.refreshCloudProjects().isFinished());
    rig.service->gateway.signInAs(QStringLiteral("owner-1"));
    const QFuture<void> abandoned = cloud.refreshCloudProjects();
    rig.cloud.reset();
    EXPECT_TRUE(abandoned.isFinished());
}

TEST(ViewerStructureCloud, ARefreshMovesTheTabOnToANewerHeadOfItsProject)
{
    const ViewerCloudProject newer =
        structureProject({ QStringLiteral("sha-2"), QStringLiteral("sha-1") });
    struct Case
    {
        const char *name;
        std::function<void(StructureCloudRig &)> change;
        bool follows;
    };
    const Case cases[] = {
        { "a newer head",
            [&](StructureCloudRig &rig) { rig.service->library.projects = { newer }; }, true },
        { "an archived project's newer head",
            [&](StructureCloudRig &rig) {
                rig.service->library.projects.clear();
                rig.service->library.archivedProjects = { newer };
            },
            true },
        { "the same head", [](StructureCloudRig &) {}, false },
        { "a newer head from the cache",
            [&](StructureCloudRig &rig) {
                rig.service->library.projects = { newer };
                rig.service->library.fromCache = true;
            },
            false },
        { "a newer head of another owner's project",
            [&](StructureCloudRig &rig) {
                rig.service->library.projects = { newer };
                rig.tab->ownerId = QStringLiteral("owner-2");
            },
            false },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        StructureCloudRig rig;
        ViewerStructureCloud &cloud = rig.loaded();
        test.change(rig);
        await(cloud.refreshCloudProjects());
        ASSERT_EQ(rig.tab->followed.size(), test.follows ? 1 : 0);
        if (test.follows) {
            EXPECT_EQ(rig.tab->followed[0].latestBackup.sha256, u"sha-2");
            EXPECT_TRUE(cloud.canMoveGridCaptures()); // the tab shows the head now
            settle();
            EXPECT_EQ(rig.service->loads, 2); // and the library already covers it
        }
    }

    // A load the tab's own questions started leaves the tab where it is.
    StructureCloudRig rig;
    rig.service->library.projects = { newer };
    ViewerStructureCloud &cloud = rig.make();
    EXPECT_FALSE(cloud.hasCurrentCloudHead());
    settle();
    EXPECT_EQ(rig.service->loads, 1);
    EXPECT_TRUE(rig.tab->followed.isEmpty());
}

TEST(ViewerStructureCloud, AnEditIsPublishedAgainstTheRevisionTheOpenPackageCameFrom)
{
    StructureCloudRig rig;
    ViewerStructureCloud &cloud = rig.loaded();
    await(cloud.publishPackage(artifactOf(QStringLiteral("sha-new")), QStringLiteral("cloud-1")));
    ASSERT_EQ(rig.service->publishedAgainst.size(), 1);
    EXPECT_EQ(rig.service->publishedAgainst[0].latestBackup.sha256, u"sha-1");

    // The library already knows a newer head: the edit still names the open revision, which
    // the backend refuses.
    rig.tab->movesOn = false;
    rig.service->library.projects = { structureProject(
        { QStringLiteral("sha-2"), QStringLiteral("sha-1") }) };
    await(cloud.refreshCloudProjects());
    rig.service->reply = FakeStructureCloudService::Reply::conflict;
    EXPECT_THROW(await(cloud.publishPackage(
                     artifactOf(QStringLiteral("sha-new")), QStringLiteral("cloud-1"))),
        ViewerCloudHeadConflictException);
    ASSERT_EQ(rig.service->publishedAgainst.size(), 2);
    EXPECT_EQ(rig.service->publishedAgainst[1].latestBackup.sha256, u"sha-1");
}

TEST(ViewerStructureCloud, PublishRefusals)
{
    struct Case
    {
        const char *name;
        std::function<void(StructureCloudRig &)> change;
        QString projectId;
        bool conflict; // else the message
        const char *message;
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
        ViewerStructureCloud &cloud = rig.loaded();
        test.change(rig);
        const QFuture<void> sent =
            cloud.publishPackage(artifactOf(QStringLiteral("sha-new")), test.projectId);
        if (test.conflict) {
            EXPECT_THROW(await(sent), ViewerCloudHeadConflictException);
        } else {
            try {
                await(sent);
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
