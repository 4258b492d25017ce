/*
 * Runs the real transport, session storage and auth client against a fake HTTP backend, and
 * follows a session through sign-in, restart, refresh, sign-out and disposal. CloudFixture keeps
 * the session in a temporary folder, so a second start finds what the first one left. The
 * transport announces changed accounts and completed sign-ins by signals and counts session
 * changes in a generation number; guarded calls compare the session before and after their
 * request. Routes are looked up by method and path, and inserting a route again replaces its
 * answer, which is how tests change the service's behaviour midway. Because results and signals
 * may arrive on a later turn of the event loop, most steps end with settle().
 */
#include "base/backend_failures.h"
#include "base/files.h"
#include "base/service_failures.h"
#include "cloud/secure_gotrue_async_storage.h"
#include "cloud/supabase_viewer_cloud_transport.h"
#include "cloud/viewer_admin_console_exception.h"
#include "cloud/viewer_team_exception.h"
#include "cloud/windows_dpapi_secure_key_value_store.h"
#include "cloud_await.h"
#include "fake_backend_http.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korvane::supabase_viewer_cloud_transport_test {
namespace {

using testing::await;
using testing::FakeBackendHttp;
using testing::jsonReply;

const QString kNamespace = QStringLiteral("korvane.viewer.dev");
const QString kSessionKey = QStringLiteral("korvane.viewer.dev.session");
const QString kUserId = QStringLiteral("11111111-2222-3333-4444-555555555555");
// The client's clock stands still at this second, so a token with 3600 seconds to live never
// expires during a test unless it was stored as expired.
constexpr qint64 kNow = 1'700'000'000;

// Builds the service's answer to a password or refresh request. Without an email the field is left
// out altogether, not sent as null or as an empty string.
Json sessionAnswer(const QString &accessToken, const QString &refreshToken,
    std::optional<QString> email = QStringLiteral("ana@example.com"))
{
    Json user = Json::object();
    user["id"] = jsonString(kUserId);
    if (email) {
        user["email"] = jsonString(*email);
    }
    return Json{ { "access_token", accessToken.toStdString() }, { "token_type", "bearer" },
        { "expires_in", 3600 }, { "refresh_token", refreshToken.toStdString() }, { "user", user } };
}

QString bearerOf(const BackendHttpRequest &request)
{
    // Drops the 7 characters of "Bearer " and leaves the token.
    return QString::fromUtf8(request.header("Authorization")).mid(7);
}

// A backend that signs in with any password, refreshes "r1" to "a2"/"r2" and knows the user
// of every token it gave out.
struct CloudFixture
{
    // Declared before the transport and so destroyed after it; the folder is still there while the
    // transport shuts down.
    QTemporaryDir root;
    // Points into the client that the transport owns. It dangles once the transport is reset,
    // until start() sets it again.
    FakeBackendHttp *http = nullptr;
    std::unique_ptr<SupabaseViewerCloudTransport> transport;
    // Counts on across a restart(), so token numbers don't begin anew with the second transport.
    int refreshes = 0;
    // Routes in place of the usual ones from the start on, whether they answer on a later
    // turn of the event loop, and how a restore asks again.
    QHash<QString, FakeBackendHttp::Handler> routes;
    bool deferReplies = false;
    BackendRestoreRetry restoreRetry;

    QString folder() const { return root.filePath(QStringLiteral("secure_session")); }

