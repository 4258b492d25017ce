/*
 * Checks how failures of the cloud calls are turned into the kinds the app shows, for guarded team
 * calls and for administration calls. Small helpers wrap a database, function, sign-in or network
 * failure in an exception pointer, the mapper returns another pointer, and the test rethrows that
 * one to read its kind. The outcome depends on the failure and on whether the session is still the
 * one the call began with. For guarded calls the stage and the options count as well.
 */
#include "base/service_failures.h"
#include "cloud/backend_client_failures.h"
#include "cloud/cloud_call_failures.h"
#include "cloud/viewer_admin_console_exception.h"
#include "cloud/viewer_team_exception.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// The exception is stored under the static type E, so the argument must be passed as its own
// concrete type for the mapper's handlers to recognise it.
template <typename E>
std::exception_ptr raised(const E &failure)
{
    return std::make_exception_ptr(failure);
}

// The HTTP status is fixed at 400, so the code alone tells one database case from another.
std::exception_ptr database(const char *code)
{
    return raised(BackendRestFailure(400, QString::fromLatin1(code), QStringLiteral("m"), {}));
}

// The body is passed on as raw bytes, which lets a case hold something that is not JSON, such as
// "Bad gateway".
std::exception_ptr function(int status, const char *body)
{
    return raised(BackendFunctionFailure(status, QByteArray(body)));
}

// The team kind of a mapped failure, or none when something else came out.
std::optional<ViewerTeamFailure> teamKind(const std::exception_ptr &mapped)
{
    // An exception pointer can be inspected only by rethrowing it, so the pointer must not be
    // null. A failure of another type gives an empty optional, which equals no expected kind and
    // so fails the comparison.
    try {
        std::rethrow_exception(mapped);
    } catch (const ViewerTeamException &failure) {
        return failure.failure();
    } catch (...) {
        return std::nullopt;
    }
}

// A moved session (current is false) turns a database refusal into accountChanged, yet a failure
// that is already a team failure passes as it is. In a function's answer the reason counts before
// the error: "send_failed" with "sender_not_configured" gives senderNotConfigured, and without a
// reason it gives sendFailed.
TEST(GuardedCallFailures, MapEachFailureToOneTeamKind)
{
    using F = ViewerTeamFailure;
    const auto call = GuardedCallStage::call;
    const auto check = GuardedCallStage::userCheck;
    const GuardedCallOptions plain;
    // The e-mail option changes what a time-out means. Once the call itself is under way the
    // letter may already have gone out, so the result is uncertain. During the user check before
    // it, nothing was sent and the result is unavailable.
    const GuardedCallOptions email{ .email = true };
    const struct
    {
        const char *name;
        std::exception_ptr failure;
        bool current;
        GuardedCallStage stage;
        GuardedCallOptions options;
        F expected;
    } rows[] = {
        { "42501", database("42501"), true, call, plain, F::permissionDenied },
        { "22023", database("22023"), true, call, plain, F::invalidInput },
        { "23505", database("23505"), true, call, plain, F::conflict },
        { "40001", database("40001"), true, call, plain, F::conflict },
        { "PT409", database("PT409"), true, call, plain, F::conflict },
        { "PGRST301", database("PGRST301"), true, call, plain, F::signInRequired },
        { "PGRST302", database("PGRST302"), true, call, plain, F::signInRequired },
        { "PGRST303", database("PGRST303"), true, call, plain, F::signInRequired },
        { "401", database("401"), true, call, plain, F::signInRequired },
        { "P0001", database("P0001"), true, call, plain, F::rateLimited },
        { "missing procedure", database("PGRST202"), true, call, plain, F::unavailable },
        { "42883", database("42883"), true, call, plain, F::unavailable },
        { "moved session wins over any code", database("42501"), false, call, plain,
            F::accountChanged },
        { "sender not configured",
            function(503, R"({"error":"unavailable","reason":"sender_not_configured"})"), true,
            call, email, F::senderNotConfigured },
        { "send failed, not configured",
            function(502, R"({"error":"send_failed","reason":"sender_not_configured"})"), true,
            call, email, F::senderNotConfigured },
        { "sender auth", function(502, R"({"error":"send_failed","reason":"sender_auth_failed"})"),
            true, call, email, F::senderAuthFailed },
        { "unauthorized", function(401, R"({"error":"unauthorized"})"), true, call, email,
            F::signInRequired },
        { "forbidden", function(403, R"({"error":"forbidden"})"), true, call, email,
            F::permissionDenied },
        { "invalid invitation", function(409, R"({"error":"invalid_invitation"})"), true, call,
            email, F::conflict },
        { "invalid request", function(400, R"({"error":"invalid_request"})"), true, call, email,
            F::invalidInput },
        { "rate limited", function(429, R"({"error":"rate_limited"})"), true, call, email,
            F::rateLimited },
        { "send failed", function(502, R"({"error":"send_failed"})"), true, call, email,
            F::sendFailed },
        { "unavailable", function(503, R"({"error":"unavailable"})"), true, call, email,
            F::unavailable },
        { "unknown function error", function(500, R"({"error":"boom"})"), true, call, email,
            F::uncertain },
        { "function without JSON body", function(502, "Bad gateway"), true, call, plain,
            F::uncertain },
        { "retarget conflict without preserving", function(409, R"({"error":"retarget_conflict"})"),
            true, call, plain, F::uncertain },
        { "sign-in refused 401", raised(BackendAuthFailure(401, QString(), QStringLiteral("x"))),
            true, check, plain, F::signInRequired },
        { "session_not_found",
            raised(
                BackendAuthFailure(400, QStringLiteral("session_not_found"), QStringLiteral("x"))),
            true, check, plain, F::signInRequired },
        { "missing session", raised(BackendAuthFailure::missingSession()), true, check, plain,
            F::signInRequired },
        { "other sign-in refusal",
            raised(BackendAuthFailure(500, QStringLiteral("unexpected"), QStringLiteral("x"))),
            true, check, plain, F::unavailable },
        { "time-out of a procedure", raised(TimeoutFailure()), true, call, plain, F::unavailable },
        { "time-out of the e-mail after the check", raised(TimeoutFailure()), true, call, email,
            F::uncertain },
        { "time-out of the e-mail's user check", raised(TimeoutFailure()), true, check, email,
            F::unavailable },
        { "socket", raised(NetworkFailure(NetworkFailureKind::connection, QStringLiteral("reset"))),
            true, call, plain, F::unavailable },
        { "team failure passes unchanged even when moved",
            raised(ViewerTeamException(F::invalidData)), false, call, plain, F::invalidData },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(teamKind(mapGuardedCallFailure(row.failure, row.current, row.stage, row.options)),
            row.expected);
    }
}

