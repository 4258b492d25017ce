// server_load_check: 50 signed-in clients write through the nginx front and the gateway for
// 10 seconds while a few calls stay stalled. Prints calls per second and the latency's p50 and
// p99; fails when an acknowledged write is missing or stored twice, a write fails, or one waits
// as if the stalled calls held it up. Then, at the deployment's bcrypt cost, what a
// confirmation try costs beside a sign-in, what a crowd of them does to another client's
// sign-in, and how many rapid ones the front lets through; fails when a try costs far more
// than a sign-in or the front lets more through than it lets sign-ins. Last, after the cost is
// raised, what a refused sign-in costs for an account and for an unknown address; fails when
// they differ. Run by hand (it is no ctest): build-*/tests/server/server_load_check
#include "support/cloud_test_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace korvane::testing {
namespace {

constexpr int kClients = 50;
constexpr qint64 kRunMs = 10'000;
constexpr int kStalledCalls = 5;
// Far below the run's length: a write that waited for a stalled call would take the whole run.
constexpr qint64 kSlowestAcceptedMs = 3'000;
// A deployment's bcrypt cost (auth.settings' default; the tests' database lowers it).
constexpr int kDeployedBcryptCost = 10;
// Timed tries of each kind, one after another.
constexpr int kTimedTries = 20;
// Tries sent together from one client beside another client's sign-in.
constexpr int kCrowdedTries = 24;
// A confirmation try checks two passwords at most, a refused sign-in two as well.
constexpr double kMostTryCostPerSignIn = 2.5;
// A deployment raising its cost, and how far apart refused sign-ins may be after it (the same
// work; the rest is noise).
constexpr int kRaisedBcryptCost = 12;
constexpr double kMostRefusalDifference = 0.15;
// What the front lets through at once (the first request and its burst of 20), and how often
// it lets one more through after that.
constexpr int kFrontBurst = 21;
constexpr qint64 kFrontRefillMs = 2'000;

struct Outcome
{
    std::vector<qint64> latenciesMs;
    std::set<std::pair<int, int>> acknowledged;
    int failures = 0;
};

// One client: a write, and on its answer the next one, until the run ends.
class WritingClient
{
public:
    WritingClient(const CloudTestServer &server, int id, QByteArray token, const QElapsedTimer &run,
        Outcome &outcome)
        : m_server(server)
        , m_id(id)
        , m_token(std::move(token))
        , m_run(run)
        , m_outcome(outcome)
    {
    }

    void next()
    {
        if (m_run.elapsed() >= kRunMs) {
            m_done = true;
            return;
        }
        const int sequence = ++m_sequence;
        const QByteArray body = QByteArray::fromStdString(TestJson{ { "p_client", m_id },
            { "p_sequence", sequence }, { "p_note", "load" } }.dump());
        QNetworkReply *reply = m_server.start(
            m_network, "POST", QStringLiteral("/rest/v1/rpc/korvane_test_write"), body, m_token);
        const qint64 started = m_run.elapsed();
        QObject::connect(reply, &QNetworkReply::finished, [this, reply, sequence, started] {
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            reply->deleteLater();
            m_outcome.latenciesMs.push_back(m_run.elapsed() - started);
            if (status == 200) {
                m_outcome.acknowledged.insert({ m_id, sequence });
            } else {
                ++m_outcome.failures;
            }
            next();
        });
    }

    bool isDone() const { return m_done; }

private:
    const CloudTestServer &m_server;
    int m_id;
    QByteArray m_token;
    const QElapsedTimer &m_run;
    Outcome &m_outcome;
    QNetworkAccessManager m_network;
    int m_sequence = 0;
    bool m_done = false;
};

qint64 percentile(std::vector<qint64> values, double fraction)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto index = std::min(
        values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())));
    return values[index];
}

qint64 elapsedMs(const std::function<void()> &request)
{
    QElapsedTimer clock;
    clock.start();
    request();
    return clock.elapsed();
}

