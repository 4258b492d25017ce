/*
 * Reads the answers of the account administration strictly and translates its action names and
 * statuses. Both fromJson() functions fetch fields with adminField() and pass them to small
 * readers that return a checked value or throw invalidResponse, so a caller gets a complete object
 * or an exception. Beyond single fields, they check that fields agree with one another. The id
 * check and the action names also serve the code that builds requests, which keeps both directions
 * alike.
 */
#include "admin/viewer_account_admin.h"

#include "admin/admin_json_reading_p.h"
#include "admin/viewer_account_admin_exception.h"

#include <QRegularExpression>

namespace korvane {

namespace {

// The length of a hyphenated UUID: 8 + 4 + 4 + 4 + 12 digits and 4 hyphens.
constexpr qsizetype kMaxIdLength = 36;
constexpr qsizetype kMaxEmailLength = 320;
constexpr qsizetype kMaxReasonLength = 80;

// Never returns, which lets the readers below use an optional after the check and end without a
// return value.
[[noreturn]] void refuseAccountAnswer()
{
    throw ViewerAccountAdminException(ViewerAccountAdminFailure::invalidResponse);
}

QString requireAccountId(const Json *value)
{
    const std::optional<QString> id = adminText(value, 1, kMaxIdLength);
    if (!id || !isViewerAccountAdminId(*id)) {
        refuseAccountAnswer();
    }
    // Lower case throughout, so that ids can be compared as plain text whatever case the backend
    // used.
    return id->toLower();
}

// Null means the field is absent and gives none. A field that is present but malformed refuses the
// whole answer instead of passing as absent.
std::optional<QString> optionalAccountId(const Json *value)
{
    return value ? std::optional(requireAccountId(value)) : std::nullopt;
}

bool requireFlag(const Json &row, const char *key)
{
    const Json *value = adminField(row, key);
    if (!value || !value->is_boolean()) {
        refuseAccountAnswer();
    }
    return value->get<bool>();
}

// A count that cannot be read refuses the answer; taken as zero, it would hide projects or teams
// the account owns.
qint64 requireCount(const Json &row, const char *key)
{
    const std::optional<qint64> count = adminCount(adminField(row, key));
    if (!count) {
        refuseAccountAnswer();
    }
    return *count;
}

// A text of 1 to `maximum` code units without control characters.
QString requirePlainText(const Json *value, qsizetype maximum)
{
    const std::optional<QString> text = adminText(value, 1, maximum);
    if (!text || hasAdminControlCharacter(*text)) {
        refuseAccountAnswer();
    }
    return *text;
}

ViewerAccountStatus requireAccountStatus(const Json *value)
{
    const std::optional<QString> name = adminText(value, 1, kMaxReasonLength);
    // An optional without a value equals none of these names, so a missing or unreadable status
    // falls through to the refusal.
    if (name == u"active") {
        return ViewerAccountStatus::active;
    }
    if (name == u"blocked") {
        return ViewerAccountStatus::blocked;
    }
    if (name == u"deleting") {
        return ViewerAccountStatus::deleting;
    }
    refuseAccountAnswer();
}

ViewerAccountAdminAction requireAction(const Json *value)
{
    const std::optional<QString> name = adminText(value, 1, kMaxReasonLength);
    const std::optional<ViewerAccountAdminAction> action =
        name ? viewerAccountAdminActionNamed(*name) : std::nullopt;
    if (!action) {
        refuseAccountAnswer();
    }
    return *action;
}

ViewerAccountAdminResultStatus requireResultStatus(const Json *value)
{
    const std::optional<QString> name = adminText(value, 1, kMaxReasonLength);
    if (name == u"active") {
        return ViewerAccountAdminResultStatus::active;
    }
    if (name == u"blocked") {
        return ViewerAccountAdminResultStatus::blocked;
    }
    if (name == u"deleted") {
        return ViewerAccountAdminResultStatus::deleted;
    }
    if (name == u"pending") {
        return ViewerAccountAdminResultStatus::pending;
    }
    refuseAccountAnswer();
}

} // namespace

// These names go into the change request and are expected back in answers; note that deleteAccount
// is "delete". A value outside the enumeration gives an empty text.
QString viewerAccountAdminActionName(ViewerAccountAdminAction action)
{
    switch (action) {
    case ViewerAccountAdminAction::block:
        return QStringLiteral("block");
    case ViewerAccountAdminAction::unblock:
        return QStringLiteral("unblock");
    case ViewerAccountAdminAction::deleteAccount:
        return QStringLiteral("delete");
    }
    return {};
}

std::optional<ViewerAccountAdminAction> viewerAccountAdminActionNamed(const QString &name)
{
    // Searches by the names of the function above, so the two directions cannot drift apart. A new
    // action must be added to this list too, or its name will not be recognised.
    for (const auto action : { ViewerAccountAdminAction::block, ViewerAccountAdminAction::unblock,
             ViewerAccountAdminAction::deleteAccount }) {
        if (name == viewerAccountAdminActionName(action)) {
            return action;
        }
    }
    return std::nullopt;
}

// The status an action ends in once it is done, which ViewerAccountAdminResult::fromJson() holds
// the answer against.
ViewerAccountAdminResultStatus viewerAccountAdminFinalStatus(ViewerAccountAdminAction action)
{
    switch (action) {
    case ViewerAccountAdminAction::block:
        return ViewerAccountAdminResultStatus::blocked;
    case ViewerAccountAdminAction::unblock:
        return ViewerAccountAdminResultStatus::active;
    case ViewerAccountAdminAction::deleteAccount:
        return ViewerAccountAdminResultStatus::deleted;
    }
    return ViewerAccountAdminResultStatus::pending;
}

ViewerAccountAdminReview ViewerAccountAdminReview::fromJson(const Json &json)
{
    if (!json.is_object()) {
        refuseAccountAnswer();
    }
    ViewerAccountAdminReview review;
    review.accountStatus = requireAccountStatus(adminField(json, "account_status"));
    review.pendingRequestId = optionalAccountId(adminField(json, "pending_request_id"));
    if (const Json *action = adminField(json, "pending_action")) {
        review.pendingAction = requireAction(action);
    }
    // A pending request has both an id and an action, or neither: an id without an action could
    // not be told apart by what it does, so the answer is refused.
    if (review.pendingRequestId.has_value() != review.pendingAction.has_value()) {
        refuseAccountAnswer();
    }
    review.userId = requireAccountId(adminField(json, "user_id"));
    review.email = requirePlainText(adminField(json, "email"), kMaxEmailLength);
    review.isAdmin = requireFlag(json, "is_admin");
    review.canBlock = requireFlag(json, "can_block");
    review.canUnblock = requireFlag(json, "can_unblock");
    review.canDelete = requireFlag(json, "can_delete");
    // Optional, but when present it must be plain text of 1 to 80 code units.
    if (const Json *reason = adminField(json, "delete_block_reason")) {
        review.deleteBlockReason = requirePlainText(reason, kMaxReasonLength);
    }
    review.ownedProjectCount = requireCount(json, "owned_project_count");
    review.ownedTeamCount = requireCount(json, "owned_team_count");
    review.ownedStorageObjectCount = requireCount(json, "owned_storage_object_count");
    review.affectedSharedProjectCount = requireCount(json, "affected_shared_project_count");
    return review;
}

ViewerAccountAdminResult ViewerAccountAdminResult::fromJson(const Json &json)
{
    if (!json.is_object()) {
        refuseAccountAnswer();
    }
    ViewerAccountAdminResult result;
    result.action = requireAction(adminField(json, "action"));
    result.status = requireResultStatus(adminField(json, "status"));
    // The status must fit the action: for "block", "blocked" and "pending" are accepted, while
    // "active" or "deleted" refuses the answer.
    if (result.status != ViewerAccountAdminResultStatus::pending
        && result.status != viewerAccountAdminFinalStatus(result.action)) {
        refuseAccountAnswer();
    }
    result.requestId = requireAccountId(adminField(json, "request_id"));
    result.userId = requireAccountId(adminField(json, "user_id"));
    // Checked for its form but not kept: a malformed code refuses the answer, a well-formed one
    // leaves no trace in the result.
    if (const Json *code = adminField(json, "error_code")) {
        requirePlainText(code, kMaxReasonLength);
    }
    return result;
}

// Accepts either case, but requires a version digit from 1 to 5 and 8, 9, a or b at the start of
// the fourth group. "123e4567-e89b-12d3-a456-426614174000" passes with its 1 and a; a UUID of
// zeros does not.
bool isViewerAccountAdminId(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[a-fA-F0-9]{8}-[a-fA-F0-9]{4}-[1-5][a-fA-F0-9]{3}-[89abAB][a-fA-F0-9]{3}-"
                       "[a-fA-F0-9]{12}$"));
    return pattern.match(text).hasMatch();
}

QString newViewerAccountAdminRequestId(const SecureRandomSource &random)
{
    // Version 4 lies within the range the pattern above accepts, so a new id passes the check made
    // before a change is sent.
    return makeUuidV4(random);
}

} // namespace korvane