// The kind is coarser than the code: 42883 and PGRST202 both give unavailable in the table above.
// The code is therefore kept beside the kind for callers that need to tell them apart.
TEST(GuardedCallFailures, ADatabaseFailureKeepsItsCode)
{
    for (const char *code : { "42501", "28000", "PGRST202", "PGRST301" }) {
        SCOPED_TRACE(code);
        try {
            std::rethrow_exception(mapGuardedCallFailure(
                database(code), true, GuardedCallStage::call, GuardedCallOptions{}));
        } catch (const ViewerTeamException &failure) {
            EXPECT_EQ(failure.backendCode(), QString::fromLatin1(code));
        }
    }
    // A failure built from a kind alone has no database answer behind it, so its code is empty.
    EXPECT_TRUE(ViewerTeamException(ViewerTeamFailure::unavailable).backendCode().isEmpty());
}

// With the option set, the three retarget refusals come back as they were raised, so the caller
// can still read the status and body.
TEST(GuardedCallFailures, PreservedRetargetRefusalsPassUnchanged)
{
    const GuardedCallOptions preserve{ .preserveRetargetErrors = true };
    const struct
    {
        int status;
        const char *body;
    } rows[] = {
        { 409, R"({"error":"retarget_conflict"})" },
        { 403, R"({"error":"source_project_authority_required"})" },
        { 503, R"({"error":"retarget_confirmation_pending"})" },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.body);
        const std::exception_ptr failure = function(row.status, row.body);
        // Comparing exception pointers checks that both refer to the same exception object, which
        // is stricter than an equal kind or message.
        EXPECT_EQ(mapGuardedCallFailure(failure, true, GuardedCallStage::call, preserve), failure);
    }
    // The status must fit the error as well. "retarget_conflict" is preserved with 409, but with
    // 400 it is treated like an unknown function error.
    EXPECT_EQ(teamKind(mapGuardedCallFailure(function(400, R"({"error":"retarget_conflict"})"),
                  true, GuardedCallStage::call, preserve)),
        ViewerTeamFailure::uncertain);
}

// Administration calls have fewer kinds and no stage or options. PT409 is a conflict for a team
// call but unavailable here, and a 401 from the sign-in service is also unavailable instead of
// signInRequired. The two rules on moved sessions hold as before: they give accountChanged, except
// for a failure that already has the console's type.
TEST(AdminCallFailures, MapEachFailureToOneConsoleKind)
{
    using F = ViewerAdminConsoleFailure;
    // Does the work of teamKind for the console's exception type, with an empty optional for a
    // failure of another type.
    const auto kindOf = [](const std::exception_ptr &mapped) -> std::optional<F> {
        try {
            std::rethrow_exception(mapped);
        } catch (const ViewerAdminConsoleException &failure) {
            return failure.failure();
        } catch (...) {
            return std::nullopt;
        }
    };
    const struct
    {
        const char *name;
        std::exception_ptr failure;
        bool current;
        F expected;
    } rows[] = {
        { "42501", database("42501"), true, F::permissionDenied },
        { "22023", database("22023"), true, F::invalidInput },
        { "22004", database("22004"), true, F::invalidInput },
        { "other code", database("PT409"), true, F::unavailable },
        { "time-out", raised(TimeoutFailure()), true, F::unavailable },
        { "sign-in refusal", raised(BackendAuthFailure(401, QString(), QStringLiteral("x"))), true,
            F::unavailable },
        { "decoder failure of another type", raised(FormatException(QStringLiteral("x"))), true,
            F::unavailable },
        { "moved session", database("42501"), false, F::accountChanged },
        { "console failure passes unchanged",
            raised(ViewerAdminConsoleException(F::invalidResponse)), false, F::invalidResponse },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(kindOf(mapAdminCallFailure(row.failure, row.current)), row.expected);
    }
}

} // namespace
} // namespace korvane
