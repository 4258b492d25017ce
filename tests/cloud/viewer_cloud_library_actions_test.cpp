/*
 * Drives the library actions against a scripted HTTP backend and checks both what they return and
 * which requests they send. Archive calls check their identifiers first, and a project archive
 * also compares the project with its lifecycle row, so a refusal must leave the request count as
 * it was. Lifecycle mutations send a row with its generation and accept an answer only if the
 * generation has moved on. History pages are checked as plain lists, with no backend involved.
 */
#include "cloud_library_fixture.h"

#include "base/service_failures.h"
#include "cloud/library/viewer_cloud_library_actions.h"
#include "cloud/library/viewer_cloud_library_loader.h"
#include "cloud/library/viewer_lifecycle_cache.h"
#include "cloud/viewer_cloud_conflicts.h"

#include <QDir>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace korvane::testing;

const QString kArchiveItem = u"POST /rest/v1/rpc/set_korvane_viewer_archive_item"_qs;

// The actions hold on to the loader, so the loader is built first; as members are destroyed in
// reverse order, the actions go before it.
struct ActionsFixture : CloudLibraryFixture
{
    std::unique_ptr<ViewerCloudLibraryLoader> loader;
    std::unique_ptr<ViewerCloudLibraryActions> actions;

    ActionsFixture()
    {
        loader =
            std::make_unique<ViewerCloudLibraryLoader>(*transport, [this] { return cacheRoot(); });
        actions = std::make_unique<ViewerCloudLibraryActions>(
            *transport, *loader, [this] { return cacheRoot(); });
        http->routes.insert(kArchiveItem,
            [](const BackendHttpRequest &) { return jsonReply(200, Json::object()); });
        signIn();
    }
};

// Describes project p1 at the revision whose digest is made from 'a'. That fixed digest is what
// the archiving test sets against a project at 'b'.
ViewerProjectLifecycle lifecycleRow(qint64 generation)
{
    return ViewerProjectLifecycle::decode(
        Json{ { "ownerId", kOwnerId.toStdString() }, { "projectId", "p1" },
            { "revisionKey", digestOf('a').toStdString() }, { "headGeneration", 1 },
            { "lifecycleGeneration", generation }, { "archived", false } },
        kOwnerId);
}

TEST(ViewerCloudLibraryActions, ChecksArchiveIdentifiersBeforeAnyCall)
{
    ActionsFixture cloud;
    // The first two rows sit on either side of the length limit: 160 characters pass and 161 do
    // not. The others are short but hold a control character or nothing but blanks.
    const struct
    {
        QString photoId;
        bool accepted;
    } rows[] = {
        { QString(160, u'c'), true },
        { QString(161, u'c'), false },
        { u"a\tb"_qs, false },
        { u"a\nb"_qs, false },
        { u"   "_qs, false },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.photoId.size());
        const int before = cloud.http->count(kArchiveItem);
        // Stands outside the expectations, so a refused identifier must come back through the
        // future and not be thrown by the call itself.
        QFuture<void> done = cloud.actions->setPhotoArchived(u"p1"_qs, row.photoId, false);
        if (row.accepted) {
            await(done);
            EXPECT_EQ(parseJson(cloud.http->requests.last().body)["p_archived"], false);
        } else {
            EXPECT_THROW(await(done), FormatException);
        }
        EXPECT_EQ(cloud.http->count(kArchiveItem), before + (row.accepted ? 1 : 0));
    }
}

