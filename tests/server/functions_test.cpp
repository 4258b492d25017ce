// Functions through the gateway: a handler runs for a signed-in caller, every refusal is
// {"error","reason"} with its status.
#include "server_test_helpers.h"

#include <gtest/gtest.h>

namespace korvane::testing {
namespace {

// Both tests call this one function, so a refusal below differs from the accepted call only in
// what its case changes.
const QString kEcho = QStringLiteral("/functions/v1/korvane-test-echo");

TEST(CloudFunctions, AHandlerAnswersItsSignedInCaller)
{
    SignedInServer signedIn;
    // The quote and SQL text must come back unchanged, and 2 must come back as a number, since the
    // echoed body is compared with this same value.
    const TestJson request{ { "invitation_id", "x'); drop table t;--" }, { "n", 2 } };
    const TestHttpReply reply =
        signedIn.server.send("POST", kEcho, jsonBody(request), signedIn.token);
    // A wrong status ends the test here, so the comparison below only sees the body of a 200.
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    // The objects are compared whole, so an extra or missing field fails too; the user must be the
    // id behind the bearer token.
    EXPECT_EQ(
        reply.json(), (TestJson{ { "body", request }, { "user", signedIn.userId.toStdString() } }));
}

TEST(CloudFunctions, RefusalsCarryErrorAndReason)
{
    SignedInServer signedIn;
    struct Case
    {
        const char *name;
        QByteArray method;
        QString path;
        QByteArray body;
        // Left empty for a call without a bearer.
        QByteArray token;
        int status;
        const char *error;
        const char *reason;
    };
    // Apart from the GET, which also has an empty body and must still get 405, a case has one
    // thing wrong. "[]" is valid JSON, yet shares its reason with the cut-off text because a body
    // must be an object.
    const Case cases[] = {
        { "unknown function", "POST", QStringLiteral("/functions/v1/no-such-function"), "{}",
            signedIn.token, 404, "not_found", "function_not_found" },
        { "wrong method", "GET", kEcho, {}, signedIn.token, 405, "invalid_request",
            "method_not_allowed" },
        { "malformed JSON", "POST", kEcho, "{\"a\":", signedIn.token, 400, "invalid_request",
            "invalid_json" },
        { "not an object", "POST", kEcho, "[]", signedIn.token, 400, "invalid_request",
            "invalid_json" },
        { "no bearer", "POST", kEcho, "{}", {}, 401, "unauthorized", "invalid_token" },
        { "bad bearer", "POST", kEcho, "{}", "not-a-token", 401, "unauthorized", "invalid_token" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TestHttpReply reply = signedIn.server.send(c.method, c.path, c.body, c.token);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.json(), (TestJson{ { "error", c.error }, { "reason", c.reason } }))
            << reply.body.toStdString();
    }
}

} // namespace
} // namespace korvane::testing
