/*
 * Prepares, sends and lists app invitations through the backend. Each method checks its input,
 * runs one call through AdminCallFrame with the account generation, and reads the JSON answer in a
 * continuation; input out of range gives a failed future without a call. An invitation's address,
 * name and message go out when it is prepared, and sending it then carries only its id.
 * mapFailure() sorts the failures from the frame, and its general fallback is uncertain only for a
 * send that was handed over.
 */
#include "admin/supabase_viewer_app_invitations.h"

#include "admin/admin_call_frame_p.h"
#include "admin/admin_json_reading_p.h"
#include "admin/viewer_app_invitation_exception.h"
#include "base/backend_failures.h"
#include "cloud/backend_client.h"
#include "cloud/backend_client_failures.h"

namespace korvane {

namespace {

using InvitationFailureKind = ViewerAppInvitationFailure;

// Both limits count UTF-16 code units of the trimmed text, and for the message after its line
// breaks were normalised.
constexpr qsizetype kPreparedNameLength = 120;
constexpr qsizetype kPreparedMessageLength = 1000;

std::exception_ptr invitationFailure(InvitationFailureKind failure)
{
    return std::make_exception_ptr(ViewerAppInvitationException(failure));
}

// Null when the failure is of another type; types derived from T match. `failure` must hold an
// exception, and the pointer is to be used only while it is held.
template <typename T>
const T *invitationFailureAs(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const T &typed) {
        return &typed;
    } catch (...) {
    }
    return nullptr;
}

// The edge function's error and reason, by the table; exact comparisons.
InvitationFailureKind failureOfFunctionAnswer(const QByteArray &body)
{
    // Both stay empty when the body cannot be parsed, and a value that is no string counts as
    // missing. An empty error matches no case below and so ends as uncertain.
    QString error;
    QString reason;
    try {
        const Json answer = parseJson(body);
        if (const Json *value = adminField(answer, "error"); value && value->is_string()) {
            error = qStringFromJson(*value);
        }
        if (const Json *value = adminField(answer, "reason"); value && value->is_string()) {
            reason = qStringFromJson(*value);
        }
    } catch (...) {
    }
    if (error == u"unauthorized") {
        return InvitationFailureKind::signInRequired;
    }
    if (error == u"forbidden") {
        return InvitationFailureKind::permissionDenied;
    }
    if (error == u"invalid_request" || error == u"invalid_invitation") {
        return InvitationFailureKind::invalidInput;
    }
    if (error == u"rate_limited") {
        return InvitationFailureKind::rateLimited;
    }
    // The reason counts only under "send_failed" and "unavailable", and not in the same way:
    // "sender_auth_failed" gives senderAuthFailed here, but under "unavailable" it is passed over
    // and the kind stays unavailable.
    if (error == u"send_failed") {
        return reason == u"sender_auth_failed"   ? InvitationFailureKind::senderAuthFailed
            : reason == u"sender_not_configured" ? InvitationFailureKind::senderNotConfigured
                                                 : InvitationFailureKind::sendFailed;
    }
    if (error == u"unavailable") {
        return reason == u"sender_not_configured" ? InvitationFailureKind::senderNotConfigured
                                                  : InvitationFailureKind::unavailable;
    }
    // An unknown error from the function leaves open whether the mail went out, so it must not
    // read as a plain failure that invites a second send.
    return InvitationFailureKind::uncertain;
}

// `sending` is true for the send alone. Preparing and listing also mark themselves as sent, but
// the conjunction keeps that from turning their failures into the uncertain fallback.
AdminCallFrame::Failures invitationFrameFailures(bool sending)
{
    return { [] { return invitationFailure(InvitationFailureKind::signInRequired); },
        [] { return invitationFailure(InvitationFailureKind::accountChanged); },
        [sending](const std::exception_ptr &failure, bool sent) {
            return SupabaseViewerAppInvitations::mapFailure(failure, sending && sent);
        } };
}

// The message as it is sent: trimmed, every CR LF and then every CR made LF.
QString normalisedMessage(const QString &message)
{
    QString text = message.trimmed();
    // The pair has to go first: "a\r\nb\rc" becomes "a\nb\nc", while replacing single CRs first
    // would make two line breaks out of the pair.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

} // namespace

SupabaseViewerAppInvitations::SupabaseViewerAppInvitations(
    BackendClient &client, std::function<quint64()> accountGeneration)
    : m_client(client)
    , m_accountGeneration(std::move(accountGeneration))
{
}

std::exception_ptr SupabaseViewerAppInvitations::mapFailure(
    const std::exception_ptr &failure, bool sending)
{
    // Keeps the kind of a failure that is already an invitation failure.
    if (invitationFailureAs<ViewerAppInvitationException>(failure)) {
        return failure;
    }
    if (const auto *database = invitationFailureAs<BackendDatabaseFailure>(failure)) {
        // Only the state is looked at here, not the message: P0001 gives rateLimited, and a state
        // outside the four listed gives unavailable.
        const QString &state = database->code();
        return invitationFailure(state == u"42501"       ? InvitationFailureKind::permissionDenied
                : state == u"22023" || state == u"22004" ? InvitationFailureKind::invalidInput
                : state == u"P0001"                      ? InvitationFailureKind::rateLimited
                                                         : InvitationFailureKind::unavailable);
    }
    if (const auto *function = invitationFailureAs<BackendFunctionFailure>(failure)) {
        return invitationFailure(failureOfFunctionAnswer(function->body()));
    }
    if (invitationFailureAs<SignInFailure>(failure)) {
        return invitationFailure(InvitationFailureKind::signInRequired);
    }
    // Reached by failures of no type handled above. For a send that was handed over, the
    // invitation may have been mailed, hence uncertain; otherwise it is unavailable.
    return invitationFailure(
        sending ? InvitationFailureKind::uncertain : InvitationFailureKind::unavailable);
}

QFuture<ViewerAppInvitation> SupabaseViewerAppInvitations::prepareViewerAppInvitation(
    const QString &invitationId, const QString &personalMessage, const QString &recipientEmail,
    const QString &recipientName)
{
    // These normalised values are the ones checked, sent and later compared with the answer.
    // Comparing the raw input instead would refuse a correct answer whenever the user typed an
    // outer space or a capital in the address.
    const QString email = recipientEmail.trimmed().toLower();
    const QString name = recipientName.trimmed();
    const QString message = normalisedMessage(personalMessage);
    // The message is measured after normalising: 999 letters with one CR LF between them are 1001
    // units as typed but 1000 here, and pass the length limit. An empty name or message is within
    // the limits.
    if (!isViewerAppInvitationId(invitationId) || !isViewerAppInvitationEmail(email)
        || name.size() > kPreparedNameLength || hasAdminControlCharacter(name)
        || message.size() > kPreparedMessageLength || hasAdminControlCharacter(message, true)) {
        return failedFuture<ViewerAppInvitation>(
            invitationFailure(InvitationFailureKind::invalidInput));
    }
    // The id is sent, and later compared, exactly as given; only the address is lower-cased.
    const Json parameters{ { "p_invitation_id", invitationId.toStdString() },
        { "p_recipient_email", email.toStdString() }, { "p_recipient_name", name.toStdString() },
        { "p_personal_message", message.toStdString() } };
    BackendClient &client = m_client;
    QFuture<Json> answer =
        AdminCallFrame::run(client, m_accountGeneration, invitationFrameFailures(false),
            [&client, parameters](const QString &token, const std::function<void()> &markSent) {
                markSent();
                return client.rpc(QStringLiteral("viewer_admin_prepare_app_invitation"), parameters,
                    token, kProcedureTimeout);
            });
    // The admin frame finishes `answer` on this thread (the client's replies): then is safe.
    return answer.then(
        QtFuture::Launch::Sync, [invitationId, email, name, message](const Json &json) {
            ViewerAppInvitation invitation = ViewerAppInvitation::fromJson(json);
            // The answer must repeat all four values exactly, so what the caller shows as prepared
            // is what was asked for. The exception thrown here becomes the failure of the returned
            // future; it arises after the frame and does not pass through mapFailure().
            if (invitation.invitationId != invitationId || invitation.recipientEmail != email
                || invitation.recipientName != name || invitation.personalMessage != message) {
                throw ViewerAppInvitationException(InvitationFailureKind::invalidResponse);
            }
            return invitation;
        });
}

QFuture<ViewerAppInvitationReceipt> SupabaseViewerAppInvitations::sendViewerAppInvitation(
    const QString &invitationId)
{
    if (!isViewerAppInvitationId(invitationId)) {
        return failedFuture<ViewerAppInvitationReceipt>(
            invitationFailure(InvitationFailureKind::invalidInput));
    }
    const Json body{ { "invitation_id", invitationId.toStdString() } };
    BackendClient &client = m_client;
    QFuture<Json> answer =
        AdminCallFrame::run(client, m_accountGeneration, invitationFrameFailures(true),
            [&client, body](const QString &token, const std::function<void()> &markSent) {
                // Has to come before the call: a failure while handing it over must already count
                // as sent, or it would be reported as unavailable and not as uncertain.
                markSent();
                return client.invokeFunction(
                    QStringLiteral("korvane-viewer-invitation-email"), body, token, kSendTimeout);
            });
    // The admin frame finishes `answer` on this thread (the client's replies): then is safe.
    return answer.then(QtFuture::Launch::Sync, [invitationId](const Json &json) {
        // The requested id goes to the reader along with the answer, in contrast to preparing,
        // where the comparison is made in the continuation.
        return ViewerAppInvitationReceipt::fromJson(json, invitationId);
    });
}

QFuture<ViewerAppInvitationPage> SupabaseViewerAppInvitations::listViewerAppInvitations(
    int limit, qint64 offset, const QString &query)
{
    const QString trimmed = query.trimmed();
    // The bounds are inclusive: limits 1 to 100, offsets from 0 and a trimmed query of up to 200
    // units pass; limit 0 or 101 fails. An empty query is accepted and sent as it is.
    if (trimmed.size() > kMaxQueryLength || offset < 0 || limit < 1 || limit > kMaxLimit) {
        return failedFuture<ViewerAppInvitationPage>(
            invitationFailure(InvitationFailureKind::invalidInput));
    }
    const Json parameters{ { "p_query", trimmed.toStdString() }, { "p_offset", offset },
        { "p_limit", limit } };
    BackendClient &client = m_client;
    QFuture<Json> answer =
        AdminCallFrame::run(client, m_accountGeneration, invitationFrameFailures(false),
            [&client, parameters](const QString &token, const std::function<void()> &markSent) {
                markSent();
                return client.rpc(QStringLiteral("viewer_admin_list_app_invitations"), parameters,
                    token, kProcedureTimeout);
            });
    // The admin frame finishes `answer` on this thread (the client's replies): then is safe.
    return answer.then(QtFuture::Launch::Sync,
        [](const Json &json) { return ViewerAppInvitationPage::fromJson(json); });
}

} // namespace korvane
