// Accounts an earlier server kept under two forms of one mailbox: through the upgrade the one
// confirmed first keeps the mailbox, and the other still signs in with it, in any form, and its
// own password, is told so once by letter, and keeps all it had; no row an earlier sign-up
// stored stops the upgrade, and a step that cannot finish names the row that stops it.
#include "server_test_helpers.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace korvane::moved_account_test {
namespace {

using namespace korvane::testing;

// A database as an earlier server left it, with accounts stored as that server stored them
// (the text lower-cased and trimmed), hashed at the cheapest cost so that the tries stay quick.
struct EarlierDatabase
{
    TestPostgresCluster &cluster = TestPostgresCluster::shared();
    QString name;

    explicit EarlierDatabase(const char *lastVersion)
        : name(cluster.createDatabaseMigratedTo(QString::fromLatin1(lastVersion)))
    {
        cluster.query(name, "UPDATE auth.settings SET bcrypt_cost = 4");
    }

    // The account's id; `confirmedAgo` empty for one never confirmed.
    std::string account(const std::string &text, const char *password, const char *createdAgo,
        const char *confirmedAgo = "") const
    {
        const std::string id =
            *cluster.query(name, "SELECT (auth.create_user($1, $2, false)).id::text",
                { text, std::string(password) })[0][0];
        cluster.query(name,
            "UPDATE auth.users SET created_at = now() - $2::interval, "
            "confirmed_at = now() - nullif($3, '')::interval WHERE id = $1::uuid",
            { id, std::string(createdAgo), std::string(confirmedAgo) });
        return id;
    }
};

TestHttpReply signIn(const CloudTestServer &server, const std::string &text, const char *password)
{
    return server.sendAtGateway("POST", QStringLiteral("/auth/v1/token?grant_type=password"),
        jsonBody({ { "email", text }, { "password", password } }), {});
}

// The bcrypt work of a sign-in, 2^cost for each hashing (the testing migrations note them).
long long signInWork(const CloudTestServer &server, const std::string &text, const char *password)
{
    server.sql("DELETE FROM korvane_crypto.bcrypt_work");
    signIn(server, text, password);
    return std::stoll(*server.sql(
        "SELECT coalesce(sum(1::bigint << cost), 0) FROM korvane_crypto.bcrypt_work")[0][0]);
}

TEST(CloudMovedAccount, AMovedAccountSignsInWithItsMailboxAndIsToldOnce)
{
    struct Case
    {
        const char *what;
        const char *lastVersion;
        const char *appliedBefore; // a migration an earlier server applied before this upgrade
    };
    const Case cases[] = {
        { "addresses as typed", "0027", "" },
        { "addresses rewritten before, the later one holding the mailbox's text", "0029", "" },
        { "that later one already moved by an earlier server", "0029", "0030" },
    };
    const std::string mailbox = "erin@xn--bcher-kva.de";
    const std::string sharedMailbox = "lea@xn--bcher-kva.de";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const EarlierDatabase earlier(c.lastVersion);
        const std::string first =
            earlier.account("erin@bücher.de", "geslo-prvi", "90 days", "90 days");
        const std::string later = earlier.account(mailbox, "geslo-drugi", "20 days", "20 days");
        // Two accounts of one mailbox with one password: the mailbox's keeper signs in with it.
        const std::string sharedFirst =
            earlier.account("lea@bücher.de", "skupno-geslo", "90 days", "90 days");
        const std::string sharedLater =
            earlier.account(sharedMailbox, "skupno-geslo", "20 days", "20 days");
        // The later account is an active member of a team.
        const std::string owner =
            earlier.account("ana@example.com", "geslo-ana", "90 days", "90 days");
        const std::string team = *earlier.cluster.query(earlier.name,
            "INSERT INTO public.korvane_teams (name) VALUES ('Ekipa') RETURNING id::text")[0][0];
        earlier.cluster.query(earlier.name,
            "INSERT INTO public.korvane_team_members (team_id, user_id, role) "
            "VALUES ($1::uuid, $2::uuid, 'owner'), ($1::uuid, $3::uuid, 'member')",
            { team, owner, later });
        if (*c.appliedBefore != '\0') {
            earlier.cluster.migrateTo(earlier.name, QString::fromLatin1(c.appliedBefore));
        }

        const CloudTestServer server(earlier.name);
        const std::string forms[] = { mailbox, "erin@bücher.de", "ERIN@BÜCHER.DE",
            "  " + mailbox + "  ", "\"erin\"@xn--bcher-kva.de." };
        for (const std::string &form : forms) {
            SCOPED_TRACE(form);
            const TestHttpReply moved = signIn(server, form, "geslo-drugi");
            ASSERT_EQ(moved.status, 200) << moved.body.toStdString();
            EXPECT_EQ(moved.json()["user"]["id"], later);
            const TestHttpReply keeper = signIn(server, form, "geslo-prvi");
            ASSERT_EQ(keeper.status, 200) << keeper.body.toStdString();
            EXPECT_EQ(keeper.json()["user"]["id"], first);
            EXPECT_EQ(
                signIn(server, form, "ugibam-123").json()["error_code"], "invalid_credentials");
        }
        // The moved account keeps its team.
        const TestHttpReply teams =
            server.send("POST", QStringLiteral("/rest/v1/rpc/viewer_team_list"), "{}",
                accessToken(signIn(server, mailbox, "geslo-drugi").json()));
        ASSERT_EQ(teams.status, 200) << teams.body.toStdString();
        ASSERT_EQ(teams.json()["teams"].size(), 1u) << teams.body.toStdString();
        EXPECT_EQ(teams.json()["teams"][0]["id"], team);

        // One password for two accounts of a mailbox: the keeper's account opens with the
        // mailbox, the other with the text it holds now, which its letter names.
        EXPECT_EQ(
            signIn(server, "lea@bücher.de", "skupno-geslo").json()["user"]["id"], sharedFirst);
        const std::string sharedLaterText =
            *server.sql("SELECT email FROM auth.users WHERE id = $1::uuid", { sharedLater })[0][0];
        EXPECT_EQ(
            signIn(server, sharedLaterText, "skupno-geslo").json()["user"]["id"], sharedLater);

        // Each moved account's holder gets one letter at the mailbox, naming the text that
        // always reaches it; the keepers get none.
        const std::string laterText =
            *server.sql("SELECT email FROM auth.users WHERE id = $1::uuid", { later })[0][0];
        ASSERT_TRUE(waitUntil(
            [&] { return !server.lettersTo(QString::fromStdString(sharedMailbox)).empty(); },
            10000));
        const std::vector<TestLetter> letters = server.lettersTo(QString::fromStdString(mailbox));
        ASSERT_EQ(letters.size(), 1u);
        EXPECT_TRUE(letters[0].body.contains(QString::fromStdString(laterText)))
            << letters[0].body.toStdString();
        EXPECT_EQ(server.lettersTo(QString::fromStdString(sharedMailbox)).size(), 1u);
        EXPECT_EQ(server.sql("SELECT string_agg(user_id::text, ' ' ORDER BY user_id) "
                             "FROM auth.mail_outbox")[0][0],
            std::min(later, sharedLater) + ' ' + std::max(later, sharedLater));

        // A refusal costs as much whatever accounts the address has.
        const long long unknown = signInWork(server, "nihce@example.com", "ugibam-123");
        EXPECT_GT(unknown, 0);
        EXPECT_EQ(signInWork(server, "erin@bücher.de", "ugibam-123"), unknown);
        EXPECT_EQ(signInWork(server, "ana@example.com", "ugibam-123"), unknown);
        EXPECT_EQ(signInWork(server, laterText, "ugibam-123"), unknown);
    }
}

