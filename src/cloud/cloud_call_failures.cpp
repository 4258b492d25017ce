/*
 * Translates exceptions from backend calls into the failure kinds callers handle. Each mapper
 * first passes on a failure that already has its own kind, then checks that the session is
 * current, and only then looks at what the transport raised. Database failures are sorted by their
 * code, function failures by the JSON body of the answer. The order of the checks decides the
 * result, and what matches nothing ends as a general kind.
 */
#include "cloud/cloud_call_failures.h"

#include "base/json.h"
#include "cloud/backend_client_failures.h"
#include "cloud/viewer_admin_console_exception.h"
#include "cloud/viewer_team_exception.h"

#include <QStringList>

namespace korvane {

namespace {

// Tests the failure's type by rethrowing it, since an exception_ptr cannot be inspected directly.
// A class derived from T matches too; null means another type, so callers can probe one type after
// another. The failure itself must not be null, as rethrowing needs an exception.
template <typename T>
const T *as(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const T &typed) {
        return &typed; // the exception object lives as long as `failure` refers to it
    } catch (...) {
    }
    return nullptr;
}

std::exception_ptr team(ViewerTeamFailure kind)
{
    return std::make_exception_ptr(ViewerTeamException(kind));
}

std::exception_ptr admin(ViewerAdminConsoleFailure kind)
{
    return std::make_exception_ptr(ViewerAdminConsoleException(kind));
}

ViewerTeamFailure databaseFailure(const QString &code)
{
    if (code == u"42501") {
        return ViewerTeamFailure::permissionDenied;
    }
    if (code == u"22023") {
        return ViewerTeamFailure::invalidInput;
    }
    // A unique violation and a serialization failure both mean that another write got in the way,
    // so they share the conflict kind with PT409.
    if (code == u"23505" || code == u"40001" || code == u"PT409") {
        return ViewerTeamFailure::conflict;
    }
    if (code == u"PGRST301" || code == u"PGRST302" || code == u"PGRST303" || code == u"401") {
        return ViewerTeamFailure::signInRequired;
    }
    if (code == u"P0001") {
        return ViewerTeamFailure::rateLimited;
    }
    return ViewerTeamFailure::unavailable; // also a missing procedure (PGRST202, 42883)
}

struct FunctionError
{
    QString error;
    QString reason;
    bool isJson = false;
};

// A bad body does not throw: text that does not parse or is no object gives isJson false. An
// object without the texts gives isJson true with empty strings, which functionFailure also ends
// as uncertain.
FunctionError functionErrorOf(const QByteArray &body)
{
    try {
        const Json value = parseJson(body);
        if (!value.is_object()) {
            return {};
        }
        const auto text = [&value](const char *key) {
            const auto found = value.find(key);
            return found != value.end() && found->is_string() ? qStringFromJson(*found) : QString();
        };
        return { text("error"), text("reason"), true };
    } catch (...) {
        return {};
    }
}

// Status and error text must both fit: retarget_conflict with 409 is a refusal, with 400 it is
// not.
bool isRetargetRefusal(const BackendFunctionFailure &failure, const FunctionError &error)
{
    return (failure.status() == 409 && error.error == u"retarget_conflict")
        || (failure.status() == 403 && error.error == u"source_project_authority_required")
        || (failure.status() == 503 && error.error == u"retarget_confirmation_pending");
}

// First matching row wins.
ViewerTeamFailure functionFailure(const FunctionError &error)
{
    if (!error.isJson) {
        return ViewerTeamFailure::uncertain;
    }
    const QString &code = error.error;
    // The reason is looked at before the table, whose send_failed row would otherwise hide the
    // sender's own trouble: send_failed with sender_auth_failed gives senderAuthFailed, with an
    // unknown reason sendFailed.
    if ((code == u"unavailable" || code == u"send_failed")
        && error.reason == u"sender_not_configured") {
        return ViewerTeamFailure::senderNotConfigured;
    }
    if (code == u"send_failed" && error.reason == u"sender_auth_failed") {
        return ViewerTeamFailure::senderAuthFailed;
    }
    const struct
    {
        const char16_t *error;
        ViewerTeamFailure failure;
    } rows[] = {
        { u"unauthorized", ViewerTeamFailure::signInRequired },
        { u"forbidden", ViewerTeamFailure::permissionDenied },
        { u"invalid_invitation", ViewerTeamFailure::conflict },
        { u"invalid_request", ViewerTeamFailure::invalidInput },
        { u"rate_limited", ViewerTeamFailure::rateLimited },
        { u"send_failed", ViewerTeamFailure::sendFailed },
        { u"unavailable", ViewerTeamFailure::unavailable },
    };
    for (const auto &row : rows) {
        if (code == QStringView(row.error)) {
            return row.failure;
        }
    }
    return ViewerTeamFailure::uncertain;
}

} // namespace

