/*
 * Runs a real cloud server for tests: a throwaway PostgreSQL cluster, the server program on a
 * database of its own, and an nginx front before it. The cluster is shared by the whole test
 * program and keeps a migrated template, from which a CloudTestServer gets its database. Starting
 * goes from the inside out, database, server, front, because each needs the socket or port of the
 * one before. Requests normally pass through the front with send(); sendTo() can reach the server
 * directly, and sql() looks into the database behind both.
 */
#include "support/cloud_test_server.h"

#include "support/child_process.h"
#include "support/test_certificates.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTcpServer>
#include <QThread>
#include <QUrlQuery>

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <csignal>
#include <stdexcept>
#include <unistd.h>

namespace korvane::testing {
namespace {

constexpr int startTimeoutMs = 30'000;
// Set as Qt's transfer timeout: a request that stops moving is aborted, which also ends the wait
// in finish().
constexpr int requestTimeoutMs = 30'000;

// KORVANE_PG_BINDIR names another folder of PostgreSQL programs; unset or empty, the Debian path
// of version 15 is taken.
QString postgresBinary(const char *name)
{
    const QByteArray folder = qgetenv("KORVANE_PG_BINDIR");
    return (folder.isEmpty() ? QStringLiteral("/usr/lib/postgresql/15/bin")
                             : QString::fromLocal8Bit(folder))
        + u'/' + QLatin1String(name);
}

// The cluster's user: PostgreSQL refuses to run as root.
std::string clusterUser()
{
    return geteuid() == 0 ? "postgres" : "";
}

// Does something only when the test runs as root. The cluster then runs as postgres, which could
// not write into a folder that root has just made. A missing postgres user passes here, and
// startChild() then refuses it by name.
void handOver(const QString &path)
{
    uid_t uid = 0;
    gid_t gid = 0;
    if (geteuid() == 0 && lookUpUser("postgres", uid, gid)
        && chown(QFile::encodeName(path).constData(), uid, gid) != 0) {
        throw std::runtime_error("cannot hand the cluster folder to postgres");
    }
}

QString privateTempFolder(const char *prefix)
{
    // mkdtemp replaces the six X in place, so the pattern holds the real name afterwards.
    QByteArray pattern = QFile::encodeName(QDir::tempPath()) + '/' + prefix + "XXXXXX";
    if (!mkdtemp(pattern.data())) { // mkdtemp makes it owner-only (0700)
        throw std::runtime_error("mkdtemp failed");
    }
    return QFile::decodeName(pattern);
}

// libpq takes a host that starts with a slash as the folder of a Unix socket, so no TCP port is
// involved.
std::string connectionInfo(const QString &socket, const QString &database)
{
    return "host='" + socket.toStdString() + "' dbname='" + database.toStdString()
        + "' user=postgres";
}

// The caller owns the connection and has to end it with PQfinish.
PGconn *connectTo(const std::string &info)
{
    PGconn *conn = PQconnectdb(info.c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
        // The message belongs to the connection, so it is copied before PQfinish frees it; a
        // failed connection has to be freed too.
        const std::string message = PQerrorMessage(conn);
        PQfinish(conn);
        throw std::runtime_error("cannot connect: " + message);
    }
    return conn;
}

// Runs one statement with $1, $2 and so on filled from params. The values travel apart from the
// SQL text and need no quoting; an empty optional is sent as NULL. Rows come back as text, and a
// statement without rows gives an empty list.
SqlRows queryOn(
    PGconn *conn, const std::string &sql, const std::vector<std::optional<std::string>> &params)
{
    std::vector<const char *> values;
    for (const auto &param : params) {
        // These pointers lead into params, which outlives the call.
        values.push_back(param ? param->c_str() : nullptr);
    }
    PGresult *result = PQexecParams(
        conn, sql.c_str(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        const std::string message = PQresultErrorMessage(result);
        PQclear(result);
        throw std::runtime_error("query failed: " + message);
    }
    SqlRows rows;
    for (int row = 0; row < PQntuples(result); ++row) {
        std::vector<std::optional<std::string>> values(PQnfields(result));
        for (int column = 0; column < PQnfields(result); ++column) {
            // libpq gives an empty string for NULL as well, so NULL is asked for separately: it
            // stays an empty optional, while an empty text becomes a value.
            if (!PQgetisnull(result, row, column)) {
                values[column] = PQgetvalue(result, row, column);
            }
        }
        rows.push_back(std::move(values));
    }
    PQclear(result);
    return rows;
}

SqlRows runQuery(const std::string &info, const std::string &sql,
    const std::vector<std::optional<std::string>> &params)
{
    // Closed on return, also when the query throws. Every call is thus a session of its own, and
    // settings or an open transaction do not carry over to the next.
    const std::unique_ptr<PGconn, decltype(&PQfinish)> conn(connectTo(info), &PQfinish);
    return queryOn(conn.get(), sql, params);
}

// QSaveFile writes beside the target and renames on commit, so the path does not show a
// half-written file.
void writePrivateFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// The alphabet has 64 characters, so bounded(64) can pick each of them but not the closing null.
// All of them may stand in a header or a URL unescaped.
QByteArray randomText(int length)
{
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    QByteArray text;
    for (int index = 0; index < length; ++index) {
        text += alphabet[QRandomGenerator::system()->bounded(64)];
    }
    return text;
}

// A port that was free a moment ago; the front's start tries again when another took it.
quint16 freeLocalPort()
{
    // The system picks the port for 0. The probe closes on return, which frees the port for the
    // front.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) {
        throw std::runtime_error("no free local port");
    }
    return probe.serverPort();
}

QByteArray readWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read " + path.toStdString());
    }
    return file.readAll();
}

} // namespace

