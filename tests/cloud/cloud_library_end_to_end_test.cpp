// The owner's cloud library against the real gateway: the catalog and its unchanged answer,
// the table fallback, the cache when the backend fails, foreign rows, and the lifecycle.
#include "cloud/backend_client_failures.h"
#include "cloud/library/viewer_cloud_library_loader.h"
#include "cloud/supabase_viewer_cloud_transport.h"
#include "cloud_await.h"
#include "cloud_client_machine.h"
#include "cloud_server_seeds.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace korvane::testing;

// Counts the entries of one family and name in the server's own request log, which is how the
// tests tell which route a load took. The log covers everything since the server started, so
// expected numbers are totals; each machine owns its server, so tests do not add to each other's
// counts.
int logged(const CloudTestServer &server, const char *family, const char *name)
{
    int count = 0;
    for (const TestJson &entry : server.hook("GET", QStringLiteral("log"))) {
        count += entry["family"] == family && entry["name"] == name ? 1 : 0;
    }
    return count;
}

// The base is built first, so the server and the user exist when the initializer of `service`
// calls start(). On destruction `service` goes first, while the server and the home folder still
// stand.
struct SignedInMachine : ClientMachine
{
    std::unique_ptr<ViewerCloudService> service = start();

    SignedInMachine()
    {
        // Seeding before the sign-in means the first load already finds one project.
        seedRevision(server, userId, QStringLiteral("hisa"), QStringLiteral("Hiša"), 'a');
        await(service->signIn(kEmail, kPassword));
    }

    ViewerCloudLibrary load() { return await(service->library().loadLibrary()); }
};

// Asking again is not the same as reading again: the second load still calls the catalog, but must
// give a library equal to the first.
TEST(CloudLibraryEndToEnd, TheCatalogLoadsAndAnUnchangedOneReusesTheVerifiedLibrary)
{
    SignedInMachine machine;
    const ViewerCloudLibrary first = machine.load();
    ASSERT_EQ(first.projects.size(), 1);
    EXPECT_EQ(first.projects[0].projectName, QStringLiteral("Hiša"));
    EXPECT_FALSE(first.fromCache);
    EXPECT_EQ(machine.load(), first);
    // Two loads make two catalog calls, and no table read shows that the fallback stayed out of
    // it.
    EXPECT_EQ(logged(machine.server, "rpc", "korvane_sync_catalog_v1"), 2);
    EXPECT_EQ(logged(machine.server, "table", "korvane_project_backups"), 0);

    // A new revision raises the generation: the next catalog carries it.
    seedRevision(machine.server, machine.userId, QStringLiteral("hisa"), QStringLiteral("Hiša 2"),
        'b', "2026-03-02T10:00:00Z");
    // The seed keeps the project id and changes the digest, name and time, so the list still has
    // one entry and the newer name shows which revision won.
    const ViewerCloudLibrary changed = machine.load();
    ASSERT_EQ(changed.projects.size(), 1);
    EXPECT_EQ(changed.projects[0].projectName, QStringLiteral("Hiša 2"));
}

TEST(CloudLibraryEndToEnd, AHiddenCatalogSwitchesToTheTablesForGood)
{
    SignedInMachine machine;
    // This rule makes the catalog function look absent, which leads to the tables; the 503 reply
    // in the next test leads to the cache instead.
    machine.server.hook("POST", QStringLiteral("rules"),
        TestJson{
            { "family", "rpc" }, { "name", "korvane_sync_catalog_v1" }, { "action", "hide" } });
    const ViewerCloudLibrary first = machine.load();
    ASSERT_EQ(first.projects.size(), 1);
    // With the rule gone the catalog would answer again, so the second load shows that the switch
    // is remembered by the service and not decided anew at each load.
    machine.server.hook("DELETE", QStringLiteral("rules"));
    machine.load();
    // The one logged call is the hidden attempt of the first load. Both loads read the backups
    // table once, hence 2.
    EXPECT_EQ(logged(machine.server, "rpc", "korvane_sync_catalog_v1"), 1);
    EXPECT_EQ(logged(machine.server, "table", "korvane_project_backups"), 2);
}