// A sign-up of an earlier version took any text without spaces, so an account may hold the text
// the upgrade would move another account to. The move takes another free text instead; the
// upgrade finishes and the moved account signs in with its mailbox.
TEST(CloudMovedAccount, APlantedAddressStopsNoUpgrade)
{
    for (const char *lastVersion : { "0027", "0029" }) {
        SCOPED_TRACE(lastVersion);
        const EarlierDatabase earlier(lastVersion);
        const std::string first =
            earlier.account("pat@bücher.de", "geslo-prvi", "90 days", "90 days");
        const std::string later =
            earlier.account("pat@xn--bcher-kva.de", "geslo-drugi", "20 days", "20 days");
        const std::string plantedText = "pat@xn--bcher-kva.de#" + later;
        const std::string planted = earlier.account(plantedText, "tujec-123", "10 days");

        const CloudTestServer server(earlier.name);
        EXPECT_EQ(server.sql("SELECT count(*) FROM korvane_meta.migrations "
                             "WHERE version IN ('0030', '0031')")[0][0],
            "2");
        const SqlRows accounts =
            server.sql("SELECT id::text, email FROM auth.users WHERE id IN ($1::uuid, $2::uuid, "
                       "$3::uuid) ORDER BY created_at",
                { first, later, planted });
        const SqlRows expected{ { first, "pat@xn--bcher-kva.de" }, { later, plantedText + "#2" },
            { planted, plantedText } };
        EXPECT_EQ(accounts, expected);
        for (const char *form : { "pat@xn--bcher-kva.de", "pat@bücher.de" }) {
            const TestHttpReply moved = signIn(server, form, "geslo-drugi");
            ASSERT_EQ(moved.status, 200) << form << ' ' << moved.body.toStdString();
            EXPECT_EQ(moved.json()["user"]["id"], later);
        }
        EXPECT_EQ(
            signIn(server, plantedText, "geslo-drugi").json()["error_code"], "invalid_credentials")
            << "the planted text names its own account";
    }
}

