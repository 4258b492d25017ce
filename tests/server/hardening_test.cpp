// What hostile and failing traffic does to the server, through its nginx front: deeply nested
// JSON, bodies too large to read, oversized header blocks, slow clients, many connections,
// guessed passwords, many sign-ups at once, and database connections that the database ends.
#include "realtime_test_client.h"
#include "server_test_helpers.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslSocket>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace korvane::testing {
namespace {

// A connection to the front that writes exactly what it is given, and reads the status line of
// the answer (0 while none came).
class RawConnection
{
public:
    explicit RawConnection(const CloudTestServer &server)
    {
        m_socket.setSslConfiguration(server.sslConfiguration());
        QObject::connect(
            &m_socket, &QSslSocket::readyRead, [this] { m_answer += m_socket.readAll(); });
        QObject::connect(&m_socket, &QSslSocket::disconnected, [this] { m_closed = true; });
        m_socket.connectToHostEncrypted(QStringLiteral("localhost"), server.port());
        m_socket.waitForEncrypted(10'000);
    }

    void write(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        m_socket.flush();
    }

    int status() const
    {
        const qsizetype end = m_answer.indexOf("\r\n");
        const QList<QByteArray> line = m_answer.left(end).split(' ');
        return end > 0 && line.size() > 1 ? line[1].toInt() : 0;
    }
    QByteArray body() const { return m_answer.mid(m_answer.indexOf("\r\n\r\n") + 4); }
    bool isClosed() const { return m_closed; }

private:
    QSslSocket m_socket;
    QByteArray m_answer;
    bool m_closed = false;
};

qint64 residentBytes(pid_t process)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(process));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').front().toLongLong() * 1024;
        }
    }
    return -1;
}

// A request head that declares a body of `length` bytes.
QByteArray postHead(const QByteArray &path, qint64 length)
{
    return "POST " + path + " HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/json\r\n"
        + "Content-Length: " + QByteArray::number(length) + "\r\n\r\n";
}

// A header of the answer (by its lower-cased name); empty without it.
QByteArray headerOf(const TestHttpReply &reply, const QByteArray &name)
{
    const auto found = reply.headers.find(name);
    return found == reply.headers.end() ? QByteArray() : found->second;
}

QByteArray deeplyNested(int levels)
{
    return QByteArray(levels, '[') + QByteArray(levels, ']');
}

