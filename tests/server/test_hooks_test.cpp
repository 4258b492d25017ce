// What tests script through /test/v1: replies, delays, stalls, dropped connections, hidden
// procedures, and the request log and in-flight peaks they read back.
#include "server_test_helpers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>

namespace korvane::testing {
namespace {

// Scripts the gateway through its /test/v1 hooks and checks that calls are then answered, hidden,
// dropped, stalled or delayed as told. A test posts a rule that picks calls by family and name,
// sends a matching call and, where it matters, counts the rows of korvane_test_writes to learn
// whether the procedure ran. A rule with a use count is spent by the calls that match it, so the
// order of rules and calls matters. The log and the peaks are read back the same way, and the
// hooks refuse requests without their secret.
QByteArray write(int client, int sequence, const char *note = "n")
{
    return jsonBody(
        TestJson{ { "p_client", client }, { "p_sequence", sequence }, { "p_note", note } });
}

TEST(CloudTestHooks, ScriptedRepliesHideAndDropForTheirUsesOnly)
{
    SignedInServer signedIn;
    const CloudTestServer &server = signedIn.server;
    const TestJson scripted{ { "code", "PT503" }, { "message", "scripted" } };
    // With uses at 1 the rule takes one call and then steps aside, so the same write sent again
    // further down reaches the real procedure.
    server.hook("POST", QStringLiteral("rules"),
        TestJson{ { "family", "rpc" }, { "name", "korvane_test_write" }, { "action", "reply" },
            { "status", 503 }, { "body", scripted }, { "uses", 1 } });
    server.hook("POST", QStringLiteral("rules"),
        TestJson{ { "family", "rpc" }, { "name", "korvane_viewer_admin_status" },
            { "action", "hide" }, { "uses", 1 } });

    const TestHttpReply replied = signedIn.rpc(QStringLiteral("korvane_test_write"), write(1, 1));
    EXPECT_EQ(replied.status, 503);
    EXPECT_EQ(replied.json(), scripted);
    const TestHttpReply hidden = signedIn.rpc(QStringLiteral("korvane_viewer_admin_status"), "{}");
    EXPECT_EQ(hidden.status, 404);
    EXPECT_EQ(hidden.json()["code"], "PGRST202");
    // The scripted reply stood in for the call: nothing was written.
    EXPECT_EQ(server.sql("SELECT count(*) FROM public.korvane_test_writes")[0][0], "0");
    // Each rule had one use; the real answers are back.
    EXPECT_EQ(signedIn.rpc(QStringLiteral("korvane_test_write"), write(1, 1)).status, 200);
    EXPECT_EQ(signedIn.rpc(QStringLiteral("korvane_viewer_admin_status"), "{}").status, 200);

    // A rule without a count holds for every use (the network library retries a dropped
    // request once) until the rules are cleared.
    server.hook("POST", QStringLiteral("rules"),
        TestJson{
            { "method", "GET" }, { "family", "auth" }, { "name", "user" }, { "action", "drop" } });
    const TestHttpReply dropped =
        server.send("GET", QStringLiteral("/auth/v1/user"), {}, signedIn.token);
    EXPECT_EQ(dropped.status, 0);
    EXPECT_FALSE(dropped.networkError.isEmpty());
    server.hook("DELETE", QStringLiteral("rules"));
    EXPECT_EQ(server.send("GET", QStringLiteral("/auth/v1/user"), {}, signedIn.token).status, 200);
}

TEST(CloudTestHooks, AStalledCallHoldsNothingElseUpAndRunsWhenReleased)
{
    SignedInServer signedIn;
    const CloudTestServer &server = signedIn.server;
    const int rule = server
                         .hook("POST", QStringLiteral("rules"),
                             TestJson{ { "family", "rpc" }, { "name", "korvane_test_write" },
                                 { "action", "stall" }, { "uses", 1 } })
                         .value("id", 0);
    // The stalled call stays open across the other requests, so it has a manager of its own, which
    // must live until the reply is finished.
    QNetworkAccessManager network;
    QNetworkReply *stalled = server.start(network, "POST",
        QStringLiteral("/rest/v1/rpc/korvane_test_write"), write(1, 1), signedIn.token);
    // The rule takes the first call that arrives: let this one arrive before any other.
    while (server.hook("GET", QStringLiteral("peaks")).value("rpc:korvane_test_write", 0) < 1) {
        // The request moves on just while the event loop runs, so each round gives it up to 10 ms.
        // A peak of 1 then shows that the call has arrived.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // The same procedure, and others, answer while the first call waits.
    for (int sequence = 2; sequence <= 4; ++sequence) {
        EXPECT_EQ(
            signedIn.rpc(QStringLiteral("korvane_test_write"), write(1, sequence)).status, 200);
    }
    EXPECT_EQ(server.send("GET", QStringLiteral("/auth/v1/user"), {}, signedIn.token).status, 200);
    EXPECT_FALSE(stalled->isFinished());
    // The stalled call was still open when the later ones ran, so at least two were in flight
    // together.
    EXPECT_GE(server.hook("GET", QStringLiteral("peaks")).value("rpc:korvane_test_write", 0), 2);

    // The id returned when the rule was made says which stall to end, and 1 is the number of calls
    // let go. This must come before finish, as the reply cannot arrive while the call is held.
    EXPECT_EQ(
        server.hook("POST", QStringLiteral("release"), TestJson{ { "id", rule } })["released"], 1);
    EXPECT_EQ(CloudTestServer::finish(stalled).status, 200);
    // Three writes went through during the stall and the held one ran after its release, which
    // makes 4. A stall that lost its call would leave 3.
    EXPECT_EQ(server.sql("SELECT count(*) FROM public.korvane_test_writes")[0][0], "4");
}

TEST(CloudTestHooks, ADelayedCallAnswersAfterItsDelay)
{
    SignedInServer signedIn;
    constexpr int delayMs = 300;
    signedIn.server.hook("POST", QStringLiteral("rules"),
        TestJson{ { "family", "rpc" }, { "name", "korvane_test_write" }, { "action", "delay" },
            { "delayMs", delayMs }, { "uses", 1 } });
    QElapsedTimer clock;
    // Started after the rule is posted, so that request is not timed. Just the lower bound is
    // checked, since a slow machine may need longer than 300 ms.
    clock.start();
    const TestHttpReply delayed = signedIn.rpc(QStringLiteral("korvane_test_write"), write(1, 1));
    EXPECT_GE(clock.elapsed(), delayMs);
    EXPECT_EQ(delayed.status, 200) << "a delay ends in the real answer";
    EXPECT_EQ(delayed.json()["sequence"], 1);
}

TEST(CloudTestHooks, TheLogNamesRequestsWithoutTheirContent)
{
    SignedInServer signedIn;
    const CloudTestServer &server = signedIn.server;
    signedIn.rpc(QStringLiteral("korvane_test_write"), write(5, 6, "zaupna opomba"));
    server.send("GET", QStringLiteral("/rest/v1/korvane_test_writes?client=eq.5&limit=1"), {},
        signedIn.token);
    const TestJson log = server.hook("GET", QStringLiteral("log"));
    ASSERT_TRUE(log.is_array());
    const TestJson expected[] = {
        { { "method", "POST" }, { "family", "rpc" }, { "name", "korvane_test_write" },
            { "parameters", { "p_client", "p_sequence", "p_note" } },
            { "user", signedIn.userId.toStdString() }, { "status", 200 } },
        { { "method", "GET" }, { "family", "table" }, { "name", "korvane_test_writes" },
            { "parameters", { "client", "limit" } }, { "user", signedIn.userId.toStdString() },
            { "status", 200 } },
    };
    // Earlier requests may be in the log too, so the last two entries are compared. The size is
    // checked first because it is unsigned, and subtracting 2 from a smaller one would wrap
    // around.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], expected[0]);
    EXPECT_EQ(log[log.size() - 1], expected[1]);
    const std::string text = log.dump();
    for (const char *secret : { "zaupna", "geslo-123" }) {
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    }
    EXPECT_EQ(text.find(signedIn.token.toStdString()), std::string::npos);
}

TEST(CloudTestHooks, HooksNeedTheirSecret)
{
    CloudTestServer server;
    // The empty value stands for a request without the header, the other for one with a wrong
    // secret.
    for (const QByteArray &secret : { QByteArray(), QByteArray("wrong") }) {
        std::map<QByteArray, QByteArray> headers;
        if (!secret.isEmpty()) {
            headers.emplace("x-korvane-test-secret", secret);
        }
        EXPECT_EQ(server.send("GET", QStringLiteral("/test/v1/log"), {}, {}, headers).status, 404);
        EXPECT_EQ(
            server
                .send("POST", QStringLiteral("/test/v1/users"),
                    jsonBody(TestJson{ { "email", "x@example.com" }, { "password", "geslo-123" } }),
                    {}, headers)
                .status,
            404);
    }
    // The 404 alone would not prove that the POST did nothing; the absent user does.
    EXPECT_TRUE(server.sql("SELECT 1 FROM auth.users WHERE email = 'x@example.com'").empty());
}

} // namespace
} // namespace korvane::testing