    // Builds the whole chain from the fake backend up to the transport. Whatever a restore depends
    // on (routes, deferReplies, restoreRetry, a stored session) has to be set before this call,
    // since initialize() may already start the refresh.
    void start()
    {
        auto fake = std::make_unique<FakeBackendHttp>();
        http = fake.get();
        http->routes.insert(
            QStringLiteral("POST /auth/v1/token"), [this](const BackendHttpRequest &request) {
                // Sign-in and refresh share one path and differ in grant_type. A test that
                // replaces this route changes both.
                if (request.query.queryItemValue(QStringLiteral("grant_type")) == u"password") {
                    return jsonReply(
                        200, sessionAnswer(QStringLiteral("a1"), QStringLiteral("r1")));
                }
                ++refreshes;
                // The first refresh makes the counter 1 and answers "a2" and "r2", the second "a3"
                // and "r3".
                const QString next = QString::number(refreshes + 1);
                return jsonReply(200, sessionAnswer(u"a"_qs + next, u"r"_qs + next));
            });
        http->routes.insert(QStringLiteral("GET /auth/v1/user"), [](const BackendHttpRequest &) {
            return jsonReply(200, Json{ { "id", kUserId.toStdString() } });
        });
        http->routes.insert(QStringLiteral("POST /auth/v1/logout"), [](const BackendHttpRequest &) {
            return BackendHttpReply{ 204, {} };
        });
        // Inserted after the usual routes, as an entry with the same key replaces the earlier one;
        // the other way round a test's own answers would be lost.
        http->routes.insert(routes);
        http->deferReplies = deferReplies;
        auto storage = ViewerSessionStorage::open(folder(), kNamespace);
        // The verifier needs the storage, and the client below needs a pointer to the verifier, so
        // they are made in this order before storage and verifier are moved into the transport.
        auto verifier =
            std::make_unique<SecureGotrueAsyncStorage>(*storage, kNamespace + u".pkce"_qs);
        auto client =
            std::make_unique<BackendClient>(std::move(fake), verifier.get(), [] { return kNow; });
        // Set before the client is handed over, so that a restore begun by initialize() already
        // follows the test's schedule.
        client->auth().setRestoreRetry(restoreRetry);
        transport = SupabaseViewerCloudTransport::initialize(
            std::move(client), kSessionKey, std::move(storage), std::move(verifier));
    }

    std::optional<QString> storedSession()
    {
        // Opens a store of its own on the same folder, so this shows what is on disk and not what
        // the transport holds in memory. Empty when nothing is stored under the key.
        return WindowsDpapiSecureKeyValueStore(folder()).read(kSessionKey);
    }

    // What the last run left: a session whose token expired a minute ago.
    QString storeExpiredSession()
    {
        BackendSession stored;
        stored.accessToken = QStringLiteral("a-stored");
        stored.refreshToken = QStringLiteral("r-stored");
        // Sixty seconds before the fixed clock, so the next start can't use the access token and
        // has to spend the refresh token.
        stored.expiresAt = kNow - 60;
        stored.user = BackendUser{ kUserId, QStringLiteral("ana@example.com") };
        const QString text = QString::fromStdString(writeJson(stored.toJson()));
        WindowsDpapiSecureKeyValueStore(folder()).write(kSessionKey, text);
        // The exact text is returned so that a test can tell whether the stored session was left
        // untouched.
        return text;
    }

    void signIn()
    {
        // Both values are arbitrary, as the usual route accepts any password. The settle() after
        // it lets the session be stored and the signals arrive before the caller looks.
        await(transport->signIn(QStringLiteral("ana@example.com"), QStringLiteral("geslo")));
        testing::settle();
    }

    void restart()
    {
        // The old transport is gone before a new one opens the same folder, as when the app is
        // closed and started again.
        transport.reset();
        start();
    }
};

// The accounts a transport emitted after the recorder was made.
struct AccountRecorder
{
    explicit AccountRecorder(SupabaseViewerCloudTransport *transport)
    {
        // The member context is the receiver, so the connection ends with the recorder and the
        // captured this is not called afterwards.
        QObject::connect(transport, &SupabaseViewerCloudTransport::accountChanged, &context,
            [this](const std::optional<ViewerCloudAccount> &account) { seen.append(account); });
    }
    int count() const { return seen.size(); }

