// The app's cloud client against the real gateway: sign-in, the stored session across a
// restart, refresh, guarded and administration calls, sign-out and create-once uploads.
#include "base/service_failures.h"
#include "cloud/backend_client_failures.h"
#include "cloud/library/viewer_cloud_load_issue.h"
#include "cloud/supabase_viewer_cloud_transport.h"
#include "cloud/viewer_admin_console_exception.h"
#include "cloud/viewer_cloud_configuration.h"
#include "cloud/viewer_cloud_service.h"
#include "cloud/viewer_team_exception.h"
#include "cloud_await.h"
#include "cloud_client_machine.h"
#include "support/cloud_test_server.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using testing::await;
using testing::ClientMachine;
using testing::CloudTestServer;
using testing::kEmail;
using testing::kNamespace;
using testing::kPassword;
using testing::kSessionKey;
using testing::TestJson;

// Follows one session through its whole life. The order of the steps matters, since each one
// starts from the state the last one left in the machine's storage and on the server.
TEST(CloudClientEndToEnd, SessionLivesFromSignInThroughRestartAndRefreshToSignOut)
{
    ClientMachine machine;
    {
        // The service lives in its own block so that it is gone before the next start. A second
        // service started beside a living one would keep its session in memory, as the two-window
        // test below shows, and there would be no restart to check.
        auto service = machine.start();
        EXPECT_EQ(service->sessionStorageMode(), ViewerSessionStorageMode::remembered);
        EXPECT_FALSE(service->account());
        await(service->signIn(kEmail, kPassword));
        ASSERT_TRUE(service->account());
        EXPECT_EQ(service->account()->id, machine.userId);
        EXPECT_EQ(service->account()->email, kEmail);
    }
    ASSERT_TRUE(machine.storedSession());

    // The next start takes the stored session without asking the network and without moving
    // the generation.
    auto service = machine.start();
    // The transport belongs to the service, so this reference must not be used after the service
    // is reset further down.
    SupabaseViewerCloudTransport &transport = service->transport();
    ASSERT_TRUE(service->account());
    EXPECT_EQ(service->account()->id, machine.userId);
    EXPECT_EQ(transport.sessionGeneration(), 0u);

    // The spy is created after the restart, so it counts just the announcements that the refresh
    // causes.
    QSignalSpy accountChanges(&transport, &SupabaseViewerCloudTransport::accountChanged);
    // Both sessions are copied by value, because the refresh replaces the one the client holds.
    // The later copy is also needed after the service is gone.
    const BackendSession before = *transport.client().auth().currentSession();
    await(transport.client().auth().refreshSession());
    testing::settle();
    const BackendSession after = *transport.client().auth().currentSession();
    EXPECT_NE(after.accessToken, before.accessToken);
    // A refresh moves the generation from 0 to 1 although the account stays the same. Code that
    // compares generations must expect this, while code that listens for account changes hears
    // nothing.
    EXPECT_EQ(transport.sessionGeneration(), 1u);
    EXPECT_EQ(accountChanges.count(), 0) << "the same account is not announced again";

    // A guarded call runs as the signed-in user; so does the administration path.
    const Json echo = await(transport.teamRpc(QStringLiteral("korvane_test_echo"),
        Json{ { "p_text", "x'); drop table t;--" }, { "p_count", 3 }, { "p_flags", Json::object() },
            { "p_tags", Json::array({ "a" }) } }));
    EXPECT_EQ(echo["user"], machine.userId.toStdString());
    // The text comes back character for character, quote and semicolon included, so parameters
    // travel as data and do not become part of the SQL.
    EXPECT_EQ(echo["text"], "x'); drop table t;--");
    EXPECT_FALSE(await(service->isViewerAdmin()));

    await(service->signOut());
    EXPECT_FALSE(service->account());
    // The service is destroyed before the storage is read, so the check sees what a later start
    // would find.
    service.reset();
    EXPECT_FALSE(machine.storedSession());
    // Sends the last refresh token straight to the server, past the client. The client forgetting
    // its session would not be enough: the server has to refuse the token too.
    const testing::TestHttpReply deadRefresh =
        machine.server.send("POST", QStringLiteral("/auth/v1/token?grant_type=refresh_token"),
            QByteArray::fromStdString(
                TestJson{ { "refresh_token", after.refreshToken.toStdString() } }.dump()));
    EXPECT_EQ(deadRefresh.status, 400);
    EXPECT_EQ(deadRefresh.json()["error_code"], "session_not_found");
}