QString cloudServerProgram()
{
    return QStringLiteral(KORVANE_CLOUD_SERVER_PROGRAM);
}

// Built at the first call and stopped when the program ends. If the constructor throws, the next
// call tries again.
TestPostgresCluster &TestPostgresCluster::shared()
{
    static TestPostgresCluster cluster;
    return cluster;
}

// Makes the data folder, starts PostgreSQL on it and prepares the template. When a step throws,
// the destructor does not run, so the log named in the message stays on disk.
TestPostgresCluster::TestPostgresCluster()
{
    m_root = privateTempFolder("korvane-pg-");
    // Has to come before initdb, which creates the data folder in here as the cluster's user.
    handOver(m_root);
    const std::string user = clusterUser();
    const std::string data = (m_root + QStringLiteral("/data")).toStdString();
    const std::string log = (m_root + QStringLiteral("/postgres.log")).toStdString();
    const pid_t init = startChild({ postgresBinary("initdb").toStdString(),
        { "-D", data, "--auth=trust", "--no-sync", "-E", "UTF8", "--locale=C", "-U", "postgres" },
        {}, user, log });
    if (waitChild(init) != 0) {
        throw std::runtime_error("initdb failed; see " + log);
    }
    // Trust authentication lets in whoever reaches the socket, so the folder is closed to all but
    // its owner. It is made by the test and has to be handed over before PostgreSQL can place the
    // socket in it.
    QDir().mkpath(socketFolder());
    handOver(socketFolder());
    QFile::setPermissions(
        socketFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The empty listen_addresses turns TCP off. The three settings after it give up surviving a
    // crash for speed, which costs nothing here as the data is deleted in the end.
    m_postgres = startChild({ postgresBinary("postgres").toStdString(),
        { "-D", data, "-k", socketFolder().toStdString(), "-c", "listen_addresses=", "-c",
            "fsync=off", "-c", "synchronous_commit=off", "-c", "full_page_writes=off", "-c",
            "max_connections=300" },
        {}, user, log });
    const std::string info = connectionInfo(socketFolder(), QStringLiteral("postgres"));
    // The postgres process exists well before it takes connections, so it is asked every 50 ms;
    // the limit counts the sleeps, not the time of the pings.
    for (int waited = 0; PQping(info.c_str()) != PQPING_OK; waited += 50) {
        if (waited > startTimeoutMs) {
            throw std::runtime_error("postgres did not start; see " + log);
        }
        QThread::msleep(50);
    }
    // PostgreSQL copies a template only while nobody else is connected to it. Both steps close
    // their connections before they return, and later code must not keep one open to this
    // database.
    runQuery(info, "CREATE DATABASE korvane_template", {});
    migrate(QStringLiteral("korvane_template"));
}

// Lets the cloud server program itself migrate, so tests get the schema its own migration code
// makes. Each folder becomes one more --sql argument. Returns when the program has ended; a status
// other than 0 throws.
void TestPostgresCluster::runMigrations(const QString &database, const QStringList &folders)
{
    std::vector<std::string> arguments{ "--migrate-only", "--database", database.toStdString(),
        "--pg-socket", socketFolder().toStdString(), "--pg-user", "postgres" };
    for (const QString &folder : folders) {
        arguments.insert(arguments.end(), { "--sql", folder.toStdString() });
    }
    const std::string log =
        (m_root + QStringLiteral("/migrate-%1.log").arg(database)).toStdString();
    if (waitChild(startChild({ cloudServerProgram().toStdString(), arguments, {}, {}, log }))
        != 0) {
        throw std::runtime_error("migrations failed; see " + log);
    }
}

// Brings a database up to date with the server's migrations and the ones for testing.
void TestPostgresCluster::migrate(const QString &database)
{
    runMigrations(database,
        { QStringLiteral(KORVANE_CLOUD_SERVER_SQL_DIR),
            QStringLiteral(KORVANE_CLOUD_SERVER_TESTING_SQL_DIR) });
}

QString TestPostgresCluster::newDatabaseName()
{
    // The process id and a counter make names such as korvane_test_4242_1, then
    // korvane_test_4242_2. CREATE DATABASE takes no parameters, so the name is put into the SQL
    // text; lower-case letters, digits and underscores need no quoting there.
    return QStringLiteral("korvane_test_%1_%2").arg(getpid()).arg(++m_databases);
}

// Starts from an empty database, not from the template, which already has all migrations. The
// result suits the CloudTestServer constructor that takes an earlier database and migrates it the
// rest of the way.
QString TestPostgresCluster::createDatabaseMigratedTo(const QString &lastVersion)
{
    const QString name = newDatabaseName();
    runQuery(connectionInfo(socketFolder(), QStringLiteral("postgres")),
        "CREATE DATABASE " + name.toStdString(), {});
    migrateTo(name, lastVersion);
    return name;
}

void TestPostgresCluster::migrateTo(const QString &database, const QString &lastVersion)
{
    // The earlier server's migrations: the files up to that version, as they are.
    const QString earlier = privateTempFolder("korvane-sql-");
    const QDir sql(QStringLiteral(KORVANE_CLOUD_SERVER_SQL_DIR));
    for (const QString &name : sql.entryList({ QStringLiteral("*.sql") }, QDir::Files)) {
        // Compares the first four characters as text, so lastVersion has to be four digits with
        // leading zeros: "0012" takes files starting with 0003 and 0012 but not 0013.
        if (name.left(4) <= lastVersion
            && !QFile::copy(sql.filePath(name), earlier + u'/' + name)) {
            throw std::runtime_error("cannot copy the migration " + name.toStdString());
        }
    }
    try {
        runMigrations(database, { earlier });
    } catch (...) {
        // The copies are removed on failure too, and the exception goes on unchanged.
        QDir(earlier).removeRecursively();
        throw;
    }
    QDir(earlier).removeRecursively();
}

TestPostgresCluster::~TestPostgresCluster()
{
    // stopChild() waits for the end, so the data folder is no longer in use when it is removed.
    stopChild(m_postgres, SIGINT); // fast shutdown
    QDir(m_root).removeRecursively();
}

// Copying the template spares each test the run of all migrations.
QString TestPostgresCluster::createDatabase()
{
    const QString name = newDatabaseName();
    runQuery(connectionInfo(socketFolder(), QStringLiteral("postgres")),
        "CREATE DATABASE " + name.toStdString() + " TEMPLATE korvane_template", {});
    return name;
}

SqlRows TestPostgresCluster::query(const QString &database, const std::string &sql,
    const std::vector<std::optional<std::string>> &params)
{
    return runQuery(connectionInfo(socketFolder(), database), sql, params);
}

CloudTestServer::CloudTestServer()
{
    m_database = TestPostgresCluster::shared().createDatabase();
    start();
}

// The choice is stored before start() runs, because startFront() reads it while writing the
// configuration.
CloudTestServer::CloudTestServer(ClientAddresses clientAddresses)
    : m_clientAddresses(clientAddresses)
{
    m_database = TestPostgresCluster::shared().createDatabase();
    start();
}

// Tests an upgrade: the database keeps its rows and gets the missing migrations before the server
// opens it.
CloudTestServer::CloudTestServer(const QString &earlierDatabase)
{
    TestPostgresCluster::shared().migrate(earlierDatabase);
    m_database = earlierDatabase;
    start();
}

// Expects m_database to be set. The steps build on each other: the certificates are needed by both
// the server and the front, the server's port goes into the front's configuration, and the front's
// port into the links in letters.
void CloudTestServer::start()
{
    TestPostgresCluster &cluster = TestPostgresCluster::shared();
    m_folder = privateTempFolder("korvane-cloud-");
    const TestCertificates certificates = makeTestCertificates();
    m_authority = QSslCertificate(certificates.caPem, QSsl::Pem);
    writePrivateFile(m_folder + QStringLiteral("/server.pem"), certificates.serverChainPem);
    writePrivateFile(m_folder + QStringLiteral("/server.key"), certificates.serverKeyPem);
    // Key and hook secret are new for each server. It gets them through its environment, and the
    // requests below send the same values as headers.
    m_publishableKey = publishableKeyPrefix().toLatin1() + randomText(31);
    m_hookSecret = randomText(32);
    const QString ready = m_folder + QStringLiteral("/ready");
    // The server comes to the database as korvane_gateway, while sql() comes as the superuser
    // postgres, so a test can see and change rows whatever that role may do.
    m_server = startChild({ cloudServerProgram().toStdString(),
        { "--database", m_database.toStdString(), "--pg-socket",
            cluster.socketFolder().toStdString(), "--pg-user", "korvane_gateway", "--cert",
            (m_folder + QStringLiteral("/server.pem")).toStdString(), "--key",
            (m_folder + QStringLiteral("/server.key")).toStdString(), "--state",
            (m_folder + QStringLiteral("/state")).toStdString(), "--ready-file",
            ready.toStdString(), "--sql", KORVANE_CLOUD_SERVER_SQL_DIR, "--sql",
            KORVANE_CLOUD_SERVER_TESTING_SQL_DIR, "--test-hooks", "--listen", "127.0.0.1",
            "--mail-file", (m_folder + QStringLiteral("/mail.mbox")).toStdString() },
        { "KORVANE_PUBLISHABLE_KEY=" + m_publishableKey.toStdString(),
            "KORVANE_TEST_HOOK_SECRET=" + m_hookSecret.toStdString() },
        {}, (m_folder + QStringLiteral("/server.log")).toStdString() });
    for (int waited = 0; !QFile::exists(ready); waited += 20) {
        if (waited > startTimeoutMs || ::kill(m_server, 0) != 0) {
            throw std::runtime_error(
                "the cloud server did not start; see " + m_folder.toStdString() + "/server.log");
        }
        QThread::msleep(20);
    }
    // The server chooses its port itself and reports it as the content of the ready file.
    m_gatewayPort = quint16(readWholeFile(ready).trimmed().toUInt());
    // Written before the front starts, since the configuration names this file as the authority
    // for the gateway's certificate.
    writePrivateFile(m_folder + QStringLiteral("/ca.pem"), certificates.caPem);
    startFront();
    // Links in letters lead to the front.
    sql("UPDATE auth.settings SET external_url = $1", { url().toString().toStdString() });
}

// The front as a deployment runs it, from the same file; only its places are this test's.
void CloudTestServer::startFront()
{
    const QString run = m_folder + QStringLiteral("/front");
    QDir().mkpath(run);
    QFile::setPermissions(
        run, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QByteArray layout = readWholeFile(QStringLiteral(KORVANE_CLOUD_FRONT_CONFIG));
    // The front then takes the client's address from the X-Test-Client-Address header of local
    // connections, so one test can act as clients from several addresses.
    if (m_clientAddresses == ClientAddresses::fromTestHeader) {
        const QByteArray http = "\nhttp {\n";
        if (!layout.contains(http)) {
            throw std::runtime_error("the front's configuration has no http block");
        }
        layout.replace(http,
            http + "    set_real_ip_from 127.0.0.1;\n    real_ip_header X-Test-Client-Address;\n");
    }
    // Another process can take the port between the probe and the start of nginx, so up to five
    // ports are tried.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const quint16 port = freeLocalPort();
        // A fresh copy each time, because the replacements use up the placeholders and the port
        // differs. The closing @ keeps @GATEWAY@ from matching inside @GATEWAY_CA@.
        QByteArray config = layout;
        config.replace("@RUN_FOLDER@", QFile::encodeName(run))
            .replace("@LISTEN@", "127.0.0.1:" + QByteArray::number(port))
            .replace("@CERTIFICATE@", QFile::encodeName(m_folder + QStringLiteral("/server.pem")))
            .replace(
                "@CERTIFICATE_KEY@", QFile::encodeName(m_folder + QStringLiteral("/server.key")))
            .replace("@GATEWAY@", "127.0.0.1:" + QByteArray::number(m_gatewayPort))
            .replace("@GATEWAY_CA@", QFile::encodeName(m_folder + QStringLiteral("/ca.pem")));
        writePrivateFile(run + QStringLiteral("/nginx.conf"), config);
        const QString pidFile = run + QStringLiteral("/nginx.pid");
        // A pid file left by the attempt before would look like a front that has started.
        QFile::remove(pidFile);
        // With the daemon and the master process off, nginx stays the very process that was
        // started, so m_front is the pid to signal.
        m_front = startChild({ QStringLiteral(KORVANE_NGINX_PROGRAM).toStdString(),
            { "-p", run.toStdString(), "-e", (run + QStringLiteral("/error.log")).toStdString(),
                "-c", (run + QStringLiteral("/nginx.conf")).toStdString(), "-g",
                "daemon off; master_process off;" },
            {}, {}, (run + QStringLiteral("/nginx.out")).toStdString() });
        // The pid file is written once the front listens.
        for (int waited = 0; QFileInfo(pidFile).size() == 0; waited += 10) {
            if (waited > startTimeoutMs || ::kill(m_front, 0) != 0) {
                break;
            }
            QThread::msleep(10);
        }
        // Decides the attempt, whichever way the loop ended. The size is asked rather than the
        // existence, as the file is there for a moment before the pid is in it.
        if (QFileInfo(pidFile).size() > 0) {
            m_port = port;
            return;
        }
        stopChild(m_front, SIGKILL);
        // The child is reaped and its pid may be given to another process, so it must not be kept.
        m_front = -1;
    }
    throw std::runtime_error(
        "the nginx front did not start; see " + run.toStdString() + "/error.log");
}

CloudTestServer::~CloudTestServer()
{
    // The front goes first, so it does not pass requests to a server that is gone; the folder goes
    // last, when neither writes to it.
    stopChild(m_front, SIGTERM);
    stopChild(m_server, SIGTERM);
    QDir(m_folder).removeRecursively();
}

QUrl CloudTestServer::url() const
{
    return QUrl(QStringLiteral("https://localhost:%1").arg(m_port));
}

// Leads past the front, straight to the server.
QUrl CloudTestServer::gatewayUrl() const
{
    return QUrl(QStringLiteral("https://localhost:%1").arg(m_gatewayPort));
}

QSslConfiguration CloudTestServer::sslConfiguration() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // Replaces the system's authorities: only certificates that lead to this server's own
    // authority are accepted.
    configuration.setCaCertificates({ m_authority });
    return configuration;
}

