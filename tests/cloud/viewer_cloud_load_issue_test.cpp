/*
 * Checks how a failure met while loading the cloud library is sorted into one
 * ViewerCloudLoadIssue. A table pairs failures, each wrapped in an exception_ptr, with the issue
 * that the classifier must return for it. The last two checks fix the text forms of the exception
 * and of the issue.
 */
#include "base/service_failures.h"
#include "cloud/backend_client_failures.h"
#include "cloud/library/viewer_cloud_load_issue.h"
#include "model/json_type_error.h"

#include <gtest/gtest.h>

namespace korvane::viewer_cloud_load_issue_test {
namespace {

// E is the static type of the argument and make_exception_ptr copies that type. Pass the concrete
// failure, since a base reference would store a sliced copy and the classifier would see another
// type.
template <typename E>
std::exception_ptr raised(const E &failure)
{
    return std::make_exception_ptr(failure);
}

// The status stays 400 in all these rows, so only the code and the message can change the result.
// The "503" row is therefore a code in text form, not an HTTP status.
std::exception_ptr rest(const char *code, const char *message = "m")
{
    return raised(
        BackendRestFailure(400, QString::fromLatin1(code), QString::fromLatin1(message), {}));
}

TEST(ClassifyViewerCloudLoadIssue, MapsEachFailureByTheFirstRuleThatMatches)
{
    using I = ViewerCloudLoadIssue;
    // The three 42501 rows share one code and differ in their message: the two account messages
    // give accountBlocked, while "permission denied" falls through to unexpected. A rule on the
    // code alone would break the third row.
    const struct
    {
        const char *name;
        std::exception_ptr failure;
        I expected;
    } rows[] = {
        { "load exception", raised(ViewerCloudLoadException(I::integrity)), I::integrity },
        { "banned",
            raised(BackendAuthFailure(403, QStringLiteral("user_banned"), QStringLiteral("b"))),
            I::accountBlocked },
        { "blocked account", rest("42501", "korvane_account_blocked"), I::accountBlocked },
        { "unavailable account", rest("42501", "korvane_account_unavailable"), I::accountBlocked },
        { "other 42501", rest("42501", "permission denied"), I::unexpected },
        { "format", raised(FormatException(QStringLiteral("x"))), I::integrity },
        { "type", raised(JsonTypeError(QStringLiteral("x"))), I::integrity },
        { "time-out", raised(TimeoutFailure()), I::unavailable },
        { "socket", raised(NetworkFailure(NetworkFailureKind::connection, QStringLiteral("x"))),
            I::unavailable },
        { "tls", raised(NetworkFailure(NetworkFailureKind::tlsHandshake, QStringLiteral("x"))),
            I::unavailable },
        { "session missing", raised(BackendAuthFailure::missingSession()), I::signInRequired },
        { "invalid jwt",
            raised(BackendAuthFailure(400, QStringLiteral("invalid_jwt"), QStringLiteral("j"))),
            I::signInRequired },
        { "state failure",
            raised(StateFailure(QStringLiteral("Prijava v Korvane račun je potrebna."))),
            I::unexpected },
        { "PGRST301", rest("PGRST301"), I::signInRequired },
        { "503", rest("503"), I::unavailable },
        { "57P01", rest("57P01"), I::unavailable },
        { "other code", rest("22023"), I::unexpected },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(classifyViewerCloudLoadIssue(row.failure), row.expected);
    }
    // what() returns a C string, so STREQ compares the characters where EXPECT_EQ would compare
    // pointers.
    EXPECT_STREQ(
        ViewerCloudLoadException(I::unavailable).what(), "ViewerCloudLoadException(unavailable)");
    EXPECT_EQ(viewerCloudLoadIssueText(I::accountBlocked), u"ViewerCloudLoadIssue.accountBlocked");
}

} // namespace
} // namespace korvane::viewer_cloud_load_issue_test
