// Sign-in over the real gateway: password and refresh grants, the user of a token, sign-out.
#include "support/cloud_test_server.h"

#include <gtest/gtest.h>

namespace korvane::testing {
namespace {

QByteArray body(const TestJson &value)
{
    return QByteArray::fromStdString(value.dump());
}

QByteArray text(const TestJson &value, const char *key)
{
    return QByteArray::fromStdString(value.value(key, ""));
}

// Sign-ups, sign-ins and confirmation forms at the gateway, each from the client the front
// names in X-Real-IP.
struct FromClient
{
    const CloudTestServer &server;

    TestHttpReply signUp(const char *client, const QString &address, const char *password) const
    {
        return server.sendAtGateway("POST", QStringLiteral("/auth/v1/signup"),
            body({ { "email", address.toStdString() }, { "password", password } }),
            { { "x-real-ip", client } });
    }
    TestHttpReply signIn(const char *client, const QString &address, const char *password) const
    {
        return server.sendAtGateway("POST", QStringLiteral("/auth/v1/token?grant_type=password"),
            body({ { "email", address.toStdString() }, { "password", password } }),
            { { "x-real-ip", client } });
    }
    // The form of a letter's link sent with the typed password.
    TestHttpReply confirm(const char *client, const QString &link, const char *password) const
    {
        const QUrl url(link);
        return server.sendAtGateway("POST", url.path() + u'?' + url.query(QUrl::FullyEncoded),
            "password=" + QUrl::toPercentEncoding(QString::fromUtf8(password)),
            { { "x-real-ip", client }, { "content-type", "application/x-www-form-urlencoded" } });
    }
};

TEST(CloudAuth, SignInRefreshesOnceAndSignOutEndsTheSession)
{
    CloudTestServer server;
    const QString id =
        server.createUser(QStringLiteral("Ana@Example.com"), QStringLiteral("geslo-123"));
    const TestJson session =
        server.signIn(QStringLiteral("ana@example.com"), QStringLiteral("geslo-123"));
    EXPECT_EQ(session["token_type"], "bearer");
    EXPECT_EQ(session["user"]["id"], id.toStdString());
    EXPECT_EQ(session["user"]["email"], "ana@example.com");
    EXPECT_GT(session["expires_at"].get<long long>(), 0);

    const TestHttpReply user =
        server.send("GET", QStringLiteral("/auth/v1/user"), {}, text(session, "access_token"));
    ASSERT_EQ(user.status, 200) << user.body.toStdString();
    EXPECT_EQ(user.json()["id"], id.toStdString());

    const QString refreshPath = QStringLiteral("/auth/v1/token?grant_type=refresh_token");
    const TestJson refreshBody{ { "refresh_token", session["refresh_token"] } };
    const TestHttpReply refreshed = server.send("POST", refreshPath, body(refreshBody));
    ASSERT_EQ(refreshed.status, 200) << refreshed.body.toStdString();
    const TestJson next = refreshed.json();
    EXPECT_NE(next["access_token"], session["access_token"]);
    EXPECT_NE(next["refresh_token"], session["refresh_token"]);

    const TestHttpReply logout =
        server.send("POST", QStringLiteral("/auth/v1/logout"), {}, text(next, "access_token"));
    EXPECT_EQ(logout.status, 204) << logout.body.toStdString();
    const TestHttpReply afterLogout =
        server.send("GET", QStringLiteral("/auth/v1/user"), {}, text(next, "access_token"));
    EXPECT_EQ(afterLogout.status, 401);
    EXPECT_EQ(afterLogout.json()["error_code"], "bad_jwt");
    const TestHttpReply deadRefresh = server.send(
        "POST", refreshPath, body(TestJson{ { "refresh_token", next["refresh_token"] } }));
    EXPECT_EQ(deadRefresh.status, 400);
    EXPECT_EQ(deadRefresh.json()["error_code"], "session_not_found");
}

// A token used again within the grace gets the successor its lost answer carried, as long as
// nobody used that; later, or after the successor's use, a second use ends the session.
TEST(CloudAuth, ARefreshTokenUsedTwiceGetsItsSuccessorOnlyWithinTheGrace)
{
    CloudTestServer server;
    server.createUser(QStringLiteral("bor@example.com"), QStringLiteral("geslo-123"));
    const QString path = QStringLiteral("/auth/v1/token?grant_type=refresh_token");
    const auto refresh = [&](const TestJson &session) {
        return server.send(
            "POST", path, body(TestJson{ { "refresh_token", session["refresh_token"] } }));
    };
    const auto signedIn = [&](const TestJson &session) {
        return server
                   .send("GET", QStringLiteral("/auth/v1/user"), {}, text(session, "access_token"))
                   .status
            == 200;
    };
    struct Case
    {
        const char *name;
        const char *beforeReuse; // SQL run before the second use, or none
        bool successorUsed;
        bool granted;
    };
    const Case cases[] = {
        { "right away", nullptr, false, true },
        { "after the grace",
            "UPDATE auth.refresh_tokens SET used_at = used_at - interval '31 s' "
            "WHERE used_at IS NOT NULL",
            false, false },
        { "after the successor was used", nullptr, true, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TestJson session =
            server.signIn(QStringLiteral("bor@example.com"), QStringLiteral("geslo-123"));
        const TestHttpReply first = refresh(session);
        ASSERT_EQ(first.status, 200) << first.body.toStdString();
        if (c.beforeReuse) {
            server.sql(c.beforeReuse);
        }
        TestJson latest = first.json();
        if (c.successorUsed) {
            const TestHttpReply next = refresh(latest);
            ASSERT_EQ(next.status, 200);
            latest = next.json();
        }
        const TestHttpReply second = refresh(session);
        if (c.granted) {
            ASSERT_EQ(second.status, 200) << second.body.toStdString();
            EXPECT_EQ(second.json()["access_token"], first.json()["access_token"]);
            EXPECT_EQ(second.json()["refresh_token"], first.json()["refresh_token"]);
            EXPECT_TRUE(signedIn(latest));
        } else {
            EXPECT_EQ(second.status, 400);
            EXPECT_EQ(second.json()["error_code"], "refresh_token_already_used");
            EXPECT_EQ(second.json()["code"], 400);
            // The copy's holder and the rightful one are both out.
            EXPECT_FALSE(signedIn(latest));
        }
    }
}

TEST(CloudAuth, RefusedSignInsCarryTheirCodes)
{
    CloudTestServer server;
    server.createUser(QStringLiteral("cene@example.com"), QStringLiteral("geslo-123"));
    // Dana signed up from the client that signs in below, and has not confirmed her address.
    ASSERT_EQ(server
                  .send("POST", QStringLiteral("/auth/v1/signup"),
                      body({ { "email", "dana@example.com" }, { "password", "geslo-123" } }))
                  .status,
        200);
    server.createUser(
        QStringLiteral("eva@example.com"), QStringLiteral("geslo-123"), { .banned = true });
    struct Case
    {
        const char *email;
        const char *password;
        const char *code;
        const char *message;
    };
    const Case cases[] = {
        { "cene@example.com", "napačno", "invalid_credentials", "Invalid login credentials" },
        { "nihče@example.com", "geslo-123", "invalid_credentials", "Invalid login credentials" },
        { "dana@example.com", "geslo-123", "email_not_confirmed", "Email not confirmed" },
        { "eva@example.com", "geslo-123", "user_banned", "User is banned" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.email);
        const TestHttpReply reply =
            server.send("POST", QStringLiteral("/auth/v1/token?grant_type=password"),
                body(TestJson{ { "email", c.email }, { "password", c.password } }));
        EXPECT_EQ(reply.status, 400);
        EXPECT_EQ(reply.json()["error_code"], c.code);
        EXPECT_EQ(reply.json()["msg"], c.message);
    }
}

// A block ends every session of the account; each of its devices, refreshing with whatever
// token it holds, learns that the account is blocked rather than that it must sign in again.
TEST(CloudAuth, ABlockedAccountsRefreshSaysItIsBlocked)
{
    CloudTestServer server;
    const QString id =
        server.createUser(QStringLiteral("iva@example.com"), QStringLiteral("geslo-123"));
    server.createUser(
        QStringLiteral("skrbnik@example.com"), QStringLiteral("geslo-123"), { .admin = true });
    const QString refreshPath = QStringLiteral("/auth/v1/token?grant_type=refresh_token");
    const auto refresh = [&](const TestJson &session) {
        return server.send(
            "POST", refreshPath, body(TestJson{ { "refresh_token", session["refresh_token"] } }));
    };
    const TestJson laptop =
        server.signIn(QStringLiteral("iva@example.com"), QStringLiteral("geslo-123"));
    const TestJson phone =
        server.signIn(QStringLiteral("iva@example.com"), QStringLiteral("geslo-123"));
    const TestHttpReply refreshed = refresh(phone);
    ASSERT_EQ(refreshed.status, 200) << refreshed.body.toStdString();

    const TestJson admin =
        server.signIn(QStringLiteral("skrbnik@example.com"), QStringLiteral("geslo-123"));
    const TestHttpReply blocked =
        server.send("POST", QStringLiteral("/functions/v1/korvane-account-admin"),
            body(TestJson{ { "request_id", "6f1d2c3b-4a5e-4f60-8a7b-9c0d1e2f3a4b" },
                { "user_id", id.toStdString() }, { "action", "block" },
                { "expected_email", "iva@example.com" } }),
            text(admin, "access_token"));
    ASSERT_EQ(blocked.status, 200) << blocked.body.toStdString();

    const struct
    {
        const char *device;
        TestJson session;
    } devices[] = { { "unused token", laptop }, { "used token", phone },
        { "its successor", refreshed.json() } };
    for (const auto &device : devices) {
        SCOPED_TRACE(device.device);
        const TestHttpReply reply = refresh(device.session);
        EXPECT_EQ(reply.status, 400);
        EXPECT_EQ(reply.json()["error_code"], "user_banned");
        EXPECT_EQ(reply.json()["msg"], "User is banned");
    }
}

// A sign-up's password signs in to nothing before its address is proven: the client that
// signed up is told to confirm the address first, any other client that the password is wrong,
// alike whether the address is new, signed up by somebody else or an account's. No sign-up
// changes the password of an account or of another sign-up.
TEST(CloudAuth, ASignInAfterASignUpAnswersAlikeWhateverTheAddressHolds)
{
    CloudTestServer server;
    const FromClient from{ server };
    const char *signedUpFrom = "198.51.100.7";
    const char *stranger = "203.0.113.5";
    server.createUser(QStringLiteral("racun@example.com"), QStringLiteral("geslo-racuna"));
    ASSERT_EQ(
        from.signUp(stranger, QStringLiteral("prijava@example.com"), "geslo-tujca").status, 200);
    const QString addresses[] = { QStringLiteral("nova@example.com"),
        QStringLiteral("prijava@example.com"), QStringLiteral("racun@example.com") };
    for (const QString &address : addresses) {
        SCOPED_TRACE(address.toStdString());
        ASSERT_EQ(from.signUp(signedUpFrom, address, "skupno-geslo").status, 200);
        const struct
        {
            const char *client;
            const char *code;
        } answers[] = { { signedUpFrom, "email_not_confirmed" },
            { "192.0.2.44", "invalid_credentials" } };
        for (const auto &answer : answers) {
            SCOPED_TRACE(answer.client);
            const TestHttpReply reply = from.signIn(answer.client, address, "skupno-geslo");
            EXPECT_EQ(reply.status, 400) << reply.body.toStdString();
            EXPECT_EQ(reply.json()["error_code"], answer.code);
        }
    }
    EXPECT_EQ(
        from.signIn(signedUpFrom, QStringLiteral("racun@example.com"), "geslo-racuna").status, 200);
    EXPECT_EQ(from.signIn(stranger, QStringLiteral("prijava@example.com"), "geslo-tujca")
                  .json()["error_code"],
        "email_not_confirmed");
}

// Strangers who sign the address up from other clients (here four /64s of one /62) keep its
// holder from neither a sign-up nor its proof. Past the mailbox's letters a sign-up is kept
// without a letter, and a letter already sent confirms it from the client that made it; the
// holder's own link works however many sign-ups come after it.
TEST(CloudAuth, StrangersOnOtherClientsNeverKeepTheHolderFromProvingTheAddress)
{
    CloudTestServer server;
    const FromClient from{ server };
    const char *holder = "198.51.100.7";
    const char *strangers[] = { "2001:db8:0:4::1", "2001:db8:0:5::1", "2001:db8:0:6::1",
        "2001:db8:0:7::1" };
    struct Case
    {
        const char *address;
        bool holderFirst;
    };
    const Case cases[] = { { "prvi@example.com", true }, { "zadnji@example.com", false } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address);
        const QString address = QString::fromLatin1(c.address);
        QString holdersLink;
        if (c.holderFirst) {
            ASSERT_EQ(from.signUp(holder, address, "geslo-imetnika").status, 200);
            holdersLink = server.newestLinkTo(address);
        }
        for (const char *stranger : strangers) {
            for (int signUp = 0; signUp < 5; ++signUp) {
                const TestHttpReply reply = from.signUp(stranger, address, "geslo-tujca");
                ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
            }
        }
        if (!c.holderFirst) {
            const TestHttpReply reply = from.signUp(holder, address, "geslo-imetnika");
            ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
        }
        EXPECT_EQ(server.lettersTo(address).size(), 20u) << "the mailbox's letters in an hour";

        // An hour later, one more stranger's sign-up.
        server.sql("UPDATE auth.signup_letters SET sent_at = sent_at - interval '61 minutes'");
        ASSERT_EQ(from.signUp(strangers[0], address, "geslo-tujca").status, 200);
        EXPECT_EQ(server.lettersTo(address).size(), 21u);

        // The holder's own link, opened anywhere; else the newest letter, from the holder's
        // client.
        const TestHttpReply confirmed = c.holderFirst
            ? server.submitConfirmation(holdersLink, QStringLiteral("geslo-imetnika"))
            : from.confirm(holder, server.newestLinkTo(address), "geslo-imetnika");
        EXPECT_EQ(confirmed.status, 200) << confirmed.body.toStdString();
        EXPECT_EQ(from.signIn(holder, address, "geslo-imetnika").status, 200);
        EXPECT_EQ(from.signIn(strangers[0], address, "geslo-tujca").json()["error_code"],
            "invalid_credentials");
    }
}

// By default a sign-up waits for its address to be confirmed on the page its letter's link
// opens, with the password chosen at sign-up; where the settings say so, it gives a session at
// once.
TEST(CloudAuth, SignUpWaitsForConfirmationOrGivesASession)
{
    CloudTestServer server;
    const TestJson challenge{ { "code_challenge", "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM" },
        { "code_challenge_method", "s256" } };
    TestJson request = challenge;
    request["email"] = "gal@example.com";
    request["password"] = "geslo-123";
    const TestHttpReply pending =
        server.send("POST", QStringLiteral("/auth/v1/signup"), body(request));
    ASSERT_EQ(pending.status, 200) << pending.body.toStdString();
    EXPECT_FALSE(pending.json().contains("access_token"));
    EXPECT_EQ(pending.json()["email"], "gal@example.com");
    EXPECT_TRUE(pending.json()["email_confirmed_at"].is_null());
    const std::vector<TestLetter> letters = server.lettersTo(QStringLiteral("gal@example.com"));
    ASSERT_EQ(letters.size(), 1u);
    EXPECT_EQ(letters[0].subject, u"Potrdite e-poštni naslov za Korvane");
    const QString link = server.newestLinkTo(QStringLiteral("gal@example.com"));
    ASSERT_FALSE(link.isEmpty()) << letters[0].body.toStdString();

    // Opening the link shows what confirming does and changes nothing; the form confirms.
    const TestHttpReply page = server.follow(link);
    EXPECT_EQ(page.status, 200) << page.body.toStdString();
    EXPECT_EQ(page.headers.at("content-type"), "text/html; charset=utf-8");
    EXPECT_TRUE(page.body.contains("gal@example.com")) << page.body.toStdString();
    EXPECT_EQ(server
                  .send("POST", QStringLiteral("/auth/v1/token?grant_type=password"),
                      body({ { "email", "gal@example.com" }, { "password", "geslo-123" } }))
                  .json()["error_code"],
        "email_not_confirmed");
    const TestHttpReply confirmed = server.submitConfirmation(link, QStringLiteral("geslo-123"));
    EXPECT_EQ(confirmed.status, 200) << confirmed.body.toStdString();
    EXPECT_EQ(confirmed.headers.at("content-type"), "text/plain; charset=utf-8");
    server.signIn(QStringLiteral("gal@example.com"), QStringLiteral("geslo-123"));

    // A sign-up with the confirmed address answers as one with a new address (the same keys,
    // no session, an id of no account) and changes nothing; the holder is told in a letter.
    request["password"] = "drugo-geslo-123";
    const TestHttpReply again =
        server.send("POST", QStringLiteral("/auth/v1/signup"), body(request));
    ASSERT_EQ(again.status, 200) << again.body.toStdString();
    const auto keysOf = [](const TestJson &user) {
        std::vector<std::string> keys;
        for (const auto &[key, value] : user.items()) {
            keys.push_back(key);
        }
        return keys;
    };
    EXPECT_EQ(keysOf(again.json()), keysOf(pending.json()));
    EXPECT_EQ(again.json()["email"], "gal@example.com");
    EXPECT_TRUE(again.json()["email_confirmed_at"].is_null());
    EXPECT_NE(again.json()["id"], server.sql("SELECT id::text FROM auth.users")[0][0].value());
    const std::vector<TestLetter> told = server.lettersTo(QStringLiteral("gal@example.com"));
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1].subject, u"Račun Korvane s tem naslovom že obstaja");
    EXPECT_FALSE(told[1].body.contains(server.url().toString())) << "no link to follow";
    server.signIn(QStringLiteral("gal@example.com"), QStringLiteral("geslo-123"));

