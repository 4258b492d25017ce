// server_load_check: 50 signed-in clients write through the nginx front and the gateway for
// 10 seconds while a few calls stay stalled. Prints calls per second and the latency's p50 and
// p99; fails when an acknowledged write is missing or stored twice, a write fails, or one waits
// as if the stalled calls held it up. Run by hand (it is no ctest):
// build-*/tests/server/server_load_check
#include "support/cloud_test_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <algorithm>
#include <cstdio>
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