TEST(CloudHardening, DeeplyNestedJsonIsRefusedAndTheServerAnswersOn)
{
    SignedInServer signedIn;
    const CloudTestServer &server = signedIn.server;
    const QByteArray deep = "{\"email\":" + deeplyNested(100'000) + "}";
    struct Case
    {
        const char *path;
        QByteArray token;
    };
    const Case cases[] = {
        { "/auth/v1/signup", {} },
        { "/rest/v1/rpc/korvane_test_write", signedIn.token },
        { "/functions/v1/korvane-test-echo", signedIn.token },
        { "/storage/v1/object/sign/korvane-project-backups/a/b", signedIn.token },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const TestHttpReply reply = server.send("POST", QString::fromLatin1(c.path), deep, c.token);
        EXPECT_EQ(reply.status, 400) << reply.body.toStdString();
    }
    // Just within the limit still parses.
    const TestHttpReply shallow =
        server.send("POST", QStringLiteral("/functions/v1/korvane-test-echo"),
            "{\"a\":" + deeplyNested(255) + "}", signedIn.token);
    EXPECT_EQ(shallow.status, 200) << shallow.body.toStdString();

    RealtimeClient client(server, server.publishableKey());
    client.send(TestJson::parse("{\"type\":\"heartbeat\",\"ref\":1}"));
    EXPECT_EQ(client.next(), realtimeReply(1, "ok"));
    client.sendText("{\"type\":\"heartbeat\",\"ref\":" + deeplyNested(30'000) + "}");
    EXPECT_EQ(client.next(),
        (TestJson{ { "type", "reply" }, { "ref", nullptr }, { "status", "error" } }));
    client.send(TestJson{ { "type", "heartbeat" }, { "ref", 2 } });
    EXPECT_EQ(client.next(), realtimeReply(2, "ok"));
}

TEST(CloudHardening, TextWithTheNulCharacterIsRefusedBeforeItReachesTheDatabase)
{
    RealtimeServer signedIn;
    const CloudTestServer &server = signedIn.server;
    const QString signPath = QStringLiteral("/storage/v1/object/sign/korvane-project-backups/")
        + signedIn.userId + QStringLiteral("/a.bin");
    struct Case
    {
        const char *name;
        QString path;
        QByteArray body;
        const char *field; // where the family's failure form names the error
        const char *error;
        bool anonymous = false;
    };
    const Case cases[] = {
        { "a procedure's text", QStringLiteral("/rest/v1/rpc/viewer_team_create"),
            R"({"p_name":"ab\u0000cd"})", "code", "22021" },
        { "a written note", QStringLiteral("/rest/v1/rpc/korvane_test_write"),
            R"({"p_client":1,"p_sequence":1,"p_note":"before\u0000after"})", "code", "22021" },
        { "inside a JSON parameter", QStringLiteral("/rest/v1/rpc/korvane_test_echo"),
            R"({"p_text":"a","p_count":1,"p_flags":{"k":"\u0000"},"p_tags":[]})", "code", "22021" },
        { "inside an array parameter", QStringLiteral("/rest/v1/rpc/korvane_test_echo"),
            R"({"p_text":"a","p_count":1,"p_flags":{},"p_tags":["x\u0000y"]})", "code", "22021" },
        { "a parameter's name", QStringLiteral("/rest/v1/rpc/korvane_test_echo"),
            R"({"p_text\u0000":"a"})", "code", "22021" },
        { "a table filter", QStringLiteral("/rest/v1/korvane_test_writes?note=eq.ab%00cd"), {},
            "code", "22021" },
        { "a function's body", QStringLiteral("/functions/v1/korvane-test-echo"),
            R"({"a":"x\u0000"})", "error", "invalid_request" },
        { "a password at sign-up", QStringLiteral("/auth/v1/signup"),
            R"({"email":"nul@example.com","password":"geslo\u0000-123"})", "error_code",
            "validation_failed", true },
        { "a signed link's request", signPath, R"({"expiresIn":60,"note":"\u0000"})", "error",
            "InvalidRequest" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TestHttpReply reply = server.send(c.body.isEmpty() ? "GET" : "POST", c.path, c.body,
            c.anonymous ? QByteArray() : signedIn.token);
        EXPECT_EQ(reply.status, 400) << reply.body.toStdString();
        EXPECT_EQ(reply.json().value(c.field, ""), c.error) << reply.body.toStdString();
    }
    EXPECT_EQ(server.sql("SELECT (SELECT count(*) FROM public.korvane_teams) + "
                         "(SELECT count(*) FROM public.korvane_test_writes) + "
                         "(SELECT count(*) FROM auth.users WHERE email LIKE 'nul%')")[0][0],
        "0");

    // An escaped backslash before "u0000" is text like any other.
    const TestHttpReply echoed = signedIn.rpc(QStringLiteral("korvane_test_echo"),
        R"({"p_text":"a\\u0000b","p_count":1,"p_flags":{},"p_tags":[]})");
    ASSERT_EQ(echoed.status, 200) << echoed.body.toStdString();
    EXPECT_EQ(echoed.json()["text"], "a\\u0000b");

    // A realtime message holding it is refused whole: nothing is joined.
    RealtimeClient client(server, server.publishableKey());
    client.sendText(R"({"type":"join","ref":1,"channel":")"
        + QByteArray::fromStdString(signedIn.ownChannel) + R"(\u0000x","accessToken":")"
        + signedIn.token + "\"}");
    EXPECT_EQ(client.next(),
        (TestJson{ { "type", "reply" }, { "ref", nullptr }, { "status", "error" } }));
    signedIn.expectNoHint(client, 2);
}

TEST(CloudHardening, DatabaseConnectionsEndedByTheDatabaseAreReplaced)
{
    RealtimeServer realtime;
    const CloudTestServer &server = realtime.server;
    RealtimeClient before(server, server.publishableKey());
    realtime.joinOwnChannel(before);

    const SqlRows ended = server.sql(
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
        "WHERE application_name = 'korvane_cloud_server' AND datname = current_database()");
    ASSERT_GE(ended.size(), 2u); // the listener and at least one pooled connection

    // Every call finds a lost connection first, and runs again on a new one.
    for (int call = 1; call <= 10; ++call) {
        SCOPED_TRACE(call);
        const TestHttpReply reply = realtime.rpc(QStringLiteral("korvane_test_write"),
            jsonBody(TestJson{ { "p_client", 1 }, { "p_sequence", call } }));
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
    }

    // The listener's sockets are closed; once it listens again, a new join gets hints.
    EXPECT_TRUE(before.isClosed());
    // Until then the hub turns sockets away.
    std::unique_ptr<RealtimeClient> after;
    for (int attempt = 0; attempt < 100 && !after; ++attempt) {
        after = std::make_unique<RealtimeClient>(server, server.publishableKey());
        after->send(TestJson{ { "type", "heartbeat" }, { "ref", 99 } });
        if (after->next() != realtimeReply(99, "ok")) {
            after.reset();
        }
    }
    ASSERT_TRUE(after);
    realtime.joinOwnChannel(*after);
    realtime.notify(realtime.ownChannel, "changed");
    EXPECT_EQ(after->next(), realtimeBroadcast(realtime.ownChannel, "changed"));
}

TEST(CloudHardening, AReadWhoseConnectionIsLostRunsAgainOnANewOneAndAWriteDoesNot)
{
    SignedInServer signedIn;
    const CloudTestServer &server = signedIn.server;
    const QString object = QStringLiteral("/storage/v1/object/korvane-project-backups/")
        + signedIn.userId + QStringLiteral("/a.bin");
    ASSERT_EQ(server.send("POST", object, "bytes", signedIn.token).status, 200);
    struct Case
    {
        const char *name;
        QByteArray method;
        QString path;
        QByteArray body;
        const char *lockedTable; // what the call waits for while its connection is ended
        int status;
    };
    const Case cases[] = {
        { "a stable procedure", "POST",
            QStringLiteral("/rest/v1/rpc/list_korvane_project_previews"), "{}",
            "public.korvane_project_previews", 200 },
        { "a table", "GET", QStringLiteral("/rest/v1/korvane_test_writes"), {},
            "public.korvane_test_writes", 200 },
        { "an object", "GET", object, {}, "storage.objects", 200 },
        { "a write", "POST", QStringLiteral("/rest/v1/rpc/korvane_test_write"),
            jsonBody(TestJson{ { "p_client", 1 }, { "p_sequence", 1 } }),
            "public.korvane_test_writes", 500 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HeldSqlConnection lock(server);
        lock.sql("BEGIN");
        lock.sql(std::string("LOCK TABLE ") + c.lockedTable + " IN ACCESS EXCLUSIVE MODE");
        QNetworkAccessManager network;
        QNetworkReply *reply = server.start(network, c.method, c.path, c.body, signedIn.token);
        // The call's connection is ended once, while the call waits for the lock.
        bool ended = false;
        EXPECT_TRUE(waitUntil(
            [&] {
                ended = ended
                    || !server
                            .sql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                 "WHERE datname = current_database() AND application_name = "
                                 "'korvane_cloud_server' AND wait_event_type = 'Lock'")
                            .empty();
                return ended;
            },
            10'000));
        lock.sql("COMMIT");
        const TestHttpReply answered = CloudTestServer::finish(reply);
        EXPECT_EQ(answered.status, c.status) << answered.body.toStdString();
    }
    // The write was not run again.
    EXPECT_EQ(server.sql("SELECT count(*) FROM public.korvane_test_writes")[0][0], "0");
}

TEST(CloudHardening, BodiesAboveTheLimitAreRefusedBeforeTheyAreRead)
{
    SignedInServer signedIn;
    const CloudTestServer &server = signedIn.server;
    constexpr qint64 declared = 300 * 1024 * 1024;
    for (const QByteArray &path : { QByteArray("/rest/v1/rpc/korvane_test_write"),
             QByteArray("/storage/v1/object/korvane-project-backups/a/b.bin") }) {
        SCOPED_TRACE(path.toStdString());
        RawConnection huge(server); // without a key
        huge.write(postHead(path, declared) + QByteArray(64 * 1024, 'x'));
        EXPECT_TRUE(waitUntil([&] { return huge.status() != 0; }, 10'000));
        EXPECT_EQ(huge.status(), 413);
    }
    EXPECT_LT(residentBytes(server.gatewayProcess()), 100 * 1024 * 1024);
    EXPECT_LT(residentBytes(server.frontProcess()), 100 * 1024 * 1024);
    EXPECT_EQ(signedIn
                  .rpc(QStringLiteral("korvane_test_write"),
                      jsonBody(TestJson{ { "p_client", 1 }, { "p_sequence", 1 } }))
                  .status,
        200);
}

TEST(CloudHardening, OversizedHeadersAndSlowClientsAreCutOffWhileOthersAreServed)
{
    SignedInServer signedIn;
    const CloudTestServer &server = signedIn.server;
    int sequence = 0;
    const auto served = [&] {
        return signedIn
                   .rpc(QStringLiteral("korvane_test_write"),
                       jsonBody(TestJson{ { "p_client", 1 }, { "p_sequence", ++sequence } }))
                   .status
            == 200;
    };
    // Clients that declare a body and send three bytes of it, and one that never ends its head.
    std::vector<std::unique_ptr<RawConnection>> slow;
    const auto startSlow = [&](int count) {
        for (int index = 0; index < count; ++index) {
            slow.push_back(std::make_unique<RawConnection>(server));
            slow.back()->write(postHead("/rest/v1/rpc/korvane_test_write", 1'000'000) + "{\"p");
        }
    };
    startSlow(20);
    RawConnection unfinishedHead(server);
    unfinishedHead.write("GET /rest/v1/korvane_test_writes HTTP/1.1\r\nHost: localhost\r\nX-A: ");

    struct Case
    {
        const char *name;
        QByteArray headers;
    };
    QByteArray manyHeaders;
    for (int index = 0; index < 20'000; ++index) {
        manyHeaders += "X-A: b\r\n";
    }
    const Case cases[] = {
        { "one header of 200 KiB", "X-Big: " + QByteArray(200 * 1024, 'a') + "\r\n" },
        { "20,000 headers", manyHeaders },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection oversized(server);
        oversized.write("GET /rest/v1/korvane_test_writes HTTP/1.1\r\nHost: localhost\r\n"
            + c.headers + "\r\n");
        EXPECT_TRUE(waitUntil([&] { return oversized.status() != 0; }, 10'000));
        EXPECT_EQ(oversized.status(), 400);
    }
    EXPECT_TRUE(served());

    // Past the cap of one address's connections, new ones are turned away at once.
    startSlow(90);
    int refused = 0;
    EXPECT_TRUE(waitUntil(
        [&] {
            refused = 0;
            for (const auto &connection : slow) {
                refused += connection->status() == 429 ? 1 : 0;
            }
            return refused >= 10;
        },
        10'000));
    EXPECT_EQ(refused, 10);

    // The front's read time-outs end the rest; then everyone is served again.
    EXPECT_TRUE(waitUntil(
        [&] {
            return unfinishedHead.isClosed()
                && std::all_of(slow.begin(), slow.end(),
                    [](const auto &connection) { return connection->isClosed(); });
        },
        30'000));
    EXPECT_TRUE(served());
}

TEST(CloudHardening, GuessedPasswordsFromOneAddressAreHeldBack)
{
    CloudTestServer server;
    server.createUser(QStringLiteral("ana@example.com"), QStringLiteral("geslo-123"));
    std::vector<TestHttpReply> replies;
    for (int attempt = 0; attempt < 30; ++attempt) {
        replies.push_back(server.send("POST", QStringLiteral("/auth/v1/token?grant_type=password"),
            jsonBody(TestJson{ { "email", "ana@example.com" }, { "password", "ugibam" } })));
    }
    for (int attempt = 0; attempt < 20; ++attempt) {
        EXPECT_EQ(replies[attempt].status, 400) << attempt;
    }
    EXPECT_EQ(replies.back().status, 429);
    EXPECT_EQ(replies.back().json(),
        (TestJson{ { "code", 429 }, { "error_code", "over_request_rate_limit" },
            { "msg", "Request rate limit reached" } }));
    // Other calls from that address go on.
    EXPECT_EQ(
        server.send("POST", QStringLiteral("/rest/v1/rpc/korvane_auth_uid"), "{}").status, 200);
}

// Clients that rotate their IPv6 address inside their /64 are one client to the front, as they
// are to the gateway: guessed passwords from one block are held back together, while every
// other block and every IPv4 client (also one on an IPv6 socket) keeps an allowance of its own.
TEST(CloudHardening, GuessedPasswordsFromOneIPv6BlockAreHeldBackTogether)
{
    CloudTestServer server(CloudTestServer::ClientAddresses::fromTestHeader);
    server.createUser(QStringLiteral("ana@example.com"), QStringLiteral("geslo-123"));
    const auto guess = [&](const QByteArray &address) {
        return server
            .send("POST", QStringLiteral("/auth/v1/token?grant_type=password"),
                jsonBody(TestJson{ { "email", "ana@example.com" }, { "password", "ugibam" } }), {},
                { { "X-Test-Client-Address", address } })
            .status;
    };
    struct Case
    {
        const char *name;
        std::function<QByteArray(int)> addressOfTry;
        bool heldBack;
    };
    const Case cases[] = {
        { "addresses rotating inside one /64, written every way",
            [](int attempt) {
                return attempt % 2 == 0
                    ? "2001:db8:5:6::" + QByteArray::number(attempt + 1, 16)
                    : "2001:0DB8:0005:0006:" + QByteArray::number(attempt, 16) + ":0:0:1";
            },
            true },
        { "one address in each of other /64s",
            [](int attempt) { return "2001:db8:5:" + QByteArray::number(attempt + 7, 16) + "::1"; },
            false },
        { "IPv4 clients",
            [](int attempt) { return "198.51.100." + QByteArray::number(attempt + 1); }, false },
        { "IPv4 clients on an IPv6 socket",
            [](int attempt) { return "::ffff:203.0.113." + QByteArray::number(attempt + 1); },
            false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> statuses;
        for (int attempt = 0; attempt < 30; ++attempt) {
            statuses.push_back(guess(c.addressOfTry(attempt)));
        }
        for (int attempt = 0; attempt < 20; ++attempt) {
            EXPECT_EQ(statuses[attempt], 400) << attempt;
        }
        EXPECT_EQ(statuses.back(), c.heldBack ? 429 : 400);
    }
}

// A crowd behind one address whose apps start together refreshes at once, and a refresh
// spends nothing of the allowance of the requests that check a password, nor they of its: a
// refresh checks no password. Only the query the app sends counts as a refresh.
TEST(CloudHardening, RefreshesOfACrowdBehindOneAddressSpendNoPasswordAllowance)
{
    CloudTestServer server;
    server.createUser(QStringLiteral("ana@example.com"), QStringLiteral("geslo-123"));
    constexpr int kApps = 40;
    std::vector<std::unique_ptr<QNetworkAccessManager>> networks;
    std::vector<QNetworkReply *> refreshes;
    for (int app = 0; app < kApps; ++app) {
        const TestJson session =
            server.signInAtGateway(QStringLiteral("ana@example.com"), QStringLiteral("geslo-123"));
        networks.push_back(std::make_unique<QNetworkAccessManager>());
        refreshes.push_back(server.start(*networks.back(), "POST",
            QStringLiteral("/auth/v1/token?grant_type=refresh_token"),
            jsonBody(TestJson{ { "refresh_token", session.at("refresh_token") } })));
    }
    std::string refreshToken;
    for (QNetworkReply *reply : refreshes) {
        const TestHttpReply answered = CloudTestServer::finish(reply);
        EXPECT_EQ(answered.status, 200) << answered.body.toStdString();
        refreshToken = answered.json().value("refresh_token", "");
    }
    const auto signIn = [&](const char *password, const QString &query) {
        return server.send("POST", QStringLiteral("/auth/v1/token?") + query,
            jsonBody(TestJson{ { "email", "ana@example.com" }, { "password", password } }));
    };
    const QString password = QStringLiteral("grant_type=password");
    EXPECT_EQ(signIn("geslo-123", password).status, 200);

    // Password checks spend their own allowance, also when their query names a refresh too.
    std::vector<TestHttpReply> guesses;
    for (int attempt = 0; attempt < 30; ++attempt) {
        guesses.push_back(signIn("ugibam", password));
    }
    EXPECT_EQ(guesses[19].status, 400);
    ASSERT_EQ(guesses.back().status, 429);
    EXPECT_EQ(headerOf(guesses.back(), "retry-after"), "2");
    for (const char *query : { "grant_type=password&grant_type=refresh_token",
             "grant_type=refresh_token&grant_type=password&x=1" }) {
        SCOPED_TRACE(query);
        EXPECT_EQ(signIn("geslo-123", QString::fromLatin1(query)).status, 429);
    }
    const TestHttpReply refreshed =
        server.send("POST", QStringLiteral("/auth/v1/token?grant_type=refresh_token"),
            jsonBody(TestJson{ { "refresh_token", refreshToken } }));
    EXPECT_EQ(refreshed.status, 200) << refreshed.body.toStdString();
}

// Refreshes have an allowance of their own per address, which holds against a flood: 100 at
// once beyond the first, then five a second.
TEST(CloudHardening, AFloodOfRefreshesFromOneAddressIsHeldBack)
{
    CloudTestServer server;
    server.createUser(QStringLiteral("ana@example.com"), QStringLiteral("geslo-123"));
    int answered = 0;
    TestHttpReply reply;
    for (; answered < 300; ++answered) {
        reply = server.send("POST", QStringLiteral("/auth/v1/token?grant_type=refresh_token"),
            jsonBody(TestJson{ { "refresh_token", "ugibam" } }));
        if (reply.status == 429) {
            break;
        }
        EXPECT_EQ(reply.status, 400) << reply.body.toStdString();
    }
    EXPECT_GE(answered, 101);
    ASSERT_EQ(reply.status, 429) << "a flood of 300 was let through";
    EXPECT_EQ(reply.json(),
        (TestJson{ { "code", 429 }, { "error_code", "over_request_rate_limit" },
            { "msg", "Request rate limit reached" } }));
    EXPECT_EQ(headerOf(reply, "retry-after"), "1");
    EXPECT_EQ(
        server
            .send("POST", QStringLiteral("/auth/v1/token?grant_type=password"),
                jsonBody(TestJson{ { "email", "ana@example.com" }, { "password", "geslo-123" } }))
            .status,
        200);
}

// A confirmation form checks the typed password against its link's own sign-up and the newest
// one its sending client made, never against every sign-up of the address, and the front holds
// back rapid tries as it holds back sign-ins. Opening the page is not counted.
TEST(CloudHardening, ConfirmationTriesCheckTwoPasswordsAtMostAndAreHeldBack)
{
    CloudTestServer server;
    const QString address = QStringLiteral("ana@example.com");
    // Twenty sign-ups of the address from four clients, each with a password of its own.
    for (int client = 1; client <= 4; ++client) {
        for (int signUp = 1; signUp <= 5; ++signUp) {
            const TestHttpReply reply =
                server.sendAtGateway("POST", QStringLiteral("/auth/v1/signup"),
                    jsonBody({ { "email", address.toStdString() },
                        { "password", "geslo-" + std::to_string(client * 10 + signUp) } }),
                    { { "x-real-ip", "203.0.113." + QByteArray::number(client) } });
            ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
        }
    }
    const QString link = server.newestLinkTo(address);
    EXPECT_EQ(server.submitConfirmation(link, QStringLiteral("geslo-11")).status, 400)
        << "another client's sign-up, from a client that made none";

    std::vector<TestHttpReply> replies;
    for (int attempt = 0; attempt < 30; ++attempt) {
        replies.push_back(server.submitConfirmation(link, QStringLiteral("ugibam-123")));
    }
    for (int attempt = 0; attempt < 20; ++attempt) {
        EXPECT_EQ(replies[attempt].status, 400) << attempt;
    }
    EXPECT_EQ(replies.back().status, 429);
    EXPECT_EQ(replies.back().headers.at("content-type"), "text/plain; charset=utf-8");
    EXPECT_EQ(server.follow(link).status, 200);
    EXPECT_EQ(
        server.sql("SELECT count(*) FROM auth.users WHERE confirmed_at IS NOT NULL")[0][0], "0");
}

// Sign-ups that one client sends at once are counted one after another, so its limit on
// letters holds however many arrive together: here their letters wait to be recorded until more
// sign-ups than the limit are under way.
TEST(CloudHardening, ParallelSignUpsOfOneClientMeetItsLetterLimitExactly)
{
    CloudTestServer server;
    server.sql("UPDATE auth.settings SET signup_letters_per_client = 3");
    HeldSqlConnection lock(server);
    lock.sql("BEGIN");
    lock.sql("LOCK TABLE auth.signup_letters IN SHARE MODE");
    // A connection each, so that all of them are in flight together.
    std::vector<std::unique_ptr<QNetworkAccessManager>> networks;
    std::vector<QNetworkReply *> started;
    for (int signUp = 0; signUp < 16; ++signUp) {
        networks.push_back(std::make_unique<QNetworkAccessManager>());
        started.push_back(server.start(*networks.back(), "POST", QStringLiteral("/auth/v1/signup"),
            jsonBody({ { "email", "nova" + std::to_string(signUp) + "@example.com" },
                { "password", "geslo-123" } })));
    }
    // More than the limit at once.
    EXPECT_TRUE(waitUntil(
        [&] {
            return server.sql("SELECT count(*) >= 4 FROM pg_stat_activity WHERE datname = "
                              "current_database() AND application_name = 'korvane_cloud_server' "
                              "AND wait_event_type = 'Lock'")[0][0]
                == "t";
        },
        10'000));
    lock.sql("COMMIT");
    int accepted = 0;
    int limited = 0;
    for (QNetworkReply *reply : started) {
        const TestHttpReply answered = CloudTestServer::finish(reply);
        accepted += answered.status == 200 ? 1 : 0;
        limited +=
            answered.status == 429 && answered.json()["error_code"] == "over_email_send_rate_limit"
            ? 1
            : 0;
    }
    EXPECT_EQ(accepted, 3);
    EXPECT_EQ(limited, 13);
    EXPECT_EQ(server.sql("SELECT count(*) FROM auth.mail_outbox")[0][0], "3");
}

} // namespace
} // namespace korvane::testing
