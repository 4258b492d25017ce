// Teams through the real gateway: an owner creates a team, invites by e-mail, the recipient
// accepts and sees the project until the end of its grant; nobody else reads anything of the
// team, and the role model, versions and names hold on the server.
#include "../cloud/cloud_await.h"
#include "../cloud/cloud_client_machine.h"
#include "../cloud/cloud_team_failures.h"
#include "cloud/supabase_viewer_cloud_transport.h"
#include "cloud/viewer_structure_gateway.h"
#include "team_owner_fixture.h"
#include "team_people_fixture.h"
#include "teams/shared_open/viewer_cloud_shared_projects.h"
#include "teams/supabase_viewer_team_service.h"
#include "teams/supabase_viewer_team_transport.h"
#include "transfer/viewer_cloud_revision_download.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korvane::team_service_end_to_end_test {

using namespace korvane::testing;

// Counts from the present moment, not from midnight: inDays(7) is seven times 24 hours ahead,
// since a UTC date has no daylight-saving shift. The value carries whole milliseconds.
Instant inDays(int days)
{
    return Instant::fromMilliseconds(
        QDateTime::currentDateTimeUtc().addDays(days).toMSecsSinceEpoch(), false);
}

TEST(TeamServiceEndToEnd, AnInvitedMemberAcceptsAndReadsTheProjectUntilTheEndOfTheGrant)
{
    TeamMachine machine;
    // The structure is published up front because the last step of this test loads it as the
    // member through ViewerStructureGateway and requires a value.
    machine.publishStructure();
    EXPECT_EQ(machine.team.name, QStringLiteral("Ekipa Sever"));
    EXPECT_EQ(machine.team.role, ViewerTeamRole::owner);

    const ViewerTeamInvitation invitation = await(machine.owner.teams->invite(
        QStringLiteral(" ANA@Primer.si"), { machine.hisa() }, machine.team.id));
    EXPECT_EQ(invitation.email, QStringLiteral("ana@primer.si"));
    EXPECT_EQ(invitation.emailStatus, ViewerTeamEmailStatus::notSent);
    // Sending is a call of its own that takes the invitation's id. Its effect is checked twice, in
    // the result given to the client and in the outbox table on the server.
    const ViewerTeamEmailResult sent =
        await(machine.owner.teams->sendInvitationEmail(invitation.id));
    EXPECT_EQ(sent.status, ViewerTeamEmailStatus::sent);
    EXPECT_TRUE(sent.sentAt.has_value());
    // The count is compared as text, because the sql helper hands cells back as strings: one mail
    // is "1".
    EXPECT_EQ(machine.server
                  .sql("SELECT count(*) FROM public.korvane_team_email_outbox WHERE recipient = $1",
                      { "ana@primer.si" })
                  .at(0)
                  .at(0),
        "1");
    // The next reminder waits a day.
    EXPECT_EQ(teamFailureOf(machine.owner.teams->sendInvitationReminder(invitation.id)),
        ViewerTeamFailure::rateLimited);

    // This person enters only after the invitation was made. The address alone links the two, as
    // invite was never given a user id.
    Person member(machine.server, machine.settings(), QStringLiteral("ana@primer.si"));
    const ViewerTeamOverview overview = await(member.teams->listTeams());
    ASSERT_EQ(overview.invitations.size(), 1);
    // An invitation is not yet a membership: the team appears in the member's list only after
    // accept.
    EXPECT_TRUE(overview.teams.isEmpty());
    // One entry stands for the one mail that went out; the reminder refused above has left no
    // trace in the history.
    EXPECT_EQ(overview.invitations.front().emailHistory.size(), 1);
    await(member.teams->accept(invitation.id));
    EXPECT_EQ(await(member.teams->listTeams()).teams.front().role, ViewerTeamRole::member);

    // The same instant is kept in a variable, so that the administrator's view and the member's
    // view below can both be compared with it.
    const Instant end = inDays(7);
    await(machine.owner.teams->setProjectAccessUntil(
        end, machine.hisa(), machine.team.id, member.id));
    // The owner's snapshot is loaded after the change, so it must show the new end of access, the
    // accepted invitation and the audit entry together.
    const ViewerTeamAdminSnapshot admin = await(machine.owner.teams->loadAdmin(machine.team.id));
    EXPECT_EQ(admin.members.size(), 2);
    EXPECT_TRUE(admin.hasAccess(member.id, machine.hisa()));
    // Exactly one grant is expected: setting an end for a project the invitation already named
    // leaves no second grant beside the first. The assertion also guards the front() calls that
    // follow.
    ASSERT_EQ(admin.grants.size(), 1);
    EXPECT_TRUE(admin.grants.front().expiresAt->isSameMoment(end));
    EXPECT_EQ(admin.invitations.front().status, ViewerTeamInvitationStatus::accepted);
    // The expiry change was the last action on the team, so finding it at the front means the
    // audit lists the newest entry first.
    EXPECT_EQ(admin.audit.front().action, QStringLiteral("project_access_expiry_changed"));

    // Now the same grant from the member's side: the listed project must carry the id of the
    // published revision and the same end of access.
    const QList<ViewerTeamSharedProject> shared = await(member.teams->listSharedProjects());
    ASSERT_EQ(shared.size(), 1);
    EXPECT_EQ(shared.front().backup.id, machine.revisionId);
    EXPECT_TRUE(shared.front().accessExpiresAt->isSameMoment(end));

    // The lambda holds a reference to member, so member has to outlive downloads. Being declared
    // earlier, it is destroyed later.
    ViewerCloudRevisionDownload downloads{ member.service->transport(),
        [&member] { return member.service->defaultCacheDirectory(); } };
    ViewerCloudSharedProjects opening{ *member.service, *member.teams, downloads };
    // Opening takes two steps: the owner, project and team ids are resolved to a shared project
    // first, and that answer is what openSharedProject downloads from.
    const std::shared_ptr<ViewerTeamOpenedProject> opened = await(opening.openSharedProject(
        await(member.teams->resolveSharedProject(machine.owner.id, kHisa, machine.team.id))));
    // The package is read before dispose, because disposing removes the download folder with the
    // file in it.
    QFile package(opened->packagePath());
    ASSERT_TRUE(package.open(QIODevice::ReadOnly));
    EXPECT_EQ(package.readAll(), QByteArray("paket hiše"));
    await(opened->dispose());

    // The gateway is a temporary, but it lives until the end of the full expression and so through
    // the whole await. The team id is passed along because the member reads somebody else's
    // structure by way of the team.
    const auto structure = await(
        ViewerStructureGateway(*member.service).load(machine.owner.id, kHisa, 0, machine.team.id));
    ASSERT_TRUE(structure.has_value());
}

