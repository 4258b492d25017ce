/*
 * Runs whole library loads against a scripted backend that keeps its rows in the fixture. A load
 * first asks the catalog procedure, naming the generation it already holds; where that procedure
 * is missing it pages through the tables instead. A good load is written to the cache, which
 * stands in when the backend cannot be reached but not when its answer is wrong. Loads under way
 * are shared between callers, except with one that has just written, and revisions fresh from the
 * backend go to the preview reconciliation.
 */
#include "cloud_library_fixture.h"

#include "base/service_failures.h"
#include "cloud/library/viewer_cloud_library_loader.h"

#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace korvane::testing;

const QString kCatalog = u"POST /rest/v1/rpc/korvane_sync_catalog_v1"_qs;
const QString kBackups = u"GET /rest/v1/korvane_project_backups"_qs;

// PostgREST answers this way when a function does not exist. The loader takes it as a backend
// without the procedure, not as a failed load.
BackendHttpReply missingProcedure()
{
    return jsonReply(404, Json{ { "code", "PGRST202" }, { "message", "missing" } });
}

struct LoaderFixture : CloudLibraryFixture
{
    std::unique_ptr<ViewerCloudLibraryLoader> loader;
    // The routes read these lists when a request arrives, so a test can change the backend's
    // content after the fixture is built.
    QList<Json> backupRows;
    QList<Json> headRows;

    LoaderFixture()
    {
        loader =
            std::make_unique<ViewerCloudLibraryLoader>(*transport, [this] { return cacheRoot(); });
        // These procedures are missing by default, so a load from the tables has to succeed
        // without lifecycle rows, previews and card images.
        for (const char *procedure : { "korvane_project_lifecycle_snapshot",
                 "list_korvane_project_previews", "list_korvane_project_card_images" }) {
            http->routes.insert(u"POST /rest/v1/rpc/"_qs + QString::fromLatin1(procedure),
                [](const BackendHttpRequest &) { return missingProcedure(); });
        }
        addProject(1, u"p1"_qs, 'a');
        http->routes.insert(kBackups, [this](const BackendHttpRequest &request) {
            const int offset = request.query.queryItemValue(u"offset"_qs).toInt();
            const int limit = request.query.queryItemValue(u"limit"_qs).toInt();
            Json page = Json::array();
            // Stops at the end of the rows. With 500 rows and a limit of 500, offset 0 gives them
            // all and offset 500 gives an empty page, not an error.
            for (int index = offset; index < std::min<int>(offset + limit, backupRows.size());
                 ++index) {
                page.push_back(backupRows[index]);
            }
            return jsonReply(200, page);
        });
        http->routes.insert(u"GET /rest/v1/korvane_cloud_archive_items"_qs,
            [](const BackendHttpRequest &) { return jsonReply(200, Json::array()); });
        http->routes.insert(
            u"GET /rest/v1/korvane_project_heads"_qs, [this](const BackendHttpRequest &) {
                return jsonReply(200, Json(std::vector<Json>(headRows.begin(), headRows.end())));
            });
        signIn();
    }

    // Adds the backup and its head together, so the two lists stay in step; a test that clears one
    // has to clear the other.
    void addProject(int n, const QString &projectId, char digest)
    {
        const Json row = backupRow(revisionId(n), projectId, u"Projekt "_qs + projectId, digest,
            u"2026-03-01T10:00:00Z"_qs);
        backupRows.append(row);
        headRows.append(headRow(row));
    }

    Json catalog(qint64 generation, bool unchanged = false) const
    {
        Json reply = Json{ { "ownerId", kOwnerId.toStdString() }, { "generation", generation },
            { "unchanged", unchanged } };
        // An unchanged answer carries the owner, generation and flag but no rows, so it is of use
        // only to a caller that still holds the library for that generation.
        if (!unchanged) {
            reply["backups"] = Json(std::vector<Json>(backupRows.begin(), backupRows.end()));
            reply["heads"] = Json(std::vector<Json>(headRows.begin(), headRows.end()));
            for (const char *key : { "archives", "previews", "cardImages" }) {
                reply[key] = Json::array();
            }
        }
        return reply;
    }
};

TEST(ViewerCloudLibraryLoader, ReusesTheVerifiedLibraryForAnUnchangedCatalog)
{
    LoaderFixture cloud;
    QList<Json> knownGenerations;
    cloud.http->routes.insert(kCatalog, [&](const BackendHttpRequest &request) {
        // The first load has no base and sends null, which gets the full catalog. The second sends
        // 4, which matches and gets the answer without rows.
        const Json known = parseJson(request.body)["p_known_generation"];
        knownGenerations.append(known);
        return jsonReply(200, cloud.catalog(4, known == 4));
    });
    const ViewerCloudLibrary first = await(cloud.loader->loadLibrary());
    ASSERT_EQ(first.projects.size(), 1);
    EXPECT_FALSE(first.fromCache);
    const ViewerCloudLibrary second = await(cloud.loader->loadLibrary());
    // The second reply held no rows, so an equal library can only have come from the one kept
    // after the first load.
    EXPECT_EQ(second, first);
    EXPECT_EQ(knownGenerations, (QList<Json>{ Json(nullptr), Json(4) }));
    EXPECT_EQ(cloud.http->count(kBackups), 0);

    // After another sign-in the base is gone: an unchanged answer is an integrity failure.
    cloud.loader->invalidateLibraryLoads();
    // Answers "unchanged" whatever generation is sent, which is what a load that has lost its base
    // must not accept.
    cloud.http->routes.insert(kCatalog,
        [&](const BackendHttpRequest &) { return jsonReply(200, cloud.catalog(4, true)); });
    try {
        await(cloud.loader->loadLibrary());
        ADD_FAILURE() << "an unchanged catalog without a base was accepted";
    } catch (const FormatException &failure) {
        EXPECT_EQ(failure.message(), u"An unchanged catalog has no current verified base.");
    }
}