    server.hook("POST", QStringLiteral("settings"), TestJson{ { "confirmEmail", false } });
    request["email"] = "fran@example.com";
    const TestHttpReply immediate =
        server.send("POST", QStringLiteral("/auth/v1/signup"), body(request));
    ASSERT_EQ(immediate.status, 200) << immediate.body.toStdString();
    EXPECT_TRUE(immediate.json().contains("access_token"));
    EXPECT_EQ(server.send("POST", QStringLiteral("/auth/v1/signup"), body(request)).status, 422)
        << "nobody else takes an address whose first holder got a session";
}

// An address is kept in one canonical form: forms of the same mailbox are one account and
// count together towards the letters' limit; characters no mail system takes are refused
// before anything is stored.
TEST(CloudAuth, FormsOfOneMailboxAreOneAddressAndUnmailableOnesAreRefused)
{
    CloudTestServer server;
    const auto signUp = [&](const QString &address) {
        return server.send("POST", QStringLiteral("/auth/v1/signup"),
            body({ { "email", address.toStdString() }, { "password", "geslo-123" } }));
    };
    const QString mailbox = QStringLiteral("nova@example.com");
    const QString sameMailbox[] = { QStringLiteral("Nova@Example.COM"),
        QStringLiteral("\"nova\"@example.com"), QStringLiteral("nova@example.com."),
        QStringLiteral(" nova@EXAMPLE.com "), QStringLiteral("\"no\\va\"@example.com") };
    for (const QString &address : sameMailbox) {
        SCOPED_TRACE(address.toStdString());
        const TestHttpReply reply = signUp(address);
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
        EXPECT_EQ(reply.json()["email"], mailbox.toStdString());
    }
    EXPECT_EQ(server.lettersTo(mailbox).size(), 5u);
    EXPECT_EQ(
        server.sql("SELECT string_agg(email, ' ') FROM auth.users")[0][0], mailbox.toStdString());
    const TestHttpReply limited = signUp(QStringLiteral("\"NOVA\"@example.com."));
    EXPECT_EQ(limited.status, 429) << limited.body.toStdString();
    EXPECT_EQ(limited.json()["error_code"], "over_email_send_rate_limit");

    const QString refused[] = { QStringLiteral("nova@example.com\u200b"),
        QStringLiteral("nova@example.com\u00a0"), QStringLiteral("no\u200bva@example.com"),
        QStringLiteral("\u00a0nova@example.com"), QStringLiteral("nova\u202e@example.com"),
        QStringLiteral("\"no va\"@example.com"), QStringLiteral("nova..x@example.com"),
        QStringLiteral(".nova@example.com"), QStringLiteral("nova@[127.0.0.1]"),
        QStringLiteral("nova@localhost"), QStringLiteral("nova@example..com"),
        QStringLiteral("nova@-example.com"), QStringLiteral("nova@example.com.."),
        QStringLiteral("nova(x)@example.com"), QString(65, u'n') + QStringLiteral("@example.com") };
    for (const QString &address : refused) {
        SCOPED_TRACE(address.toStdString());
        // At the gateway itself: as many sign-ups through the front would meet its own limit.
        const TestHttpReply reply = server.sendAtGateway("POST", QStringLiteral("/auth/v1/signup"),
            body({ { "email", address.toStdString() }, { "password", "geslo-123" } }), {});
        EXPECT_EQ(reply.status, 400) << reply.body.toStdString();
        EXPECT_EQ(reply.json()["error_code"], "validation_failed");
    }
    EXPECT_EQ(server.sql("SELECT count(*) FROM auth.users")[0][0], "1");

    // Signed up under one form, the account signs in under any of them.
    ASSERT_EQ(
        server.submitConfirmation(server.newestLinkTo(mailbox), QStringLiteral("geslo-123")).status,
        200);
    server.signIn(QStringLiteral("\"Nova\"@example.com."), QStringLiteral("geslo-123"));
}

