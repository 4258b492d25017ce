// The account administration client on the in-process backend: its call frame, the code
// table, the checks before sending and the readers' checks against what was sent.
#include "admin/supabase_viewer_account_administration.h"
#include "admin/viewer_account_admin_exception.h"
#include "admin_fixture.h"
#include "base/service_failures.h"
#include "cloud/backend_client_failures.h"

#include <gtest/gtest.h>

namespace korvane::supabase_viewer_account_administration_test {
namespace {

using namespace korvane::testing;
using F = ViewerAccountAdminFailure;
using Action = ViewerAccountAdminAction;

// Both ids are in lower case, the form the client sends. Tests pass them in upper case to show the
// conversion.
const QString kTarget = QStringLiteral("6fa459ea-ee8a-4ca4-894e-db77e160355e");
const QString kRequest = QStringLiteral("9b2e4c1a-7d3f-4e5a-8b6c-1d2e3f4a5b6c");
// Reviews go through a database procedure and changes through a backend function. The two report
// errors in different forms, which is why the code table below is checked for both.
const QString kReview = u"admin_review_korvane_account"_qs;
const QString kChange = u"korvane-account-admin"_qs;

// A complete, valid answer in which only the id varies, so when one is refused the id is the
// reason.
Json reviewOf(const QString &userId)
{
    return Json{ { "user_id", userId.toStdString() }, { "email", "eva@example.com" },
        { "account_status", "active" }, { "is_admin", false }, { "can_block", true },
        { "can_unblock", false }, { "can_delete", true }, { "owned_project_count", 0 },
        { "owned_team_count", 0 }, { "owned_storage_object_count", 0 },
        { "affected_shared_project_count", 0 } };
}

// The user is always kTarget, while the action, the status and the request can be set to disagree
// with what was sent.
Json resultOf(const char *action, const char *status, const QString &request = kRequest)
{
    return Json{ { "request_id", request.toStdString() }, { "user_id", kTarget.toStdString() },
        { "action", action }, { "status", status } };
}

// The parameter is auto so that the exception keeps its real type, which mapFailure needs to tell
// the failures apart.
std::exception_ptr raised(const auto &failure)
{
    return std::make_exception_ptr(failure);
}

// Any other exception type gives nullopt, so a wrong mapping fails the comparison and does not end
// the test. The pointer must not be null, as rethrowing a null one is undefined.
std::optional<F> kindOf(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ViewerAccountAdminException &typed) {
        return typed.failure();
    } catch (...) {
    }
    return std::nullopt;
}

struct AccountAdminFixture : AdminFixture
{
    // The base class is constructed first, so the transport and its session are ready when the
    // client is built on them.
    SupabaseViewerAccountAdministration client{ transport->client(), generation() };
};

TEST(SupabaseViewerAccountAdministration, ReviewsSendTheIdInLowerCaseAndCheckTheAnswersId)
{
    AccountAdminFixture admin;
    // The backend answers with the id in upper case. The comparison must ignore case, and the
    // review must still come out in lower case.
    admin.answerRpc(kReview, [] { return jsonReply(200, reviewOf(kTarget.toUpper())); });
    const ViewerAccountAdminReview review =
        await(admin.client.reviewViewerAccount(kTarget.toUpper()));
    EXPECT_EQ(review.userId, kTarget);
    EXPECT_EQ(admin.lastBody(), (Json{ { "p_user_id", kTarget.toStdString() } }));
    EXPECT_EQ(admin.http->requests.last().header("Authorization"), QByteArray("Bearer t1"));

    // This id is well formed but belongs to another account. Accepting the answer would show one
    // user's figures under another's name.
    admin.answerRpc(kReview, [] {
        return jsonReply(200, reviewOf(QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301")));
    });
    EXPECT_EQ(failureOf<ViewerAccountAdminException>(admin.client.reviewViewerAccount(kTarget)),
        F::invalidResponse);
    // Counted after the two reviews, so the comparison below sees only what the malformed id might
    // have sent.
    const int sent = admin.http->requests.size();
    EXPECT_EQ(
        failureOf<ViewerAccountAdminException>(admin.client.reviewViewerAccount(u"nobody"_qs)),
        F::invalidInput);
    EXPECT_EQ(admin.http->requests.size(), sent) << "nothing sent for an id out of shape";
}

TEST(SupabaseViewerAccountAdministration, ChangesSendTheNormalisedEmailAndMatchTheResult)
{
    AccountAdminFixture admin;
    admin.answerFunction(kChange, [] { return jsonReply(200, resultOf("block", "blocked")); });
    // The e-mail has blanks and capitals and the request id is in upper case. The body below has
    // to hold both in their normal form, or the backend would compare the expected e-mail with a
    // different spelling.
    const ViewerAccountAdminResult result = await(admin.client.changeViewerAccount(
        Action::block, u"  Eva@Example.COM "_qs, kRequest.toUpper(), kTarget));
    EXPECT_EQ(result.status, ViewerAccountAdminResultStatus::blocked);
    EXPECT_EQ(admin.lastBody(),
        (Json{ { "request_id", kRequest.toStdString() }, { "action", "block" },
            { "user_id", kTarget.toStdString() }, { "expected_email", "eva@example.com" } }));

    const int sent = admin.http->requests.size();
    // The first address has 309 + 12 = 321 characters and is too long. The second has a blank
    // inside, which trimming does not remove, and the third has no @.
    for (const QString &email : { QString(u"a"_qs.repeated(309) + u"@example.com"_qs),
             u"eva @example.com"_qs, u"eva.example.com"_qs }) {
        // The trace names each address by its length, 321, 16 or 15, which tells them apart
        // without printing the long one.
        SCOPED_TRACE(email.size());
        EXPECT_EQ(failureOf<ViewerAccountAdminException>(
                      admin.client.changeViewerAccount(Action::block, email, kRequest, kTarget)),
            F::invalidInput);
    }
    EXPECT_EQ(failureOf<ViewerAccountAdminException>(admin.client.changeViewerAccount(
                  Action::block, u"eva@example.com"_qs, u"not-an-id"_qs, kTarget)),
        F::invalidInput);
    EXPECT_EQ(admin.http->requests.size(), sent) << "nothing sent for arguments out of shape";

    // Every answer here is well formed and is given to the same block request. Each differs in
    // what it claims to answer: the first and the last name another action, the second another
    // request id.
    const struct
    {
        const char *name;
        Json answer;
    } mismatches[] = {
        { "unblock answered as blocked", resultOf("unblock", "blocked") },
        { "another request", resultOf("block", "blocked", kTarget) },
        { "another action", resultOf("delete", "pending") },
    };
    for (const auto &c : mismatches) {
        SCOPED_TRACE(c.name);
        // The answer is copied into the handler, because the fixture keeps the handler beyond this
        // round of the loop.
        admin.answerFunction(kChange, [answer = c.answer] { return jsonReply(200, answer); });
        EXPECT_EQ(failureOf<ViewerAccountAdminException>(admin.client.changeViewerAccount(
                      Action::block, u"eva@example.com"_qs, kRequest, kTarget)),
            F::invalidResponse);
    }
    // Pending is a valid result once the action and the request match; the change does not have to
    // be finished when the answer comes.
    admin.answerFunction(kChange, [] { return jsonReply(200, resultOf("unblock", "pending")); });
    EXPECT_EQ(await(admin.client.changeViewerAccount(
                        Action::unblock, u"eva@example.com"_qs, kRequest, kTarget))
                  .status,
        ViewerAccountAdminResultStatus::pending);
}

TEST(SupabaseViewerAccountAdministration, TheCodeTableMapsFunctionAndProcedureErrors)
{
    // Several codes may lead to the same failure, since functions and procedures name the same
    // condition differently.
    const struct
    {
        const char *code;
        F failure;
    } rows[] = {
        { "auth_required", F::signInRequired },
        { "unauthorized", F::signInRequired },
        { "sign_in_required", F::signInRequired },
        { "forbidden", F::permissionDenied },
        { "korvane_viewer_admin_required", F::permissionDenied },
        { "invalid_request", F::invalidInput },
        { "invalid_input", F::invalidInput },
        { "protected_account", F::targetProtected },
        { "target_protected", F::targetProtected },
        { "email_changed", F::emailChanged },
        { "user_not_found", F::targetNotFound },
        { "target_not_found", F::targetNotFound },
        { "team_ownership", F::teamOwnership },
        { "request_conflict", F::operationConflict },
        { "operation_conflict", F::operationConflict },
    };
    using Client = SupabaseViewerAccountAdministration;
    // Each code is tried as the error in a function's body and as the message of a procedure's
    // error. A known code decides by itself, even with both flags true, where an unknown one would
    // become uncertain.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.code);
        const QByteArray body = writeJsonBytes(Json{ { "error", row.code } });
        EXPECT_EQ(kindOf(Client::mapFailure(raised(BackendFunctionFailure(400, body)), true, true)),
            row.failure);
        EXPECT_EQ(kindOf(Client::mapFailure(raised(BackendRestFailure(400, u"P0001"_qs,
                                                QString::fromLatin1(row.code), {})),
                      false, false)),
            row.failure);
    }
    const auto function = [](const Json &body) {
        return raised(BackendFunctionFailure(500, writeJsonBytes(body)));
    };
    EXPECT_EQ(kindOf(Client::mapFailure(
                  function(Json{ { "error_code", "team_ownership" } }), true, true)),
        F::teamOwnership)
        << "\"error_code\" stands in for a missing \"error\"";
    EXPECT_EQ(
        kindOf(Client::mapFailure(function(Json{ { "error", "Team_Ownership" } }), true, true)),
        F::uncertain)
        << "codes compare exactly; an unknown one after sending is uncertain";
    // The body has no code at all and both flags are false, so nothing can have been applied and
    // the failure is simply unavailable.
    EXPECT_EQ(kindOf(Client::mapFailure(function(Json::object()), false, false)), F::unavailable);
    // The message is no known code, so the mapping has to fall back on the state.
    const auto procedure = [](const char *state) {
        return raised(BackendRestFailure(400, QString::fromLatin1(state), u"whatever"_qs, {}));
    };
    EXPECT_EQ(kindOf(Client::mapFailure(procedure("42501"), false, false)), F::permissionDenied);
    EXPECT_EQ(kindOf(Client::mapFailure(procedure("22004"), false, false)), F::invalidInput);
    // Both flags are true, as for the unknown function code above that became uncertain. Here an
    // unknown state stays unavailable.
    EXPECT_EQ(kindOf(Client::mapFailure(procedure("40001"), true, true)), F::unavailable)
        << "a procedure's error is never possibly applied";
    // A refused session is definite, so it asks for a sign-in even with both flags true.
    EXPECT_EQ(kindOf(Client::mapFailure(
                  raised(BackendAuthFailure(401, u"bad_jwt"_qs, u"x"_qs)), true, true)),
        F::signInRequired);
    EXPECT_EQ(kindOf(Client::mapFailure(raised(TimeoutFailure()), true, true)), F::uncertain);
    // Only the second flag differs from the check above: without it the same time-out is no longer
    // uncertain, because the change had not been handed over.
    EXPECT_EQ(kindOf(Client::mapFailure(raised(TimeoutFailure()), true, false)), F::unavailable);
}

TEST(SupabaseViewerAccountAdministration, TimeOutsAreUncertainOnlyOnceTheChangeWasHandedOver)
{
    AccountAdminFixture admin;
    // The handler throws in place of replying, as when a request has left and no answer comes
    // back. The deletion may have been carried out, so the caller must not take this for a plain
    // failure.
    admin.http->routes.insert(u"POST /functions/v1/korvane-account-admin"_qs,
        [](const BackendHttpRequest &) -> BackendHttpReply { throw TimeoutFailure(); });
    EXPECT_EQ(failureOf<ViewerAccountAdminException>(admin.client.changeViewerAccount(
                  Action::deleteAccount, u"eva@example.com"_qs, kRequest, kTarget)),
        F::uncertain);
    // The user is confirmed before the change is sent. A time-out at that step means the change
    // never left, so trying again is harmless.
    admin.http->routes.insert(u"GET /auth/v1/user"_qs,
        [](const BackendHttpRequest &) -> BackendHttpReply { throw TimeoutFailure(); });
    EXPECT_EQ(failureOf<ViewerAccountAdminException>(admin.client.changeViewerAccount(
                  Action::deleteAccount, u"eva@example.com"_qs, kRequest, kTarget)),
        F::unavailable);
    // The one call is from the first attempt; the second stopped before reaching the function.
    EXPECT_EQ(admin.calls(u"POST /functions/v1/korvane-account-admin"_qs), 1);
}

TEST(SupabaseViewerAccountAdministration, ACallWhoseSessionEndedFailsAsAnAccountChange)
{
    AccountAdminFixture admin;
    // The backend answers, but the user signed out while the review was on its way.
    admin.answerRpc(kReview, [&admin] {
        // The session ends inside the handler, after the request was sent and before its reply is
        // read. The reply itself is valid, so only the ended session can make the client refuse
        // it.
        await(admin.transport->signOut());
        return jsonReply(200, reviewOf(kTarget));
    });
    EXPECT_EQ(failureOf<ViewerAccountAdminException>(admin.client.reviewViewerAccount(kTarget)),
        F::accountChanged);
    // This call starts with nobody signed in, so it asks for a sign-in and no longer reports a
    // change of account.
    EXPECT_EQ(failureOf<ViewerAccountAdminException>(admin.client.reviewViewerAccount(kTarget)),
        F::signInRequired);

    admin.signIn();
    // There is a session again, but the user the service confirms is not the one it belongs to.
    // The client has to treat that as not signed in.
    admin.confirmedUser = kTarget;
    EXPECT_EQ(failureOf<ViewerAccountAdminException>(admin.client.reviewViewerAccount(kTarget)),
        F::signInRequired)
        << "the sign-in service answered another user";
}

} // namespace
} // namespace korvane::supabase_viewer_account_administration_test