TEST(ViewerCloudLibraryLoader, ReadsTheTablesInPagesWhenTheCatalogIsMissing)
{
    LoaderFixture cloud;
    cloud.http->routes.insert(
        kCatalog, [](const BackendHttpRequest &) { return missingProcedure(); });
    // Drops the fixture's own project, so that exactly 500 are left.
    cloud.backupRows.clear();
    cloud.headRows.clear();
    for (int n = 0; n < 500; ++n) {
        cloud.addProject(n, u"p"_qs + QString::number(n), 'a');
    }
    // Two callers share the one load.
    cloud.http->deferReplies = true;
    // Replies are held back, so the second call arrives while the first load is still under way.
    QFuture<ViewerCloudLibrary> first = cloud.loader->loadLibrary();
    QFuture<ViewerCloudLibrary> second = cloud.loader->loadLibrary();
    EXPECT_EQ(await(first).projects.size(), 500);
    EXPECT_EQ(await(second).projects.size(), 500);
    QStringList offsets;
    for (const BackendHttpRequest &request : cloud.http->requests) {
        if (request.path.endsWith(u"korvane_project_backups")) {
            offsets.append(request.query.queryItemValue(u"offset"_qs));
        }
    }
    EXPECT_EQ(offsets, (QStringList{ u"0"_qs, u"500"_qs }))
        << "500 rows exactly ask for a second page";
    // Two calls but one catalog request, so the second joined the first load and did not start its
    // own.
    EXPECT_EQ(cloud.http->count(kCatalog), 1);
    await(cloud.loader->loadLibrary());
    EXPECT_EQ(cloud.http->count(kCatalog), 1) << "a missing catalog is not asked again";
}

// A caller that has just written (a publish) reads a load begun after its call, never the one
// on its way, which may have read the backend before the write; other callers still share it.
TEST(ViewerCloudLibraryLoader, ALoadAfterAWriteFollowsNoLoadBegunBeforeIt)
{
    LoaderFixture cloud;
    // Both replies are fixed here, before and after p2 is added, because the catalog is built from
    // the lists at the time of the call.
    const Json beforeWrite = cloud.catalog(1);
    cloud.addProject(2, u"p2"_qs, 'b');
    const Json afterWrite = cloud.catalog(2);
    int catalogsRead = 0;
    cloud.http->routes.insert(kCatalog, [&](const BackendHttpRequest &) {
        // The first catalog request sees the state before the write and later ones the state after
        // it, so the project count tells which load a caller got.
        return jsonReply(200, ++catalogsRead == 1 ? beforeWrite : afterWrite);
    });
    cloud.http->deferReplies = true;
    QFuture<ViewerCloudLibrary> onItsWay = cloud.loader->loadLibrary();
    QFuture<ViewerCloudLibrary> afterTheWrite = cloud.loader->loadLibraryAfterWrite();
    // Called after the load that follows the write, yet it still joins the one already on its way
    // and gets one project.
    QFuture<ViewerCloudLibrary> shared = cloud.loader->loadLibrary();
    EXPECT_EQ(await(onItsWay).projects.size(), 1);
    EXPECT_EQ(await(shared).projects.size(), 1);
    EXPECT_EQ(await(afterTheWrite).projects.size(), 2);
    // Three callers, two requests: one shared load and one begun for the writer.
    EXPECT_EQ(catalogsRead, 2);

    // With no load on its way it is a load like any other.
    EXPECT_EQ(await(cloud.loader->loadLibraryAfterWrite()).projects.size(), 2);
    EXPECT_EQ(catalogsRead, 3);
}