// Accounts an earlier server stored under another form of their address (its text as typed,
// lower-cased) stay reachable after the upgrade: the upgrade rewrites each to its mailbox's
// canonical form, where two accounts name one mailbox the one confirmed first; the other keeps
// its text, or moves off the canonical form where it held it, and signs in with that as with
// the mailbox and its own password. Nothing is merged or deleted, and what was left or moved is
// listed for the operator.
TEST(CloudAuth, AccountsStoredInAnEarlierFormStayReachableAfterTheUpgrade)
{
    TestPostgresCluster &cluster = TestPostgresCluster::shared();
    const QString database = cluster.createDatabaseMigratedTo(QStringLiteral("0027"));
    const auto storedAccount = [&](const char *typed, const char *password, const char *confirmed) {
        const SqlRows created =
            cluster.query(database, "SELECT (auth.create_user($1, $2, true)).id::text",
                { std::string(typed), std::string(password) });
        cluster.query(database,
            "UPDATE auth.users SET confirmed_at = now() - $2::interval WHERE id = $1::uuid",
            { created[0][0], std::string(confirmed) });
        return *created[0][0];
    };
    const std::string ana = storedAccount("Ana@Šola.si", "geslo-ana", "9 days");
    const std::string bor = storedAccount("bor@example.com.", "geslo-bor", "9 days");
    const std::string cene = storedAccount("\"cene\"@example.com", "geslo-cene", "9 days");
    // One mailbox, two accounts: the one confirmed first keeps it; the later one, which held its
    // canonical form, moves to that form with its id after a "#", which names no mailbox.
    const std::string danaOld = storedAccount("dana@example.com.", "geslo-dana-1", "9 days");
    const std::string dana = storedAccount("dana@example.com", "geslo-dana-2", "1 day");
    // One mailbox, two accounts, neither in its canonical form: the first confirmed gets it.
    const std::string eva = storedAccount("\"eva\"@example.com", "geslo-eva-1", "9 days");
    const std::string evaLater = storedAccount("EVA@example.com.", "geslo-eva-2", "1 day");
    const std::string fran = storedAccount("fran@localhost", "geslo-fran", "9 days");
    // Ana's team, and its invitation of her address as it was typed then.
    const std::string team = *cluster.query(database,
        "INSERT INTO public.korvane_teams (name) VALUES ('Ekipa') "
        "RETURNING id::text")[0][0];
    cluster.query(database,
        "INSERT INTO public.korvane_team_members (team_id, user_id, role) "
        "VALUES ($1::uuid, $2::uuid, 'owner')",
        { team, bor });
    cluster.query(database,
        "INSERT INTO public.korvane_team_invitations (team_id, email, expires_at) "
        "VALUES ($1::uuid, 'ana@šola.si', now() + interval '1 day')",
        { team });

    CloudTestServer server(database);
    const std::string danaMoved = "dana@example.com#" + dana;
    const auto signIn = [&](const char *typed, const char *password) {
        return server.sendAtGateway("POST", QStringLiteral("/auth/v1/token?grant_type=password"),
            body({ { "email", typed }, { "password", password } }), {});
    };
    struct Case
    {
        const char *typed;
        const char *password;
        const std::string &account;
    };
    const Case reachable[] = {
        { "Ana@Šola.si", "geslo-ana", ana },
        { "ana@xn--ola-zza.si", "geslo-ana", ana },
        { "bor@example.com", "geslo-bor", bor },
        { "bor@example.com.", "geslo-bor", bor },
        { "cene@example.com", "geslo-cene", cene },
        { "dana@example.com", "geslo-dana-1", danaOld },
        { danaMoved.c_str(), "geslo-dana-2", dana },
        { "dana@example.com.", "geslo-dana-1", danaOld },
        { "\"Eva\"@example.com", "geslo-eva-1", eva },
        { "eva@example.com.", "geslo-eva-2", evaLater },
        { "fran@localhost", "geslo-fran", fran },
        // An account that gave up its mailbox still signs in with it and its own password.
        { "dana@example.com", "geslo-dana-2", dana },
        { "eva@example.com", "geslo-eva-2", evaLater },
    };
    for (const Case &c : reachable) {
        SCOPED_TRACE(c.typed);
        const TestHttpReply reply = signIn(c.typed, c.password);
        ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
        EXPECT_EQ(reply.json()["user"]["id"], c.account);
    }
    EXPECT_EQ(server.sql("SELECT count(*) FROM auth.users")[0][0], "8");
    EXPECT_EQ(server.sql("SELECT string_agg(email, ' ' ORDER BY email) FROM auth.users")[0][0],
        "ana@xn--ola-zza.si bor@example.com cene@example.com dana@example.com " + danaMoved
            + " eva@example.com eva@example.com. fran@localhost");
    const SqlRows kept = server.sql("SELECT row_id::text, outcome, coalesce(holder::text, '') "
                                    "FROM korvane_meta.address_rewrites "
                                    "WHERE source = 'auth.users' AND outcome <> 'rewritten' "
                                    "ORDER BY stored");
    const SqlRows expected{ { dana, "moved_mailbox_held", danaOld },
        { evaLater, "kept_mailbox_held", eva }, { fran, "kept_unmailable", "" } };
    EXPECT_EQ(kept, expected);

    // A sign-up of any form of an old account's mailbox meets that account.
    const TestHttpReply again = server.send("POST", QStringLiteral("/auth/v1/signup"),
        body({ { "email", "ANA@šola.si" }, { "password", "drugo-geslo" } }));
    ASSERT_EQ(again.status, 200) << again.body.toStdString();
    EXPECT_EQ(server.sql("SELECT count(*) FROM auth.users")[0][0], "8");
    const std::vector<TestLetter> told = server.lettersTo(QStringLiteral("ana@xn--ola-zza.si"));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].subject, u"Račun Korvane s tem naslovom že obstaja");

    // The invitation of her address as it was typed reaches her and shows it so.
    const QByteArray token = text(signIn("ana@šola.si", "geslo-ana").json(), "access_token");
    const TestHttpReply listed =
        server.send("POST", QStringLiteral("/rest/v1/rpc/viewer_team_list"), "{}", token);
    ASSERT_EQ(listed.status, 200) << listed.body.toStdString();
    const TestJson invitations = listed.json()["invitations"];
    ASSERT_EQ(invitations.size(), 1u) << listed.body.toStdString();
    EXPECT_EQ(invitations[0]["email"], "ana@šola.si");
    EXPECT_EQ(server
                  .send("POST", QStringLiteral("/rest/v1/rpc/viewer_team_accept"),
                      body({ { "p_invitation_id", invitations[0]["id"] } }), token)
                  .status,
        200);
}

