/*
 * Checks how long a session restore waits before it asks the service again, or that it gives up.
 * Each case pairs a failure with the number of tries that have failed so far, and waitAfter
 * answers with a wait or with nothing. The wait is the longer of the schedule's entry and the one
 * the service names, up to a limit.
 */
#include "base/failure.h"
#include "base/service_failures.h"
#include "cloud/backend_answers.h"
#include "cloud/backend_client_failures.h"
#include "cloud/backend_restore_retry.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// The failure the sign-in client raises for this answer of the service.
std::exception_ptr answered(int status, QByteArray retryAfter = {})
{
    // The body is the same for each status, so the cases built here differ in the status and the
    // named wait alone.
    return backendAuthFailureOf(
        BackendHttpReply{ status, QByteArrayLiteral(R"({"code":0,"error_code":"x","msg":"no"})"),
            {}, std::move(retryAfter) });
}

TEST(BackendRestoreRetry, AsksABusyOrFailingServiceAgainAfterTheLongerWaitAndNeverARefusingOne)
{
    // The count of failed tries picks the entry: one gives 1 s, two give 4 s, and three find the
    // schedule run out. With "3" named after the first try the result is max(1, 3) = 3 s; with "2"
    // after the second it stays max(4, 2) = 4 s. A date or a negative number is ignored. A 403
    // ends the tries even when it names a wait.
    const BackendRestoreRetry retry{ .schedule = { seconds(1), seconds(4) } };
    struct Case
    {
        const char *name;
        std::exception_ptr failure;
        int failedTries;
        std::optional<milliseconds> wait;
    };
    const Case cases[] = {
        { "busy", answered(429), 1, seconds(1) },
        { "busy, naming a longer wait", answered(429, "3"), 1, seconds(3) },
        { "busy, naming a shorter wait than the schedule's", answered(429, " 2 "), 2, seconds(4) },
        { "busy, naming a wait beyond the longest", answered(429, "86400"), 1,
            BackendRestoreRetry::kLongestNamedWait },
        { "busy, naming a date", answered(429, "Wed, 21 Oct 2026 07:28:00 GMT"), 1, seconds(1) },
        { "busy, naming nonsense", answered(429, "-5"), 1, seconds(1) },
        { "timed out at the service", answered(408), 1, seconds(1) },
        { "failing", answered(500), 2, seconds(4) },
        { "unavailable", answered(503, "10"), 2, seconds(10) },
        { "no answer in time", std::make_exception_ptr(TimeoutFailure()), 1, seconds(1) },
        { "connection lost",
            std::make_exception_ptr(NetworkFailure(NetworkFailureKind::connection, u"x"_qs)), 2,
            seconds(4) },
        { "schedule run out", answered(503), 3, std::nullopt },
        { "token refused", answered(400), 1, std::nullopt },
        { "token unknown", answered(401), 1, std::nullopt },
        { "account blocked", answered(403, "1"), 1, std::nullopt },
        { "no session to refresh", std::make_exception_ptr(BackendAuthFailure::missingSession()), 1,
            std::nullopt },
        { "answer is no session", std::make_exception_ptr(FormatException(u"x"_qs)), 1,
            std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(retry.waitAfter(c.failure, c.failedTries), c.wait);
    }
}

} // namespace
} // namespace korvane
