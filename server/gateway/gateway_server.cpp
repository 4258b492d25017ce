/*
 * Takes each HTTP request from the parser to its reply. handleRequest copies it, opens a reply
 * ticket and makes the checks that need no database; route applies a test rule if one matches;
 * dispatch asks the family's router for a ready reply or a job for the pool; finishAfter and
 * finish log the outcome, close channels of ended sessions and answer the ticket. Since replies
 * may come long after handleRequest returned, the later steps share the copied request and never
 * touch Qt's own. WebSocket upgrades leave this path at the start and go to the realtime hub.
 */
#include "gateway/gateway_server.h"

#include "gateway/administration_functions.h"
#include "gateway/auth_routes.h"
#include "gateway/crypto.h"
#include "gateway/failure_replies.h"
#include "gateway/live_structure_function.h"
#include "gateway/mail_file.h"
#include "gateway/nul_refusal.h"
#include "gateway/object_files.h"
#include "gateway/realtime_hub.h"
#include "gateway/rest_routes.h"
#include "gateway/storage_routes.h"
#include "gateway/team_invitation_email_function.h"

#include <QHttpServerRequest>
#include <QTimer>
#include <QWebSocket>

namespace korvane::server {
namespace {

struct Prefix
{
    const char *path;
    const char *family;
};

// The first matching prefix wins, so "/rest/v1/rpc/" has to stand before "/rest/v1/"; otherwise
// procedure calls would be taken for tables named "rpc/...".
const Prefix prefixes[] = {
    { "/auth/v1/", "auth" },
    { "/rest/v1/rpc/", "rpc" },
    { "/rest/v1/", "table" },
    { "/storage/v1/", "storage" },
    { "/functions/v1/", "function" },
    { "/test/v1/", "test" },
};

GatewayRequest copyOf(const QHttpServerRequest &request)
{
    GatewayRequest copy;
    static const char *const methods[] = { "GET", "PUT", "DELETE", "POST", "HEAD", "OPTIONS",
        "PATCH", "CONNECT", "TRACE" };
    // Qt's method values are single bits, and the table lists the names in bit order: Post is 8,
    // or 1 << 3, and methods[3] is "POST". A method that matches no bit leaves the name empty.
    const int bits = int(request.method());
    for (int bit = 0; bit < 9; ++bit) {
        if (bits == (1 << bit)) {
            copy.method = methods[bit];
        }
    }
    // Kept encoded so that an escaped slash in a name is not mistaken for a separator.
    copy.path = request.url().path(QUrl::FullyEncoded);
    copy.query = request.query();
    for (const auto &[name, value] : request.headers()) {
        // Lower-casing lets header() find a name however the client wrote it, provided the caller
        // asks in lower case. Of a repeated header the last value stays.
        copy.headers[name.toLower()] = value;
    }
    copy.body = request.body();
    copy.peer = request.remoteAddress();
    return copy;
}

// Feeds the test hooks' log with names only, not values. A body that does not parse as an object
// gives an empty list.
std::vector<std::string> parameterNames(const GatewayRequest &request, const RouteKey &key)
{
    std::vector<std::string> names;
    if (key.family == "rpc" || key.family == "function") {
        if (const auto body = parseObjectBody(request.body)) {
            for (const auto &[name, value] : body->items()) {
                names.push_back(name);
            }
        }
    } else if (key.family == "table") {
        for (const auto &[name, value] : request.query.queryItems()) {
            names.push_back(name.toStdString());
        }
    }
    return names;
}

// A request that may arrive without the key: a signed link and a confirmation link (opened in
// a browser, its page's form sent back) carry their own secret.
bool needsKey(const GatewayRequest &request, const RouteKey &key)
{
    const bool signedLink = key.family == "storage" && key.name.rfind("object/sign/", 0) == 0;
    const bool confirmationLink = key.family == "auth" && key.name == "verify";
    // The exemption depends on the method as well: a signed link asked for with anything but GET
    // still needs the key.
    return !((request.method == "GET" && signedLink)
        || ((request.method == "GET" || request.method == "POST") && confirmationLink));
}

// Requests that may write a letter: a sign-up, an invitation's e-mail.
bool writesLetters(const RouteKey &key)
{
    return (key.family == "auth" && key.name == "signup")
        || (key.family == "function"
            && (key.name == "korvane-team-invitation-email"
                || key.name == "korvane-viewer-invitation-email"));
}

} // namespace

// "/rest/v1/rpc/foo" gives family "rpc" and name "foo". The name keeps its percent-encoding and
// any further slashes.
RouteKey routeKeyOf(const QString &path)
{
    for (const Prefix &prefix : prefixes) {
        const QString start = QString::fromLatin1(prefix.path);
        if (path.startsWith(start)) {
            return RouteKey{ prefix.family, path.mid(start.size()).toStdString() };
        }
    }
    return {};
}

GatewayServer::GatewayServer(GatewaySettings settings, PgPool &pool, QObject *parent)
    : QAbstractHttpServer(parent)
    , m_settings(std::move(settings))
    , m_pool(pool)
{
    addLiveStructureFunction(m_functions);
    addAdministrationFunctions(m_functions);
    addTeamInvitationEmailFunction(m_functions);
    if (m_settings.testHooks) {
        m_hooks = std::make_unique<TestHooks>();
        addTestFunctions(m_functions);
    }
    m_realtime = new RealtimeHub(pool, m_settings.publishableKey, this);
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this, [this] {
        // Takes every socket that is waiting, so none stays behind if several are pending when the
        // signal is handled.
        while (hasPendingWebSocketConnections()) {
            m_realtime->accept(nextPendingWebSocketConnection());
        }
    });
    if (!m_settings.mailFile.isEmpty()) {
        // The job itself does nothing; the wrapper around it does the delivery.
        m_pool.run(withLetterDelivery([](PgConnection &) { return HttpReply::empty(204); }), this,
            [](HttpReply) {}); // letters an earlier run left
    }
    auto *housekeeping = new QTimer(this);
    connect(housekeeping, &QTimer::timeout, this, [this] { keepHouse([](HttpReply) {}); });
    housekeeping->start(m_settings.housekeepingMilliseconds);
}