TEST(ViewerCloudLibraryLoader, FallsBackToTheCacheOnlyForReachability)
{
    LoaderFixture cloud;
    cloud.http->routes.insert(
        kCatalog, [&](const BackendHttpRequest &) { return jsonReply(200, cloud.catalog(1)); });
    // Without any cache the network failure itself comes back.
    cloud.http->routes.insert(kCatalog, [](const BackendHttpRequest &) -> BackendHttpReply {
        throw NetworkFailure(NetworkFailureKind::connection, u"refused"_qs);
    });
    EXPECT_THROW(await(cloud.loader->loadLibrary()), NetworkFailure);

    cloud.http->routes.insert(
        kCatalog, [&](const BackendHttpRequest &) { return jsonReply(200, cloud.catalog(1)); });
    await(cloud.loader->loadLibrary());
    // The cache file is already there when the load's future finishes, so the next load can fall
    // back to it at once.
    ASSERT_TRUE(QFile::exists(libraryCacheFile(cloud.cacheRoot(), kOwnerId)));

    cloud.http->routes.insert(kCatalog, [](const BackendHttpRequest &) -> BackendHttpReply {
        throw NetworkFailure(NetworkFailureKind::connection, u"refused"_qs);
    });
    const ViewerCloudLibrary cached = await(cloud.loader->loadLibrary());
    EXPECT_TRUE(cached.fromCache);
    // The cached library says why it was used, so a caller can tell it from a fresh one.
    EXPECT_EQ(cached.loadIssue, ViewerCloudLoadIssue::unavailable);
    EXPECT_EQ(cached.projects.size(), 1);

    // A foreign row is never covered by the cache.
    Json foreign = cloud.catalog(2);
    // A usable cache exists by now, so the exception shows that a row of another owner is reported
    // and not hidden behind older data.
    foreign["backups"][0]["user_id"] = jsonString(kOtherOwnerId);
    cloud.http->routes.insert(
        kCatalog, [&](const BackendHttpRequest &) { return jsonReply(200, foreign); });
    EXPECT_THROW(await(cloud.loader->loadLibrary()), FormatException);
}

TEST(ViewerCloudLibraryLoader, ALoadThatOutlivesItsAccountFails)
{
    LoaderFixture cloud;
    cloud.http->routes.insert(
        kCatalog, [&](const BackendHttpRequest &) { return jsonReply(200, cloud.catalog(1)); });
    // Another account signs in while the catalog is on its way.
    cloud.http->routes.insert(kCatalog, [&](const BackendHttpRequest &) {
        // Changes the account while the request is being answered. The reply is still valid for
        // the first owner, so the load can fail only on the account it was begun for.
        cloud.signIn(u"bojan@example.com"_qs);
        return jsonReply(200, cloud.catalog(1));
    });
    QFuture<ViewerCloudLibrary> load = cloud.loader->loadLibrary();
    try {
        await(load);
        ADD_FAILURE() << "the load delivered after the account changed";
    } catch (const ViewerCloudLoadException &failure) {
        EXPECT_EQ(failure.issue(), ViewerCloudLoadIssue::unavailable);
    }
}

// Records what the loads hand to the preview reconciliation.
struct RecordingReconciliation : ViewerPreviewReconciliation
{
    // One entry for each call, so a load that hands nothing on adds none, and the number of
    // entries is the number of handovers.
    QList<QStringList> scheduledRevisionIds;

    void schedule(
        const QList<ViewerCloudBackup> &revisions, const ViewerCloudAccount &account) override
    {
        EXPECT_EQ(account.id, kOwnerId);
        QStringList ids;
        for (const ViewerCloudBackup &revision : revisions) {
            ids.append(revision.id);
        }
        scheduledRevisionIds.append(ids);
    }
};

TEST(ViewerCloudLibraryLoader, LoadsFromTheBackendHandTheirRevisionsToThePreviewReconciliation)
{
    LoaderFixture cloud;
    RecordingReconciliation reconciliation;
    // The loader is given a pointer and the test keeps the object, which therefore has to outlive
    // the loads awaited below.
    cloud.loader->setPreviewReconciliation(&reconciliation);
    cloud.http->routes.insert(kCatalog, [&](const BackendHttpRequest &request) {
        return jsonReply(200, cloud.catalog(1, parseJson(request.body)["p_known_generation"] == 1));
    });
    await(cloud.loader->loadLibrary());
    await(cloud.loader->loadLibrary()); // unchanged: the verified library, nothing new to hand on
    // Drops the kept base, so the next load cannot answer from it and has to read the backend's
    // rows again.
    cloud.loader->forgetVerifiedCatalog();
    cloud.http->routes.insert(
        kCatalog, [](const BackendHttpRequest &) { return missingProcedure(); });
    await(cloud.loader->loadLibrary()); // the tables
    // Three loads but two entries: the full catalog and the tables each hand on the one revision,
    // the unchanged answer nothing.
    EXPECT_EQ(reconciliation.scheduledRevisionIds,
        (QList{ QStringList{ revisionId(1) }, QStringList{ revisionId(1) } }));

    // A library from the cache hands nothing on.
    cloud.http->routes.insert(kBackups, [](const BackendHttpRequest &) -> BackendHttpReply {
        throw NetworkFailure(NetworkFailureKind::connection, u"refused"_qs);
    });
    EXPECT_TRUE(await(cloud.loader->loadLibrary()).fromCache);
    // The catalog is still missing and the table read now fails, so the library comes from the
    // cache and the count stays at 2.
    EXPECT_EQ(reconciliation.scheduledRevisionIds.size(), 2);
}

} // namespace
} // namespace korvane