TEST(TeamServiceEndToEnd, NobodyButAMemberWithAnActiveGrantReadsTheTeamsProject)
{
    TeamMachine machine;
    machine.publishStructure();
    // The object's name is derived from the package bytes, so these must be the bytes the fixture
    // published. With other bytes the path would name an object that does not exist, and the 403
    // checks below would say nothing about the team's package.
    const QString objectPath = machine.owner.id + QStringLiteral("/hisa/")
        + sha256Hex(QByteArray("paket hiše")) + QStringLiteral(".korvane");
    // Three ways of having no access: never in the team, taken out of it again, and still in it
    // with an expired grant. The last two join first, so that they really had access to lose.
    const std::unique_ptr<Person> outsider = machine.person(QStringLiteral("tujec@example.com"));
    const std::unique_ptr<Person> removed = machine.person(QStringLiteral("bivsi@example.com"));
    const std::unique_ptr<Person> ended = machine.person(QStringLiteral("potekel@example.com"));
    machine.join(*removed, removed->email);
    machine.join(*ended, ended->email);
    // An empty role removes the person from the team; the last check of this test sees it as an
    // empty list of teams.
    await(machine.owner.teams->setMemberRole(std::nullopt, machine.team.id, removed->id));
    // The end is written straight into the table, one second back on the database's own clock, so
    // the grant is already over and the test needs no waiting.
    machine.server.sql("UPDATE public.korvane_team_grants SET expires_at = now() - interval '1 "
                       "second' WHERE user_id = $1::uuid",
        { ended->id.toStdString() });

    for (Person *reader : { outsider.get(), removed.get(), ended.get() }) {
        SCOPED_TRACE(reader->id.toStdString());
        ViewerTeamService &teams = *reader->teams;
        EXPECT_EQ(
            teamFailureOf(teams.resolveSharedProject(machine.owner.id, kHisa, machine.team.id)),
            ViewerTeamFailure::permissionDenied);
        // Listing does not fail as the direct requests around it do: a reader without access gets
        // an empty list.
        EXPECT_TRUE(await(teams.listSharedProjects()).isEmpty());
        EXPECT_EQ(
            teamFailureOf(teams.loadAdmin(machine.team.id)), ViewerTeamFailure::permissionDenied);
        EXPECT_EQ(teamFailureOf(teams.reviewMemberAccess(machine.team.id, machine.owner.id)),
            ViewerTeamFailure::permissionDenied);
        // The two calls below name the server's functions directly on the reader's transport with
        // the true owner, project and team ids. The ids are correct, so the refusal can only
        // concern who is asking.
        EXPECT_EQ(
            teamFailureOf(reader->service->transport().teamRpc(
                QStringLiteral("korvane_structure_get"),
                Json{ { "p_owner_id", machine.owner.id.toStdString() }, { "p_project_id", "hisa" },
                    { "p_team_id", machine.team.id.toStdString() }, { "p_known_version", 0 } })),
            ViewerTeamFailure::permissionDenied);
        EXPECT_EQ(
            teamFailureOf(reader->service->transport().teamRpc(
                QStringLiteral("korvane_folder_archive_list"),
                Json{ { "p_owner_id", machine.owner.id.toStdString() }, { "p_project_id", "hisa" },
                    { "p_team_id", machine.team.id.toStdString() } })),
            ViewerTeamFailure::permissionDenied);

        // The requests below bypass the client classes and go to the gateway as plain HTTP, so
        // they need a bearer token of the reader's own.
        const QByteArray bearer = QByteArray::fromStdString(
            machine.server.signIn(reader->email, kPassword)["access_token"].get<std::string>());
        for (const char *table :
            { "korvane_teams", "korvane_team_members", "korvane_team_project_shares",
                "korvane_team_grants", "korvane_team_invitations", "korvane_team_audit" }) {
            const TestHttpReply read = machine.server.send("GET",
                QStringLiteral("/rest/v1/%1?select=*").arg(QString::fromLatin1(table)), {}, bearer);
            // Either answer gives away no row: the table is not reachable at all, or the query
            // succeeds and finds nothing for this reader. The table's name and the body are
            // printed to tell which one leaked.
            EXPECT_TRUE(read.status == 404 || read.body == "[]")
                << table << read.body.toStdString();
        }
        EXPECT_EQ(
            machine.server
                .send("GET",
                    QStringLiteral("/storage/v1/object/korvane-project-backups/") + objectPath, {},
                    bearer)
                .status,
            403);
        // Signing has to be refused as well as reading, because a signed link would hand out the
        // object to whoever holds it, without a bearer token.
        EXPECT_EQ(
            machine.server
                .send("POST",
                    QStringLiteral("/storage/v1/object/sign/korvane-project-backups/") + objectPath,
                    R"({"expiresIn":60})", bearer)
                .status,
            403);
    }
    // The member whose grant ended still sees the team, and nothing of its project.
    EXPECT_EQ(await(ended->teams->listTeams()).teams.size(), 1);
    // Removal goes further than an expired grant: the team itself is gone from the list.
    EXPECT_TRUE(await(removed->teams->listTeams()).teams.isEmpty());
}