// Twenty sign-ups of one address from four clients, as strangers can make them, and an
// account: a confirmation try from one of those clients through another's link (the most it
// checks) beside a refused sign-in of the account.
bool checkPasswordRequests()
{
    CloudTestServer server;
    server.sql("UPDATE auth.settings SET bcrypt_cost = " + std::to_string(kDeployedBcryptCost));
    const QString address = QStringLiteral("ana@example.com");
    for (int client = 1; client <= 4; ++client) {
        for (int signUp = 1; signUp <= 5; ++signUp) {
            server.sendAtGateway("POST", QStringLiteral("/auth/v1/signup"),
                QByteArray::fromStdString(TestJson{ { "email", address.toStdString() },
                    { "password", "geslo-" + std::to_string(client * 10 + signUp) } }
                                              .dump()),
                { { "x-real-ip", "203.0.113." + QByteArray::number(client) } });
        }
    }
    server.createUser(QStringLiteral("bor@example.com"), QStringLiteral("geslo-123"));
    const QUrl link(server.newestLinkTo(address));
    const QString verify = link.path() + u'?' + link.query(QUrl::FullyEncoded);
    const std::map<QByteArray, QByteArray> form{ { "x-real-ip", "203.0.113.1" },
        { "content-type", "application/x-www-form-urlencoded" } };
    const QString signInPath = QStringLiteral("/auth/v1/token?grant_type=password");
    const auto signIn = [&](const char *password) {
        return server.sendAtGateway("POST", signInPath,
            QByteArray::fromStdString(
                TestJson{ { "email", "bor@example.com" }, { "password", password } }.dump()),
            { { "x-real-ip", "198.51.100.7" } });
    };

    std::vector<qint64> tries;
    std::vector<qint64> signIns;
    for (int attempt = 0; attempt < kTimedTries; ++attempt) {
        tries.push_back(
            elapsedMs([&] { server.sendAtGateway("POST", verify, "password=ugibam-123", form); }));
        signIns.push_back(elapsedMs([&] { signIn("ugibam-123"); }));
    }

    // At the gateway, without the front's limit, as from as many addresses.
    QNetworkRequest crowdedTry(QUrl(server.gatewayUrl().toString() + verify));
    crowdedTry.setSslConfiguration(server.sslConfiguration());
    for (const auto &[name, value] : form) {
        crowdedTry.setRawHeader(name, value);
    }
    // A connection each, so that all of them are in flight together.
    std::vector<std::unique_ptr<QNetworkAccessManager>> crowdNetworks;
    std::vector<QNetworkReply *> crowd;
    for (int attempt = 0; attempt < kCrowdedTries; ++attempt) {
        crowdNetworks.push_back(std::make_unique<QNetworkAccessManager>());
        crowd.push_back(crowdNetworks.back()->post(crowdedTry, QByteArray("password=ugibam-123")));
    }
    const qint64 crowdedSignIn = elapsedMs([&] { signIn("geslo-123"); });
    for (QNetworkReply *reply : crowd) {
        CloudTestServer::finish(reply);
    }

    int passed = 0;
    const qint64 rapidMs = elapsedMs([&] {
        while (passed < 2 * kFrontBurst
            && server.submitConfirmation(link.toString(), QStringLiteral("ugibam-123")).status
                != 429) {
            ++passed;
        }
    });
    const qint64 allowed = kFrontBurst + rapidMs / kFrontRefillMs;

    const qint64 tryMs = percentile(tries, 0.5);
    const qint64 signInMs = percentile(signIns, 0.5);
    std::printf("bcrypt cost %d: confirmation try p50 %lld ms, refused sign-in p50 %lld ms; "
                "a sign-in beside %d tries %lld ms; the front passed %d rapid tries in %lld ms "
                "before 429 (allows %lld)\n",
        kDeployedBcryptCost, static_cast<long long>(tryMs), static_cast<long long>(signInMs),
        kCrowdedTries, static_cast<long long>(crowdedSignIn), passed,
        static_cast<long long>(rapidMs), static_cast<long long>(allowed));
    bool ok = true;
    if (static_cast<double>(tryMs) > kMostTryCostPerSignIn * static_cast<double>(signInMs)) {
        std::printf("FAILED: a confirmation try costs far more than a sign-in\n");
        ok = false;
    }
    if (passed > allowed) {
        std::printf("FAILED: the front let more confirmation tries through than sign-ins\n");
        ok = false;
    }
    return ok;
}

// An account stored at the deployment's cost, then the cost raised: a refused sign-in of the
// account and one of an address without an account, one after another.
bool checkRefusalsAfterACostChange()
{
    CloudTestServer server;
    server.sql("UPDATE auth.settings SET bcrypt_cost = " + std::to_string(kDeployedBcryptCost));
    server.createUser(QStringLiteral("bor@example.com"), QStringLiteral("geslo-123"));
    server.sql("UPDATE auth.settings SET bcrypt_cost = " + std::to_string(kRaisedBcryptCost));
    const auto refusedMs = [&](const char *email) {
        return elapsedMs([&] {
            server.sendAtGateway("POST", QStringLiteral("/auth/v1/token?grant_type=password"),
                QByteArray::fromStdString(
                    TestJson{ { "email", email }, { "password", "ugibam-123" } }.dump()),
                { { "x-real-ip", "198.51.100.7" } });
        });
    };
    std::vector<qint64> account;
    std::vector<qint64> unknown;
    for (int attempt = 0; attempt < kTimedTries; ++attempt) {
        account.push_back(refusedMs("bor@example.com"));
        unknown.push_back(refusedMs("nihce@example.com"));
    }
    const qint64 accountMs = percentile(account, 0.5);
    const qint64 unknownMs = percentile(unknown, 0.5);
    std::printf("bcrypt cost %d raised to %d: refused sign-in p50 %lld ms for an account, %lld ms "
                "for an unknown address\n",
        kDeployedBcryptCost, kRaisedBcryptCost, static_cast<long long>(accountMs),
        static_cast<long long>(unknownMs));
    const auto [fewer, more] = std::minmax(accountMs, unknownMs);
    if (static_cast<double>(more - fewer) > kMostRefusalDifference * static_cast<double>(more)) {
        std::printf("FAILED: a refused sign-in tells an account from an unknown address\n");
        return false;
    }
    return true;
}

