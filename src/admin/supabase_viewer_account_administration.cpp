/*
 * Turns account reviews and account changes into backend calls, and their failures into one set of
 * failure kinds. Both methods check and normalise their input first, run the call through
 * AdminCallFrame with the account generation, and then read the JSON answer and compare it with
 * what was asked. Failures inside the frame go through mapFailure(), which keeps apart a change
 * that did not go out and one whose outcome is unknown. Bad input yields a failed future without
 * any call.
 */
#include "admin/supabase_viewer_account_administration.h"

#include "admin/admin_call_frame_p.h"
#include "admin/viewer_account_admin_exception.h"
#include "base/backend_failures.h"
#include "cloud/backend_client.h"
#include "cloud/backend_client_failures.h"

#include <QRegularExpression>

namespace korvane {

namespace {

using AccountAdminFailureKind = ViewerAccountAdminFailure;

constexpr qsizetype kMaxExpectedEmailLength = 320;

std::exception_ptr accountAdminFailure(AccountAdminFailureKind failure)
{
    return std::make_exception_ptr(ViewerAccountAdminException(failure));
}

// The code table: exact, first match wins; none for a code outside it.
std::optional<AccountAdminFailureKind> failureOfCode(const QString &code)
{
    static const struct
    {
        const char16_t *code;
        AccountAdminFailureKind failure;
    } rows[] = {
        { u"auth_required", AccountAdminFailureKind::signInRequired },
        { u"unauthorized", AccountAdminFailureKind::signInRequired },
        { u"sign_in_required", AccountAdminFailureKind::signInRequired },
        { u"forbidden", AccountAdminFailureKind::permissionDenied },
        { u"korvane_viewer_admin_required", AccountAdminFailureKind::permissionDenied },
        { u"invalid_request", AccountAdminFailureKind::invalidInput },
        { u"invalid_input", AccountAdminFailureKind::invalidInput },
        { u"protected_account", AccountAdminFailureKind::targetProtected },
        { u"target_protected", AccountAdminFailureKind::targetProtected },
        { u"email_changed", AccountAdminFailureKind::emailChanged },
        { u"user_not_found", AccountAdminFailureKind::targetNotFound },
        { u"target_not_found", AccountAdminFailureKind::targetNotFound },
        { u"team_ownership", AccountAdminFailureKind::teamOwnership },
        { u"request_conflict", AccountAdminFailureKind::operationConflict },
        { u"operation_conflict", AccountAdminFailureKind::operationConflict },
    };
    for (const auto &row : rows) {
        if (code == QStringView(row.code)) {
            return row.failure;
        }
    }
    return std::nullopt;
}

// The code of a function's error answer: "error", else "error_code".
QString functionErrorCode(const QByteArray &body)
{
    // The first key present decides, even when its value is no string: an "error" of 5 gives an
    // empty code and "error_code" is not consulted. A body that is not JSON also ends as an empty
    // code, which matches no row of the table.
    try {
        const Json answer = parseJson(body);
        for (const char *key : { "error", "error_code" }) {
            const auto found = answer.is_object() ? answer.find(key) : answer.end();
            if (answer.is_object() && found != answer.end()) {
                return found->is_string() ? qStringFromJson(*found) : QString();
            }
        }
    } catch (...) {
    }
    return {};
}

// Finds the type by rethrowing and catching, so types derived from T match too; any other type
// gives null. `failure` must not be null, and the result is to be used only while the caller still
// holds `failure`.
template <typename T>
const T *failureAs(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const T &typed) {
        return &typed;
    } catch (...) {
    }
    return nullptr;
}

// Expects text already trimmed. One "@" with something on both sides is enough: "ana@example"
// passes, while "ana@x@y" and "ana b@x" do not.
bool isExpectedEmail(const QString &email)
{
    static const QRegularExpression pattern(QStringLiteral("^[^\\s@<>]+@[^\\s@<>]+$"));
    return email.size() <= kMaxExpectedEmailLength && pattern.match(email).hasMatch();
}

// The first two callbacks give fixed kinds. The third hands the failure to mapFailure(), with
// `mutation` fixed for the whole call and `sent` supplied by the frame when the failure arrives.
AdminCallFrame::Failures accountAdminFrameFailures(bool mutation)
{
    return { [] { return accountAdminFailure(AccountAdminFailureKind::signInRequired); },
        [] { return accountAdminFailure(AccountAdminFailureKind::accountChanged); },
        [mutation](const std::exception_ptr &failure, bool sent) {
            return SupabaseViewerAccountAdministration::mapFailure(failure, mutation, sent);
        } };
}

} // namespace

SupabaseViewerAccountAdministration::SupabaseViewerAccountAdministration(
    BackendClient &client, std::function<quint64()> accountGeneration)
    : m_client(client)
    , m_accountGeneration(std::move(accountGeneration))
{
}