TEST(TeamServiceEndToEnd, TheServerHoldsTheRoleModelVersionsNamesAndRecipients)
{
    TeamMachine machine;
    const std::unique_ptr<Person> firstAdmin = machine.person(QStringLiteral("prvi@example.com"));
    const std::unique_ptr<Person> secondAdmin = machine.person(QStringLiteral("drugi@example.com"));
    const std::unique_ptr<Person> member = machine.person(QStringLiteral("clan@example.com"));
    // Everybody joins as a plain member first; the two administrators are raised by the owner
    // afterwards, since accepting an invitation gives the member role.
    for (Person *joining : { firstAdmin.get(), secondAdmin.get(), member.get() }) {
        machine.join(*joining, joining->email);
    }
    for (const Person *admin : { firstAdmin.get(), secondAdmin.get() }) {
        await(
            machine.owner.teams->setMemberRole(ViewerTeamRole::admin, machine.team.id, admin->id));
    }

    // Administrators manage plain members only; nobody changes an owner or themselves.
    SupabaseViewerTeamService &admin = *firstAdmin->teams;
    const QString team = machine.team.id;
    // The attempts run from lowering a fellow administrator, through raising a member and removing
    // an administrator, to removing the owner. Each must be refused on its own, so that later
    // checks still find the roles unchanged.
    EXPECT_EQ(teamFailureOf(admin.setMemberRole(ViewerTeamRole::member, team, secondAdmin->id)),
        ViewerTeamFailure::permissionDenied);
    EXPECT_EQ(teamFailureOf(admin.setMemberRole(ViewerTeamRole::admin, team, member->id)),
        ViewerTeamFailure::permissionDenied);
    EXPECT_EQ(teamFailureOf(admin.setMemberRole(std::nullopt, team, secondAdmin->id)),
        ViewerTeamFailure::permissionDenied);
    EXPECT_EQ(teamFailureOf(admin.setMemberRole(std::nullopt, team, machine.owner.id)),
        ViewerTeamFailure::permissionDenied);
    // Even the owner cannot remove the owner, so the rule does not depend on the caller's rank.
    EXPECT_EQ(
        teamFailureOf(machine.owner.teams->setMemberRole(std::nullopt, team, machine.owner.id)),
        ViewerTeamFailure::permissionDenied);
    EXPECT_EQ(teamFailureOf(admin.setProjectAccess(true, machine.hisa(), team, machine.owner.id)),
        ViewerTeamFailure::permissionDenied);
    EXPECT_EQ(teamFailureOf(admin.attachProject(machine.hisa(), team)),
        ViewerTeamFailure::permissionDenied);
    EXPECT_EQ(teamFailureOf(member->teams->loadAdmin(team)), ViewerTeamFailure::permissionDenied);
    // The one change of this group that is allowed. It also puts member outside the team, which
    // the later checks on accepting and sending an invitation rely on.
    await(admin.setMemberRole(std::nullopt, team, member->id));

    // Invitations: a stale version, an acceptance by another account or an unconfirmed address.
    const ViewerTeamInvitation invitation =
        await(admin.invite(QStringLiteral("nov@example.com"), { machine.hisa() }, team));
    // The invitation object carries the version it was read with. The first update raises version
    // n to n + 1; the second passes the old object, still at n, and is refused as a conflict
    // instead of overwriting the newer project list.
    const ViewerTeamInvitation updated =
        await(admin.updateInvitation(invitation, { machine.hisa(inDays(3)) }));
    EXPECT_EQ(updated.version, invitation.version + 1);
    EXPECT_EQ(teamFailureOf(admin.updateInvitation(invitation, { machine.hisa() })),
        ViewerTeamFailure::conflict);
    // Knowing the invitation's id is not enough: this account has a different address.
    EXPECT_EQ(
        teamFailureOf(member->teams->accept(invitation.id)), ViewerTeamFailure::permissionDenied);
    // Here the address matches the invitation, and only its confirmation is taken away in the
    // database. The invitation must then be hidden from the list as well as impossible to accept.
    const std::unique_ptr<Person> unconfirmed = machine.person(QStringLiteral("nov@example.com"));
    machine.server.sql("UPDATE auth.users SET confirmed_at = NULL WHERE id = $1::uuid",
        { unconfirmed->id.toStdString() });
    EXPECT_TRUE(await(unconfirmed->teams->listTeams()).invitations.isEmpty());
    EXPECT_EQ(teamFailureOf(unconfirmed->teams->accept(invitation.id)),
        ViewerTeamFailure::permissionDenied);
    // Both attempts to accept have failed, so the invitation is still open, and a second one for
    // the same address and team conflicts with it.
    EXPECT_EQ(
        teamFailureOf(admin.invite(QStringLiteral("nov@example.com"), { machine.hisa() }, team)),
        ViewerTeamFailure::conflict);

    // The sender's states: not configured fails and is recorded; the outbox takes it again.
    machine.server.hook(
        "POST", QStringLiteral("team-email"), TestJson{ { "state", "not_configured" } });
    EXPECT_EQ(teamFailureOf(admin.sendInvitationEmail(updated.id)),
        ViewerTeamFailure::senderNotConfigured);
    // The sender is set back to the outbox before the retry, but the snapshot is loaded before
    // that retry; loaded afterwards, it would no longer show the failed state.
    machine.server.hook("POST", QStringLiteral("team-email"), TestJson{ { "state", "outbox" } });
    const ViewerTeamAdminSnapshot snapshot = await(admin.loadAdmin(team));
    EXPECT_EQ(snapshot.team.role, ViewerTeamRole::admin);
    // The row is looked up by id, not by position, because a snapshot keeps accepted invitations
    // too. The assertion below protects the dereference of the iterator.
    const auto failed = std::find_if(snapshot.invitations.cbegin(), snapshot.invitations.cend(),
        [&](const ViewerTeamInvitation &row) { return row.id == updated.id; });
    ASSERT_NE(failed, snapshot.invitations.cend());
    EXPECT_EQ(failed->emailStatus, ViewerTeamEmailStatus::failed);
    // A failed mail may be sent again, while one already sent may not: the same call succeeds once
    // and then gives a conflict.
    EXPECT_EQ(await(admin.sendInvitationEmail(updated.id)).status, ViewerTeamEmailStatus::sent);
    EXPECT_EQ(teamFailureOf(admin.sendInvitationEmail(updated.id)), ViewerTeamFailure::conflict);
    EXPECT_EQ(teamFailureOf(member->teams->sendInvitationEmail(updated.id)),
        ViewerTeamFailure::permissionDenied);

    // What the client never sends, the server refuses itself.
    const QByteArray bearer = QByteArray::fromStdString(
        machine.server.signIn(kOwnerEmail, kPassword)["access_token"].get<std::string>());
    const auto rpc = [&](const char *name, const TestJson &body) {
        return machine.server.send("POST",
            QStringLiteral("/rest/v1/rpc/") + QString::fromLatin1(name),
            QByteArray::fromStdString(body.dump()), bearer);
    };
    // The name ends in the control character DEL, 0x7f. The next call uses the bytes C2 85, the
    // UTF-8 form of U+0085, so control characters beyond ASCII must be caught too.
    EXPECT_EQ(
        rpc("viewer_team_create", TestJson{ { "p_name", "Ekipa\x7f" } }).json()["code"], "22023");
    EXPECT_EQ(rpc("viewer_team_create", TestJson{ { "p_name", "Ekipa\xc2\x85" } }).json()["code"],
        "22023");
    // The role owner cannot be given away, not even by the owner.
    EXPECT_EQ(rpc("viewer_team_set_member",
                  TestJson{ { "p_team_id", team.toStdString() },
                      { "p_user_id", firstAdmin->id.toStdString() }, { "p_role", "owner" } })
                  .json()["code"],
        "22023");
    // A control character inside the address is refused; the project list is empty but well
    // formed, so the address is the only odd value.
    EXPECT_EQ(rpc("viewer_team_invite",
                  TestJson{ { "p_team_id", team.toStdString() }, { "p_email", "a\x01@b.si" },
                      { "p_projects", TestJson::array() } })
                  .json()["code"],
        "22023");
}

} // namespace korvane::team_service_end_to_end_test