TestHttpReply CloudTestServer::send(const QByteArray &method, const QString &pathAndQuery,
    const QByteArray &body, const QByteArray &bearer,
    const std::map<QByteArray, QByteArray> &headers) const
{
    QNetworkAccessManager network;
    // finish() deletes the reply before the manager, its parent, goes out of scope.
    return finish(start(network, method, pathAndQuery, body, bearer, headers));
}

// Sends without waiting, so a test can have several requests under way; the manager has to outlive
// them, and each reply goes to finish(). The path is appended to the address as it is and has to
// begin with a slash.
QNetworkReply *CloudTestServer::start(QNetworkAccessManager &network, const QByteArray &method,
    const QString &pathAndQuery, const QByteArray &body, const QByteArray &bearer,
    const std::map<QByteArray, QByteArray> &headers) const
{
    QNetworkRequest request(QUrl(url().toString() + pathAndQuery));
    request.setSslConfiguration(sslConfiguration());
    request.setTransferTimeout(requestTimeoutMs);
    request.setRawHeader("apikey", m_publishableKey);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    if (!bearer.isEmpty()) {
        request.setRawHeader("Authorization", "Bearer " + bearer);
    }
    // Set last, so a header given here replaces a default of the same name, for instance the
    // apikey.
    for (const auto &[name, value] : headers) {
        request.setRawHeader(name, value);
    }
    return network.sendCustomRequest(request, method, body);
}