// Two windows of one user: the first remembers its sign-in, the second keeps its own in memory.
// The second's sign-out ends its own session only: the first's token still answers, and so does
// the token of its next refresh.
TEST(CloudClientEndToEnd, ASignOutInOneWindowLeavesTheOtherWindowSignedIn)
{
    ClientMachine machine;
    // The order of the two starts decides the roles. The first takes the remembered storage, and
    // the second, started while the first still lives, gets a session for its window only.
    auto first = machine.start();
    auto second = machine.start();
    ASSERT_EQ(first->sessionStorageMode(), ViewerSessionStorageMode::remembered);
    ASSERT_EQ(second->sessionStorageMode(), ViewerSessionStorageMode::windowOnly);
    // Two sign-ins of the same user create two sessions on the server, which is what lets one end
    // without the other.
    await(first->signIn(kEmail, kPassword));
    await(second->signIn(kEmail, kPassword));
    const Json echoParameters{ { "p_text", "t" }, { "p_count", 1 }, { "p_flags", Json::object() },
        { "p_tags", Json::array() } };
    // Reports a refusal with its message and returns false, so the test can go on to the later
    // steps instead of ending with an exception.
    const auto answersAsTheUser = [&](SupabaseViewerCloudTransport &transport) {
        try {
            const Json echo =
                await(transport.teamRpc(QStringLiteral("korvane_test_echo"), echoParameters));
            return echo["user"] == machine.userId.toStdString();
        } catch (const ViewerTeamException &failure) {
            ADD_FAILURE() << failure.message().toStdString();
            return false;
        }
    };

    await(second->signOut());
    EXPECT_FALSE(second->account());
    SupabaseViewerCloudTransport &transport = first->transport();
    ASSERT_TRUE(first->account());
    EXPECT_TRUE(answersAsTheUser(transport)) << "the first window's token no longer answers";
    try {
        // A token that still answers is not proof enough, since its session could already be
        // unable to renew itself. The refresh checks that the session itself is alive.
        await(transport.client().auth().refreshSession());
    } catch (const BackendAuthFailure &failure) {
        ADD_FAILURE() << "the first window's refresh was refused: "
                      << failure.message().toStdString();
    }
    testing::settle();
    ASSERT_TRUE(first->account()) << "the first window's refresh signed it out";
    EXPECT_TRUE(answersAsTheUser(transport));
    // Two sign-ins less one sign-out leave one open session. The refresh of the first window
    // continues its session and adds none, otherwise the count would be 2.
    EXPECT_EQ(machine.server.sql("SELECT count(*) FROM auth.sessions WHERE revoked_at IS NULL")
                  .at(0)
                  .at(0),
        "1")
        << "the second window's session was not ended";
}

TEST(CloudClientEndToEnd, ARefreshWhoseAnswerWasLostKeepsTheUserSignedIn)
{
    ClientMachine machine;
    auto service = machine.start();
    await(service->signIn(kEmail, kPassword));
    SupabaseViewerCloudTransport &transport = service->transport();
    BackendAuthClient &auth = transport.client().auth();
    const BackendSession before = *auth.currentSession();

    // The server refreshes, and the connection drops before its answer. The request is sent
    // again with the same refresh token (by the network layer at once, or by the client's
    // retry), and gets the session the lost answer carried.
    machine.server.hook("POST", QStringLiteral("rules"),
        TestJson{ { "method", "POST" }, { "family", "auth" }, { "name", "token" },
            { "action", "dropAfter" }, { "uses", 1 } });
    // Both ways are accepted. If the network layer sends the request again by itself, the first
    // await succeeds; if not, the handler asks a second time.
    try {
        await(auth.refreshSession());
    } catch (...) {
        testing::settle();
        // A lost connection is not a refusal, so the account must still be there. Without it the
        // second refresh would have no session to work with.
        ASSERT_TRUE(service->account());
        await(auth.refreshSession());
    }
    testing::settle();
    ASSERT_TRUE(service->account());
    EXPECT_NE(auth.currentSession()->accessToken, before.accessToken);
    int refreshes = 0;
    for (const TestJson &entry : machine.server.hook("GET", QStringLiteral("log"))) {
        refreshes += entry["name"] == "token" ? 1 : 0;
    }
    // The count is the same on either way: one token request for the sign-in, one whose answer was
    // dropped and one that was answered.
    EXPECT_EQ(refreshes, 3) << "the sign-in, the lost refresh and the one sent again";
    const Json echo = await(transport.teamRpc(QStringLiteral("korvane_test_echo"),
        Json{ { "p_text", "t" }, { "p_count", 1 }, { "p_flags", Json::object() },
            { "p_tags", Json::array() } }));
    EXPECT_EQ(echo["user"], machine.userId.toStdString());
}