// Channels are checked right here, while the purge and the file work wait for a pool worker. The
// timer discards the result; the "housekeeping" test hook sends it to its caller.
void GatewayServer::keepHouse(std::function<void(HttpReply)> done)
{
    m_realtime->checkSessions();
    m_pool.run(
        [stateFolder = m_settings.stateFolder](PgConnection &connection) {
            // The purge's own JSON result is extended with the results of the two file steps and
            // becomes the reply.
            Json purged =
                Json::parse(*connection.exec("SELECT auth.purge_expired()::text").scalar());
            purged["releasedFiles"] = deleteReleasedObjectFiles(connection, stateFolder);
            purged["sweptFiles"] = sweepUnnamedObjectFiles(connection, stateFolder);
            return HttpReply::json(200, purged);
        },
        this, std::move(done));
}

// The letters the job wrote are in the mail file before its reply goes out, so whoever got the
// reply finds them there.
PgPool::Job GatewayServer::withLetterDelivery(PgPool::Job job) const
{
    return [job = std::move(job), file = m_settings.mailFile](PgConnection &connection) {
        HttpReply reply = job(connection);
        // Only the delivery is guarded: when it fails, the job's reply still goes out. An
        // exception from the job itself passes through, and nothing is delivered.
        try {
            deliverLettersToFile(connection, file);
        } catch (const std::exception &failure) {
            qWarning("korvane_cloud_server: letters stay in the outbox: %s", failure.what());
        }
        return reply;
    };
}

GatewayServer::~GatewayServer() = default;

// Qt calls this when handleRequest returns false, which it does not do here: unknown paths get
// their 404 there.
void GatewayServer::missingHandler(const QHttpServerRequest &, QTcpSocket *) { }