// Waits for the reply, copies what tests need and deletes it; the pointer must not be used
// afterwards.
TestHttpReply CloudTestServer::finish(QNetworkReply *reply)
{
    // A reply that is already done does not send finished again, and the loop would wait forever.
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    TestHttpReply result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    for (const auto &[name, value] : reply->rawHeaderPairs()) {
        // Lower-cased because header names ignore case, so tests look them up in lower case.
        result.headers[name.toLower()] = value;
    }
    // Status 0 means that no HTTP answer came at all. An answer such as 404 keeps its status and
    // body and has no networkError.
    if (result.status == 0) {
        result.networkError = reply->errorString();
    }
    delete reply;
    return result;
}

// Reads the mail file afresh on each call and gives the letters in the order they were written, so
// the newest is last.
std::vector<TestLetter> CloudTestServer::lettersTo(const QString &address) const
{
    // mbox: each letter starts with a "From " line, its headers end at the first empty line.
    std::vector<TestLetter> letters;
    const QString file = m_folder + QStringLiteral("/mail.mbox");
    if (!QFile::exists(file)) {
        return letters;
    }
    const QString text = QString::fromUtf8(readWholeFile(file));
    // The first letter keeps its "From " line, as no line break precedes it; that line matches
    // neither header below and does no harm.
    for (const QString &entry : text.split(QStringLiteral("\nFrom "), Qt::SkipEmptyParts)) {
        const qsizetype headersEnd = entry.indexOf(QStringLiteral("\n\n"));
        TestLetter letter;
        for (const QString &line : entry.left(headersEnd).split(u'\n')) {
            if (line.startsWith(QStringLiteral("To: "))) {
                letter.to = line.mid(4);
            } else if (line.startsWith(QStringLiteral("Subject: "))) {
                letter.subject = line.mid(9);
            }
        }
        letter.body = entry.mid(headersEnd + 2);
        if (letter.to == address) {
            letters.push_back(letter);
        }
    }
    return letters;
}

