// A team invitation to an address without an account goes to whoever proves the address with
// the link of their own sign-up letter, never to whoever signs up with that address first; an
// invitation of any form of a mailbox is one of the mailbox.
#include "../cloud/cloud_server_seeds.h"
#include "server_test_helpers.h"

#include <QRegularExpression>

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
    // address, and no sign-in before its address is confirmed.
    const TestHttpReply stranger = invited.signUp("tujec-123");
    ASSERT_EQ(stranger.status, 200) << stranger.body.toStdString();
    EXPECT_FALSE(stranger.json().contains("access_token"));
    const QString strangersLink = invited.server.newestLinkTo(kInvited);
    ASSERT_FALSE(strangersLink.isEmpty());
    EXPECT_EQ(invited.signIn("tujec-123").json()["error_code"], "email_not_confirmed");

    // The mailbox's holder signs up too and confirms on the page of their own letter's link:
    // the account is theirs, with their password; the stranger's password and link no longer
    // work.
    ASSERT_EQ(invited.signUp("imetnik-123").status, 200);
    const QString holdersLink = invited.server.newestLinkTo(kInvited);
    ASSERT_NE(holdersLink, strangersLink);
    const TestHttpReply confirmed =
        invited.server.submitConfirmation(holdersLink, QStringLiteral("imetnik-123"));
    EXPECT_EQ(confirmed.status, 200) << confirmed.body.toStdString();
    EXPECT_EQ(invited.signIn("tujec-123").json()["error_code"], "invalid_credentials");
    EXPECT_EQ(invited.server.follow(strangersLink).status, 403);
    EXPECT_EQ(
        invited.server.submitConfirmation(holdersLink, QStringLiteral("imetnik-123")).status, 403)
        << "a link works once";

    const TestHttpReply holder = invited.signIn("imetnik-123");
    ASSERT_EQ(holder.status, 200) << holder.body.toStdString();
    const InvitedAddress::Reach reach = invited.reachOf(accessToken(holder.json()));
    EXPECT_TRUE(reach.listed);
    EXPECT_EQ(reach.accept, 200);
    EXPECT_EQ(reach.read, 200);
}

// A stranger who signs up with the address again and again neither uses up the letters its
// holder gets nor has a letter confirm the stranger's password: every letter says what it
// confirms, opening its link confirms nothing, and its page confirms only with the password of
// a sign-up, which the holder types.
TEST(CloudInvitationAddress, AStrangersLettersNeitherUseUpNorConfirmTheHolders)
{
    InvitedAddress invited;
    for (int letter = 0; letter < 5; ++letter) {
        ASSERT_EQ(invited.signUp("tujec-123").status, 200) << letter;
    }
    const std::vector<TestLetter> strangers = invited.server.lettersTo(kInvited);
    ASSERT_EQ(strangers.size(), 5u);
    const TestHttpReply limited = invited.signUp("tujec-123");
    EXPECT_EQ(limited.status, 429);
    EXPECT_EQ(limited.json()["error_code"], "over_email_send_rate_limit");
    // The front names the client, whatever the client says of itself.
    EXPECT_EQ(
        invited.server
            .send("POST", QStringLiteral("/auth/v1/signup"),
                jsonBody({ { "email", kInvited.toStdString() }, { "password", "tujec-123" } }), {},
                { { "x-real-ip", "203.0.113.9" } })
            .status,
        429);

    // The holder, from another client, still gets a letter.
    const QByteArray holdersClient = "198.51.100.7";
    const TestHttpReply holder =
        invited.server.sendAtGateway("POST", QStringLiteral("/auth/v1/signup"),
            jsonBody({ { "email", kInvited.toStdString() }, { "password", "imetnik-123" } }),
            { { "x-real-ip", holdersClient } });
    ASSERT_EQ(holder.status, 200) << holder.body.toStdString();
    const std::vector<TestLetter> letters = invited.server.lettersTo(kInvited);
    ASSERT_EQ(letters.size(), 6u);
    for (const TestLetter &letter : letters) {
        EXPECT_TRUE(letter.body.contains(u"z geslom, ki ste ga takrat izbrali v aplikaciji"))
            << letter.body.toStdString();
        EXPECT_TRUE(letter.body.contains(u"le z geslom, ki ga je izbral sam"))
            << letter.body.toStdString();
    }

    // Opening a stranger's link (as the holder, or a mail filter, would) confirms nothing.
    const QString strangersLink =
        QRegularExpression(QStringLiteral("https://\\S+")).match(strangers.front().body).captured();
    ASSERT_TRUE(strangersLink.contains(u"/auth/v1/verify?")) << strangersLink.toStdString();
    const TestHttpReply page = invited.server.follow(strangersLink);
    EXPECT_EQ(page.status, 200) << page.body.toStdString();
    EXPECT_EQ(invited.server.sql("SELECT count(*) FROM auth.users WHERE confirmed_at IS NOT NULL "
                                 "AND email = $1",
                  { kInvited.toStdString() })[0][0],
        "0");
    EXPECT_EQ(
        invited.server
            .sendAtGateway("POST", QStringLiteral("/auth/v1/token?grant_type=password"),
                jsonBody({ { "email", kInvited.toStdString() }, { "password", "imetnik-123" } }),
                { { "x-real-ip", holdersClient } })
            .json()["error_code"],
        "email_not_confirmed");

    // On that page, a password of no sign-up confirms nothing; the holder's own, sent from the
    // holder's client, confirms the address with it, whichever letter it came through.
    EXPECT_EQ(
        invited.server.submitConfirmation(strangersLink, QStringLiteral("ugibam-123")).status, 400);
    const QUrl link(strangersLink);
    const TestHttpReply confirmed = invited.server.sendAtGateway("POST",
        link.path() + u'?' + link.query(QUrl::FullyEncoded), "password=imetnik-123",
        { { "x-real-ip", holdersClient },
            { "content-type", "application/x-www-form-urlencoded" } });
    EXPECT_EQ(confirmed.status, 200) << confirmed.body.toStdString();
    EXPECT_EQ(invited.signIn("tujec-123").json()["error_code"], "invalid_credentials");
    const TestHttpReply signedIn = invited.signIn("imetnik-123");
    ASSERT_EQ(signedIn.status, 200) << signedIn.body.toStdString();
    EXPECT_TRUE(invited.reachOf(accessToken(signedIn.json())).listed);
}