TEST(ViewerCloudLibraryActions, AnAcceptedMutationSucceedsEvenWhenTheCacheCannotTakeIt)
{
    ActionsFixture cloud;
    Json acknowledgement = lifecycleRow(3).toJson();
    acknowledgement["trashedAt"] = "2026-03-01T10:00:00Z";
    acknowledgement["restoreBefore"] = "2026-03-31T10:00:00Z";
    // Captures the acknowledgement by reference, so changing its generation further down changes
    // the next reply without a new route.
    cloud.http->routes.insert(u"POST /rest/v1/rpc/korvane_project_trash"_qs,
        [&](const BackendHttpRequest &) { return jsonReply(200, acknowledgement); });
    // A folder where the lock file goes: the merge fails.
    QDir().mkpath(lifecycleCacheFile(cloud.cacheRoot(), kOwnerId) + u".lock"_qs);
    // Generation 2 is sent and 3 comes back, so the mutation counts as accepted, and the failed
    // cache merge must not turn it into an error.
    const ViewerProjectLifecycle trashed = await(cloud.actions->trashProject(lifecycleRow(2)));
    EXPECT_TRUE(trashed.isTrashed());

    // An acknowledgement that does not move the generation is refused.
    acknowledgement["lifecycleGeneration"] = 2;
    try {
        await(cloud.actions->trashProject(lifecycleRow(2)));
        ADD_FAILURE() << "a stale acknowledgement was accepted";
    } catch (const FormatException &failure) {
        EXPECT_EQ(failure.message(), u"Project lifecycle acknowledgement does not match.");
    }
    EXPECT_THROW(
        await(cloud.actions->mutateLifecycle(u"purge"_qs, lifecycleRow(2))), ArgumentFailure);
}

TEST(ViewerCloudLibraryActions, HistoryPagesMustKeepTheirOrder)
{
    // Both rows carry the same time, so the id decides: revision 2 comes before revision 1, and
    // the swapped pair below is refused.
    const QList<ViewerCloudBackup> ordered = decodeBackups(
        { backupRow(revisionId(2), u"p1"_qs, u"H"_qs, 'a', u"2026-03-01T10:00:00Z"_qs),
            backupRow(revisionId(1), u"p1"_qs, u"H"_qs, 'b', u"2026-03-01T10:00:00Z"_qs) },
        kOwnerId);
    const ViewerCloudHistoryPage page = checkHistoryPage(ordered, u"p1"_qs, std::nullopt);
    EXPECT_FALSE(page.hasMore);
    // The cursor names the last row even when no further page exists; an empty page has none.
    ASSERT_TRUE(page.nextCursor);
    EXPECT_EQ(page.nextCursor->id, revisionId(1));
    EXPECT_THROW(
        checkHistoryPage({ ordered[1], ordered[0] }, u"p1"_qs, std::nullopt), FormatException);
    EXPECT_THROW(checkHistoryPage(ordered, u"p2"_qs, std::nullopt), FormatException);
    EXPECT_FALSE(checkHistoryPage({}, u"p1"_qs, std::nullopt).nextCursor);
}

TEST(ViewerCloudLibraryActions, ArchivingAProjectNeedsItsLifecycleRowWhereTheBackendKeepsThem)
{
    ActionsFixture cloud;
    const ViewerCloudProject project = ViewerCloudProject::fromBackups(
        decodeBackups(
            { backupRow(revisionId(1), u"p1"_qs, u"H"_qs, 'b', u"2026-03-01T10:00:00Z"_qs) },
            kOwnerId),
        {})[0];
    cloud.http->routes.insert(u"POST /rest/v1/rpc/korvane_project_lifecycle_snapshot"_qs,
        [&](const BackendHttpRequest &) {
            return jsonReply(
                200, encodeViewerLifecycle({ lifecycleRow(0) }, kOwnerId)); // names revision 'a'
        });
    EXPECT_THROW(
        await(cloud.actions->setProjectArchived(project, true)), ViewerCloudHeadConflictException);
    EXPECT_EQ(cloud.http->count(kArchiveItem), 0);

    // PGRST202 is PostgREST's code for a function it cannot find. A backend without lifecycle rows
    // has nothing to compare, so the archive call goes ahead.
    cloud.http->routes.insert(
        u"POST /rest/v1/rpc/korvane_project_lifecycle_snapshot"_qs, [](const BackendHttpRequest &) {
            return jsonReply(404, Json{ { "code", "PGRST202" } });
        });
    await(cloud.actions->setProjectArchived(project, true));
    const Json sent = parseJson(cloud.http->requests.last().body);
    EXPECT_EQ(sent["p_item_id"], "p1");
    EXPECT_EQ(sent["p_project_id"], "p1");
    EXPECT_EQ(sent["p_item_type"], "project");
}

} // namespace
} // namespace korvane