bool requiresViewerSignIn(const std::exception_ptr &failure)
{
    const auto *signIn = as<BackendAuthFailure>(failure);
    if (!signIn) {
        return false; // a fetch that got no answer is a network failure, never this
    }
    if (signIn->isSessionMissing() || signIn->status() == 401 || signIn->status() == 403) {
        return true;
    }
    static const QStringList codes = { QStringLiteral("bad_jwt"),
        QStringLiteral("no_authorization"), QStringLiteral("user_not_found"),
        QStringLiteral("session_not_found"), QStringLiteral("session_expired"),
        QStringLiteral("session_missing"), QStringLiteral("refresh_token_not_found"),
        QStringLiteral("refresh_token_already_used") };
    // Other statuses count only by their error code: a 400 with session_expired needs a sign-in, a
    // 400 with an unlisted code does not.
    return codes.contains(signIn->errorCode());
}

std::exception_ptr mapGuardedCallFailure(const std::exception_ptr &failure, bool sessionCurrent,
    GuardedCallStage stage, const GuardedCallOptions &options)
{
    // A failure that already has its final kind passes unchanged, even when the session has moved
    // since.
    if (as<ViewerTeamException>(failure)) {
        return failure;
    }
    if (!sessionCurrent) {
        return team(ViewerTeamFailure::accountChanged);
    }
    if (const auto *database = as<BackendDatabaseFailure>(failure)) {
        return std::make_exception_ptr(
            ViewerTeamException(databaseFailure(database->code()), database->code()));
    }
    if (const auto *function = as<BackendFunctionFailure>(failure)) {
        const FunctionError error = functionErrorOf(function->body());
        if (options.preserveRetargetErrors && isRetargetRefusal(*function, error)) {
            return failure;
        }
        return team(functionFailure(error));
    }
    if (requiresViewerSignIn(failure)) {
        return team(ViewerTeamFailure::signInRequired);
    }
    // Once the call stage is reached, a lost answer does not tell whether the e-mail went out. A
    // time-out here gives uncertain, the same time-out during the user check unavailable.
    if (options.email && stage == GuardedCallStage::call) {
        return team(ViewerTeamFailure::uncertain);
    }
    return team(ViewerTeamFailure::unavailable);
}

std::exception_ptr mapAdminCallFailure(const std::exception_ptr &failure, bool sessionCurrent)
{
    if (as<ViewerAdminConsoleException>(failure)) {
        return failure;
    }
    if (!sessionCurrent) {
        return admin(ViewerAdminConsoleFailure::accountChanged);
    }
    // Only these codes are told apart here; any other database code, and a sign-in failure too,
    // falls through to unavailable.
    if (const auto *database = as<BackendDatabaseFailure>(failure)) {
        const QString &code = database->code();
        if (code == u"42501") {
            return admin(ViewerAdminConsoleFailure::permissionDenied);
        }
        if (code == u"22023" || code == u"22004") {
            return admin(ViewerAdminConsoleFailure::invalidInput);
        }
    }
    return admin(ViewerAdminConsoleFailure::unavailable);
}

} // namespace korvane