// Where sign-up gives a session at once, that session reaches nothing of the invitation before
// the address is proven, and proving the address ends every session opened before the proof:
// those of whoever signed up before the holder as well as the holder's own.
TEST(CloudInvitationAddress, ASessionAtSignUpReachesNoInvitationAndEndsWithTheProof)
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

    // The setting goes back to proof first; the holder signs up and proves the address.
    invited.server.hook("POST", QStringLiteral("settings"), TestJson{ { "confirmEmail", true } });
    ASSERT_EQ(invited.signUp("imetnik-123").status, 200);
    const TestHttpReply proven = invited.server.submitConfirmation(
        invited.server.newestLinkTo(kInvited), QStringLiteral("imetnik-123"));
    ASSERT_EQ(proven.status, 200) << proven.body.toStdString();
    EXPECT_EQ(invited.server.send("GET", QStringLiteral("/auth/v1/user"), {}, token).status, 401);
    const TestHttpReply refresh =
        invited.server.send("POST", QStringLiteral("/auth/v1/token?grant_type=refresh_token"),
            jsonBody({ { "refresh_token", signedUp.json().value("refresh_token", "") } }));
    EXPECT_EQ(refresh.status, 400);
    EXPECT_EQ(refresh.json()["error_code"], "session_not_found");
    EXPECT_NE(invited.reachOf(token).read, 200);

    const TestHttpReply holder = invited.signIn("imetnik-123");
    ASSERT_EQ(holder.status, 200) << holder.body.toStdString();
    const InvitedAddress::Reach reach = invited.reachOf(accessToken(holder.json()));
    EXPECT_TRUE(reach.listed);
    EXPECT_EQ(reach.accept, 200);
    EXPECT_EQ(reach.read, 200);
}