// A sign-up through the client waits for its address: no session until the address is
// confirmed on the page its letter's link opens, and a sign-in before that is told to confirm
// the address first. Signing up again with the confirmed address answers as any sign-up does
// (no session, a letter to the address), so the app does not tell who has an account.
TEST(CloudClientEndToEnd, ASignUpSignsInOnceItsLettersLinkIsFollowed)
{
    ClientMachine machine;
    auto service = machine.start();
    const QString address = QStringLiteral("nova@example.com");
    EXPECT_FALSE(await(service->signUp(address, kPassword))) << "no session at once";
    EXPECT_FALSE(service->account());
    // The sign-in has to fail for this step to pass. If it succeeds, the line after it records the
    // failure.
    try {
        await(service->signIn(address, kPassword));
        ADD_FAILURE() << "an unconfirmed address signed in";
    } catch (const BackendAuthFailure &failure) {
        EXPECT_EQ(failure.errorCode(), u"email_not_confirmed");
        EXPECT_TRUE(failure.message().toLower().contains(u"email not confirmed"));
    }
    EXPECT_EQ(
        machine.server.submitConfirmation(machine.server.newestLinkTo(address), kPassword).status,
        200);
    await(service->signIn(address, kPassword));
    ASSERT_TRUE(service->account());
    EXPECT_EQ(service->account()->email, address);

    await(service->signOut());
    // Uses another password than the first sign-up, so the last sign-in can show whether the
    // existing account was changed.
    EXPECT_FALSE(await(service->signUp(address, QStringLiteral("drugo-geslo-123"))));
    EXPECT_FALSE(service->account());
    EXPECT_EQ(machine.server.lettersTo(address).back().subject,
        u"Račun Korvane s tem naslovom že obstaja");
    // The first password still signs in, so signing up again with a known address did not replace
    // it.
    await(service->signIn(address, kPassword));
    EXPECT_TRUE(service->account());
}

// A blocked account's other device learns at its next refresh that the account is blocked,
// and is signed out.
TEST(CloudClientEndToEnd, ARefreshAfterABlockShowsTheAccountBlocked)
{
    ClientMachine machine;
    auto service = machine.start();
    await(service->signIn(kEmail, kPassword));
    // The block is made in the database, so the client is not told and still holds its session
    // until it asks for a refresh.
    machine.server.sql(
        "SELECT public.korvane_account_admin_block($1::uuid)", { machine.userId.toStdString() });
    // Kept outside the handler because the checks need it later. It stays null when nothing was
    // thrown, and the assertion below stops the test before a null pointer is classified.
    std::exception_ptr refused;
    try {
        await(service->transport().client().auth().refreshSession());
    } catch (...) {
        refused = std::current_exception();
    }
    ASSERT_TRUE(refused) << "the refresh of a blocked account succeeded";
    EXPECT_EQ(classifyViewerCloudLoadIssue(refused), ViewerCloudLoadIssue::accountBlocked);
    testing::settle();
    EXPECT_FALSE(service->account());
}

