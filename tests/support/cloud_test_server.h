#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;
struct pg_conn;

namespace korvane::testing {

using TestJson = nlohmann::ordered_json;
using SqlRows = std::vector<std::vector<std::optional<std::string>>>;

// One private PostgreSQL 15 cluster per test program: initdb into an owner-only temporary
// folder, the server listening on a socket in it and nowhere else, a template database with
// every migration (and the testing ones). As root, the folder goes to Debian's postgres user.
class TestPostgresCluster
{
public:
    static TestPostgresCluster &shared();
    ~TestPostgresCluster();

    QString socketFolder() const { return m_root + QStringLiteral("/socket"); }
    QString superuser() const { return QStringLiteral("postgres"); }
    // A fresh database copied from the migrated template.
    QString createDatabase();
    // A fresh database as an earlier server left it: the migrations up to `lastVersion` only,
    // without the testing ones. CloudTestServer(database) upgrades it.
    QString createDatabaseMigratedTo(const QString &lastVersion);
    // Applies the migrations up to `lastVersion` it lacks, as an earlier server's start did.
    void migrateTo(const QString &database, const QString &lastVersion);
    // Applies every migration (and the testing ones) not applied yet, as an upgrade does; a
    // failure's message names the log of the run.
    void migrate(const QString &database);
    SqlRows query(const QString &database, const std::string &sql,
        const std::vector<std::optional<std::string>> &params = {});

private:
    TestPostgresCluster();
    QString newDatabaseName();
    void runMigrations(const QString &database, const QStringList &folders);
    QString m_root;
    pid_t m_postgres = -1;
    int m_databases = 0;
};

struct TestHttpReply
{
    int status = 0;
    QByteArray body;
    std::map<QByteArray, QByteArray> headers; // names lower-cased
    QString networkError; // empty when an HTTP reply came

    TestJson json() const { return TestJson::parse(body.toStdString(), nullptr, false); }
};

// A letter of the gateway's mail file.
struct TestLetter
{
    QString to;
    QString subject;
    QString body;
};

// Per test: a new database, a korvane_cloud_server with test hooks listening on 127.0.0.1 and
// the nginx front of server/nginx/korvane-cloud.conf before it, serving TLS on
// https://localhost:<port> with a certificate of a throw-away CA that only sslConfiguration()
// trusts. Stops both when destroyed.
class CloudTestServer
{
public:
    // Where the front takes a request's client from: the connection, as deployed, or the
    // header "X-Test-Client-Address" of a request from this machine, so that a test of the
    // limits per client can speak from any address (nginx's real-address module, set up only
    // for such a test).
    enum class ClientAddresses { fromConnection, fromTestHeader };

    CloudTestServer();
    explicit CloudTestServer(ClientAddresses clientAddresses);
    // The server of a database an earlier server left (createDatabaseMigratedTo), once the
    // upgrade has applied the migrations it lacks.
    explicit CloudTestServer(const QString &earlierDatabase);
    ~CloudTestServer();
    CloudTestServer(const CloudTestServer &) = delete;
    CloudTestServer &operator=(const CloudTestServer &) = delete;

    QUrl url() const; // https://localhost:<port>, the front
    quint16 port() const { return m_port; }
    // The gateway behind the front, for set-up the front would hold back (many sign-ins from
    // one address at once).
    QUrl gatewayUrl() const;
    pid_t gatewayProcess() const { return m_server; }
    pid_t frontProcess() const { return m_front; }
    static QString hostSuffix() { return QStringLiteral("localhost"); }
    static QString publishableKeyPrefix() { return QStringLiteral("kv_publishable_"); }
    QByteArray publishableKey() const { return m_publishableKey; }
    QSslCertificate certificateAuthority() const { return m_authority; }
    QSslConfiguration sslConfiguration() const; // default configuration trusting only the test CA
    QString database() const { return m_database; }
    // Where the gateway keeps the files of stored objects ("objects/<sha256>.obj").
    QString stateFolder() const { return m_folder + QStringLiteral("/state"); }

