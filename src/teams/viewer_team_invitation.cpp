/*
 * Reads invitations and their e-mail records from JSON and answers which actions an invitation
 * allows at a given moment. Reading is all or nothing: the first bad member throws and no partial
 * record gets out. The action checks build on isPending, so a stored status of pending stops
 * counting once the expiry is reached, without any change to the record.
 */
#include "teams/viewer_team_invitation.h"

#include "cloud/viewer_team_exception.h"
#include "teams/viewer_team_json_reading_p.h"

namespace korvane {

namespace {

bool isBefore(const Instant &earlier, const Instant &later)
{
    return earlier.microsecondsSinceEpoch < later.microsecondsSinceEpoch;
}

} // namespace

ViewerTeamEmailAttempt ViewerTeamEmailAttempt::fromJson(const Json &value)
{
    const Json &row = team_json::object(value);
    ViewerTeamEmailAttempt attempt;
    attempt.attemptedAt = team_json::requiredDate(row, "attempted_at");
    attempt.status = team_json::emailStatus(row, "status");
    attempt.isReminder = team_json::boolean(row, "is_reminder");
    // These dates are read only to validate them; a malformed one fails the whole attempt although
    // neither is kept.
    team_json::date(row, "finished_at");
    team_json::date(row, "sent_at");
    return attempt;
}

ViewerTeamEmailResult ViewerTeamEmailResult::fromJson(const Json &value)
{
    const Json &row = team_json::object(value);
    if (team_json::member(row, "status").is_null()) {
        throw ViewerTeamException::invalidData();
    }
    ViewerTeamEmailResult result;
    result.status = team_json::emailStatus(row, "status");
    // notSent and failed are valid wire names but not valid answers here, so they are refused
    // after parsing.
    if (result.status != ViewerTeamEmailStatus::sending
        && result.status != ViewerTeamEmailStatus::sent
        && result.status != ViewerTeamEmailStatus::uncertain) {
        throw ViewerTeamException::invalidData();
    }
    // The time is mandatory only for sent. With the other two it may be missing, but a value that
    // is present must still parse.
    result.sentAt = team_json::date(row, "sent_at", result.status == ViewerTeamEmailStatus::sent);
    return result;
}

// The expiry moment itself is outside: with an expiry of 12:00:00 the invitation is pending at
// 11:59:59 and renewable at 12:00:00.
bool ViewerTeamInvitation::isPending(const Instant &now) const
{
    return status == ViewerTeamInvitationStatus::pending && isBefore(now, expiresAt);
}

// For a stored status of pending this is the exact opposite of isPending, so one of the two holds
// at any moment. Accepted and revoked invitations satisfy neither.
bool ViewerTeamInvitation::canRenew(const Instant &now) const
{
    return status == ViewerTeamInvitationStatus::expired
        || (status == ViewerTeamInvitationStatus::pending && !isBefore(now, expiresAt));
}

// A count of 2 still allows the third reminder, 3 does not. Without a next reminder time the
// answer is no, and that test must come before the dereference.
bool ViewerTeamInvitation::canRemind(const Instant &now) const
{
    return isPending(now) && emailStatus == ViewerTeamEmailStatus::sent
        && emailReminderCount < kMaxReminders && emailNextReminderAt
        && !isBefore(now, *emailNextReminderAt);
}

bool ViewerTeamInvitation::canEditProjects(const Instant &now) const
{
    return isPending(now) && emailStatus != ViewerTeamEmailStatus::sending
        && emailStatus != ViewerTeamEmailStatus::uncertain;
}

// Covers a first sending or a retry after failure; an e-mail already sent is repeated through
// canRemind instead.
bool ViewerTeamInvitation::canSendEmail(const Instant &now) const
{
    return isPending(now)
        && (emailStatus == ViewerTeamEmailStatus::notSent
            || emailStatus == ViewerTeamEmailStatus::failed);
}

ViewerTeamInvitation ViewerTeamInvitation::fromJson(const Json &value)
{
    const Json &row = team_json::object(value);
    ViewerTeamInvitation invitation;
    invitation.id = team_json::id(row, "id");
    invitation.teamId = team_json::id(row, "team_id");
    invitation.teamName = team_json::text(row, "team_name", 80);
    invitation.email = team_json::email(row);
    const Json &status = team_json::member(row, "status");
    // Unlike the e-mail status, this one has no default: a missing or non-string status ends as
    // invalidData.
    const std::optional<ViewerTeamInvitationStatus> readStatus = status.is_string()
        ? viewerTeamInvitationStatusFromWire(qStringFromJson(status))
        : std::nullopt;
    if (!readStatus) {
        throw ViewerTeamException::invalidData();
    }
    invitation.status = *readStatus;
    invitation.expiresAt = team_json::requiredDate(row, "expires_at");
    invitation.projects = team_json::list(row, "projects", ViewerTeamProjectRef::fromJson);
    invitation.emailStatus = team_json::emailStatus(row, "email_status");
    invitation.emailSentAt = team_json::date(row, "email_sent_at");
    // A missing version counts as 1, and an explicit 0 is refused.
    invitation.version = team_json::optionalInteger(row, "version", 1, 1);
    invitation.createdAt = team_json::date(row, "created_at");
    invitation.emailLastSentAt = team_json::date(row, "email_last_sent_at");
    invitation.emailNextReminderAt = team_json::date(row, "email_next_reminder_at");
    invitation.emailReminderCount = team_json::optionalInteger(row, "email_reminder_count");
    // list refuses null, so a missing history is skipped here and stays empty.
    if (!team_json::member(row, "email_history").is_null()) {
        invitation.emailHistory =
            team_json::list(row, "email_history", ViewerTeamEmailAttempt::fromJson);
    }
    for (const char *checked :
        { "updated_at", "accepted_at", "revoked_at", "email_attempted_at" }) {
        team_json::date(row, checked);
    }
    // The count is optional, but when present it must agree with the list: 3 beside two projects
    // is refused.
    const Json &projectCount = team_json::member(row, "project_count");
    if (!projectCount.is_null()
        && team_json::optionalInteger(row, "project_count") != invitation.projects.size()) {
        throw ViewerTeamException::invalidData();
    }
    return invitation;
}

} // namespace korvane