// An invitation names the mailbox of the address the inviter typed, in whatever form: it reaches
// the account of that mailbox, meets its membership and the team's pending invitation to it,
// and its letter goes to the mailbox, while its answers show the address as typed. A text that
// names no mailbox is refused as an invalid address.
TEST(CloudInvitationAddress, AnInvitationOfAnyFormOfAMailboxReachesItsAccount)
{
    CloudTestServer server;
    const ApiAccount owner{ server, QStringLiteral("ana@example.com") };
    seedRevision(server, owner.id, QStringLiteral("hisa"), QStringLiteral("Hiša"), 'a');
    const std::string team =
        owner.rpc("viewer_team_create", { { "p_name", "Ekipa" } }).value("id", "");
    const auto invite = [&](const QString &typed) {
        return owner.call("viewer_team_invite",
            { { "p_team_id", team }, { "p_email", typed.toStdString() },
                { "p_projects",
                    TestJson::array({ { { "owner_id", owner.id.toStdString() },
                        { "project_id", "hisa" } } }) } });
    };
    const ApiAccount gal{ server, QStringLiteral("Gal@Šola.si") };
    const ApiAccount eva{ server, QStringLiteral("eva@example.com") };
    // Its lower case composes further: the address as the account shows it names it too.
    const ApiAccount alja{ server, QStringLiteral("\u0386\u0345LJA@example.com") };
    const QString shown = QString::fromStdString(alja.session["user"].value("email", ""));
    const std::pair<const ApiAccount *, QString> invitees[] = { { &gal,
                                                                    QStringLiteral("gal@šola.si") },
        { &eva, QStringLiteral("\"eva\"@example.com.") }, { &alja, shown } };
    for (const auto &[account, typed] : invitees) {
        SCOPED_TRACE(typed.toStdString());
        const TestHttpReply invited = invite(typed);
        ASSERT_EQ(invited.status, 200) << invited.body.toStdString();
        EXPECT_EQ(invited.json()["email"], typed.toStdString());
        const TestJson listed = account->rpc("viewer_team_list", TestJson::object());
        ASSERT_EQ(listed["invitations"].size(), 1u) << listed.dump();
        EXPECT_EQ(listed["invitations"][0]["id"], invited.json()["id"]);
        account->rpc("viewer_team_accept", { { "p_invitation_id", invited.json()["id"] } });
    }

    // Another form of a member's mailbox, or of one with a pending invitation, is no new one.
    EXPECT_EQ(invite(QStringLiteral("gal@xn--ola-zza.si")).json()["code"], "23505");
    const TestHttpReply bor = invite(QStringLiteral("bor@šola.si"));
    ASSERT_EQ(bor.status, 200) << bor.body.toStdString();
    EXPECT_EQ(invite(QStringLiteral("bor@xn--ola-zza.si.")).json()["code"], "23505");
    const TestHttpReply sent =
        server.send("POST", QStringLiteral("/functions/v1/korvane-team-invitation-email"),
            jsonBody({ { "invitation_id", bor.json()["id"] } }), owner.token());
    EXPECT_EQ(sent.status, 200) << sent.body.toStdString();
    EXPECT_EQ(server.lettersTo(QStringLiteral("bor@xn--ola-zza.si")).size(), 1u);

    const QString unmailable[] = { QStringLiteral("nova@example.com\u200b"),
        QStringLiteral("no\u00a0va@example.com"), QStringLiteral("nova..x@example.com"),
        QStringLiteral("nova@example..com") };
    for (const QString &typed : unmailable) {
        SCOPED_TRACE(typed.toStdString());
        const TestHttpReply refused = invite(typed);
        EXPECT_EQ(refused.status, 400) << refused.body.toStdString();
        EXPECT_EQ(refused.json()["code"], "22023");
    }
    EXPECT_EQ(server.sql("SELECT count(*) FROM public.korvane_team_invitations")[0][0], "4");
}

// The console finds an account by any form of its address, and an app invitation's letter goes
// to the mailbox its address names while its answers show the address as given; a text that
// names no mailbox is refused.
TEST(CloudInvitationAddress, TheConsoleFindsAndInvitesAMailboxInAnyForm)
{
    CloudTestServer server;
    const ApiAccount admin{ server, QStringLiteral("skrbnik@example.com"), { .admin = true } };
    const ApiAccount gal{ server, QStringLiteral("gal@šola.si") };
    const TestJson found = admin.rpc("admin_list_korvane_viewer_users",
        { { "p_query", "Gal@Šola.si" }, { "p_offset", 0 }, { "p_limit", 10 } });
    EXPECT_EQ(found["total"], 1) << found.dump();
    ASSERT_EQ(found["items"].size(), 1u) << found.dump();
    EXPECT_EQ(found["items"][0]["user_id"], gal.id.toStdString());

    const auto prepare = [&](const char *id, const QString &recipient) {
        return admin.call("viewer_admin_prepare_app_invitation",
            { { "p_invitation_id", id }, { "p_recipient_email", recipient.toStdString() },
                { "p_recipient_name", "" }, { "p_personal_message", "" } });
    };
    const char *const invitation = "6f1c2d3e-4a5b-4c6d-8e7f-0a1b2c3d4e5f";
    const TestHttpReply prepared = prepare(invitation, QStringLiteral("nova@šola.si"));
    ASSERT_EQ(prepared.status, 200) << prepared.body.toStdString();
    EXPECT_EQ(prepared.json()["recipient_email"], "nova@šola.si");
    const TestHttpReply sent =
        server.send("POST", QStringLiteral("/functions/v1/korvane-viewer-invitation-email"),
            jsonBody({ { "invitation_id", invitation } }), admin.token());
    ASSERT_EQ(sent.status, 200) << sent.body.toStdString();
    EXPECT_EQ(server.lettersTo(QStringLiteral("nova@xn--ola-zza.si")).size(), 1u);

    const TestHttpReply refused =
        prepare("7a1c2d3e-4a5b-4c6d-8e7f-0a1b2c3d4e5f", QStringLiteral("nova@example.com\u200b"));
    EXPECT_EQ(refused.status, 400) << refused.body.toStdString();
    EXPECT_EQ(refused.json()["code"], "22023");
}