// Two kinds of failure are kept apart: an unavailable backend may be covered by the cache, while
// data of the wrong owner must surface as an error.
TEST(CloudLibraryEndToEnd, AFailingBackendGivesTheCacheButAForeignRowNever)
{
    SignedInMachine machine;
    machine.load(); // writes the cache
    machine.service->library().invalidateLibraryLoads();
    machine.server.hook("POST", QStringLiteral("rules"),
        TestJson{ { "family", "rpc" }, { "name", "korvane_sync_catalog_v1" }, { "action", "reply" },
            { "status", 503 }, { "body", TestJson{ { "code", "503" }, { "message", "down" } } } });
    const ViewerCloudLibrary cached = machine.load();
    // The cached result names its cause in loadIssue, so a caller can tell it from a fresh one.
    EXPECT_TRUE(cached.fromCache);
    EXPECT_EQ(cached.loadIssue, ViewerCloudLoadIssue::unavailable);
    ASSERT_EQ(cached.projects.size(), 1);

    // The tables name a revision of another owner: refused even though a cache exists.
    machine.server.hook("DELETE", QStringLiteral("rules"));
    // Hiding the catalog again sends the load to the tables, where the next rule plants the
    // foreign row.
    machine.server.hook("POST", QStringLiteral("rules"),
        TestJson{
            { "family", "rpc" }, { "name", "korvane_sync_catalog_v1" }, { "action", "hide" } });
    const std::string other =
        machine.server.createUser(QStringLiteral("bojan@example.com"), kPassword).toStdString();
    // Takes the real rows and overrides only user_id, since the right side of jsonb || wins. All
    // other fields stay well formed, so the owner check is what has to refuse them.
    std::string row = machine.server
                          .sql("SELECT jsonb_agg(to_jsonb(b) || jsonb_build_object('user_id', "
                               "$1::text))::text FROM public.korvane_project_backups b",
                              { other })
                          .at(0)
                          .at(0)
                          .value();
    machine.server.hook("POST", QStringLiteral("rules"),
        TestJson{ { "family", "table" }, { "name", "korvane_project_backups" },
            { "action", "reply" }, { "status", 200 }, { "body", TestJson::parse(row) } });
    // Only FormatException is caught, so a fallback to the cache reaches ADD_FAILURE and another
    // exception type fails the test as well.
    try {
        machine.load();
        ADD_FAILURE() << "a foreign row was accepted";
    } catch (const FormatException &failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("Cloud backup owner does not match session."));
    }
}

TEST(CloudLibraryEndToEnd, LifecycleMutationsCompareAndSetTheirGeneration)
{
    SignedInMachine machine;
    SupabaseViewerCloudTransport &transport = machine.service->transport();
    const std::optional<Json> snapshot = await(transport.loadProjectLifecycleRows());
    ASSERT_TRUE(snapshot);
    const QList<ViewerProjectLifecycle> rows = decodeViewerLifecycle(*snapshot, machine.userId);
    ASSERT_EQ(rows.size(), 1);
    // Generation 0 is the state of a project whose lifecycle was never changed.
    EXPECT_EQ(rows[0].lifecycleGeneration, 0);

    // Both calls below send these same parameters. The trash call expects 0, finds 0 and moves the
    // project to 1; the restore call still expects 0 and is refused with PT409.
    Json parameters = Json{ { "p_project_id", "hisa" },
        { "p_expected_revision_key", rows[0].revisionKey.toStdString() },
        { "p_expected_generation", 0 } };
    const ViewerProjectLifecycle trashed = ViewerProjectLifecycle::decode(
        await(transport.mutateProjectLifecycle(QStringLiteral("trash"), parameters)),
        machine.userId);
    EXPECT_TRUE(trashed.isTrashed());
    EXPECT_EQ(trashed.lifecycleGeneration, 1);
    try {
        await(transport.mutateProjectLifecycle(QStringLiteral("restore"), parameters));
        ADD_FAILURE() << "a stale generation was accepted";
    } catch (const BackendRestFailure &failure) {
        EXPECT_EQ(failure.code(), QStringLiteral("PT409"));
    }
    // The trashed project is gone from the loaded library.
    EXPECT_TRUE(machine.load().projects.isEmpty());
}

} // namespace
} // namespace korvane