// Gives the first link to the front in the last letter, cut at the next white space, or an empty
// string when there is no letter or no such link.
QString CloudTestServer::newestLinkTo(const QString &address) const
{
    const std::vector<TestLetter> letters = lettersTo(address);
    if (letters.empty()) {
        return {};
    }
    const QString &body = letters.back().body;
    const qsizetype start = body.indexOf(url().toString() + u'/');
    return start < 0 ? QString() : body.mid(start).section(QRegularExpression(u"\\s"_qs), 0, 0);
}

// Opens a link as a browser would, without the apikey that start() adds.
TestHttpReply CloudTestServer::follow(const QString &link) const
{
    QNetworkAccessManager network;
    QNetworkRequest request{ QUrl(link) };
    request.setSslConfiguration(sslConfiguration());
    request.setTransferTimeout(requestTimeoutMs);
    return finish(network.get(request));
}

TestHttpReply CloudTestServer::submitConfirmation(
    const QString &link, const QString &password) const
{
    QNetworkAccessManager network;
    QNetworkRequest request{ QUrl(link) };
    request.setSslConfiguration(sslConfiguration());
    request.setTransferTimeout(requestTimeoutMs);
    request.setHeader(
        QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("password"), password);
    // A form's "+" is a space: one in the password is sent encoded.
    return finish(
        network.post(request, form.toString(QUrl::FullyEncoded).replace(u'+', u"%2B"_qs).toUtf8()));
}