// Where a row cannot take the text the addresses' step gives it (here a rule an operator
// added), the upgrade stops before it changes anything, and its failure names the row.
TEST(CloudMovedAccount, AStepThatCannotFinishNamesTheRowThatStopsIt)
{
    const EarlierDatabase earlier("0029");
    earlier.account("pat@bücher.de", "geslo-prvi", "90 days", "90 days");
    const std::string later =
        earlier.account("pat@xn--bcher-kva.de", "geslo-drugi", "20 days", "20 days");
    earlier.cluster.query(earlier.name,
        "ALTER TABLE auth.users ADD CONSTRAINT no_hash CHECK (strpos(email, '#') = 0) NOT VALID");

    std::string failure;
    try {
        earlier.cluster.migrate(earlier.name);
    } catch (const std::runtime_error &error) {
        failure = error.what();
    }
    ASSERT_FALSE(failure.empty()) << "the upgrade went through";
    const QString log = QString::fromStdString(failure.substr(failure.rfind("see ") + 4));
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << log.toStdString();
    const QString said = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(said.contains(QString::fromStdString(later))) << said.toStdString();
    EXPECT_TRUE(said.contains(u"\"pat@xn--bcher-kva.de\"")) << said.toStdString();
    EXPECT_EQ(earlier.cluster.query(
                  earlier.name, "SELECT max(version) FROM korvane_meta.migrations")[0][0],
        "0029");

    // Without the rule the same upgrade finishes.
    earlier.cluster.query(earlier.name, "ALTER TABLE auth.users DROP CONSTRAINT no_hash");
    const CloudTestServer server(earlier.name);
    EXPECT_EQ(signIn(server, "pat@bücher.de", "geslo-drugi").json()["user"]["id"], later);
}

