// Removing a member from a team ends, at once, everything the member reached through the team;
// what the member brought stays the team's: the projects the member attached stay shared with
// those who hold grants to them, and the invitations the member issued stay the team's pending
// invitations, which its managers see and may revoke.
#include "../cloud/cloud_server_seeds.h"
#include "server_test_helpers.h"

#include <gtest/gtest.h>

namespace korvane::team_member_removal_test {
namespace {

using namespace korvane::testing;

TestJson projectOf(const ApiAccount &owner, const char *projectId)
{
    return TestJson::array(
        { { { "owner_id", owner.id.toStdString() }, { "project_id", projectId } } });
}

// The revision keys of the projects the account sees through its teams, by project id.
std::map<std::string, std::string> sharedWith(const ApiAccount &account)
{
    std::map<std::string, std::string> revisions;
    for (const TestJson &project : account.rpc("viewer_team_shared_projects", TestJson::object())
                                       .value("projects", TestJson::array())) {
        revisions[project.value("project_id", "")] = project["backup"].value("revision_key", "");
    }
    return revisions;
}

TEST(CloudTeamMemberRemoval, WhatTheMemberReachedEndsAndWhatTheyBroughtStays)
{
    CloudTestServer server;
    const ApiAccount ana(server, QStringLiteral("ana@example.com"));
    const ApiAccount cene(server, QStringLiteral("cene@example.com"));
    const ApiAccount bor(server, QStringLiteral("bor@example.com"));
    const QString house = ana.id + QStringLiteral("/hisa/tloris.bin");
    const QString kitchen = cene.id + QStringLiteral("/kuhinja/tloris.bin");
    seedRevision(server, ana.id, QStringLiteral("hisa"), QStringLiteral("Hiša"), 'a');
    seedRevision(server, cene.id, QStringLiteral("kuhinja"), QStringLiteral("Kuhinja"), 'b');
    ana.upload(house, "hisa");
    cene.upload(kitchen, "kuhinja");

    // Ana's team: Cene, an administrator, sees her house; he attached his kitchen, gave Bor
    // a view of it and invited Dana to it.
    const std::string team =
        ana.rpc("viewer_team_create", { { "p_name", "Ekipa" } }).value("id", "");
    for (const ApiAccount *member : { &cene, &bor }) {
        const TestJson invitation = ana.rpc("viewer_team_invite",
            { { "p_team_id", team }, { "p_email", member->email.toStdString() },
                { "p_projects", projectOf(ana, "hisa") } });
        member->rpc("viewer_team_accept", { { "p_invitation_id", invitation["id"] } });
    }
    ana.rpc("viewer_team_set_member",
        { { "p_team_id", team }, { "p_user_id", cene.id.toStdString() }, { "p_role", "admin" } });
    cene.rpc("viewer_team_attach_project",
        { { "p_team_id", team }, { "p_owner_id", cene.id.toStdString() },
            { "p_project_id", "kuhinja" } });
    cene.rpc("viewer_team_set_project_access",
        { { "p_team_id", team }, { "p_user_id", bor.id.toStdString() },
            { "p_owner_id", cene.id.toStdString() }, { "p_project_id", "kuhinja" },
            { "p_allowed", true } });
    const TestJson danasInvitation = cene.rpc("viewer_team_invite",
        { { "p_team_id", team }, { "p_email", "dana@example.com" },
            { "p_projects", projectOf(cene, "kuhinja") } });
    ASSERT_EQ(cene.readStatus(house), 200);

    ana.rpc("viewer_team_set_member",
        { { "p_team_id", team }, { "p_user_id", cene.id.toStdString() }, { "p_role", nullptr } });

    // Everything Cene reached through the team ends at once, and he acts for it no more.
    EXPECT_NE(cene.readStatus(house), 200);
    EXPECT_TRUE(sharedWith(cene).empty());
    EXPECT_EQ(
        cene.call("viewer_team_revoke_invitation", { { "p_invitation_id", danasInvitation["id"] } })
            .status,
        403);

    // His kitchen stays a project of the team: Bor still sees it, its next revision too.
    seedRevision(server, cene.id, QStringLiteral("kuhinja"), QStringLiteral("Kuhinja"), 'c');
    EXPECT_EQ(sharedWith(bor)["kuhinja"], std::string(64, 'c'));
    EXPECT_EQ(bor.readStatus(kitchen), 200);

    // The invitation he issued is the team's: Ana sees it pending, and Dana joins through it.
    const TestJson snapshot = ana.rpc("viewer_team_admin_snapshot", { { "p_team_id", team } });
    std::string danasStatus;
    for (const TestJson &invitation : snapshot["invitations"]) {
        if (invitation["id"] == danasInvitation["id"]) {
            danasStatus = invitation.value("status", "");
        }
    }
    EXPECT_EQ(danasStatus, "pending");
    const ApiAccount dana(server, QStringLiteral("dana@example.com"));
    dana.rpc("viewer_team_accept", { { "p_invitation_id", danasInvitation["id"] } });
    EXPECT_EQ(dana.readStatus(kitchen), 200);
}

} // namespace
} // namespace korvane::team_member_removal_test
