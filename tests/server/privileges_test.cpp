// The rights the database gives the gateway and the API's roles: the gateway is no
// superuser, the anonymous role can run next to nothing, and procedures that run with their
// owner's rights are owned by a role without superuser and fix their search path.
#include "server_test_helpers.h"

#include <gtest/gtest.h>

#include <set>

namespace korvane::testing {
namespace {

std::set<std::string> firstColumn(const SqlRows &rows)
{
    std::set<std::string> values;
    for (const auto &row : rows) {
        values.insert(row.at(0).value_or("NULL"));
    }
    return values;
}

TEST(CloudPrivileges, TheGatewayConnectsWithoutSuperuserRights)
{
    CloudTestServer server;
    server.createUser(QStringLiteral("ana@example.com"), QStringLiteral("geslo-123"));
    const SqlRows connected = server.sql(
        "SELECT DISTINCT a.usename::text, r.rolsuper::text, r.rolbypassrls::text "
        "FROM pg_stat_activity a JOIN pg_roles r ON r.rolname = a.usename "
        "WHERE a.application_name = 'korvane_cloud_server' AND a.datname = current_database()");
    ASSERT_EQ(connected.size(), 1u);
    EXPECT_EQ(connected[0][0], "korvane_gateway");
    EXPECT_EQ(connected[0][1], "false");
    EXPECT_EQ(connected[0][2], "false");
}

TEST(CloudPrivileges, TheAnonymousRoleRunsOnlyTheUserIdFunction)
{
    CloudTestServer server;
    const SqlRows executable =
        server.sql("SELECT n.nspname || '.' || p.proname FROM pg_proc p "
                   "JOIN pg_namespace n ON n.oid = p.pronamespace "
                   "WHERE n.nspname NOT IN ('pg_catalog', 'information_schema') "
                   "AND has_schema_privilege('korvane_anon', n.oid, 'USAGE') "
                   "AND has_function_privilege('korvane_anon', p.oid, 'EXECUTE')");
    EXPECT_EQ(firstColumn(executable), (std::set<std::string>{ "public.korvane_auth_uid" }));
    // pgcrypto's functions are out of the API's reach.
    const TestHttpReply uuid =
        server.send("POST", QStringLiteral("/rest/v1/rpc/gen_random_uuid"), "{}");
    EXPECT_EQ(uuid.status, 404) << uuid.body.toStdString();
}

TEST(CloudPrivileges, OwnerRightsProceduresFollowTheirPattern)
{
    CloudTestServer server;
    const SqlRows definers = server.sql(
        "SELECT n.nspname || '.' || p.proname, r.rolname::text, r.rolsuper::text, "
        "coalesce(array_to_string(p.proconfig, ','), '') FROM pg_proc p "
        "JOIN pg_namespace n ON n.oid = p.pronamespace JOIN pg_roles r ON r.oid = p.proowner "
        "WHERE p.prosecdef AND n.nspname NOT IN ('pg_catalog', 'information_schema')");
    EXPECT_FALSE(definers.empty());
    for (const auto &row : definers) {
        SCOPED_TRACE(*row[0]);
        EXPECT_TRUE(row[1] == "korvane_definer" || row[1] == "korvane_administration") << *row[1];
        EXPECT_EQ(row[2], "false");
        EXPECT_NE(row[3]->find("search_path="), std::string::npos);
    }
}

TEST(CloudPrivileges, HelpersOfProceduresAreNoApiCalls)
{
    SignedInServer signedIn;
    const TestJson side{ { "project_id", "p" } };
    const TestHttpReply helper = signedIn.rpc(QStringLiteral("korvane_capture_move_apply_side"),
        jsonBody(TestJson{ { "p_user", signedIn.userId.toStdString() }, { "p_side", side } }));
    EXPECT_EQ(helper.status, 404) << helper.body.toStdString();
    EXPECT_EQ(helper.json()["code"], "PGRST202");
    // Anonymous callers are not told to sign in for it either.
    const TestHttpReply anonymous =
        signedIn.server.send("POST", QStringLiteral("/rest/v1/rpc/korvane_lifecycle_row"), "{}");
    EXPECT_EQ(anonymous.status, 404) << anonymous.body.toStdString();
}

} // namespace
} // namespace korvane::testing