// A text with an invisible character beside the letters names no mailbox: it looks like an
// account's address and would otherwise make an account and an invitation of its own.
TEST(CloudInvitationAddress, AnAddressWithAnInvisibleCharacterIsRefused)
{
    CloudTestServer server;
    const ApiAccount owner{ server, QStringLiteral("ana@example.com") };
    const ApiAccount nova{ server, QStringLiteral("nova@example.com") };
    seedRevision(server, owner.id, QStringLiteral("hisa"), QStringLiteral("Hiša"), 'a');
    const std::string team =
        owner.rpc("viewer_team_create", { { "p_name", "Ekipa" } }).value("id", "");
    for (const char16_t invisible : { u'\u034f', u'\ufe0f', u'\u3164', u'\u115f', u'\u180b' }) {
        const QString typed =
            QStringLiteral("no") + QChar(invisible) + QStringLiteral("va@example.com");
        SCOPED_TRACE(typed.toStdString());
        const TestHttpReply signedUp =
            server.sendAtGateway("POST", QStringLiteral("/auth/v1/signup"),
                jsonBody({ { "email", typed.toStdString() }, { "password", "tujec-123" } }), {});
        EXPECT_EQ(signedUp.status, 400) << signedUp.body.toStdString();
        EXPECT_EQ(signedUp.json()["error_code"], "validation_failed");
        const TestHttpReply invited = owner.call("viewer_team_invite",
            { { "p_team_id", team }, { "p_email", typed.toStdString() },
                { "p_projects",
                    TestJson::array({ { { "owner_id", owner.id.toStdString() },
                        { "project_id", "hisa" } } }) } });
        EXPECT_EQ(invited.status, 400) << invited.body.toStdString();
        EXPECT_EQ(invited.json()["code"], "22023");
    }
    EXPECT_EQ(server.sql("SELECT count(*) FROM auth.users")[0][0], "2");
}

