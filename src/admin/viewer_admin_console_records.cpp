/*
 * Checks and reads the console's answers: the shape of a list page, one user row, and the
 * installation rows for a set of users. Fields pass through the admin helpers, and a value that
 * does not fit becomes an invalidResponse exception, so a half-read record is not returned. A user
 * row can also go through ViewerAccountAdminReview::fromJson, whose own exception type is let
 * through. Installation rows are accepted only against the user ids that were asked for.
 */
#include "admin/admin_json_reading_p.h"
#include "admin/viewer_admin_console_page.h"
#include "admin/viewer_admin_console_user.h"
#include "admin/viewer_installation_observation.h"
#include "admin/viewer_installation_report.h"
#include "cloud/viewer_admin_console_exception.h"
#include "cloud/viewer_installation_identity.h"

#include <QRegularExpression>
#include <QSet>

namespace korvane {

namespace {

constexpr qsizetype kUserIdLength = 36;
constexpr qsizetype kObservedInstallationIdLength = 43;
constexpr qsizetype kMaxRowText = 200;

// Being noreturn, it lets callers dereference an optional or pointer right after the check that
// ends here.
[[noreturn]] void refuseConsoleAnswer()
{
    throw ViewerAdminConsoleException(ViewerAdminConsoleFailure::invalidResponse);
}

bool isConsoleUserId(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    // The length test is needed beside the pattern, because `$` also matches before a final line
    // feed: 36 good characters plus a line feed are 37 and fail here.
    return text.size() <= kUserIdLength && pattern.match(text).hasMatch();
}

// Stricter than isConsoleUserId: lower case only, versions 1 to 5 and the standard variant. One
// spelling per id lets parseList compare ids as plain strings.
bool isInstallationUserId(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^[a-f0-9]{8}-[a-f0-9]{4}-[1-5][a-f0-9]{3}-[89ab][a-f0-9]{3}-[a-f0-9]{12}$"));
    return text.size() == kUserIdLength && pattern.match(text).hasMatch();
}

// Missing or null gives none; otherwise a date of the strict profile.
std::optional<Instant> optionalConsoleDate(const Json &row, const char *key)
{
    const Json *value = adminField(row, key);
    if (!value) {
        return std::nullopt;
    }
    const std::optional<QString> text = adminText(value, 1, kMaxRowText);
    const std::optional<Instant> date = text ? readAdminTimestamp(*text) : std::nullopt;
    if (!date) {
        refuseConsoleAnswer();
    }
    return date;
}

// The field is checked first because optionalConsoleDate returns none only for an absent field;
// after that check it either returns a date or throws, so the dereference has a value.
Instant requireConsoleDate(const Json &row, const char *key)
{
    if (!adminField(row, key)) {
        refuseConsoleAnswer();
    }
    return *optionalConsoleDate(row, key);
}

// An empty text passes here but an absent field does not; limits on the content are left to the
// caller.
QString requireRowText(const Json &row, const char *key)
{
    const std::optional<QString> text = adminText(adminField(row, key), 0, kMaxRowText);
    if (!text) {
        refuseConsoleAnswer();
    }
    return *text;
}

} // namespace

// The returned pointer points into `json`, so the caller must keep that object alive while it
// walks the items.
std::pair<const Json *, qint64> readViewerAdminConsolePageShape(const Json &json)
{
    const Json *items = adminField(json, "items");
    const std::optional<qint64> total = adminCount(adminField(json, "total"));
    // The order matters: each pointer or optional is tested before it is used. The item limit is
    // the same for every Item type, so `int` merely names an instantiation. With 20 items a total
    // of 20 or 35 passes and 19 is refused.
    if (!items || !items->is_array()
        || qsizetype(items->size()) > ViewerAdminConsolePage<int>::kMaxItems || !total
        || *total < qint64(items->size())) {
        refuseConsoleAnswer();
    }
    return { items, *total };
}

ViewerAdminConsoleUser ViewerAdminConsoleUser::fromJson(const Json &json)
{
    if (!json.is_object()) {
        refuseConsoleAnswer();
    }
    ViewerAdminConsoleUser user;
    if (const Json *email = adminField(json, "email")) {
        const std::optional<QString> text = adminText(email, 0, kMaxEmailLength);
        if (!text) {
            refuseConsoleAnswer();
        }
        user.email = *text;
    }
    // The email is read first because the review needs a non-empty one. The test is for the key
    // itself, so a null account_status still sends the row to the review, which then decides. A
    // row without the key or without an email keeps the defaults: status unknown and no actions
    // allowed.
    std::optional<ViewerAccountAdminReview> review;
    if (json.contains("account_status") && !user.email.isEmpty()) {
        review = ViewerAccountAdminReview::fromJson(json);
    }
    const std::optional<QString> id = adminText(adminField(json, "user_id"), 1, kUserIdLength);
    if (!id || !isConsoleUserId(*id)) {
        refuseConsoleAnswer();
    }
    // The id is kept in the letter case of the row, not taken from the review, where it is lower
    // case.
    user.userId = *id;
    const Json *isAdmin = adminField(json, "is_admin");
    if (!isAdmin || !isAdmin->is_boolean()) {
        refuseConsoleAnswer();
    }
    user.isAdmin = isAdmin->get<bool>();
    user.createdAt = optionalConsoleDate(json, "created_at");
    user.lastSignInAt = optionalConsoleDate(json, "last_sign_in_at");
    if (review) {
        user.accountStatus = review->accountStatus;
        user.canBlock = review->canBlock;
        user.canUnblock = review->canUnblock;
        user.canDelete = review->canDelete;
        user.deleteBlockReason = review->deleteBlockReason;
        user.pendingRequestId = review->pendingRequestId;
        user.pendingAction = review->pendingAction;
    }
    return user;
}

// Bad ids here are the caller's mistake, so the failure is invalidInput and not invalidResponse.
// Repeats show up as a size difference: three ids with one repeated make a set of two, and the
// list is refused.
void ViewerInstallationObservation::validateUserIds(const QStringList &userIds)
{
    const QSet<QString> distinct(userIds.begin(), userIds.end());
    bool valid =
        !userIds.isEmpty() && userIds.size() <= kMaxUsers && distinct.size() == userIds.size();
    for (const QString &id : userIds) {
        valid = valid && isInstallationUserId(id);
    }
    if (!valid) {
        throw ViewerAdminConsoleException(ViewerAdminConsoleFailure::invalidInput);
    }
}

QList<ViewerInstallationObservation> ViewerInstallationObservation::parseList(
    const Json &json, const QStringList &userIds)
{
    // Checked again here, so a direct caller of the parser is held to the same rules as one that
    // comes through the transport.
    validateUserIds(userIds);
    const Json *items = adminField(json, "items");
    if (!items || !items->is_array() || qsizetype(items->size()) > kMaxRows) {
        refuseConsoleAnswer();
    }
    const QSet<QString> asked(userIds.begin(), userIds.end());
    QSet<QString> seen;
    QList<ViewerInstallationObservation> rows;
    for (const Json &item : *items) {
        ViewerInstallationObservation row = fromJson(item);
        // The same installation may appear once per channel. The parts cannot run into each other,
        // because fromJson has already fixed the user id at 36 characters and the installation id
        // at 43.
        const QString key = row.userId + u'/' + row.installationId + u'/' + row.channel;
        // One foreign or repeated row refuses the whole answer. A user with no rows at all is
        // accepted.
        if (!asked.contains(row.userId) || seen.contains(key)) {
            refuseConsoleAnswer();
        }
        seen.insert(key);
        rows.append(std::move(row));
    }
    return rows;
}

ViewerInstallationObservation ViewerInstallationObservation::fromJson(const Json &json)
{
    if (!json.is_object()) {
        refuseConsoleAnswer();
    }
    ViewerInstallationObservation row;
    row.userId = requireRowText(json, "user_id");
    row.installationId = requireRowText(json, "installation_id");
    row.channel = requireRowText(json, "channel");
    row.version = requireRowText(json, "version");
    const QString sourceCommit = requireRowText(json, "source_commit");
    const Instant firstSeenAt = requireConsoleDate(json, "first_seen_at");
    row.lastSeenAt = requireConsoleDate(json, "last_seen_at");
    const Json *buildNumber = adminField(json, "build_number");
    if (!isInstallationUserId(row.userId)
        || row.installationId.size() != kObservedInstallationIdLength
        || !ViewerInstallationIdentity::valid(row.installationId) || !buildNumber
        || !buildNumber->is_number_integer()) {
        refuseConsoleAnswer();
    }
    // An unsigned value above the signed range would turn negative in the cast: 2^64 - 1 would
    // become -1. Capping at 2^62 keeps it positive and huge for validBuild to judge, while a build
    // of 57 stays 57.
    const qint64 build = buildNumber->is_number_unsigned()
        ? qint64(std::min<quint64>(buildNumber->get<quint64>(), quint64(1) << 62))
        : buildNumber->get<qint64>();
    // The source commit and the first-seen time are read for these checks and not copied to the
    // row. Equal first and last times pass, as for an installation seen once.
    if (!ViewerInstallationReport::validBuild(row.version, build, row.channel, sourceCommit)
        || firstSeenAt.microsecondsSinceEpoch > row.lastSeenAt.microsecondsSinceEpoch) {
        refuseConsoleAnswer();
    }
    row.buildNumber = int(build);
    return row;
}

} // namespace korvane
