// korvane_cloud_server: the cloud backend's gateway. With --migrate-only it applies the
// migrations (as the database's owner); otherwise it checks that they are applied and serves
// the API over TLS on the given addresses until stopped, connected as a role without superuser.
// Secrets come from the environment or files, never from the command line, and nothing of a
// request's content is logged.
#include "gateway/gateway_server.h"
#include "gateway/migrations.h"
#include "gateway/pg_pool.h"
#include "gateway/realtime_hub.h"
#include "gateway/stored_addresses.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>

#include <cstdio>

using namespace korvane::server;

namespace {

// readOptions sets every field, so the defaults written here do not show through. An empty text
// means that the option was not given.
struct Options
{
    QString pgSocket;
    QString database;
    QString pgUser;
    QStringList listen;
    quint16 port = 0;
    QString certFile;
    QString keyFile;
    QString stateFolder;
    QStringList sqlFolders;
    QString readyFile;
    QString mailFile;
    bool testHooks = false;
    bool migrateOnly = false;
    int poolSize = 8;
};

// Exits without unwinding, so the destructors of main's local objects do not run. Being noreturn,
// it lets callers carry on below a check without a return of their own.
[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "korvane_cloud_server: %s\n", qPrintable(message));
    std::exit(1);
}

Options readOptions(const QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption socket(u"pg-socket"_qs, u"PostgreSQL socket folder"_qs, u"folder"_qs);
    const QCommandLineOption database(u"database"_qs, u"Database name"_qs, u"name"_qs);
    const QCommandLineOption user(u"pg-user"_qs, u"Database role to connect as"_qs, u"role"_qs);
    const QCommandLineOption listen(
        u"listen"_qs, u"Address to listen on (repeatable)"_qs, u"address"_qs);
    const QCommandLineOption port(u"port"_qs, u"Port (0: any free one)"_qs, u"port"_qs, u"0"_qs);
    const QCommandLineOption cert(u"cert"_qs, u"TLS certificate chain (PEM)"_qs, u"file"_qs);
    const QCommandLineOption key(u"key"_qs, u"TLS private key (PEM)"_qs, u"file"_qs);
    const QCommandLineOption state(u"state"_qs, u"Folder for stored objects"_qs, u"folder"_qs);
    const QCommandLineOption sql(
        u"sql"_qs, u"Migration folder (repeatable, applied in order)"_qs, u"folder"_qs);
    const QCommandLineOption ready(
        u"ready-file"_qs, u"Written with the bound port once serving"_qs, u"file"_qs);
    const QCommandLineOption mail(u"mail-file"_qs,
        u"Development only: append the outboxes' letters to this mbox file"_qs, u"file"_qs);
    const QCommandLineOption hooks(
        u"test-hooks"_qs, u"Serve /test/v1 (secret in KORVANE_TEST_HOOK_SECRET)"_qs);
    const QCommandLineOption migrate(u"migrate-only"_qs, u"Apply the migrations and exit"_qs);
    const QCommandLineOption pool(
        u"pool-size"_qs, u"Database connections"_qs, u"count"_qs, u"8"_qs);
    parser.addOptions({ socket, database, user, listen, port, cert, key, state, sql, ready, mail,
        hooks, migrate, pool });
    // Prints the help or an error and ends the process itself for --help, an unknown option or a
    // missing value.
    parser.process(app);

    Options options;
    options.pgSocket = parser.value(socket);
    options.database = parser.value(database);
    options.pgUser = parser.value(user);
    // Addresses given with --listen replace both loopback defaults instead of adding to them.
    // Their order matters, since bindAll treats the first one differently.
    options.listen =
        parser.isSet(listen) ? parser.values(listen) : QStringList{ u"127.0.0.1"_qs, u"::1"_qs };
    options.port = quint16(parser.value(port).toUInt());
    options.certFile = parser.value(cert);
    options.keyFile = parser.value(key);
    options.stateFolder = parser.value(state);
    options.sqlFolders = parser.isSet(sql) ? parser.values(sql)
                                           : QStringList{ QStringLiteral(KORVANE_SERVER_SQL_DIR) };
    options.readyFile = parser.value(ready);
    options.mailFile = parser.value(mail);
    options.testHooks = parser.isSet(hooks);
    options.migrateOnly = parser.isSet(migrate);
    // Text that is not a number reads as 0 and becomes 1, and 100 becomes 64, so the pool has at
    // least one connection.
    options.poolSize = std::clamp(parser.value(pool).toInt(), 1, 64);
    if (options.database.isEmpty()) {
        fail(u"--database is required"_qs);
    }
    // Migrating opens no port and stores no objects, so it needs only the database options.
    if (!options.migrateOnly
        && (options.certFile.isEmpty() || options.keyFile.isEmpty()
            || options.stateFolder.isEmpty())) {
        fail(u"--cert, --key and --state are required to serve"_qs);
    }
    return options;
}

std::string connectionInfo(const Options &options)
{
    // Values are quoted for libpq's keyword=value form.
    auto quoted = [](const QString &value) {
        QString escaped = value;
        // Backslashes have to be doubled first. The value a'b becomes a\'b; in the other order the
        // backslash added before the quote would be doubled as well, and libpq would end the value
        // at that quote.
        escaped.replace(u'\\', u"\\\\"_qs).replace(u'\'', u"\\'"_qs);
        return u'\'' + escaped + u'\'';
    };
    QString info =
        u"dbname="_qs + quoted(options.database) + u" application_name=korvane_cloud_server"_qs;
    // A host or user that was not given is left out rather than passed empty, so libpq falls back
    // to its own environment variables and defaults.
    if (!options.pgSocket.isEmpty()) {
        info += u" host="_qs + quoted(options.pgSocket);
    }
    if (!options.pgUser.isEmpty()) {
        info += u" user="_qs + quoted(options.pgUser);
    }
    return info.toStdString();
}