// One mailbox, two accounts an earlier server stored under two of its texts, and a team
// invitation of its holder's address: whichever text each account held, and whether or not
// the earlier server had already rewritten the addresses, after the upgrade the account
// confirmed first keeps the mailbox, its invitation and the mailbox's pending sign-ups. The
// later account that held the mailbox's text still signs in, with a text that names no mailbox,
// and reaches nothing of the mailbox's.
TEST(CloudInvitationAddress, TheFirstConfirmedAccountKeepsItsMailboxThroughTheUpgrade)
{
    const char *const holdersText = "erin@bücher.de";
    const char *const mailbox = "erin@xn--bcher-kva.de";
    struct Case
    {
        const char *what;
        const char *lastVersion;
        bool laterConfirmed;
    };
    const Case cases[] = {
        { "addresses as typed, the later account confirmed", "0027", true },
        { "addresses as typed, the later account unconfirmed", "0027", false },
        { "addresses rewritten before, the later account confirmed", "0028", true },
        { "addresses rewritten before, the later account unconfirmed", "0028", false },
    };
    TestPostgresCluster &cluster = TestPostgresCluster::shared();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString database =
            cluster.createDatabaseMigratedTo(QString::fromLatin1(c.lastVersion));
        const auto storedAccount = [&](const char *text, const char *password, const char *age,
                                       bool confirmed) {
            const std::string id =
                *cluster.query(database, "SELECT (auth.create_user($1, $2, false)).id::text",
                    { std::string(text), std::string(password) })[0][0];
            cluster.query(database,
                "UPDATE auth.users SET created_at = now() - $2::interval, confirmed_at = CASE "
                "WHEN $3::boolean THEN now() - $2::interval END WHERE id = $1::uuid",
                { id, std::string(age), std::string(confirmed ? "true" : "false") });
            return id;
        };
        const std::string owner = storedAccount("ana@example.com", "geslo-ana", "90 days", true);
        const std::string holder = storedAccount(holdersText, "geslo-erin", "60 days", true);
        const std::string later = storedAccount(mailbox, "geslo-drugi", "1 day", c.laterConfirmed);
        if (!c.laterConfirmed) {
            // A sign-up of the mailbox waiting on the later account.
            cluster.query(database,
                "INSERT INTO auth.email_confirmations (token_hash, user_id, password_hash, "
                "expires_at) SELECT repeat('a', 64), id, password_hash, now() + interval '1 day' "
                "FROM auth.users WHERE id = $1::uuid",
                { later });
        }
        const std::string team = *cluster.query(database,
            "INSERT INTO public.korvane_teams (name) VALUES ('Ekipa') RETURNING id::text")[0][0];
        cluster.query(database,
            "INSERT INTO public.korvane_team_members (team_id, user_id, role) "
            "VALUES ($1::uuid, $2::uuid, 'owner')",
            { team, owner });
        // The invitation as the earlier server stored it: the typed text, or after its rewrite
        // the mailbox with the typed text beside it.
        const std::string invitation = *(std::string(c.lastVersion) == "0027"
                ? cluster.query(database,
                    "INSERT INTO public.korvane_team_invitations (team_id, email, expires_at) "
                    "VALUES ($1::uuid, $2, now() + interval '1 day') RETURNING id::text",
                    { team, std::string(holdersText) })
                : cluster.query(database,
                    "INSERT INTO public.korvane_team_invitations (team_id, email, typed_email, "
                    "expires_at) VALUES ($1::uuid, $2, $3, now() + interval '1 day') "
                    "RETURNING id::text",
                    { team, std::string(mailbox), std::string(holdersText) }))[0][0];

        CloudTestServer server(database);
        const auto signIn = [&](const std::string &text, const char *password) {
            return server.sendAtGateway("POST",
                QStringLiteral("/auth/v1/token?grant_type=password"),
                jsonBody({ { "email", text }, { "password", password } }), {});
        };
        const auto reach = [&](const QByteArray &token) {
            const TestHttpReply listed =
                server.send("POST", QStringLiteral("/rest/v1/rpc/viewer_team_list"), "{}", token);
            const TestHttpReply accepted =
                server.send("POST", QStringLiteral("/rest/v1/rpc/viewer_team_accept"),
                    jsonBody({ { "p_invitation_id", invitation } }), token);
            return std::pair(
                listed.json().value("invitations", TestJson::array()).size(), accepted.status);
        };

        if (c.laterConfirmed) {
            // The later account signs in with the text it holds now, as with the mailbox and its
            // own password, and reaches nothing of the mailbox's.
            const std::string laterText =
                *server.sql("SELECT email FROM auth.users WHERE id = $1::uuid", { later })[0][0];
            EXPECT_EQ(laterText, std::string(mailbox) + '#' + later);
            const TestHttpReply signedIn = signIn(laterText, "geslo-drugi");
            ASSERT_EQ(signedIn.status, 200) << signedIn.body.toStdString();
            EXPECT_EQ(signedIn.json()["user"]["id"], later);
            EXPECT_EQ(reach(accessToken(signedIn.json())), std::pair(size_t(0), 403));
            const TestHttpReply withMailbox = signIn(mailbox, "geslo-drugi");
            ASSERT_EQ(withMailbox.status, 200) << withMailbox.body.toStdString();
            EXPECT_EQ(withMailbox.json()["user"]["id"], later);
            EXPECT_EQ(reach(accessToken(withMailbox.json())), std::pair(size_t(0), 403));
        }
        if (!c.laterConfirmed) {
            EXPECT_EQ(server.sql("SELECT user_id::text FROM auth.email_confirmations "
                                 "WHERE token_hash = repeat('a', 64)"),
                SqlRows{ { holder } });
        }
        // The holder's sign-up again meets the holder's account, not the later one.
        ASSERT_EQ(server
                      .send("POST", QStringLiteral("/auth/v1/signup"),
                          jsonBody({ { "email", holdersText }, { "password", "novo-geslo" } }))
                      .status,
            200);
        EXPECT_EQ(server.sql("SELECT count(*) FROM auth.email_confirmations "
                             "WHERE user_id = $1::uuid",
                      { later })[0][0],
            "0");

        for (const char *text : { holdersText, mailbox }) {
            const TestHttpReply signedIn = signIn(text, "geslo-erin");
            EXPECT_EQ(signedIn.status, 200) << text << ' ' << signedIn.body.toStdString();
            EXPECT_EQ(signedIn.json()["user"]["id"], holder) << text;
        }
        EXPECT_EQ(reach(accessToken(signIn(holdersText, "geslo-erin").json())),
            std::pair(size_t(1), 200));
        EXPECT_EQ(server.sql("SELECT count(*) FROM public.korvane_team_members WHERE team_id = "
                             "$1::uuid AND user_id = $2::uuid AND status = 'active'",
                      { team, holder })[0][0],
            "1");
    }
}

