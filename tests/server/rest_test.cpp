// Procedures and table reads through the gateway: who may call what, how values are bound,
// how failures come back.
#include "server_test_helpers.h"

#include <gtest/gtest.h>

namespace korvane::testing {
namespace {

TEST(CloudRest, AdminStatusFollowsTheAdminList)
{
    CloudTestServer server;
    server.createUser(
        QStringLiteral("admin@example.com"), QStringLiteral("geslo-123"), { .admin = true });
    server.createUser(QStringLiteral("user@example.com"), QStringLiteral("geslo-123"));
    // The two accounts differ only in address and the admin option, so a procedure that gave
    // everyone the same answer would fail one of the two rounds.
    for (const auto &[email, isAdmin] :
        { std::pair{ "admin@example.com", true }, std::pair{ "user@example.com", false } }) {
        SCOPED_TRACE(email);
        const QByteArray token =
            accessToken(server.signIn(QString::fromUtf8(email), QStringLiteral("geslo-123")));
        const TestHttpReply reply = server.send(
            "POST", QStringLiteral("/rest/v1/rpc/korvane_viewer_admin_status"), "{}", token);
        ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
        EXPECT_EQ(reply.json(), (TestJson{ { "is_admin", isAdmin } }));
    }
    // Without a user the procedure refuses, and the refusal says sign in.
    const TestHttpReply anonymous =
        server.send("POST", QStringLiteral("/rest/v1/rpc/korvane_viewer_admin_status"), "{}");
    EXPECT_EQ(anonymous.status, 401);
    // The same code gives 403 for a signed-in caller in SqlStatesBecomeStatuses. Without a token
    // it becomes 401, so the status depends on the caller as well as on the SQLSTATE.
    EXPECT_EQ(anonymous.json()["code"], "42501");
}

TEST(CloudRest, BadInputIsRefusedAndChangesNothing)
{
    SignedInServer signedIn;
    const CloudTestServer &server = signedIn.server;
    struct Case
    {
        const char *name;
        QString procedure;
        QByteArray body;
        QByteArray token;
        int status;
        // Null where only the status is checked; the loop then skips the comparison of codes.
        const char *code;
    };
    // Well-formed JSON with accepted keys, so only its size can cause the refusal: 1,048,576 bytes
    // of note plus 46 bytes of JSON around it, just over 1 MiB.
    const QByteArray oversize = "{\"p_client\": 1, \"p_sequence\": 1, \"p_note\": \""
        + QByteArray(1024 * 1024, 'x') + "\"}";
    // An unknown name, a procedure not granted, a schema-qualified name and a wrong set of keys
    // all share 404 with PGRST202, so the reply does not tell a caller which of them applied. The
    // last two cases get past that lookup: "one" fails as a value of the wrong type, while -1 has
    // the right type and is refused by the procedure itself.
    const Case cases[] = {
        { "malformed JSON", QStringLiteral("korvane_test_write"), "{\"p_client\": ", signedIn.token,
            400, "PGRST102" },
        { "not an object", QStringLiteral("korvane_test_write"), "[1, 2]", signedIn.token, 400,
            "PGRST102" },
        { "oversize", QStringLiteral("korvane_test_write"), oversize, signedIn.token, 413,
            nullptr },
        { "bad token", QStringLiteral("korvane_test_write"), "{\"p_client\": 1, \"p_sequence\": 1}",
            "not-a-token", 401, "PGRST301" },
        { "unknown procedure", QStringLiteral("korvane_no_such_thing"), "{}", signedIn.token, 404,
            "PGRST202" },
        { "extra key", QStringLiteral("korvane_test_write"),
            "{\"p_client\": 1, \"p_sequence\": 1, \"p_extra\": 2}", signedIn.token, 404,
            "PGRST202" },
        { "missing key", QStringLiteral("korvane_test_write"), "{\"p_client\": 1}", signedIn.token,
            404, "PGRST202" },
        { "not granted", QStringLiteral("korvane_test_private"), "{}", signedIn.token, 404,
            "PGRST202" },
        { "schema-qualified name", QStringLiteral("auth.password_grant"), "{}", signedIn.token, 404,
            "PGRST202" },
        { "wrong type", QStringLiteral("korvane_test_write"),
            "{\"p_client\": \"one\", \"p_sequence\": 1}", signedIn.token, 400, "22P02" },
        { "procedure's own refusal", QStringLiteral("korvane_test_write"),
            "{\"p_client\": -1, \"p_sequence\": 1}", signedIn.token, 400, "22023" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TestHttpReply reply =
            server.send("POST", QStringLiteral("/rest/v1/rpc/") + c.procedure, c.body, c.token);
        EXPECT_EQ(reply.status, c.status) << reply.body.toStdString();
        if (c.code) {
            EXPECT_EQ(reply.json()["code"], c.code) << reply.body.toStdString();
        }
    }
    // Counted once after the whole loop, so a row left behind by any refused case shows up here,
    // though not which case wrote it.
    EXPECT_EQ(server.sql("SELECT count(*) FROM public.korvane_test_writes")[0][0], "0");
}

TEST(CloudRest, InjectedTextStaysText)
{
    SignedInServer signedIn;
    const CloudTestServer &server = signedIn.server;
    // Gives the hostile text a real table to drop; without it the final count could not show that
    // the statement never ran.
    server.sql("CREATE TABLE public.t (x integer)");
    // The quote and parenthesis would close a string inside a call, the semicolon would end that
    // statement, and the dashes would comment out whatever follows.
    const std::string hostile = "x'); drop table t;--";
    // The text travels both as a plain value and as an array element, so each way of binding has
    // to bring it back unchanged.
    const TestHttpReply echo = signedIn.rpc(QStringLiteral("korvane_test_echo"),
        jsonBody(TestJson{ { "p_text", hostile }, { "p_count", 2 },
            { "p_flags", { { "a", true } } }, { "p_tags", { "x", hostile } } }));
    ASSERT_EQ(echo.status, 200) << echo.body.toStdString();
    EXPECT_EQ(echo.json()["text"], hostile);
    EXPECT_EQ(echo.json()["count"], 2);
    EXPECT_EQ(echo.json()["flags"], (TestJson{ { "a", true } }));
    EXPECT_EQ(echo.json()["tags"], (TestJson{ "x", hostile }));
    EXPECT_EQ(echo.json()["user"], signedIn.userId.toStdString());

    // Percent-encoding keeps the quote, semicolon and spaces inside the one filter value, so the
    // gateway gets the whole text after eq. and not a broken query.
    const QString filter =
        QString::fromUtf8(QUrl::toPercentEncoding(QString::fromStdString(hostile)));
    const TestHttpReply read = server.send("GET",
        QStringLiteral("/rest/v1/korvane_test_writes?note=eq.") + filter, {}, signedIn.token);
    EXPECT_EQ(read.status, 200) << read.body.toStdString();
    // The same text in the place of a procedure name, which has to end as an ordinary unknown
    // name.
    const TestHttpReply badName =
        server.send("POST", QStringLiteral("/rest/v1/rpc/") + filter, "{}", signedIn.token);
    EXPECT_EQ(badName.status, 404);
    EXPECT_EQ(server.sql("SELECT count(*) FROM public.t")[0][0], "0");
}

TEST(CloudRest, SqlStatesBecomeStatuses)
{
    SignedInServer signedIn;
    // A PT code carries its status in its last three characters, so PT429 becomes 429. The others
    // are mapped: 23505 and 40001 both become 409, and XX001 is the one reported as a server
    // error.
    const std::pair<const char *, int> cases[] = {
        { "42501", 403 },
        { "22023", 400 },
        { "22004", 400 },
        { "23505", 409 },
        { "40001", 409 },
        { "PT409", 409 },
        { "PT429", 429 },
        { "P0001", 400 },
        { "XX001", 500 },
    };
    for (const auto &[sqlstate, status] : cases) {
        SCOPED_TRACE(sqlstate);
        const TestHttpReply reply = signedIn.rpc(
            QStringLiteral("korvane_test_raise"), jsonBody(TestJson{ { "p_sqlstate", sqlstate } }));
        EXPECT_EQ(reply.status, status);
        EXPECT_EQ(reply.json()["code"], sqlstate);
        // Only the presence of the keys is required, so a detail or hint may be null but may not
        // be left out.
        for (const char *key : { "code", "message", "details", "hint" }) {
            EXPECT_TRUE(reply.json().contains(key)) << key;
        }
    }
}

TEST(CloudRest, TablesReadOnlyTheCallersRowsInOrder)
{
    SignedInServer signedIn;
    const CloudTestServer &server = signedIn.server;
    // Written as 3, 1, 2 so that insertion order matches neither an ascending nor a descending
    // sort, and the page below can be right only if the order was applied.
    for (int sequence : { 3, 1, 2 }) {
        ASSERT_EQ(signedIn
                      .rpc(QStringLiteral("korvane_test_write"),
                          jsonBody(TestJson{
                              { "p_client", 7 }, { "p_sequence", sequence }, { "p_note", "n" } }))
                      .status,
            200);
    }
    // Another user's row stays out of sight.
    server.createUser(QStringLiteral("bor@example.com"), QStringLiteral("geslo-123"));
    const QByteArray other =
        accessToken(server.signIn(QStringLiteral("bor@example.com"), QStringLiteral("geslo-123")));
    // Uses client 7 as well, so the client filter alone would not hide this row. If it leaked, the
    // descending order would be 9, 3, 2, 1 and the page would begin with 3.
    ASSERT_EQ(server
                  .send("POST", QStringLiteral("/rest/v1/rpc/korvane_test_write"),
                      jsonBody(TestJson{ { "p_client", 7 }, { "p_sequence", 9 } }), other)
                  .status,
        200);

    // The caller's rows sort as 3, 2, 1; the offset skips 3, and the limit of 5 is more than the
    // two that remain. The note is absent from the result because select does not name it.
    const TestHttpReply page = server.send("GET",
        QStringLiteral("/rest/v1/"
                       "korvane_test_writes?select=client,sequence&client=eq.7&order=sequence.desc&"
                       "offset=1&limit=5"),
        {}, signedIn.token);
    ASSERT_EQ(page.status, 200) << page.body.toStdString();
    EXPECT_EQ(page.json(),
        (TestJson{
            { { "client", 7 }, { "sequence", 2 } }, { { "client", 7 }, { "sequence", 1 } } }));

    struct Case
    {
        const char *query;
        int status;
    };
    // A readable table with a filter, order, limit or column that is not accepted gives 400, while
    // a table name that cannot be read gives 404.
    const Case refused[] = {
        { "korvane_test_writes?client=gt.1", 400 },
        { "korvane_test_writes?order=sequence.sideways", 400 },
        { "korvane_test_writes?limit=-1", 400 },
        { "korvane_test_writes?select=secret", 400 },
        { "korvane_admins", 404 },
        { "no_such_table", 404 },
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(server
                      .send("GET", QStringLiteral("/rest/v1/") + QString::fromUtf8(c.query), {},
                          signedIn.token)
                      .status,
            c.status);
    }
    EXPECT_EQ(server.send("GET", QStringLiteral("/rest/v1/korvane_test_writes"), {}, "bad")
                  .json()["code"],
        "PGRST301");
}

TEST(CloudRest, WritesAreStoredOnceAndRepeatsConflict)
{
    SignedInServer signedIn;
    // Built once and sent twice, so both calls carry the same client and sequence for the same
    // user.
    const QByteArray write = jsonBody(TestJson{ { "p_client", 1 }, { "p_sequence", 1 } });
    EXPECT_EQ(signedIn.rpc(QStringLiteral("korvane_test_write"), write).status, 200);
    const TestHttpReply repeat = signedIn.rpc(QStringLiteral("korvane_test_write"), write);
    EXPECT_EQ(repeat.status, 409);
    EXPECT_EQ(repeat.json()["code"], "23505");
    // The conflict must leave the first row in place and add no second one.
    EXPECT_EQ(signedIn.server.sql("SELECT count(*) FROM public.korvane_test_writes")[0][0], "1");
}

} // namespace
} // namespace korvane::testing
