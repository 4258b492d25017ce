// A team invitation to an address without an account goes to whoever proves the address with
// the link of their own sign-up letter, never to whoever signs up with that address first.
#include "../cloud/cloud_server_seeds.h"
#include "server_test_helpers.h"

#include <gtest/gtest.h>

namespace korvane::invitation_address_test {
namespace {

using namespace korvane::testing;

const QString kInvited = QStringLiteral("nova@example.com");

// Ana's team with her project "hisa" (one stored object), and a pending invitation of
// kInvited to it.
struct InvitedAddress
{
    CloudTestServer server;
    ApiAccount owner{ server, QStringLiteral("ana@example.com") };
    QString object = owner.id + QStringLiteral("/hisa/tloris.bin");
    std::string invitationId;

    InvitedAddress()
    {
        seedRevision(server, owner.id, QStringLiteral("hisa"), QStringLiteral("Hiša"), 'a');
        owner.upload(object, "tloris");
        const TestJson team = owner.rpc("viewer_team_create", { { "p_name", "Ekipa" } });
        invitationId =
            owner
                .rpc("viewer_team_invite",
                    { { "p_team_id", team.value("id", "") }, { "p_email", kInvited.toStdString() },
                        { "p_projects",
                            TestJson::array({ { { "owner_id", owner.id.toStdString() },
                                { "project_id", "hisa" } } }) } })
                .value("id", "");
    }

    TestHttpReply rpc(const QByteArray &token, const char *name, const TestJson &parameters) const
    {
        return server.send("POST", QStringLiteral("/rest/v1/rpc/") + QLatin1String(name),
            jsonBody(parameters), token);
    }

    TestHttpReply signUp(const char *password) const
    {
        return server.send("POST", QStringLiteral("/auth/v1/signup"),
            jsonBody({ { "email", kInvited.toStdString() }, { "password", password } }));
    }

    TestHttpReply signIn(const char *password) const
    {
        return server.send("POST", QStringLiteral("/auth/v1/token?grant_type=password"),
            jsonBody({ { "email", kInvited.toStdString() }, { "password", password } }));
    }

    // What the account behind the token gets of the invitation: its listing, its acceptance
    // and the project's object, as statuses.
    struct Reach
    {
        bool listed = false;
        int accept = 0;
        int read = 0;
    };
    Reach reachOf(const QByteArray &token) const
    {
        const TestJson teams = rpc(token, "viewer_team_list", TestJson::object()).json();
        Reach reach;
        reach.listed = teams.value("invitations", TestJson::array()).size() == 1;
        reach.accept =
            rpc(token, "viewer_team_accept", { { "p_invitation_id", invitationId } }).status;
        reach.read = server.send("GET", ApiAccount::objectRoute(object), {}, token).status;
        return reach;
    }
};

TEST(CloudInvitationAddress, OnlyTheMailboxHolderTakesAnInvitationToANewAddress)
{
    InvitedAddress invited;

    // A stranger signs up with the invited address first: no session, only a letter to the
    // address, and no sign-in before its link is followed.
    const TestHttpReply stranger = invited.signUp("tujec-123");
    ASSERT_EQ(stranger.status, 200) << stranger.body.toStdString();
    EXPECT_FALSE(stranger.json().contains("access_token"));
    const QString strangersLink = invited.server.newestLinkTo(kInvited);
    ASSERT_FALSE(strangersLink.isEmpty());
    EXPECT_EQ(invited.signIn("tujec-123").json()["error_code"], "email_not_confirmed");

    // The mailbox's holder signs up too and follows the link of their own letter: the account
    // is theirs, with their password; the stranger's password and link no longer work.
    ASSERT_EQ(invited.signUp("imetnik-123").status, 200);
    const QString holdersLink = invited.server.newestLinkTo(kInvited);
    ASSERT_NE(holdersLink, strangersLink);
    const TestHttpReply confirmed = invited.server.follow(holdersLink);
    EXPECT_EQ(confirmed.status, 200) << confirmed.body.toStdString();
    EXPECT_EQ(invited.signIn("tujec-123").json()["error_code"], "invalid_credentials");
    EXPECT_EQ(invited.server.follow(strangersLink).status, 403);
    EXPECT_EQ(invited.server.follow(holdersLink).status, 403) << "a link works once";

    const TestHttpReply holder = invited.signIn("imetnik-123");
    ASSERT_EQ(holder.status, 200) << holder.body.toStdString();
    const InvitedAddress::Reach reach = invited.reachOf(accessToken(holder.json()));
    EXPECT_TRUE(reach.listed);
    EXPECT_EQ(reach.accept, 200);
    EXPECT_EQ(reach.read, 200);
}

TEST(CloudInvitationAddress, ASessionAtSignUpReachesNoInvitationBeforeTheAddressIsProven)
{
    InvitedAddress invited;
    invited.server.hook("POST", QStringLiteral("settings"), TestJson{ { "confirmEmail", false } });
    const TestHttpReply signedUp = invited.signUp("tujec-123");
    ASSERT_EQ(signedUp.status, 200) << signedUp.body.toStdString();
    const QByteArray token = accessToken(signedUp.json());
    ASSERT_FALSE(token.isEmpty()) << "this setting gives a session at once";
    EXPECT_TRUE(signedUp.json()["user"]["email_confirmed_at"].is_null());

    const InvitedAddress::Reach unproven = invited.reachOf(token);
    EXPECT_FALSE(unproven.listed);
    EXPECT_EQ(unproven.accept, 403);
    EXPECT_NE(unproven.read, 200);

    ASSERT_EQ(invited.server.follow(invited.server.newestLinkTo(kInvited)).status, 200);
    const InvitedAddress::Reach proven = invited.reachOf(token);
    EXPECT_TRUE(proven.listed);
    EXPECT_EQ(proven.accept, 200);
    EXPECT_EQ(proven.read, 200);
}

} // namespace
} // namespace korvane::invitation_address_test