    // A blocking HTTPS request with the publishable key (and the bearer token when given).
    TestHttpReply send(const QByteArray &method, const QString &pathAndQuery,
        const QByteArray &body = {}, const QByteArray &bearer = {},
        const std::map<QByteArray, QByteArray> &headers = {}) const;
    // The same request without waiting, for tests that keep several in flight: the reply is
    // `network`'s; `finish` waits for it and reads it.
    QNetworkReply *start(QNetworkAccessManager &network, const QByteArray &method,
        const QString &pathAndQuery, const QByteArray &body = {}, const QByteArray &bearer = {},
        const std::map<QByteArray, QByteArray> &headers = {}) const;
    static TestHttpReply finish(QNetworkReply *reply);
    // /test/v1/<path> with the hook secret; fails the test on a status above 299.
    TestJson hook(const QByteArray &method, const QString &path,
        const TestJson &body = TestJson::object()) const;

    // The letters the gateway's mail file holds for the address, oldest first. The gateway
    // writes a request's letters before it answers the request.
    std::vector<TestLetter> lettersTo(const QString &address) const;
    // The first link to this server in the newest letter to the address; empty without one.
    QString newestLinkTo(const QString &address) const;
    // A link of a letter opened as a browser would: a GET without the publishable key.
    TestHttpReply follow(const QString &link) const;
    // The form of a confirmation link's page sent as a browser would, with the typed password.
    TestHttpReply submitConfirmation(const QString &link, const QString &password) const;

    // Test hooks' users: returns the new user's id.
    struct UserOptions
    {
        bool confirmed = true;
        bool banned = false;
        bool admin = false;
    };
    QString createUser(const QString &email, const QString &password, UserOptions options) const;
    QString createUser(const QString &email, const QString &password) const
    {
        return createUser(email, password, UserOptions{});
    }
    // Signs in over the API; the session JSON (access_token, refresh_token, user, …).
    TestJson signIn(const QString &email, const QString &password) const;
    // The same at the gateway itself, past the front's sign-in limit.
    TestJson signInAtGateway(const QString &email, const QString &password) const;
    // A request at the gateway itself, with the headers the front would set (X-Real-IP: the
    // address of the client it serves).
    TestHttpReply sendAtGateway(const QByteArray &method, const QString &pathAndQuery,
        const QByteArray &body, const std::map<QByteArray, QByteArray> &headers) const;
    // The superuser's view of this test's database, for seeding and checking rows.
    SqlRows sql(const std::string &statement,
        const std::vector<std::optional<std::string>> &params = {}) const;

private:
    void start();
    void startFront();
    TestHttpReply sendTo(const QUrl &origin, const QByteArray &method, const QString &pathAndQuery,
        const QByteArray &body, const std::map<QByteArray, QByteArray> &headers = {}) const;

    ClientAddresses m_clientAddresses = ClientAddresses::fromConnection;
    QString m_folder;
    QString m_database;
    QByteArray m_publishableKey;
    QByteArray m_hookSecret;
    QSslCertificate m_authority;
    quint16 m_port = 0;
    quint16 m_gatewayPort = 0;
    pid_t m_server = -1;
    pid_t m_front = -1;
};

// A superuser connection to one test's database that stays open while it lives, for a
// transaction a test holds across requests (a lock the gateway has to wait for). Ending it ends
// an open transaction.
class HeldSqlConnection
{
public:
    explicit HeldSqlConnection(const CloudTestServer &server);
    ~HeldSqlConnection();
    HeldSqlConnection(const HeldSqlConnection &) = delete;
    HeldSqlConnection &operator=(const HeldSqlConnection &) = delete;

    SqlRows sql(
        const std::string &statement, const std::vector<std::optional<std::string>> &params = {});

private:
    pg_conn *m_connection = nullptr;
};

// Where the gateway program and its migrations are.
QString cloudServerProgram();

} // namespace korvane::testing