TEST(CloudAuth, EveryRouteNeedsThePublishableKey)
{
    CloudTestServer server;
    const TestHttpReply reply =
        server.send("POST", QStringLiteral("/auth/v1/token?grant_type=password"), "{}", {},
            { { "apikey", "kv_publishable_wrong" } });
    EXPECT_EQ(reply.status, 401);
}

TEST(CloudAuth, ExpiredAccessTokensAreRefused)
{
    CloudTestServer server;
    server.createUser(QStringLiteral("hana@example.com"), QStringLiteral("geslo-123"));
    const TestJson session =
        server.signIn(QStringLiteral("hana@example.com"), QStringLiteral("geslo-123"));
    server.sql("UPDATE auth.access_tokens SET expires_at = now() - interval '1 second'");
    EXPECT_EQ(server.send("GET", QStringLiteral("/auth/v1/user"), {}, text(session, "access_token"))
                  .status,
        401);
}

// A client that signs out after its access token expired, without refreshing first, still ends
// the session, whichever scope it names (none means global), also after housekeeping ran.
TEST(CloudAuth, ASignOutWithAnExpiredAccessTokenStillEndsTheSession)
{
    CloudTestServer server;
    server.createUser(QStringLiteral("ana@example.com"), QStringLiteral("geslo-123"));
    struct Case
    {
        const char *query;
        bool signedOutEnds; // the session whose token signs out
        bool otherEnds; // another session of the same user
    };
    const Case cases[] = {
        { "", true, true },
        { "?scope=global", true, true },
        { "?scope=local", true, false },
        { "?scope=others", false, true },
    };
    const QString refreshPath = QStringLiteral("/auth/v1/token?grant_type=refresh_token");
    const auto refreshes = [&](const TestJson &session) {
        return server
                   .send("POST", refreshPath,
                       body(TestJson{ { "refresh_token", session["refresh_token"] } }))
                   .status
            == 200;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        // The client refreshed once; then its token expired.
        const TestJson first =
            server.signInAtGateway(QStringLiteral("ana@example.com"), QStringLiteral("geslo-123"));
        const TestHttpReply refreshed = server.send(
            "POST", refreshPath, body(TestJson{ { "refresh_token", first["refresh_token"] } }));
        ASSERT_EQ(refreshed.status, 200) << refreshed.body.toStdString();
        const TestJson signedOut = refreshed.json();
        const TestJson other =
            server.signInAtGateway(QStringLiteral("ana@example.com"), QStringLiteral("geslo-123"));
        server.sql("UPDATE auth.access_tokens SET expires_at = expires_at - interval '2 hours'");
        server.hook("POST", QStringLiteral("housekeeping"));
        // Housekeeping keeps only the newest token of a session.
        EXPECT_EQ(server.sql("SELECT count(*) FROM auth.access_tokens "
                             "WHERE token_hash = encode(sha256(convert_to($1, 'UTF8')), 'hex')",
                      { first["access_token"].get<std::string>() })[0][0],
            "0");

        const TestHttpReply logout =
            server.send("POST", QStringLiteral("/auth/v1/logout") + QString::fromLatin1(c.query),
                {}, text(signedOut, "access_token"));
        EXPECT_EQ(logout.status, 204) << logout.body.toStdString();
        EXPECT_EQ(refreshes(signedOut), !c.signedOutEnds);
        EXPECT_EQ(refreshes(other), !c.otherEnds);
        // The expired token signs in to nothing else.
        EXPECT_EQ(
            server.send("GET", QStringLiteral("/auth/v1/user"), {}, text(signedOut, "access_token"))
                .status,
            401);
    }
}

} // namespace
} // namespace korvane::testing