std::exception_ptr SupabaseViewerAccountAdministration::mapFailure(
    const std::exception_ptr &failure, bool mutation, bool sent)
{
    // Only a change that was handed over can have taken effect, so only then may a failure become
    // uncertain. A function error with an unknown code is uncertain for a sent change, but
    // unavailable for a review or an unsent change.
    const bool possiblyApplied = mutation && sent;
    const auto fromCode = [possiblyApplied](const QString &code, bool applied) {
        if (const std::optional<AccountAdminFailureKind> known = failureOfCode(code)) {
            return accountAdminFailure(*known);
        }
        return accountAdminFailure(applied && possiblyApplied
                ? AccountAdminFailureKind::uncertain
                : AccountAdminFailureKind::unavailable);
    };
    // A failure that already has a kind passes through unchanged, so mapping it twice does no
    // harm.
    if (failureAs<ViewerAccountAdminException>(failure)) {
        return failure;
    }
    if (const auto *function = failureAs<BackendFunctionFailure>(failure)) {
        return fromCode(functionErrorCode(function->body()), true);
    }
    if (failureAs<SignInFailure>(failure)) {
        return accountAdminFailure(AccountAdminFailureKind::signInRequired);
    }
    // The message is tried against the code table before the state: "protected_account" with state
    // 42501 gives targetProtected, not permissionDenied. The fallback is unavailable whatever
    // `mutation` says; in this class the procedure call serves the review, which changes nothing.
    if (const auto *database = failureAs<BackendDatabaseFailure>(failure)) {
        if (const std::optional<AccountAdminFailureKind> known =
                failureOfCode(database->message())) {
            return accountAdminFailure(*known);
        }
        const QString &state = database->code();
        if (state == u"42501") {
            return accountAdminFailure(AccountAdminFailureKind::permissionDenied);
        }
        if (state == u"22023" || state == u"22004") {
            return accountAdminFailure(AccountAdminFailureKind::invalidInput);
        }
        return accountAdminFailure(AccountAdminFailureKind::unavailable);
    }
    return accountAdminFailure(possiblyApplied ? AccountAdminFailureKind::uncertain
                                               : AccountAdminFailureKind::unavailable);
}

QFuture<ViewerAccountAdminReview> SupabaseViewerAccountAdministration::reviewViewerAccount(
    const QString &userId)
{
    if (!isViewerAccountAdminId(userId)) {
        return failedFuture<ViewerAccountAdminReview>(
            accountAdminFailure(AccountAdminFailureKind::invalidInput));
    }
    // The answer's id is lower-cased when it is read, so the requested one must be as well;
    // otherwise an id given in capitals would fail the comparison below.
    const QString id = userId.toLower();
    // The lambda captures the client and not `this`, so the client has to outlive the call.
    BackendClient &client = m_client;
    QFuture<Json> answer =
        AdminCallFrame::run(client, m_accountGeneration, accountAdminFrameFailures(false),
            [&client, id](const QString &token, const std::function<void()> &) {
                // The callback for marking the call as sent is left unused: with `mutation` false,
                // `sent` has no influence on the failure kind.
                return client.rpc(QStringLiteral("admin_review_korvane_account"),
                    Json{ { "p_user_id", id.toStdString() } }, token, kReviewTimeout);
            });
    // The admin frame finishes `answer` on this thread (the client's replies): then is safe.
    return answer.then(QtFuture::Launch::Sync, [id](const Json &json) {
        ViewerAccountAdminReview review = ViewerAccountAdminReview::fromJson(json);
        // An answer about another account is refused, so a caller cannot act on the wrong
        // account's rights and counts.
        if (review.userId != id) {
            throw ViewerAccountAdminException(AccountAdminFailureKind::invalidResponse);
        }
        return review;
    });
}

QFuture<ViewerAccountAdminResult> SupabaseViewerAccountAdministration::changeViewerAccount(
    ViewerAccountAdminAction action, const QString &expectedEmail, const QString &requestId,
    const QString &userId)
{
    const QString email = expectedEmail.trimmed().toLower();
    if (!isViewerAccountAdminId(userId) || !isViewerAccountAdminId(requestId)
        || !isExpectedEmail(email)) {
        return failedFuture<ViewerAccountAdminResult>(
            accountAdminFailure(AccountAdminFailureKind::invalidInput));
    }
    const QString id = userId.toLower();
    const QString request = requestId.toLower();
    const Json body{ { "request_id", request.toStdString() },
        { "action", viewerAccountAdminActionName(action).toStdString() },
        { "user_id", id.toStdString() }, { "expected_email", email.toStdString() } };
    BackendClient &client = m_client;
    QFuture<Json> answer =
        AdminCallFrame::run(client, m_accountGeneration, accountAdminFrameFailures(true),
            [&client, body](const QString &token, const std::function<void()> &markSent) {
                // Marked before the call is made, so that a failure from the call itself already
                // counts as sent. Marked afterwards, such a failure would read as unavailable
                // although the change may have been applied.
                markSent();
                return client.invokeFunction(
                    QStringLiteral("korvane-account-admin"), body, token, kChangeTimeout);
            });
    // Read after the change was sent: a refused answer is invalidResponse, which callers treat
    // as an uncertain outcome.
    // The admin frame finishes `answer` on this thread (the client's replies): then is safe.
    return answer.then(QtFuture::Launch::Sync, [action, id, request](const Json &json) {
        ViewerAccountAdminResult result = ViewerAccountAdminResult::fromJson(json);
        // All three must match: a valid result for another request, account or action says nothing
        // about this change. Both ids are lower case on both sides by now.
        if (result.requestId != request || result.userId != id || result.action != action) {
            throw ViewerAccountAdminException(AccountAdminFailureKind::invalidResponse);
        }
        return result;
    });
}

} // namespace korvane
