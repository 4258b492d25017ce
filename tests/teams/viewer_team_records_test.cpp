/*
 * Checks how viewer team records are read from JSON: invitations, mail results, teams, members,
 * the admin snapshot, access reviews and project references. The usual pattern takes a valid row
 * from a shared builder, changes one thing, reads it with fromJson and compares the outcome that
 * readingOf returns. Cases next to a limit come in pairs where possible, so both the last accepted
 * and the first refused value are fixed. Other tests read a valid row and check the resulting
 * fields, or the answers that depend on a given instant.
 */
#include "cloud/viewer_team_exception.h"
#include "team_record_rows.h"
#include "teams/viewer_team_access_review.h"
#include "teams/viewer_team_admin_snapshot.h"
#include "teams/viewer_team_invitation.h"
#include "teams/viewer_team_overview.h"

#include <gtest/gtest.h>

#include <functional>

namespace korvane::viewer_team_records_test {

using namespace korvane::testing;

// The two outcomes the tables expect from readingOf: a row that is read without failure, and one
// refused as invalid data.
const QString accepted = QStringLiteral("accepted");
const QString invalid = QStringLiteral("invalidData");

// The parse result is dereferenced straight away, so the text must be a valid ISO 8601 date with a
// zone.
Instant at(const char *text)
{
    return *parseStrictIso8601(QString::fromLatin1(text));
}

TEST(ViewerTeamRecords, InvitationReadsEveryField)
{
    const ViewerTeamInvitation invitation = ViewerTeamInvitation::fromJson(invitationRow());
    EXPECT_EQ(invitation.id, kInvitationId);
    EXPECT_EQ(invitation.email, QStringLiteral("ana@primer.si"));
    EXPECT_EQ(invitation.status, ViewerTeamInvitationStatus::pending);
    // The expiry is held in local form, so the next check compares moments and not the written
    // fields. It then holds in whatever zone the test runs.
    EXPECT_FALSE(invitation.expiresAt.isUtc);
    EXPECT_TRUE(invitation.expiresAt.isSameMoment(at("2026-03-15T10:00:00Z")));
    // ASSERT stops the test here when the list is empty; calling front() on an empty list would be
    // undefined.
    ASSERT_EQ(invitation.projects.size(), 1);
    EXPECT_EQ(invitation.projects.front().projectName, QStringLiteral("Hiša"));
    EXPECT_EQ(invitation.emailStatus, ViewerTeamEmailStatus::sent);
    EXPECT_EQ(invitation.version, 3);
    ASSERT_EQ(invitation.emailHistory.size(), 1);
    EXPECT_FALSE(invitation.emailHistory.front().isReminder);
    EXPECT_EQ(invitation.emailHistory.front().status, ViewerTeamEmailStatus::sent);
}

TEST(ViewerTeamRecords, InvitationEdges)
{
    // Absent and malformed are different things in this table: version, project_count and
    // email_history may be missing, but a wrong value in them is refused. Whole numbers must also
    // be stored as integers, so 2.0 is refused just like 2.5. A null is accepted for email_sent_at
    // but not for expires_at.
    const std::vector<AnswerChange> cases{
        { "date of 51 characters",
            [](Json &row) {
                // The first part has 29 characters, the zeros add 21 and the Z one more, which
                // makes 51.
                row["created_at"] = "2026-03-01T10:00:00.000000000" + std::string(21, '0') + "Z";
            },
            invalid },
        { "date without zone", [](Json &row) { row["created_at"] = "2026-03-01T10:00:00"; },
            invalid },
        { "expires_at null", [](Json &row) { row["expires_at"] = nullptr; }, invalid },
        { "email_sent_at null", [](Json &row) { row["email_sent_at"] = nullptr; }, accepted },
        { "version 0", [](Json &row) { row["version"] = 0; }, invalid },
        { "version 2.0", [](Json &row) { row["version"] = 2.0; }, invalid },
        { "version missing", [](Json &row) { row.erase("version"); }, accepted },
        { "reminder count above a thousand million",
            [](Json &row) { row["email_reminder_count"] = 1000000001; }, invalid },
        { "reminder count 2.5", [](Json &row) { row["email_reminder_count"] = 2.5; }, invalid },
        { "reminder count 2.0", [](Json &row) { row["email_reminder_count"] = 2.0; }, invalid },
        { "reminder count -1", [](Json &row) { row["email_reminder_count"] = -1; }, invalid },
        { "project count unlike projects", [](Json &row) { row["project_count"] = 2; }, invalid },
        { "project count missing", [](Json &row) { row.erase("project_count"); }, accepted },
        { "status in capitals", [](Json &row) { row["status"] = "Pending"; }, invalid },
        { "status missing", [](Json &row) { row.erase("status"); }, invalid },
        { "e-mail without domain dot", [](Json &row) { row["email"] = "ana@primer"; }, invalid },
        { "e-mail status unknown", [](Json &row) { row["email_status"] = "queued"; }, invalid },
        { "history missing", [](Json &row) { row.erase("email_history"); }, accepted },
        { "history entry reminder as text",
            [](Json &row) { row["email_history"][0]["is_reminder"] = "false"; }, invalid },
        { "checked updated_at malformed", [](Json &row) { row["updated_at"] = "včeraj"; },
            invalid },
        { "1,001 projects",
            [](Json &row) {
                row["projects"] = Json::array();
                for (int index = 0; index < 1001; ++index) {
                    row["projects"].push_back(projectRefRow());
                }
                // Without this the old count would disagree with the 1,001 entries, and the row
                // would be refused for that reason instead of for the length of its list.
                row.erase("project_count");
            },
            invalid },
        { "project name of 81",
            [](Json &row) { row["projects"][0]["project_name"] = std::string(81, 'h'); }, invalid },
    };
    for (const AnswerChange &row : cases) {
        SCOPED_TRACE(row.what);
        // Each case starts from a fresh row, so a change cannot leak into the next one.
        Json json = invitationRow();
        row.change(json);
        EXPECT_EQ(readingOf([&] { ViewerTeamInvitation::fromJson(json); }), row.outcome);
    }
    // The table shows only whether a row is read; these checks fix the defaults that stand in for
    // missing fields.
    Json withoutStatus = invitationRow();
    withoutStatus.erase("email_status");
    EXPECT_EQ(
        ViewerTeamInvitation::fromJson(withoutStatus).emailStatus, ViewerTeamEmailStatus::notSent);
    // A missing version reads as 1, whereas an explicit 0 is refused in the table above.
    Json withoutVersion = invitationRow();
    withoutVersion.erase("version");
    EXPECT_EQ(ViewerTeamInvitation::fromJson(withoutVersion).version, 1);
}

TEST(ViewerTeamRecords, InvitationGettersCompareWithNow)
{
    ViewerTeamInvitation invitation = ViewerTeamInvitation::fromJson(invitationRow());
    // The two instants lie on either side of the moment from which a reminder is allowed: not yet
    // at 10:00, allowed at 10:05.
    const Instant beforeReminder = at("2026-03-02T10:00:00Z");
    const Instant afterReminder = at("2026-03-02T10:05:00Z");
    // This is exactly the expiry of the row, so the checks below show that the invitation stops
    // being pending, and becomes renewable, at that moment itself.
    const Instant afterExpiry = at("2026-03-15T10:00:00Z");
    EXPECT_TRUE(invitation.isPending(afterReminder));
    EXPECT_FALSE(invitation.canRemind(beforeReminder));
    EXPECT_TRUE(invitation.canRemind(afterReminder));
    EXPECT_TRUE(invitation.canEditProjects(afterReminder));
    // The row's mail is already sent, so the first sending is not offered again; a further message
    // is a reminder.
    EXPECT_FALSE(invitation.canSendEmail(afterReminder));
    EXPECT_FALSE(invitation.canRenew(afterReminder));
    EXPECT_FALSE(invitation.isPending(afterExpiry));
    EXPECT_TRUE(invitation.canRenew(afterExpiry));

    // From here on the same invitation is changed step by step, so each check also sees the
    // earlier changes and their order matters. Three reminders use up the allowance, even at a
    // time when one was allowed before.
    invitation.emailReminderCount = 3;
    EXPECT_FALSE(invitation.canRemind(afterReminder));
    // While the result of a sending is unknown, the projects of the invitation are locked.
    invitation.emailStatus = ViewerTeamEmailStatus::uncertain;
    EXPECT_FALSE(invitation.canEditProjects(afterReminder));
    // A failed sending opens the first sending again.
    invitation.emailStatus = ViewerTeamEmailStatus::failed;
    EXPECT_TRUE(invitation.canSendEmail(afterReminder));
    // The stored status counts on its own: expiresAt is still ahead, yet renewal is allowed and
    // sending is not, although the mail is still marked failed.
    invitation.status = ViewerTeamInvitationStatus::expired;
    EXPECT_TRUE(invitation.canRenew(afterReminder));
    EXPECT_FALSE(invitation.canSendEmail(afterReminder));
}

TEST(ViewerTeamRecords, EmailResultNeedsAFinishedKindOfSending)
{
    // A "sent" answer must carry its time, while "sending" and "uncertain" do without one. The
    // statuses "failed" and "not_sent" are refused here, although ViewerTeamEmailStatus has values
    // for both.
    const std::vector<std::pair<Json, QString>> cases{
        { Json{ { "status", "sent" }, { "sent_at", "2026-03-01T10:05:00Z" } }, accepted },
        { Json{ { "status", "sent" } }, invalid },
        { Json{ { "status", "sending" } }, accepted },
        { Json{ { "status", "uncertain" }, { "sent_at", nullptr } }, accepted },
        { Json{ { "status", "failed" } }, invalid },
        { Json{ { "status", "not_sent" } }, invalid },
        { Json::object(), invalid },
    };
    for (const auto &[answer, outcome] : cases) {
        SCOPED_TRACE(answer.dump());
        // The init-capture gives the lambda an ordinary reference, because C++17 does not let a
        // lambda capture a structured binding by its name.
        EXPECT_EQ(
            readingOf([&answer = answer] { ViewerTeamEmailResult::fromJson(answer); }), outcome);
    }
}

TEST(ViewerTeamRecords, TeamsAndOverview)
{
    // In an id the version digit opens the third group and the variant digit the fourth. The bad
    // ids differ from a valid one in just that digit, so their shape cannot be the reason for the
    // refusal.
    const std::vector<AnswerChange> cases{
        { "name of 80", [](Json &row) { row["name"] = std::string(80, 'e'); }, accepted },
        { "name of 81", [](Json &row) { row["name"] = std::string(81, 'e'); }, invalid },
        { "name of spaces", [](Json &row) { row["name"] = "   "; }, invalid },
        { "tab in name", [](Json &row) { row["name"] = "Ekipa\tSever"; }, invalid },
        { "DEL in name", [](Json &row) { row["name"] = "Ekipa\x7f"; }, invalid },
        { "upper-case id", [](Json &row) { row["id"] = "0A5E2B7C-1D3F-4E6A-8B9C-0D1E2F3A4B5C"; },
            accepted },
        { "version digit 0", [](Json &row) { row["id"] = "0a5e2b7c-1d3f-0e6a-8b9c-0d1e2f3a4b5c"; },
            invalid },
        { "version digit 9", [](Json &row) { row["id"] = "0a5e2b7c-1d3f-9e6a-8b9c-0d1e2f3a4b5c"; },
            invalid },
        { "variant digit 7", [](Json &row) { row["id"] = "0a5e2b7c-1d3f-4e6a-7b9c-0d1e2f3a4b5c"; },
            invalid },
        { "role in capitals", [](Json &row) { row["role"] = "Owner"; }, invalid },
    };
    for (const AnswerChange &row : cases) {
        SCOPED_TRACE(row.what);
        Json json = teamRow();
        row.change(json);
        EXPECT_EQ(readingOf([&] { ViewerTeam::fromJson(json); }), row.outcome);
    }
    // Capitals are not only accepted but kept: the id comes back as it was sent, so comparing it
    // with a lower-case form needs care.
    Json upper = teamRow();
    upper["id"] = "0A5E2B7C-1D3F-4E6A-8B9C-0D1E2F3A4B5C";
    EXPECT_EQ(
        ViewerTeam::fromJson(upper).id, QStringLiteral("0A5E2B7C-1D3F-4E6A-8B9C-0D1E2F3A4B5C"));

    const Json overview{ { "teams", Json::array({ teamRow("member") }) },
        { "invitations", Json::array({ invitationRow() }) } };
    EXPECT_EQ(ViewerTeamOverview::fromJson(overview).teams.front().role, ViewerTeamRole::member);
    // Both lists are required; a missing one is not read as empty.
    for (const char *missing : { "teams", "invitations" }) {
        Json partial = overview;
        partial.erase(missing);
        EXPECT_EQ(readingOf([&] { ViewerTeamOverview::fromJson(partial); }), invalid) << missing;
    }
}

TEST(ViewerTeamRecords, MembersKeepOnlyAUsableDisplayName)
{
    const ViewerTeamMember member =
        ViewerTeamMember::fromJson(memberRow(kMemberId, "admin", "ana@primer.si"));
    EXPECT_EQ(member.displayName, QStringLiteral("Ana Novak"));
    EXPECT_EQ(member.role, ViewerTeamRole::admin);
    EXPECT_TRUE(member.isActive);
    // A display name that cannot be used is dropped and the member is still read, unlike a team
    // name, where the same faults refuse the whole record. The limit lies between 160 and 161
    // characters.
    const std::vector<std::pair<Json, std::optional<QString>>> names{
        { Json(42), std::nullopt },
        { Json(std::string(161, 'a')), std::nullopt },
        { Json(std::string(160, 'a')), QString(160, u'a') },
        { Json("   "), std::nullopt },
        { Json(nullptr), std::nullopt },
    };
    for (const auto &[name, expected] : names) {
        SCOPED_TRACE(name.dump());
        Json row = memberRow(kMemberId, "member", "ana@primer.si");
        row["display_name"] = name;
        EXPECT_EQ(ViewerTeamMember::fromJson(row).displayName, expected);
    }
    Json revoked = memberRow(kMemberId, "member", "ana@primer.si");
    revoked["status"] = "revoked";
    EXPECT_FALSE(ViewerTeamMember::fromJson(revoked).isActive);
    // Only the display name is treated so leniently: an unknown status refuses the member.
    revoked["status"] = "removed";
    EXPECT_EQ(readingOf([&] { ViewerTeamMember::fromJson(revoked); }), invalid);
}

TEST(ViewerTeamRecords, AdminSnapshotHoldsTogether)
{
    const ViewerTeamAdminSnapshot snapshot = ViewerTeamAdminSnapshot::fromJson(adminSnapshotRow());
    const ViewerTeamProjectRef hisa = snapshot.projects.front();
    // The grant ends between these two instants, so access depends on the moment passed in and not
    // on the snapshot alone.
    EXPECT_TRUE(snapshot.hasAccess(kMemberId, hisa, at("2026-05-31T08:00:00Z")));
    EXPECT_FALSE(snapshot.hasAccess(kMemberId, hisa, at("2026-06-01T08:00:00Z")));
    // At a moment when the member has access this user has none, so the answer also depends on the
    // user.
    EXPECT_FALSE(snapshot.hasAccess(kTeamOwnerId, hisa, at("2026-05-31T08:00:00Z")));
    EXPECT_EQ(snapshot.audit.front().targetEmail, QStringLiteral("ana@primer.si"));

    // The parts must agree with each other: invitations belong to the snapshot's team, and each
    // grant names a listed user and a listed project. A plain member's own role is refused, while
    // an admin's is accepted. Audit addresses are exempt from the address check, so "sistem"
    // passes.
    const std::vector<AnswerChange> cases{
        { "own role member", [](Json &row) { row["team"]["role"] = "member"; }, invalid },
        { "own role admin", [](Json &row) { row["team"]["role"] = "admin"; }, accepted },
        { "invitation of another team",
            [](Json &row) {
                // A well-formed id, so the refusal comes from the mismatch and not from the id's
                // shape.
                row["invitations"][0]["team_id"] = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
            },
            invalid },
        { "grant for a user not listed",
            [](Json &row) { row["grants"][0]["user_id"] = "7c9e6679-7425-40de-944b-e07fc1f90ae7"; },
            invalid },
        { "grant for a project not listed",
            [](Json &row) { row["grants"][0]["project_id"] = "drugi"; }, invalid },
        { "audit e-mails are any text",
            [](Json &row) { row["audit"][0]["actor_email"] = "sistem"; }, accepted },
        { "audit without time", [](Json &row) { row["audit"][0].erase("created_at"); }, invalid },
        { "no grants", [](Json &row) { row.erase("grants"); }, invalid },
    };
    for (const AnswerChange &row : cases) {
        SCOPED_TRACE(row.what);
        Json json = adminSnapshotRow();
        row.change(json);
        EXPECT_EQ(readingOf([&] { ViewerTeamAdminSnapshot::fromJson(json); }), row.outcome);
    }
}

TEST(ViewerTeamRecords, AccessReviewNeedsItsBooleans)
{
    const ViewerTeamAccessReview review = ViewerTeamAccessReview::fromJson(accessReviewRow());
    ASSERT_EQ(review.projects.size(), 1);
    EXPECT_EQ(review.projects.front().otherTeams.front().teamName, QStringLiteral("Ekipa Jug"));
    EXPECT_FALSE(review.projects.front().isOwner);
    // A missing boolean is not taken as false, and the text "false" does not stand in for one.
    const std::vector<AnswerChange> cases{
        { "is_owner missing", [](Json &row) { row["projects"][0].erase("is_owner"); }, invalid },
        { "other access as text",
            [](Json &row) { row["projects"][0]["other_access_may_exist"] = "false"; }, invalid },
        { "other team id malformed",
            [](Json &row) { row["projects"][0]["other_teams"][0]["team_id"] = "ekipa"; }, invalid },
    };
    for (const AnswerChange &row : cases) {
        SCOPED_TRACE(row.what);
        Json json = accessReviewRow();
        row.change(json);
        EXPECT_EQ(readingOf([&] { ViewerTeamAccessReview::fromJson(json); }), row.outcome);
    }
}

TEST(ViewerTeamRecords, ProjectReferenceTravelsWithoutItsName)
{
    ViewerTeamProjectRef project = ViewerTeamProjectRef::fromJson(projectRefRow());
    // The comparison is on the exact text, so it also shows that an unset expiry writes no key at
    // all.
    EXPECT_EQ(writeJson(project.toJson()),
        "{\"owner_id\":\"" + kTeamOwnerId.toStdString() + "\",\"project_id\":\"hisa\"}");
    // The instant is made local first, yet it is written in UTC with three decimals: 10:00:00.5 at
    // +02:00 becomes 08:00:00.500Z.
    project.expiresAt = at("2026-06-01T10:00:00.5+02:00").toLocal();
    EXPECT_EQ(project.toJson()["expires_at"], "2026-06-01T08:00:00.500Z");
    // The key is built from owner and project id; the expiry just set does not change it.
    EXPECT_EQ(project.projectKey(), kTeamOwnerId + QStringLiteral("/hisa"));
}

} // namespace korvane::viewer_team_records_test