// Calls one of the server's test routes, which --test-hooks turns on, with the secret it was
// started with. A bad status marks the test as failed but does not stop it; an empty answer gives
// an empty TestJson.
TestJson CloudTestServer::hook(
    const QByteArray &method, const QString &path, const TestJson &body) const
{
    const TestHttpReply reply = send(method, QStringLiteral("/test/v1/") + path,
        QByteArray::fromStdString(body.dump()), {}, { { "x-korvane-test-secret", m_hookSecret } });
    EXPECT_TRUE(reply.status >= 200 && reply.status < 300)
        << "hook " << path.toStdString() << ": " << reply.status << " " << reply.body.toStdString();
    return reply.body.isEmpty() ? TestJson() : reply.json();
}

QString CloudTestServer::createUser(
    const QString &email, const QString &password, UserOptions options) const
{
    const TestJson created = hook("POST", QStringLiteral("users"),
        TestJson{ { "email", email.toStdString() }, { "password", password.toStdString() },
            { "confirmed", options.confirmed }, { "banned", options.banned },
            { "admin", options.admin } });
    // An answer without an id gives an empty string.
    return QString::fromStdString(created.value("id", ""));
}

TestJson CloudTestServer::signIn(const QString &email, const QString &password) const
{
    const TestHttpReply reply = send("POST", QStringLiteral("/auth/v1/token?grant_type=password"),
        QByteArray::fromStdString(
            TestJson{ { "email", email.toStdString() }, { "password", password.toStdString() } }
                .dump()));
    EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
    return reply.json();
}