// Runs the same database errors through both call paths against the real server. The two columns
// differ on purpose: 22004 is invalid input for the console but unavailable for a team call, and
// 40001 is a conflict for the team alone.
TEST(CloudClientEndToEnd, GuardedAndAdministrationCallsMapTheServersRefusals)
{
    ClientMachine machine;
    auto service = machine.start();
    SupabaseViewerCloudTransport &transport = service->transport();
    await(service->signIn(kEmail, kPassword));

    const struct
    {
        const char *sqlstate;
        ViewerTeamFailure team;
        ViewerAdminConsoleFailure admin;
    } rows[] = {
        { "42501", ViewerTeamFailure::permissionDenied,
            ViewerAdminConsoleFailure::permissionDenied },
        { "22023", ViewerTeamFailure::invalidInput, ViewerAdminConsoleFailure::invalidInput },
        { "22004", ViewerTeamFailure::unavailable, ViewerAdminConsoleFailure::invalidInput },
        { "40001", ViewerTeamFailure::conflict, ViewerAdminConsoleFailure::unavailable },
        { "P0001", ViewerTeamFailure::rateLimited, ViewerAdminConsoleFailure::unavailable },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.sqlstate);
        const Json parameters{ { "p_sqlstate", row.sqlstate } };
        try {
            // The procedure raises the SQLSTATE it is given, so the row chooses the refusal.
            // Reaching the next line means that no error came back.
            await(transport.teamRpc(QStringLiteral("korvane_test_raise"), parameters));
            ADD_FAILURE() << "the guarded call succeeded";
        } catch (const ViewerTeamException &failure) {
            EXPECT_EQ(failure.failure(), row.team);
        }
        try {
            await(transport.adminRpc(
                QStringLiteral("korvane_test_raise"), [](const Json &reply) { return reply; },
                parameters));
            ADD_FAILURE() << "the administration call succeeded";
        } catch (const ViewerAdminConsoleException &failure) {
            EXPECT_EQ(failure.failure(), row.admin);
        }
    }

    // A session the server ended behind the client's back needs a new sign-in.
    machine.server.hook(
        "POST", QStringLiteral("revoke"), TestJson{ { "email", kEmail.toStdString() } });
    // The client still holds a token that looks valid to it, so the refusal comes from the server
    // and has to be mapped to signInRequired.
    try {
        await(transport.teamRpc(QStringLiteral("korvane_viewer_admin_status"), Json::object()));
        ADD_FAILURE() << "a revoked session was accepted";
    } catch (const ViewerTeamException &failure) {
        EXPECT_EQ(failure.failure(), ViewerTeamFailure::signInRequired);
    }
}

// An object is written once, under a folder named after the user's id. The test first tries paths
// that break this rule, then uploads twice to the same good path.
TEST(CloudClientEndToEnd, ImmutableObjectsAreCreatedOnceInTheOwnersFolder)
{
    ClientMachine machine;
    auto service = machine.start();
    SupabaseViewerCloudTransport &transport = service->transport();
    await(service->signIn(kEmail, kPassword));
    const QString file = machine.home.filePath(QStringLiteral("backup.korvane"));
    {
        // The block closes the file at its end, which writes the buffered bytes to disk before the
        // upload reads them.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("prva vsebina");
    }

    // The first path lies in another folder. The other two start with the user's own id but leave
    // the folder through ".." or hold an empty segment, so checking the prefix alone would not be
    // enough.
    for (const QString &path : { QStringLiteral("someone-else/backup.korvane"),
             machine.userId + QStringLiteral("/../x/backup.korvane"),
             machine.userId + QStringLiteral("//backup.korvane") }) {
        SCOPED_TRACE(path.toStdString());
        try {
            await(transport.createImmutableObject(QStringLiteral("application/zip"), file, path));
            ADD_FAILURE() << "a foreign path was accepted";
        } catch (const FormatException &failure) {
            EXPECT_EQ(
                failure.message(), QStringLiteral("Cloud pot ne pripada prijavljenemu računu."));
        }
    }
    // The paths were refused in the client, before a request went to the storage.
    EXPECT_EQ(machine.storageRequests(), 0);

    // The space and the letter outside ASCII check that the name survives the way through the URL:
    // the query below finds the row by the same text.
    const QString path = machine.userId + QStringLiteral("/backups/š 1.korvane");
    // True means that this call created the object. The second upload to the path gives false
    // instead of throwing, so a caller can tell the two apart.
    EXPECT_TRUE(
        await(transport.createImmutableObject(QStringLiteral("application/zip"), file, path)));
    {
        // Opening with WriteOnly replaces the old content. The new text is one byte longer, 13
        // against 12, so the stored length shows which upload was kept.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("druga vsebina");
    }
    EXPECT_FALSE(
        await(transport.createImmutableObject(QStringLiteral("application/zip"), file, path)));

    const auto rows = machine.server.sql(
        "SELECT byte_length, cache_control, owner::text FROM storage.objects WHERE name = $1",
        { path.toStdString() });
    ASSERT_EQ(rows.size(), 1u);
    // The length is still the 12 bytes of the first text, so the second upload did not overwrite
    // the object.
    EXPECT_EQ(rows[0][0], std::to_string(QByteArray("prva vsebina").size()));
    EXPECT_EQ(rows[0][1], "31536000, immutable");
    EXPECT_EQ(rows[0][2], machine.userId.toStdString());
}

} // namespace
} // namespace korvane