int run()
{
    CloudTestServer server;
    std::vector<QByteArray> tokens;
    for (int client = 0; client < kClients; ++client) {
        const QString email = QStringLiteral("load%1@example.com").arg(client);
        server.createUser(email, QStringLiteral("geslo-123"));
        // Set-up signs in at the gateway: from one address, the front holds back 50 sign-ins.
        tokens.push_back(QByteArray::fromStdString(
            server.signInAtGateway(email, QStringLiteral("geslo-123")).value("access_token", "")));
    }

    // Calls that stay stalled for the whole run.
    const int rule = server
                         .hook("POST", QStringLiteral("rules"),
                             TestJson{ { "family", "rpc" }, { "name", "korvane_test_echo" },
                                 { "action", "stall" }, { "uses", kStalledCalls } })
                         .value("id", 0);
    QNetworkAccessManager stalledNetwork;
    std::vector<QNetworkReply *> stalled;
    const QByteArray echo = QByteArray::fromStdString(TestJson{ { "p_text", "t" }, { "p_count", 1 },
        { "p_flags", TestJson::object() },
        { "p_tags", TestJson::array() } }.dump());
    for (int call = 0; call < kStalledCalls; ++call) {
        stalled.push_back(server.start(stalledNetwork, "POST",
            QStringLiteral("/rest/v1/rpc/korvane_test_echo"), echo, tokens[0]));
    }

    Outcome outcome;
    QElapsedTimer clock;
    clock.start();
    std::vector<std::unique_ptr<WritingClient>> clients;
    for (int client = 0; client < kClients; ++client) {
        clients.push_back(
            std::make_unique<WritingClient>(server, client, tokens[client], clock, outcome));
        clients.back()->next();
    }
    while (
        !std::all_of(clients.begin(), clients.end(), [](const auto &c) { return c->isDone(); })) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    const qint64 elapsedMs = clock.elapsed();

    bool ok = true;
    const auto fail = [&ok](const char *what) {
        std::printf("FAILED: %s\n", what);
        ok = false;
    };
    const bool stallsHeld = std::none_of(
        stalled.begin(), stalled.end(), [](QNetworkReply *r) { return r->isFinished(); });
    server.hook("POST", QStringLiteral("release"), TestJson{ { "id", rule } });
    int releasedOk = 0;
    for (QNetworkReply *reply : stalled) {
        releasedOk += CloudTestServer::finish(reply).status == 200 ? 1 : 0;
    }

    const SqlRows rows = server.sql("SELECT u.email, w.sequence FROM public.korvane_test_writes w "
                                    "JOIN auth.users u ON u.id = w.user_id ORDER BY 1, 2");
    std::set<std::pair<int, int>> stored;
    size_t duplicates = 0;
    for (const auto &row : rows) {
        const int client = std::stoi(row[0]->substr(4)); // "load<n>@…"
        duplicates += stored.insert({ client, std::stoi(*row[1]) }).second ? 0 : 1;
    }

    const size_t calls = outcome.latenciesMs.size();
    std::printf("clients %d, run %.1f s, calls %zu, %.0f calls/s\n", kClients, elapsedMs / 1000.0,
        calls, calls * 1000.0 / static_cast<double>(elapsedMs));
    std::printf("latency ms: p50 %lld, p99 %lld, max %lld\n",
        static_cast<long long>(percentile(outcome.latenciesMs, 0.50)),
        static_cast<long long>(percentile(outcome.latenciesMs, 0.99)),
        static_cast<long long>(percentile(outcome.latenciesMs, 1.0)));
    std::printf("acknowledged %zu, stored %zu, duplicates %zu, failed %d, stalled calls held %s, "
                "released ok %d/%d\n",
        outcome.acknowledged.size(), rows.size(), duplicates, outcome.failures,
        stallsHeld ? "yes" : "no", releasedOk, kStalledCalls);
    if (outcome.failures != 0) {
        fail("a write failed");
    }
    if (stored != outcome.acknowledged || duplicates != 0) {
        fail("the stored writes are not exactly the acknowledged ones");
    }
    if (!stallsHeld || releasedOk != kStalledCalls) {
        fail("the stalled calls did not stay stalled until released");
    }
    if (percentile(outcome.latenciesMs, 1.0) > kSlowestAcceptedMs) {
        fail("a write waited as long as a stalled call");
    }
    ok = checkPasswordRequests() && ok;
    ok = checkRefusalsAfterACostChange() && ok;
    std::printf("%s\n", ok ? "OK" : "FAILED");
    return ok ? 0 : 1;
}

} // namespace
} // namespace korvane::testing

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    try {
        return korvane::testing::run();
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "server_load_check: %s\n", failure.what());
        return 2;
    }
}
