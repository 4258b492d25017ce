/*
 * Reads app invitations, pages of them and the receipt for one sending, and holds the rules for
 * invitation ids, emails and status names. Invitations and pages refuse a bad answer with
 * invalidResponse, while a receipt refuses it with uncertain. All of them share the small readers
 * at the top, which return none or throw. An invitation and a receipt keep one common rule: a
 * sending date is present exactly when the status is sent.
 */
#include "admin/viewer_app_invitation.h"

#include "admin/admin_json_reading_p.h"
#include "admin/viewer_app_invitation_exception.h"

#include <QRegularExpression>
#include <QSet>

namespace korvane {

namespace {

constexpr qsizetype kInvitationIdLength = 36;
constexpr qsizetype kInvitationEmailLength = 254;
constexpr qsizetype kInvitationNameLength = 120;
constexpr qsizetype kInvitationMessageLength = 1000;
constexpr qsizetype kMaxStatusLength = 20;

[[noreturn]] void refuseInvitationAnswer()
{
    throw ViewerAppInvitationException(ViewerAppInvitationFailure::invalidResponse);
}

// Absent reads as "", else a text of at most `maximum` code units without control characters
// (tab, LF and CR allowed with `lineBreaks`).
QString optionalInvitationText(const Json &row, const char *key, qsizetype maximum, bool lineBreaks)
{
    const Json *value = adminField(row, key);
    if (!value) {
        return {};
    }
    const std::optional<QString> text = adminText(value, 0, maximum);
    if (!text || hasAdminControlCharacter(*text, lineBreaks)) {
        refuseInvitationAnswer();
    }
    return *text;
}

// The email limit serves here just as a cap on the text's length; readAdminTimestamp decides
// whether it is a date.
std::optional<Instant> invitationDate(const Json *value)
{
    const std::optional<QString> text = adminText(value, 1, kInvitationEmailLength);
    return text ? readAdminTimestamp(*text) : std::nullopt;
}

// None covers an absent value, a wrong type and an unknown name alike; the caller chooses which
// failure that becomes.
std::optional<ViewerAppInvitationStatus> invitationStatus(const Json *value)
{
    const std::optional<QString> name = adminText(value, 1, kMaxStatusLength);
    return name ? viewerAppInvitationStatusNamed(*name) : std::nullopt;
}

} // namespace

QString viewerAppInvitationStatusName(ViewerAppInvitationStatus status)
{
    switch (status) {
    case ViewerAppInvitationStatus::ready:
        return QStringLiteral("ready");
    case ViewerAppInvitationStatus::sending:
        return QStringLiteral("sending");
    case ViewerAppInvitationStatus::sent:
        return QStringLiteral("sent");
    case ViewerAppInvitationStatus::failed:
        return QStringLiteral("failed");
    case ViewerAppInvitationStatus::uncertain:
        return QStringLiteral("uncertain");
    }
    return {};
}

// Searching through viewerAppInvitationStatusName keeps both directions in step. A new status must
// also be added to this list, or its name will not be recognised. The match is exact, so "Sent"
// gives none.
std::optional<ViewerAppInvitationStatus> viewerAppInvitationStatusNamed(const QString &name)
{
    for (const auto status : { ViewerAppInvitationStatus::ready, ViewerAppInvitationStatus::sending,
             ViewerAppInvitationStatus::sent, ViewerAppInvitationStatus::failed,
             ViewerAppInvitationStatus::uncertain }) {
        if (name == viewerAppInvitationStatusName(status)) {
            return status;
        }
    }
    return std::nullopt;
}

ViewerAppInvitation ViewerAppInvitation::fromJson(const Json &json)
{
    if (!json.is_object()) {
        refuseInvitationAnswer();
    }
    ViewerAppInvitation invitation;
    const std::optional<QString> id =
        adminText(adminField(json, "invitation_id"), 1, kInvitationIdLength);
    const std::optional<QString> email =
        adminText(adminField(json, "recipient_email"), 1, kInvitationEmailLength);
    // The optionals are tested before they are dereferenced, and both fields are required.
    if (!id || !isViewerAppInvitationId(*id) || !email || !isViewerAppInvitationEmail(*email)) {
        refuseInvitationAnswer();
    }
    invitation.invitationId = *id;
    invitation.recipientEmail = *email;
    // A name must stay on one line, so a line feed in it refuses the invitation; the personal
    // message below may contain line breaks and tabs.
    invitation.recipientName =
        optionalInvitationText(json, "recipient_name", kInvitationNameLength, false);
    invitation.personalMessage =
        optionalInvitationText(json, "personal_message", kInvitationMessageLength, true);
    const std::optional<ViewerAppInvitationStatus> status =
        invitationStatus(adminField(json, "status"));
    if (!status) {
        refuseInvitationAnswer();
    }
    invitation.status = *status;
    // An absent date is legal at this point, but one that is present and unreadable is refused,
    // not treated as absent.
    if (const Json *sentAt = adminField(json, "sent_at")) {
        invitation.sentAt = invitationDate(sentAt);
        if (!invitation.sentAt) {
            refuseInvitationAnswer();
        }
    }
    // Both mismatches are refused: "sent" without a date, and any other status with one, such as
    // "sending" with a date.
    if (invitation.sentAt.has_value() != (invitation.status == ViewerAppInvitationStatus::sent)) {
        refuseInvitationAnswer();
    }
    const std::optional<Instant> createdAt = invitationDate(adminField(json, "created_at"));
    if (!createdAt) {
        refuseInvitationAnswer();
    }
    invitation.createdAt = *createdAt;
    return invitation;
}

ViewerAppInvitationPage ViewerAppInvitationPage::fromJson(const Json &json)
{
    const Json *items = adminField(json, "items");
    const std::optional<qint64> total = adminCount(adminField(json, "total"));
    // The array is tested before its size is read. A total above the number of items is normal for
    // a partial page; a total below it contradicts the answer.
    if (!items || !items->is_array() || qsizetype(items->size()) > kMaxItems || !total
        || *total < qint64(items->size())) {
        refuseInvitationAnswer();
    }
    ViewerAppInvitationPage page;
    page.total = *total;
    QSet<QString> ids;
    for (const Json &item : *items) {
        ViewerAppInvitation invitation = ViewerAppInvitation::fromJson(item);
        // A repeated id refuses the whole page, so each id in the result names one invitation. Ids
        // are compared as plain strings, which works because fromJson accepts lower case only.
        if (ids.contains(invitation.invitationId)) {
            refuseInvitationAnswer();
        }
        ids.insert(invitation.invitationId);
        page.items.append(std::move(invitation));
    }
    return page;
}

// `invitationId` is the invitation the caller sent. An answer that does not fit it says nothing
// reliable about whether the message went out, so each refusal here is uncertain.
ViewerAppInvitationReceipt ViewerAppInvitationReceipt::fromJson(
    const Json &json, const QString &invitationId)
{
    const auto uncertain = [] {
        throw ViewerAppInvitationException(ViewerAppInvitationFailure::uncertain);
    };
    const Json *id = adminField(json, "invitation_id");
    const std::optional<ViewerAppInvitationStatus> status =
        invitationStatus(adminField(json, "status"));
    // The id must equal the caller's exactly, including letter case. Ready and failed are not
    // accepted as receipts, which leaves sending, sent and uncertain; that last status is a valid
    // receipt and does not throw.
    if (!id || !id->is_string() || qStringFromJson(*id) != invitationId || !status
        || *status == ViewerAppInvitationStatus::ready
        || *status == ViewerAppInvitationStatus::failed) {
        uncertain();
    }
    ViewerAppInvitationReceipt receipt{ *status, std::nullopt };
    if (const Json *sentAt = adminField(json, "sent_at")) {
        receipt.sentAt = invitationDate(sentAt);
        if (!receipt.sentAt) {
            uncertain();
        }
    }
    // A receipt of "sending" must come without a date and "sent" must come with one.
    if (receipt.sentAt.has_value() != (receipt.status == ViewerAppInvitationStatus::sent)) {
        uncertain();
    }
    return receipt;
}

QString generateViewerAppInvitationId(const SecureRandomSource &random)
{
    return makeUuidV4(random);
}

// Takes versions 1 to 5 with the standard variant. Upper-case hex digits are refused, so one id
// has one spelling wherever ids are compared.
bool isViewerAppInvitationId(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^[0-9a-f]{8}-[0-9a-f]{4}-[1-5][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    return pattern.match(text).hasMatch();
}

// A check of shape, not of existence: one @ sign, text before it, and a dot after it with text on
// both sides. A domain without a dot fails, as do spaces, angle brackets and control characters
// around the @ sign. The 254 limit counts the whole text.
bool isViewerAppInvitationEmail(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[^\\s@<>\\x{0}-\\x{1f}\\x{7f}]+@[^\\s@<>\\x{0}-\\x{1f}\\x{7f}]+\\."
                       "[^\\s@<>\\x{0}-\\x{1f}\\x{7f}]+$"));
    return text.size() <= kInvitationEmailLength && pattern.match(text).hasMatch();
}

} // namespace korvane