bool GatewayServer::handleRequest(const QHttpServerRequest &qtRequest, QTcpSocket *socket)
{
    // Qt 6.4 offers a WebSocket upgrade here first and hands the socket to its WebSocket
    // server only when this claims it without answering; the hub checks path and key once the
    // socket is open.
    if (qtRequest.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0) {
        return true;
    }
    // Qt's request is valid only during this call, while jobs, timers and stalled replies still
    // need the data afterwards; they share this copy.
    auto request = std::make_shared<const GatewayRequest>(copyOf(qtRequest));
    ReplyChannel *channel = ReplyChannel::of(socket);
    // Opened before the checks, so that refusals take the same way out as replies that come later.
    const ReplyTicket ticket{ channel, channel->open() };
    const RouteKey key = routeKeyOf(request->path);
    // Test paths come before the key check because they carry a secret of their own. A refused one
    // gets the same 404 as an unknown path, so the reply does not tell whether hooks exist.
    if (key.family == "test") {
        if (!answerTestHook(*request, ticket)) {
            ticket.answer(HttpReply::json(404, Json{ { "message", "Not found" } }));
        }
        return true;
    }
    if (key.family.empty()) {
        ticket.answer(HttpReply::json(404, Json{ { "message", "Not found" } }));
        return true;
    }
    if (needsKey(*request, key)
        && !secretsEqual(request->header("apikey"), m_settings.publishableKey)) {
        ticket.answer(HttpReply::json(401,
            Json{
                { "message", "Invalid API key" }, { "hint", "Double check the apikey header." } }));
        return true;
    }
    // The limit itself is still accepted: a JSON body of 1,048,576 bytes passes, one byte more is
    // answered with 413.
    const qsizetype limit = key.family == "storage" ? maxObjectBytes : maxJsonBytes;
    if (request->body.size() > limit) {
        ticket.answer(HttpReply::json(413, Json{ { "message", "Payload too large" } }));
        return true;
    }
    if (auto refusal = nulRefusal(*request, key)) {
        ticket.answer(std::move(*refusal));
        return true;
    }
    if (m_hooks) {
        // The counterpart of requestEnded in finish. Requests refused above are reported to
        // neither.
        m_hooks->requestStarted(key);
    }
    route(request, key, ticket, false);
    return true;
}

// Runs once for a plain request and a second time when a delayed or stalled one resumes; hooksDone
// then keeps it from taking another rule and being held again.
void GatewayServer::route(
    std::shared_ptr<const GatewayRequest> request, RouteKey key, ReplyTicket ticket, bool hooksDone)
{
    if (m_hooks && !hooksDone) {
        if (auto rule = m_hooks->take(request->method.toStdString(), key)) {
            // Captures everything by value, as it may run long after this call has ended.
            auto resume = [this, request, key, ticket] { route(request, key, ticket, true); };
            if (rule->action == "reply") {
                HttpReply reply = rule->body.is_null() ? HttpReply::empty(rule->status)
                                                       : HttpReply::json(rule->status, rule->body);
                reply.declaredLength = rule->declaredLength;
                for (const auto &[name, value] : rule->headers.items()) {
                    reply.headers.emplace_back(QByteArray::fromStdString(name),
                        QByteArray::fromStdString(value.get<std::string>()));
                }
                finish(*request, key, ticket, std::move(reply));
            } else if (rule->action == "drop") {
                finish(*request, key, ticket, HttpReply::dropped());
            } else if (rule->action == "hide") {
                // Worded like the reply for an unknown procedure, with the code that
                // statusForSqlState also maps to 404.
                finish(*request, key, ticket,
                    restFailure(404, "PGRST202",
                        "Could not find the function public." + key.name + " in the schema cache"));
            } else if (rule->action == "dropAfter" || rule->action == "stallAfter") {
                // These two let the request run first; the rule travels along and takes effect in
                // finishAfter.
                dispatch(request, key, ticket, *rule);
            } else if (rule->action == "delay") {
                QTimer::singleShot(rule->delayMs, this, resume);
            } else {
                // Any other action holds the request before it runs, until the hooks call resume.
                m_hooks->stall(rule->id, ticket, resume);
            }
            return;
        }
    }
    dispatch(std::move(request), key, std::move(ticket));
}