QSslConfiguration tlsConfiguration(const Options &options)
{
    QFile certFile(options.certFile);
    QFile keyFile(options.keyFile);
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
        fail(u"cannot read the certificate or key"_qs);
    }
    const auto chain = QSslCertificate::fromData(certFile.readAll(), QSsl::Pem);
    // QSslKey has to be told the algorithm, so the key is tried as an elliptic curve key first and
    // as RSA after that. Keys of other kinds stay null and are refused below.
    QSslKey key(keyFile.readAll(), QSsl::Ec, QSsl::Pem);
    if (key.isNull()) {
        // The first attempt has read the file to its end; without going back, the second would get
        // no data.
        keyFile.seek(0);
        key = QSslKey(keyFile.readAll(), QSsl::Rsa, QSsl::Pem);
    }
    if (chain.isEmpty() || key.isNull()) {
        fail(u"the certificate or key is not valid PEM"_qs);
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // The server's own certificate must come first in the file, followed by any intermediate ones,
    // since the first is taken as the one that belongs to the private key.
    configuration.setLocalCertificate(chain.front());
    configuration.setLocalCertificateChain(chain);
    configuration.setPrivateKey(key);
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone); // clients do not present certificates
    return configuration;
}

// Binds every address on one port: the first picks it when none was asked for.
quint16 bindAll(GatewayServer &server, const Options &options, const QSslConfiguration &tls)
{
    quint16 port = options.port;
    for (const QString &address : options.listen) {
        // The server is the parent and so owns the socket, which is why one that cannot listen is
        // deleted by hand below instead of lingering until the server goes.
        auto *tcp = new QSslServer(&server);
        tcp->setSslConfiguration(tls);
        if (!tcp->listen(QHostAddress(address), port)) {
            // Only the first address is required. A later one that cannot be bound, for whatever
            // reason, is passed over without a message.
            if (port != 0 && address != options.listen.front()) {
                delete tcp; // e.g. no IPv6 here: the first address still serves
                continue;
            }
            fail(u"cannot listen on "_qs + address + u": "_qs + tcp->errorString());
        }
        port = tcp->serverPort();
        server.bind(tcp);
    }
    return port;
}

// Serving runs with the least rights: the schema is changed by --migrate-only as its owner.
void refuseSuperuser(PgConnection &connection)
{
    // PostgreSQL writes a true boolean as "t" in its text form. The check concerns the role in
    // force on this connection, whichever way it was chosen.
    if (connection.exec("SELECT rolsuper FROM pg_roles WHERE rolname = current_user").scalar()
        == "t") {
        fail(u"the server does not serve as a database superuser; connect as korvane_gateway "
             "(--pg-user)"_qs);
    }
}

void writeReadyFile(const QString &path, quint16 port)
{
    // QSaveFile writes to a temporary file and puts it in place on commit, so a process waiting
    // for this path never reads half a number. The content is the port and a newline, such as
    // "50123\n".
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::number(port) + '\n') < 0
        || !file.commit()) {
        fail(u"cannot write the ready file"_qs);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Options options = readOptions(app);
    // Declared before the server, so it is destroyed after it.
    PgPool pool(connectionInfo(options), options.poolSize);
    try {
        auto connection = pool.connect();
        // Returns before the keys are read from the environment, so migrating works without them.
        // It also comes before the superuser check, which applies only to serving.
        if (options.migrateOnly) {
            // The addresses' step rewrites what SQL cannot canonicalise. It is 0030's, which
            // applies its rule to every row again after 0028's step had another rule. Where it
            // failed, 0030 stayed unapplied and runs again with the step as it is now.
            applyMigrations(*connection, options.sqlFolders,
                { { QStringLiteral("0030"), canonicaliseStoredAddresses } });
            return 0;
        }
        refuseSuperuser(*connection);
        verifyMigrations(*connection, options.sqlFolders);
    } catch (const std::exception &failure) {
        fail(u"migrations failed: "_qs + QString::fromUtf8(failure.what()));
    }

    GatewaySettings settings;
    settings.publishableKey = qgetenv("KORVANE_PUBLISHABLE_KEY");
    // Made absolute once, here, so that a later change of the working directory cannot move the
    // stored objects.
    settings.stateFolder = QDir(options.stateFolder).absolutePath();
    settings.testHooks = options.testHooks;
    settings.hookSecret = qgetenv("KORVANE_TEST_HOOK_SECRET");
    if (!options.mailFile.isEmpty()) {
        settings.mailFile = QFileInfo(options.mailFile).absoluteFilePath();
    }
    if (settings.publishableKey.isEmpty()) {
        fail(u"KORVANE_PUBLISHABLE_KEY is not set"_qs);
    }
    // The length is counted in bytes. Without --test-hooks the secret is not checked and may be
    // missing.
    if (settings.testHooks && settings.hookSecret.size() < 16) {
        fail(u"--test-hooks needs KORVANE_TEST_HOOK_SECRET of at least 16 characters"_qs);
    }
    QDir().mkpath(settings.stateFolder);

    GatewayServer server(settings, pool);
    try {
        // Started before any port is bound, so that a failure here ends the process before a
        // client could connect.
        server.realtime().start();
    } catch (const std::exception &failure) {
        fail(u"realtime listener failed: "_qs + QString::fromUtf8(failure.what()));
    }
    const quint16 port = bindAll(server, options, tlsConfiguration(options));
    // Written only after binding, because the port may have been chosen there. A client that
    // connects as soon as the file appears is queued by the system until the event loop below
    // runs.
    if (!options.readyFile.isEmpty()) {
        writeReadyFile(options.readyFile, port);
    }
    return app.exec();
}