// Two pending invitations of one team to one mailbox under two texts, as an earlier server
// stored them: after the upgrade the newer (the team's latest choice) names the mailbox and
// reaches its account, whichever held the mailbox's text before, and the older one expires.
TEST(CloudInvitationAddress, TheNewestPendingInvitationOfAMailboxStaysThroughTheUpgrade)
{
    TestPostgresCluster &cluster = TestPostgresCluster::shared();
    for (const char *lastVersion : { "0027", "0028" }) {
        SCOPED_TRACE(lastVersion);
        const bool rewritten = std::string(lastVersion) == "0028";
        const QString database = cluster.createDatabaseMigratedTo(QString::fromLatin1(lastVersion));
        cluster.query(
            database, "SELECT auth.create_user('erin@xn--bcher-kva.de', 'geslo-erin', true)");
        const std::string team = *cluster.query(database,
            "INSERT INTO public.korvane_teams (name) VALUES ('Ekipa') RETURNING id::text")[0][0];
        cluster.query(database,
            "INSERT INTO public.korvane_team_members (team_id, user_id, role) "
            "SELECT $1::uuid, (auth.create_user('ana@example.com', 'geslo-ana', true)).id, 'owner'",
            { team });
        const auto invitation = [&](const char *email, const char *age) {
            return *cluster.query(database,
                rewritten ? "INSERT INTO public.korvane_team_invitations (team_id, email, "
                            "typed_email, expires_at, created_at) VALUES ($1::uuid, $2, $2, "
                            "now() + interval '1 day', now() - $3::interval) RETURNING id::text"
                          : "INSERT INTO public.korvane_team_invitations (team_id, email, "
                            "expires_at, created_at) VALUES ($1::uuid, $2, "
                            "now() + interval '1 day', now() - $3::interval) RETURNING id::text",
                { team, std::string(email), std::string(age) })[0][0];
        };
        const std::string older = invitation("erin@xn--bcher-kva.de", "2 days");
        const std::string newer = invitation("erin@bücher.de", "1 day");

        CloudTestServer server(database);
        const TestHttpReply signedIn =
            server.sendAtGateway("POST", QStringLiteral("/auth/v1/token?grant_type=password"),
                jsonBody({ { "email", "erin@bücher.de" }, { "password", "geslo-erin" } }), {});
        ASSERT_EQ(signedIn.status, 200) << signedIn.body.toStdString();
        const TestHttpReply listed = server.send("POST",
            QStringLiteral("/rest/v1/rpc/viewer_team_list"), "{}", accessToken(signedIn.json()));
        const TestJson invitations = listed.json()["invitations"];
        ASSERT_EQ(invitations.size(), 1u) << listed.body.toStdString();
        EXPECT_EQ(invitations[0]["id"], newer);
        EXPECT_EQ(invitations[0]["email"], "erin@bücher.de");
        const SqlRows stored =
            server.sql("SELECT id::text, email, status "
                       "FROM public.korvane_team_invitations ORDER BY created_at");
        const SqlRows expected{ { older, "erin@xn--bcher-kva.de", "expired" },
            { newer, "erin@xn--bcher-kva.de", "pending" } };
        EXPECT_EQ(stored, expected);
        EXPECT_EQ(server.sql("SELECT coalesce(holder::text, '') FROM korvane_meta.address_rewrites "
                             "WHERE row_id = $1::uuid AND outcome = 'expired_duplicate'",
                      { older }),
            SqlRows{ { newer } });
    }
}

} // namespace
} // namespace korvane::invitation_address_test