void GatewayServer::dispatch(std::shared_ptr<const GatewayRequest> request, const RouteKey &key,
    ReplyTicket ticket, std::optional<TestHooks::Rule> after)
{
    const QString rest = QString::fromStdString(key.name);
    Routed routed;
    if (key.family == "auth") {
        routed = routeAuth(*request, rest);
    } else if (key.family == "rpc" || key.family == "table") {
        // routeKeyOf cut "rpc/" off with the prefix; it is put back because both families share
        // one router, which tells them apart by it.
        routed = routeRest(*request, key.family == "rpc" ? QStringLiteral("rpc/") + rest : rest);
    } else if (key.family == "storage") {
        routed = routeStorage(
            *request, rest, m_settings.stateFolder, m_hooks ? m_hooks->objectReadPause() : nullptr);
    } else {
        // Only "function" is left here: handleRequest has already answered the "test" family and
        // unknown paths.
        routed = m_functions.route(*request, rest);
    }
    // A ready reply needs no worker, but still goes through finishAfter so that rules and logging
    // apply to it.
    if (routed.reply) {
        finishAfter(request, key, ticket, std::move(*routed.reply), after);
        return;
    }
    // Without a mail file nothing is wrapped, and the letters stay in the outbox for another
    // mailer.
    if (!m_settings.mailFile.isEmpty() && writesLetters(key)) {
        routed.job = withLetterDelivery(std::move(routed.job));
    }
    m_pool.run(std::move(routed.job), this, [this, request, key, ticket, after](HttpReply reply) {
        finishAfter(request, key, ticket, std::move(reply), after);
    });
}

void GatewayServer::finishAfter(std::shared_ptr<const GatewayRequest> request, const RouteKey &key,
    const ReplyTicket &ticket, HttpReply reply, const std::optional<TestHooks::Rule> &after)
{
    // The request ran (a procedure committed): its client loses the connection, or the reply
    // waits until released.
    if (after && after->action == "stallAfter") {
        // The finished reply is kept in the closure, so releasing the stall sends what the request
        // produced without running it again.
        m_hooks->stall(after->id, ticket,
            [this, request, key, ticket, reply] { finish(*request, key, ticket, reply); });
        return;
    }
    // route hands over a rule only for dropAfter and stallAfter, so one that gets this far is
    // dropAfter and the real reply is discarded.
    finish(*request, key, ticket, after ? HttpReply::dropped() : std::move(reply));
}

// The common end of requests that passed the checks. The log entry and the session check come
// before the answer, so a client holding its reply can rely on both having been done.
void GatewayServer::finish(
    const GatewayRequest &request, const RouteKey &key, const ReplyTicket &ticket, HttpReply reply)
{
    if (m_hooks) {
        // A dropped connection is logged with status 0, as no status was sent.
        m_hooks->requestEnded(key,
            TestHooks::LogEntry{ request.method.toStdString(), key.family, key.name,
                parameterNames(request, key), reply.actingUser,
                reply.dropConnection ? 0 : reply.status });
    }
    // A sign-out, an address's proof, a block or a deletion ended sessions: their channels
    // close now.
    if ((key.family == "auth" && key.name == "logout" && reply.status == 204)
        || (key.family == "auth" && key.name == "verify" && request.method == "POST"
            && reply.status == 200)
        || (key.family == "function" && key.name == "korvane-account-admin"
            && reply.status == 200)) {
        m_realtime->checkSessions();
    }
    ticket.answer(std::move(reply));
}

bool GatewayServer::answerTestHook(const GatewayRequest &request, const ReplyTicket &ticket)
{
    // An empty configured secret turns the hooks off; without that test a request lacking the
    // header would compare empty with empty.
    if (!m_hooks || m_settings.hookSecret.isEmpty()
        || !secretsEqual(request.header("x-korvane-test-secret"), m_settings.hookSecret)) {
        return false;
    }
    // Handled here and not by the hooks because it needs keepHouse. The ticket is answered once
    // the purge has finished.
    if (routeKeyOf(request.path).name == "housekeeping" && request.method == "POST") {
        keepHouse([ticket](HttpReply reply) { ticket.answer(std::move(reply)); });
        return true;
    }
    bool deferred = false;
    auto runSql = [this, ticket](TestHooks::SqlJob job) {
        m_pool.run(
            std::move(job), this, [ticket](HttpReply reply) { ticket.answer(std::move(reply)); });
    };
    // The ticket must be answered once: either by the SQL job's callback, when handle sets
    // deferred, or with the reply returned here.
    HttpReply reply = m_hooks->handle(
        request, QString::fromStdString(routeKeyOf(request.path).name), runSql, deferred);
    if (!deferred) {
        ticket.answer(std::move(reply));
    }
    return true;
}

} // namespace korvane::server