    QObject context;
    QList<std::optional<ViewerCloudAccount>> seen;
};

// Awaits the future and returns the kind carried by an Exception. Success and exceptions of other
// types both give nullopt, so a test that expects a kind fails in either case.
template <typename Kind, typename Exception, typename T>
std::optional<Kind> failureKindOf(QFuture<T> future)
{
    try {
        await(future);
    } catch (const Exception &failure) {
        return failure.failure();
    } catch (...) {
    }
    return std::nullopt;
}

// The generation counts changes of the session within one transport: 0 at the start, 1 after the
// sign-in, and 0 again in the new transport although an account is present, until a refresh makes
// it 1.
TEST(SupabaseViewerCloudTransport, SignInStoresTheSessionAndARestartRestoresItWithoutMoving)
{
    CloudFixture cloud;
    cloud.start();
    EXPECT_EQ(cloud.transport->account(), std::nullopt);
    EXPECT_EQ(cloud.transport->sessionGeneration(), 0u);
    AccountRecorder accounts(cloud.transport.get());

    cloud.signIn();
    ASSERT_TRUE(cloud.transport->account());
    EXPECT_EQ(cloud.transport->account()->email, QStringLiteral("ana@example.com"));
    EXPECT_EQ(cloud.transport->sessionGeneration(), 1u);
    EXPECT_EQ(accounts.count(), 1);
    ASSERT_TRUE(cloud.storedSession());
    EXPECT_TRUE(cloud.storedSession()->contains(QStringLiteral("\"access_token\":\"a1\"")));

    cloud.restart();
    AccountRecorder restored(cloud.transport.get());
    EXPECT_EQ(cloud.transport->sessionGeneration(), 0u) << "the replayed session is no change";
    ASSERT_TRUE(cloud.transport->account());
    EXPECT_EQ(cloud.transport->account()->id, kUserId);
    // The token from the sign-in has 3600 seconds left by the fixed clock, so there is nothing to
    // refresh.
    EXPECT_EQ(cloud.http->requests.size(), 0) << "a good token is restored without asking";

    // A refresh moves the generation but the same account emits nothing.
    await(cloud.transport->client().auth().refreshSession());
    testing::settle();
    EXPECT_EQ(cloud.transport->sessionGeneration(), 1u);
    EXPECT_EQ(restored.count(), 0);
    EXPECT_TRUE(cloud.storedSession()->contains(QStringLiteral("\"access_token\":\"a2\"")));
}

// A sign-in is told also when it signs in the account signed in already, which changes no
// account; a refresh is no sign-in.
TEST(SupabaseViewerCloudTransport, EverySignInIsToldAndOnlyAChangedAccountIsAnnounced)
{
    CloudFixture cloud;
    cloud.start();
    AccountRecorder accounts(cloud.transport.get());
    QStringList signIns;
    QObject::connect(cloud.transport.get(), &SupabaseViewerCloudTransport::signedIn,
        &accounts.context, [&](const ViewerCloudAccount &account) {
            signIns.append(account.id);
            // Holds for the second sign-in too: the account is the same, so the count stays at 1
            // from the first one.
            EXPECT_EQ(accounts.count(), 1) << "the account is announced first";
        });

    cloud.signIn();
    EXPECT_EQ(signIns, QStringList{ kUserId });
    // The refresh replaces the tokens but must not reach the signedIn handler, so the list still
    // has one entry.
    await(cloud.transport->client().auth().refreshSession());
    testing::settle();
    EXPECT_EQ(signIns.size(), 1);
    cloud.signIn();
    EXPECT_EQ(signIns, (QStringList{ kUserId, kUserId }));
    EXPECT_EQ(accounts.count(), 1);
}

// Separates a service that can't answer now from one that rejects the token. Gateway errors and
// rate limits say nothing about the token, so the account stays; the 400 and 401 cases end it.
TEST(SupabaseViewerCloudTransport, OnlyARefusedRefreshEndsTheSession)
{
    struct Case
    {
        int status;
        const char *errorCode;
        bool signedIn;
    };
    const Case cases[] = {
        { 502, "", true },
        { 503, "", true },
        { 429, "over_request_rate_limit", true },
        { 400, "refresh_token_already_used", false },
        { 401, "bad_jwt", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        CloudFixture cloud;
        cloud.start();
        cloud.signIn();
        // Replaced after signIn(), which needs the usual answer from the same route.
        cloud.http->routes.insert(
            QStringLiteral("POST /auth/v1/token"), [&c](const BackendHttpRequest &) {
                return jsonReply(c.status,
                    Json{ { "code", c.status }, { "error_code", c.errorCode }, { "msg", "no" } });
            });
        // The refresh throws in every case, including those that keep the account, so a thrown
        // failure alone doesn't mean signed out.
        EXPECT_ANY_THROW(await(cloud.transport->client().auth().refreshSession()));
        testing::settle();
        EXPECT_EQ(cloud.transport->account().has_value(), c.signedIn);
    }
}

// A start whose stored token has expired refreshes it. A busy or failing service, or none at
// all, is asked again while the window keeps the stored account; only a refusal, or a service
// that never comes through, starts the app signed out (the stored text stays for the next
// start).
TEST(SupabaseViewerCloudTransport, ARestoreAsksABusyOrFailingServiceAgainBeforeItSignsOut)
{
    struct Case
    {
        const char *name;
        QList<int> answers; // the statuses of the refreshes in turn; 0: the connection broke
        bool signedIn;
    };
    // The schedule below holds three waits, so a restore asks at most four times. The first case
    // uses all four and succeeds on the last; the final case gets four failures and gives up. A
    // refusal ends it at once, after one request or after two.
    const Case cases[] = {
        { "busy, failing, unreachable, then refreshed", { 429, 503, 0, 200 }, true },
        { "refused at once", { 400 }, false },
        { "busy, then refused", { 429, 401 }, false },
        { "failing beyond the schedule", { 503, 502, 504, 500 }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CloudFixture cloud;
        // Has to be written before start(), which reads the stored session.
        const QString stored = cloud.storeExpiredSession();
        cloud.restoreRetry.schedule = { std::chrono::milliseconds(0), std::chrono::milliseconds(0),
            std::chrono::milliseconds(0) };
        // With answers held back to a later turn, start() returns while the refresh is still open.
        // That leaves time to attach the recorder and to see the stored account in between.
        cloud.deferReplies = true;
        int refreshes = 0;
        cloud.routes.insert(
            QStringLiteral("POST /auth/v1/token"), [&](const BackendHttpRequest &request) {
                EXPECT_EQ(request.body, QByteArrayLiteral(R"({"refresh_token":"r-stored"})"));
                // A request beyond the listed answers gets 599 and raises the count, so one retry
                // too many fails the comparison of refreshes with the list's size.
                const int status = c.answers.value(refreshes++, 599);
                if (status == 0) {
                    // Thrown instead of answered, as when no reply comes at all; the restore must
                    // treat it like a busy service and ask again.
                    throw NetworkFailure(NetworkFailureKind::connection, u"lost"_qs);
                }
                if (status == 200) {
                    return jsonReply(200, sessionAnswer(u"a2"_qs, u"r2"_qs));
                }
                BackendHttpReply refused = jsonReply(
                    status, Json{ { "code", status }, { "error_code", "x" }, { "msg", "no" } });
                // Names a wait of zero, so the retries after a 429 or 503 don't slow the test.
                refused.retryAfter = QByteArrayLiteral("0");
                return refused;
            });
        cloud.start();
        AccountRecorder accounts(cloud.transport.get());
        int signIns = 0;
        QObject::connect(cloud.transport.get(), &SupabaseViewerCloudTransport::signedIn,
            &accounts.context, [&] { ++signIns; });
        ASSERT_TRUE(cloud.transport->account()) << "the stored account while it is restored";

        // Waits for the last expected request, then settles so that a surplus one would still be
        // counted below.
        ASSERT_TRUE(testing::runUntil([&] { return refreshes >= c.answers.size(); }));
        testing::settle();
        EXPECT_EQ(refreshes, c.answers.size());
        EXPECT_EQ(cloud.transport->account().has_value(), c.signedIn);
        // The stored account counts as present from the start, so a successful restore announces
        // no change. A failed one announces exactly the sign-out.
        EXPECT_EQ(accounts.count(), c.signedIn ? 0 : 1) << "no sign-out on the way";
        // Calls made meanwhile with the stored token may have failed asking for a sign-in.
        EXPECT_EQ(signIns, c.signedIn ? 1 : 0) << "a restore that came through is told as one";
        if (c.signedIn) {
            EXPECT_EQ(cloud.transport->client().auth().currentSession()->accessToken, u"a2");
        } else {
            // Giving up must leave the text on disk as it was, so that a later start can try the
            // same refresh token again.
            EXPECT_EQ(cloud.storedSession(), stored);
        }
    }
}

// A user who signs in while the start's refresh is under way keeps that session, whatever
// the refresh then meets.
TEST(SupabaseViewerCloudTransport, ASignInWhileTheRestoreIsUnderWayKeepsItsSession)
{
    // Alone, a 400 would end the session and a 429 or 503 would be asked again. Here all three
    // must have no effect, since the session they belong to has been replaced.
    for (const int status : { 400, 429, 503 }) {
        SCOPED_TRACE(status);
        CloudFixture cloud;
        cloud.storeExpiredSession();
        // Leaves room for one retry, so the count of one refresh below shows that the retry was
        // dropped and not merely impossible.
        cloud.restoreRetry.schedule = { std::chrono::milliseconds(0) };
        cloud.deferReplies = true;
        int refreshes = 0;
        cloud.routes.insert(
            QStringLiteral("POST /auth/v1/token"), [&](const BackendHttpRequest &request) {
                // Both requests come through this route: the refresh of the restore, and the
                // sign-in that is started from inside its handler.
                if (request.query.queryItemValue(QStringLiteral("grant_type")) == u"password") {
                    return jsonReply(200, sessionAnswer(u"a1"_qs, u"r1"_qs));
                }
                ++refreshes;
                // The user signs in before this answer comes (answered at once).
                cloud.http->deferReplies = false;
                // The future is dropped on purpose of the sequence alone: with replies no longer
                // deferred, the sign-in completes before the refresh gets its answer.
                cloud.transport->signIn(u"ana@example.com"_qs, u"geslo"_qs);
                return jsonReply(
                    status, Json{ { "code", status }, { "error_code", "x" }, { "msg", "no" } });
            });
        cloud.start();
        ASSERT_TRUE(testing::runUntil([&] { return refreshes == 1; }));
        testing::settle();
        EXPECT_EQ(refreshes, 1);
        ASSERT_TRUE(cloud.transport->account());
        // The password sign-in gave "a1". Any other token, or none, would mean that the late
        // answer to the refresh had touched the new session.
        EXPECT_EQ(cloud.transport->client().auth().currentSession()->accessToken, u"a1");
        ASSERT_TRUE(cloud.storedSession());
        EXPECT_TRUE(cloud.storedSession()->contains(QStringLiteral("\"access_token\":\"a1\"")));
    }
}

TEST(SupabaseViewerCloudTransport, SignOutDeletesTheStoredSessionAndEndsItAtTheService)
{
    CloudFixture cloud;
    cloud.start();
    cloud.signIn();
    AccountRecorder accounts(cloud.transport.get());

    std::optional<QString> secondRefusal;
    // The logout handler runs in the middle of the first sign-out, which makes it the place to try
    // a second one. That attempt must throw, and its message is kept for the check at the end.
    cloud.http->routes.insert(
        QStringLiteral("POST /auth/v1/logout"), [&](const BackendHttpRequest &) {
            // The first sign-out is still running here.
            try {
                await(cloud.transport->signOut());
            } catch (const StateFailure &failure) {
                secondRefusal = failure.message();
            }
            return BackendHttpReply{ 204, {} };
        });
    // Not awaited yet: the account has to be gone as soon as the call returns, before the service
    // has confirmed anything.
    QFuture<void> first = cloud.transport->signOut();
    EXPECT_EQ(cloud.transport->account(), std::nullopt) << "absent as soon as sign-out starts";
    await(first);
    testing::settle();
    EXPECT_EQ(cloud.storedSession(), std::nullopt);
    // The refused second call sent no request of its own.
    EXPECT_EQ(cloud.http->count(QStringLiteral("POST /auth/v1/logout")), 1);
    // The account is already absent at this point, but the request still needs the old token to
    // tell the service which session to end.
    EXPECT_EQ(bearerOf(cloud.http->requests.last()), QStringLiteral("a1"));
    EXPECT_EQ(cloud.http->requests.last().query.queryItemValue(QStringLiteral("scope")),
        QStringLiteral("local"))
        << "only this window's session ends";
    EXPECT_EQ(accounts.count(), 1);
    EXPECT_EQ(accounts.seen.first(), std::nullopt);
    EXPECT_FALSE(cloud.transport->isSignOutInProgress());
    EXPECT_EQ(secondRefusal, QStringLiteral("Korvane Cloud sign-out is in progress."));
}

// Leaves the email out of the answer; the account then shows a fixed name where the address would
// be.
TEST(SupabaseViewerCloudTransport, AUserWithoutEmailIsReportedAsKorvane)
{
    CloudFixture cloud;
    cloud.start();
    cloud.http->routes.insert(
        QStringLiteral("POST /auth/v1/token"), [](const BackendHttpRequest &) {
            return jsonReply(
                200, sessionAnswer(QStringLiteral("a1"), QStringLiteral("r1"), std::nullopt));
        });
    cloud.signIn();
    ASSERT_TRUE(cloud.transport->account());
    EXPECT_EQ(cloud.transport->account()->email, QStringLiteral("Korvane"));
}

// Goes through the checks around a team call in turn: a signed-in user, the service's answer, an
// unchanged session, and a user id that matches the one the service reports.
TEST(SupabaseViewerCloudTransport, GuardedCallsCheckTheUserAndTheSession)
{
    CloudFixture cloud;
    cloud.start();
    using F = ViewerTeamFailure;
    // A call that succeeds, or fails with another exception type, gives nullopt and so matches no
    // expected kind.
    const auto teamKind = [](QFuture<Json> future) {
        return failureKindOf<F, ViewerTeamException>(future);
    };
    EXPECT_EQ(
        teamKind(cloud.transport->teamRpc(QStringLiteral("korvane_team_list"), Json::object())),
        F::signInRequired);
    EXPECT_TRUE(cloud.http->requests.isEmpty()) << "signed out: no traffic";

    cloud.signIn();
    cloud.http->routes.insert(
        QStringLiteral("POST /rest/v1/rpc/korvane_team_list"), [](const BackendHttpRequest &) {
            return jsonReply(200, Json{ { "teams", Json::array() } });
        });
    EXPECT_EQ(await(cloud.transport->teamRpc(QStringLiteral("korvane_team_list"), Json::object())),
        (Json{ { "teams", Json::array() } }));
    EXPECT_EQ(bearerOf(cloud.http->requests.last()), QStringLiteral("a1"));

    // An unknown function is reported as unavailable, so callers can tell a backend without this
    // feature from a refused call.
    cloud.http->routes.insert(
        QStringLiteral("POST /rest/v1/rpc/korvane_missing"), [](const BackendHttpRequest &) {
            return jsonReply(404, Json{ { "code", "PGRST202" }, { "message", "not found" } });
        });
    EXPECT_EQ(teamKind(cloud.transport->teamRpc(QStringLiteral("korvane_missing"), Json::object())),
        F::unavailable);

    // A token refresh while the call runs: the call's result is not delivered.
    cloud.http->routes.insert(
        QStringLiteral("POST /rest/v1/rpc/korvane_slow"), [&cloud](const BackendHttpRequest &) {
            // The refresh runs inside the handler, so the session moves after the call was sent
            // and before its answer arrives. The answer itself is a good 200; the changed session
            // alone makes the call fail with accountChanged, even though the user is the same.
            await(cloud.transport->client().auth().refreshSession());
            return jsonReply(200, Json::object());
        });
    EXPECT_EQ(teamKind(cloud.transport->teamRpc(QStringLiteral("korvane_slow"), Json::object())),
        F::accountChanged);

    // Placed last because it spoils every later guarded call: the service now names another user
    // for the token, and the call ends as signInRequired although an account is present here.
    cloud.http->routes.insert(QStringLiteral("GET /auth/v1/user"), [](const BackendHttpRequest &) {
        return jsonReply(200, Json{ { "id", "someone-else" } });
    });
    EXPECT_EQ(
        teamKind(cloud.transport->teamRpc(QStringLiteral("korvane_team_list"), Json::object())),
        F::signInRequired);
}

// Runs the same call through each outcome by replacing one route. The order matters at the end, as
// signing out and disposing can't be undone on this transport.
TEST(SupabaseViewerCloudTransport, AdminCallsDecodeTheAnswerAndRefuseWhileSigningOut)
{
    CloudFixture cloud;
    cloud.start();
    using F = ViewerAdminConsoleFailure;
    const auto adminKind = [](QFuture<bool> future) {
        return failureKindOf<F, ViewerAdminConsoleException>(future);
    };
    EXPECT_EQ(adminKind(cloud.transport->isViewerAdmin()), F::signInRequired);
    cloud.signIn();
    const QString route = QStringLiteral("POST /rest/v1/rpc/korvane_viewer_admin_status");
    cloud.http->routes.insert(route, [](const BackendHttpRequest &) {
        return jsonReply(200, Json{ { "is_admin", true } });
    });
    EXPECT_TRUE(await(cloud.transport->isViewerAdmin()));
    // The text "yes" is not taken for true; an answer of the wrong type must fail instead of
    // granting admin rights.
    cloud.http->routes.insert(route, [](const BackendHttpRequest &) {
        return jsonReply(200, Json{ { "is_admin", "yes" } });
    });
    EXPECT_EQ(adminKind(cloud.transport->isViewerAdmin()), F::invalidResponse);
    cloud.http->routes.insert(route, [](const BackendHttpRequest &) {
        return jsonReply(403, Json{ { "code", "42501" }, { "message", "denied" } });
    });
    EXPECT_EQ(adminKind(cloud.transport->isViewerAdmin()), F::permissionDenied);

    // A sign-out under way, then a closed transport.
    cloud.http->routes.insert(
        QStringLiteral("POST /auth/v1/logout"), [&cloud, &adminKind](const BackendHttpRequest &) {
            // Checked while the sign-out waits for this reply. The call is refused because the
            // session is ending, although the service hasn't confirmed it yet.
            EXPECT_EQ(adminKind(cloud.transport->isViewerAdmin()), F::signInRequired);
            return BackendHttpReply{ 204, {} };
        });
    await(cloud.transport->signOut());
    cloud.transport->dispose();
    // No user is signed in either, yet the kind is unavailable and not signInRequired, so a closed
    // transport is recognised before the account is looked at.
    EXPECT_EQ(adminKind(cloud.transport->isViewerAdmin()), F::unavailable);
}

TEST(SupabaseViewerCloudTransport, CreateImmutableObjectUploadsOnceInTheOwnersFolder)
{
    CloudFixture cloud;
    cloud.start();
    cloud.signIn();
    const QString file = cloud.root.filePath(QStringLiteral("card.jpg"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("jpeg bytes");
    // Closing writes the buffered bytes out; the upload reads the file by its path and would
    // otherwise find it incomplete.
    out.close();

    const QString uploadRoute = QStringLiteral("POST /storage/v1/object/korvane-project-backups/")
        + kUserId + QStringLiteral("/p1/card.jpg");
    int uploads = 0;
    // Upsert is off and the object may be cached for a year, which fits a path whose content never
    // changes once written. The count makes the first upload succeed and the second a duplicate.
    cloud.http->routes.insert(uploadRoute, [&uploads](const BackendHttpRequest &request) {
        EXPECT_EQ(request.header("x-upsert"), QByteArray("false"));
        EXPECT_EQ(request.header("Cache-Control"), QByteArray("31536000, immutable"));
        EXPECT_EQ(request.body, QByteArray("jpeg bytes"));
        return ++uploads == 1 ? jsonReply(200, Json::object())
                              : jsonReply(409, Json{ { "error", "Duplicate" } });
    });
    const QString path = kUserId + QStringLiteral("/p1/card.jpg");
    EXPECT_TRUE(
        await(cloud.transport->createImmutableObject(QStringLiteral("image/jpeg"), file, path)));
    // A 409 for an object that already exists is an ordinary result, false, and not an exception.
    // The caller learns that nothing was written this time.
    EXPECT_FALSE(
        await(cloud.transport->createImmutableObject(QStringLiteral("image/jpeg"), file, path)));

    const int before = cloud.http->requests.size();
    // Apart from the other user's folder, the paths start with the right id and still have to be
    // refused: a parent step, an empty segment, a backslash, a "." segment, and the bare id with
    // no object below it.
    for (const QString &foreign : { QStringLiteral("other-user/p1/card.jpg"), kUserId + u"/../x"_qs,
             kUserId + u"//x"_qs, kUserId + u"/a\\b"_qs, kUserId + u"/./x"_qs, kUserId }) {
        SCOPED_TRACE(foreign.toStdString());
        try {
            await(cloud.transport->createImmutableObject(
                QStringLiteral("image/jpeg"), file, foreign));
            // Reached when the call returns normally; without it a missing exception would pass
            // unnoticed.
            ADD_FAILURE() << "uploaded outside the owner's folder";
        } catch (const FormatException &failure) {
            EXPECT_EQ(
                failure.message(), QStringLiteral("Cloud pot ne pripada prijavljenemu računu."));
        }
    }
    EXPECT_EQ(cloud.http->requests.size(), before) << "a foreign path sends nothing";

    // A refusal by the service must throw, in contrast to the duplicate above; returning false
    // here would make a denied upload look like one that was already done.
    cloud.http->routes.insert(uploadRoute, [](const BackendHttpRequest &) {
        return jsonReply(403, Json{ { "error", "denied" } });
    });
    EXPECT_THROW(
        await(cloud.transport->createImmutableObject(QStringLiteral("image/jpeg"), file, path)),
        BackendStorageFailure);
}

TEST(SupabaseViewerCloudTransport, DisposalEndsTheAccountStreamAndIgnoresLaterEvents)
{
    CloudFixture cloud;
    cloud.start();
    cloud.signIn();
    int closed = 0;
    QObject context;
    QObject::connect(cloud.transport.get(), &SupabaseViewerCloudTransport::accountStreamClosed,
        &context, [&closed] { ++closed; });
    // Disposing counts as one change of session. The second dispose() must add nothing, so the
    // stream closes once and the generation rises by exactly one.
    const quint64 before = cloud.transport->sessionGeneration();
    cloud.transport->dispose();
    cloud.transport->dispose();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(cloud.transport->sessionGeneration(), before + 1);
    EXPECT_EQ(cloud.transport->account(), std::nullopt);
    // The fake is read after dispose(), which closes the exchange while the transport object
    // itself still exists.
    EXPECT_TRUE(cloud.http->closed);
    try {
        await(cloud.transport->signIn(QStringLiteral("a@b.c"), QStringLiteral("x")));
        ADD_FAILURE() << "signed in after disposal";
    } catch (const StateFailure &failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("Korvane Cloud window is closed."));
    }
    // Disposal is the closing of a window, not a sign-out: the account is gone from this
    // transport, but the next start can restore it from disk.
    EXPECT_TRUE(cloud.storedSession()) << "disposal keeps the stored session";
}

} // namespace
} // namespace korvane::supabase_viewer_cloud_transport_test