// The same sign-in as signIn(), but past the front, for comparing the two ways.
TestJson CloudTestServer::signInAtGateway(const QString &email, const QString &password) const
{
    const TestHttpReply reply =
        sendTo(gatewayUrl(), "POST", QStringLiteral("/auth/v1/token?grant_type=password"),
            QByteArray::fromStdString(
                TestJson{ { "email", email.toStdString() }, { "password", password.toStdString() } }
                    .dump()));
    EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
    return reply.json();
}

TestHttpReply CloudTestServer::sendAtGateway(const QByteArray &method, const QString &pathAndQuery,
    const QByteArray &body, const std::map<QByteArray, QByteArray> &headers) const
{
    return sendTo(gatewayUrl(), method, pathAndQuery, body, headers);
}

// Like start() followed by finish(), with the origin as a parameter. There is no bearer argument;
// a caller that needs one passes an Authorization header.
TestHttpReply CloudTestServer::sendTo(const QUrl &origin, const QByteArray &method,
    const QString &pathAndQuery, const QByteArray &body,
    const std::map<QByteArray, QByteArray> &headers) const
{
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(origin.toString() + pathAndQuery));
    request.setSslConfiguration(sslConfiguration());
    request.setTransferTimeout(requestTimeoutMs);
    request.setRawHeader("apikey", m_publishableKey);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    for (const auto &[name, value] : headers) {
        request.setRawHeader(name, value);
    }
    return finish(network.sendCustomRequest(request, method, body));
}

// Uses a new connection for each call, and a statement is committed by itself, so the server sees
// the change at once.
SqlRows CloudTestServer::sql(
    const std::string &statement, const std::vector<std::optional<std::string>> &params) const
{
    return TestPostgresCluster::shared().query(m_database, statement, params);
}

// Keeps one connection open, so a transaction, its locks and session settings last across calls of
// sql(). This lets a test hold a row while the server works on it.
HeldSqlConnection::HeldSqlConnection(const CloudTestServer &server)
    : m_connection(
        connectTo(connectionInfo(TestPostgresCluster::shared().socketFolder(), server.database())))
{
}

HeldSqlConnection::~HeldSqlConnection()
{
    // Closing the connection rolls back a transaction that is still open and frees its locks.
    PQfinish(m_connection);
}

SqlRows HeldSqlConnection::sql(
    const std::string &statement, const std::vector<std::optional<std::string>> &params)
{
    return queryOn(m_connection, statement, params);
}

} // namespace korvane::testing
