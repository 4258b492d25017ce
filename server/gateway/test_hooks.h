#pragma once

#include "gateway/http_message.h"
#include "gateway/object_read_pause.h"
#include "gateway/reply_channel.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace korvane::server {

// Where a request goes, for hooks and the request log: family ("auth", "rpc", "table",
// "storage", "function") and name (the procedure, table, function or auth endpoint).
struct RouteKey
{
    std::string family;
    std::string name;
};

// What tests script: for N uses (or every use) of a method + route, reply with a status and
// body, wait, stall until released or the client goes, drop the connection, or hide the
// procedure (404 PGRST202); dropAfter and stallAfter let the request run first (a procedure
// commits) and then drop the connection or hold the reply. Only present with --test-hooks.
class TestHooks : public QObject
{
public:
    struct Rule
    {
        int id = 0;
        std::string method; // empty: any
        std::string family;
        std::string name; // empty: any
        std::string action; // reply, delay, stall, drop, hide, dropAfter, stallAfter
        int status = 200;
        Json body;
        int delayMs = 0;
        int uses = -1; // -1: every use
        qint64 declaredLength = -1; // reply: the length its head declares, above the body's
        Json headers = Json::object(); // reply: extra header names and values ("Location")
    };
    struct LogEntry
    {
        std::string method;
        std::string family;
        std::string name;
        std::vector<std::string> parameterNames;
        std::string user;
        int status = 0;
    };

    // Takes a use of the first matching rule.
    std::optional<Rule> take(const std::string &method, const RouteKey &route);
    void stall(int ruleId, ReplyTicket ticket, std::function<void()> resume);

    void requestStarted(const RouteKey &route);
    void requestEnded(const RouteKey &route, LogEntry entry);

    // Answers /test/v1/<rest>; database work (users, settings) goes through runSql.
    using SqlJob = std::function<HttpReply(class PgConnection &)>;
    HttpReply handle(const GatewayRequest &request, const QString &rest,
        const std::function<void(SqlJob)> &runSql, bool &deferred);

    // Shared with the reads it holds, which may outlive the hooks; released when they go.
    std::shared_ptr<ObjectReadPause> objectReadPause() const { return m_objectReadPause; }
    ~TestHooks() override { m_objectReadPause->setHolding(false); }

private:
    struct Stalled
    {
        int ruleId;
        ReplyTicket ticket;
        std::function<void()> resume;
    };

    int m_nextId = 1;
    std::vector<Rule> m_rules;
    std::vector<Stalled> m_stalled;
    std::vector<LogEntry> m_log;
    // route → current, peak; a route with a path also counts for its folder
    // ("<family>:<folder>/*"), so that tests see how many objects of one folder were fetched at
    // once.
    std::map<std::string, std::pair<int, int>> m_inFlight;
    std::shared_ptr<ObjectReadPause> m_objectReadPause = std::make_shared<ObjectReadPause>();
};

} // namespace korvane::server