// An earlier server took any text at sign-up, so one holder may have kept many spellings of one
// mailbox. A refused sign-in of any address still checks at most three passwords, and every
// confirmed account still signs in with the text it signed in with before and with the text
// its letter names; the mailbox opens its keeper and one moved account.
TEST(CloudMovedAccount, ManySpellingsOfOneMailboxDoNotMultiplyTheCostOfARefusedSignIn)
{
    const std::string mailbox = "erin@xn--bcher-kva.de";
    const std::size_t keeper = 0; // confirmed first
    const std::size_t mailboxText = 16; // the account that held the mailbox's own text
    struct Case
    {
        const char *what;
        bool mailboxTextConfirmed;
        std::size_t openedByMailbox; // the moved account the mailbox opens
    };
    const Case cases[] = {
        { "the account moved off the mailbox's text, which it signed in with", true, mailboxText },
        { "that account never confirmed: the first confirmed", false, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const EarlierDatabase earlier("0027");
        struct Account
        {
            std::string spelling;
            std::string password;
            std::string id;
            bool confirmed = true;
        };
        std::vector<Account> accounts;
        for (const char *domain : { "bücher.de", "ｂücher.de", "xn--bcher-kva.de" }) {
            for (const char *root : { "", "." }) {
                for (const char *local : { "erin", "\"erin\"", "\"e\\rin\"", "\"er\\in\"" }) {
                    accounts.push_back({ std::string(local) + '@' + domain + root,
                        "geslo-" + std::to_string(accounts.size()), {} });
                }
            }
        }
        ASSERT_EQ(accounts.size(), 24u);
        ASSERT_EQ(accounts[mailboxText].spelling, mailbox);
        accounts[mailboxText].confirmed = c.mailboxTextConfirmed;
        for (std::size_t index = 0; index < accounts.size(); ++index) {
            const std::string ago = std::to_string(100 - index) + " days";
            accounts[index].id =
                earlier.account(accounts[index].spelling, accounts[index].password.c_str(),
                    ago.c_str(), accounts[index].confirmed ? ago.c_str() : "");
        }

        const CloudTestServer server(earlier.name);
        const auto opens = [&](const std::string &text, const std::string &password) {
            return signIn(server, text, password.c_str()).json()["user"]["id"];
        };

        // A refusal of an unrelated address, of the mailbox and of a moved account's text.
        const int cost = std::stoi(*server.sql("SELECT auth.password_reference_cost()")[0][0]);
        const long long unknown = signInWork(server, "nihce@example.com", "ugibam-123");
        EXPECT_GT(unknown, 0);
        EXPECT_LE(unknown, 3LL << cost) << "three checks at the reference cost";
        EXPECT_EQ(signInWork(server, mailbox, "ugibam-123"), unknown);
        EXPECT_EQ(signInWork(server, accounts[1].spelling, "ugibam-123"), unknown);

        for (const std::size_t index : { keeper, c.openedByMailbox }) {
            EXPECT_EQ(opens("ERIN@BÜCHER.DE", accounts[index].password), accounts[index].id);
        }
        std::map<std::string, const Account *> byId;
        for (const Account &account : accounts) {
            SCOPED_TRACE(account.spelling);
            byId[account.id] = &account;
            if (account.confirmed) {
                EXPECT_EQ(opens(account.spelling, account.password), account.id);
            }
        }

        // Each confirmed moved account's letter names the text that opens it: the last one it
        // quotes.
        const std::size_t moved = c.mailboxTextConfirmed ? 23 : 22;
        ASSERT_TRUE(waitUntil(
            [&] { return server.lettersTo(QString::fromStdString(mailbox)).size() >= moved; },
            10000));
        const std::vector<TestLetter> letters = server.lettersTo(QString::fromStdString(mailbox));
        ASSERT_EQ(letters.size(), moved);
        std::set<std::string> named;
        for (const TestLetter &letter : letters) {
            const qsizetype end = letter.body.lastIndexOf(u'«');
            const qsizetype start = letter.body.lastIndexOf(u'»', end);
            ASSERT_GE(start, 0) << letter.body.toStdString();
            const std::string text = letter.body.mid(start + 1, end - start - 1).toStdString();
            SCOPED_TRACE(text);
            const SqlRows holder =
                server.sql("SELECT id::text FROM auth.users WHERE email = $1", { text });
            ASSERT_EQ(holder.size(), 1u);
            const std::string id = *holder[0][0];
            ASSERT_TRUE(byId.count(id) != 0 && byId[id]->confirmed && id != accounts[keeper].id);
            EXPECT_EQ(opens(text, byId[id]->password), id);
            named.insert(id);
        }
        EXPECT_EQ(named.size(), moved);
    }
}

// A refused sign-in costs the same for an account and for an address without one, before the
// bcrypt cost changes, after it, and once some accounts have their passwords stored again at
// the new cost; a sign-in stores its password again at the current cost.
TEST(CloudMovedAccount, ARefusedSignInCostsTheSameWhateverTheCostOfItsHash)
{
    CloudTestServer server;
    server.createUser(QStringLiteral("ana@example.com"), QStringLiteral("geslo-ana"));
    server.createUser(QStringLiteral("bor@example.com"), QStringLiteral("geslo-bor"));
    const auto hashCost = [&](const char *email) {
        return server.sql("SELECT substr(password_hash, 5, 2) FROM auth.users WHERE email = $1",
            { std::string(email) })[0][0];
    };
    const auto expectAlike = [&](const char *when) {
        SCOPED_TRACE(when);
        const long long unknown = signInWork(server, "nihce@example.com", "ugibam-123");
        EXPECT_GT(unknown, 0);
        EXPECT_EQ(signInWork(server, "ana@example.com", "ugibam-123"), unknown);
        EXPECT_EQ(signInWork(server, "bor@example.com", "ugibam-123"), unknown);
    };
    expectAlike("before the change");
    server.sql("UPDATE auth.settings SET bcrypt_cost = 6");
    expectAlike("after the change");

    ASSERT_EQ(signIn(server, "ana@example.com", "geslo-ana").status, 200);
    EXPECT_EQ(hashCost("ana@example.com"), "06");
    EXPECT_EQ(hashCost("bor@example.com"), "04");
    ASSERT_EQ(signIn(server, "ana@example.com", "geslo-ana").status, 200);
    expectAlike("with hashes of both costs");
}

} // namespace
} // namespace korvane::moved_account_test
