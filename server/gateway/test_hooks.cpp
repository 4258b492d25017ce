/*
 * Keeps the state that tests script and inspect, and answers the requests that change it. Rules
 * are added through handle and used up by take as requests arrive; a request held by stall waits
 * in a list until a "release" hook resumes it. requestStarted and requestEnded bracket a request
 * to feed the in-flight counts and the log, which handle reads back. Hooks on this in-memory state
 * answer at once, while those that need the database hand a job to runSql and set deferred, so
 * that the reply comes from the job.
 */
#include "gateway/test_hooks.h"

#include "gateway/auth_routes.h"
#include "gateway/email_address.h"
#include "gateway/failure_replies.h"
#include "gateway/pg_connection.h"
#include "gateway/routed.h"

namespace korvane::server {
namespace {

// This text is the key of the in-flight counts, so starting and ending a request must both build
// it here.
std::string routeName(const RouteKey &route)
{
    return route.family + ":" + route.name;
}

// The route itself and, for a name with a path, its folder.
std::vector<std::string> countedRouteNames(const RouteKey &route)
{
    std::vector<std::string> names{ routeName(route) };
    const std::size_t slash = route.name.rfind('/');
    if (slash != std::string::npos) {
        names.push_back(route.family + ":" + route.name.substr(0, slash + 1) + "*");
    }
    return names;
}

// Leaves out the status, body, delay and headers of the reply. The id is the part a test needs
// later, to release what this rule stalled.
Json ruleJson(const TestHooks::Rule &rule)
{
    return Json{ { "id", rule.id }, { "method", rule.method }, { "family", rule.family },
        { "name", rule.name }, { "action", rule.action }, { "uses", rule.uses } };
}

HttpReply hookFailure(const std::string &message)
{
    return HttpReply::json(400, Json{ { "error", "invalid_hook" }, { "reason", message } });
}

// Sets deferred before handing the job over, and returns an empty reply that only fills the return
// value: the real one is what the job returns. Jobs may run after handle has returned, so they
// must capture by value and not refer to the request or its body.
HttpReply withSql(
    const std::function<void(TestHooks::SqlJob)> &runSql, bool &deferred, TestHooks::SqlJob job)
{
    deferred = true;
    runSql([job = std::move(job)](PgConnection &connection) {
        // The catch is outside inTransaction, so a database failure has already left the
        // transaction when it becomes a 400 with the database's message. Other exceptions pass
        // through.
        try {
            return inTransaction(connection, [&] { return job(connection); });
        } catch (const PgFailure &failure) {
            return hookFailure(failure.error().message);
        }
    });
    return {};
}

} // namespace

// Rules are tried in the order they were added, so an older one hides a newer one that matches the
// same request. An empty method or name matches any; the family has to be equal, and names are
// compared whole, without patterns.
std::optional<TestHooks::Rule> TestHooks::take(const std::string &method, const RouteKey &route)
{
    for (auto rule = m_rules.begin(); rule != m_rules.end(); ++rule) {
        if ((!rule->method.empty() && rule->method != method) || rule->family != route.family
            || (!rule->name.empty() && rule->name != route.name)) {
            continue;
        }
        // Copied before the count is touched, since erase destroys the rule. With uses 2, the
        // first take leaves 1 and the second reaches 0 and erases it; the copies returned say 2
        // and 1. A negative count is never lowered, so that rule stays.
        Rule taken = *rule;
        if (rule->uses > 0 && --rule->uses == 0) {
            m_rules.erase(rule);
        }
        return taken;
    }
    return std::nullopt;
}

// Parks the request without looking at the connection. The ticket is kept so that the release hook
// can tell whether the client is still there before it calls resume.
void TestHooks::stall(int ruleId, ReplyTicket ticket, std::function<void()> resume)
{
    m_stalled.push_back({ ruleId, std::move(ticket), std::move(resume) });
}

void TestHooks::requestStarted(const RouteKey &route)
{
    for (const std::string &name : countedRouteNames(route)) {
        // A name seen for the first time starts at 0 and 0. Two overlapping requests raise current
        // to 1 and then 2, and peak follows; when one ends, current falls to 1 and peak stays 2.
        auto &[current, peak] = m_inFlight[name];
        peak = std::max(peak, ++current);
    }
}

void TestHooks::requestEnded(const RouteKey &route, LogEntry entry)
{
    for (const std::string &name : countedRouteNames(route)) {
        // Needs the same route that was passed to requestStarted, once for each start. The entry
        // is kept at zero, because its peak is still to be reported.
        --m_inFlight[name].first;
    }
    m_log.push_back(std::move(entry));
}

// Matches the path and method one after another; each branch returns, so the last line is reached
// only when none fits. Whoever calls it has to look at deferred before using the returned reply.
HttpReply TestHooks::handle(const GatewayRequest &request, const QString &rest,
    const std::function<void(SqlJob)> &runSql, bool &deferred)
{
    deferred = false;
    // Checked before the path, so a body refused here is refused for every hook, the GET ones
    // included. The branches below can then read members from it without checking again.
    const auto body = parseObjectBody(request.body);
    if (!body) {
        return hookFailure("body is not a JSON object");
    }
    if (rest == u"rules" && request.method == "POST") {
        Rule rule;
        // Ids start at 1, which leaves 0 free to mean "all" in the release hook. A rule refused
        // further down has still used up its id, so the ids may have gaps.
        rule.id = m_nextId++;
        rule.method = body->value("method", "");
        rule.family = body->value("family", "");
        rule.name = body->value("name", "");
        rule.action = body->value("action", "");
        rule.status = body->value("status", 200);
        rule.body = body->value("body", Json());
        rule.delayMs = body->value("delayMs", 0);
        rule.uses = body->value("uses", -1);
        rule.declaredLength = body->value("declaredLength", qint64(-1));
        rule.headers = body->value("headers", Json::object());
        if (!rule.headers.is_object()) {
            return hookFailure("headers must be an object of texts");
        }
        // Every value is checked now, so that a stored rule holds only text headers. Without any
        // headers the default empty object passes through the loop untouched.
        for (const auto &[name, value] : rule.headers.items()) {
            if (!value.is_string()) {
                return hookFailure("headers must be an object of texts");
            }
        }
        // An action added here must also be added to the message below, which repeats the list.
        static const std::vector<std::string> actions{ "reply", "delay", "stall", "drop", "hide",
            "dropAfter", "stallAfter" };
        if (rule.family.empty()
            || std::find(actions.begin(), actions.end(), rule.action) == actions.end()) {
            return hookFailure(
                "a rule needs a family and one of the actions reply, delay, stall, drop, hide, "
                "dropAfter, stallAfter");
        }
        m_rules.push_back(rule);
        return HttpReply::json(200, ruleJson(rule));
    }
    if (rest == u"rules" && request.method == "DELETE") {
        // Clears only the rules. Requests already stalled by them stay held until released, and
        // the log and the peaks are kept.
        m_rules.clear();
        return HttpReply::empty(204);
    }
    if (rest == u"release" && request.method == "POST") {
        const int id = body->value("id", 0);
        // Entries are moved out of the member list before any is resumed, so that a resume which
        // stalls a request again cannot disturb the loop over that list.
        std::vector<Stalled> released;
        for (auto stalled = m_stalled.begin(); stalled != m_stalled.end();) {
            if (id == 0 || stalled->ruleId == id) {
                released.push_back(std::move(*stalled));
                stalled = m_stalled.erase(stalled);
            } else {
                ++stalled;
            }
        }
        for (Stalled &stalled : released) {
            // A request whose client has gone is dropped without being resumed, yet it still
            // counts in the "released" number.
            if (stalled.ticket.isConnected()) {
                stalled.resume();
            }
        }
        return HttpReply::json(200, Json{ { "released", released.size() } });
    }
    if (rest == u"log" && request.method == "GET") {
        Json entries = Json::array();
        for (const LogEntry &entry : m_log) {
            entries.push_back(Json{ { "method", entry.method }, { "family", entry.family },
                { "name", entry.name }, { "parameters", entry.parameterNames },
                { "user", entry.user }, { "status", entry.status } });
        }
        return HttpReply::json(200, entries);
    }
    if (rest == u"peaks" && request.method == "GET") {
        Json peaks = Json::object();
        for (const auto &[route, counts] : m_inFlight) {
            // Only the peak is reported, not how many requests are running now.
            peaks[route] = counts.second;
        }
        return HttpReply::json(200, peaks);
    }
    if (rest == u"users" && request.method == "POST") {
        // Kept as a sign-up keeps it: its mailbox, where it names one.
        std::string email = body->value("email", "");
        if (const auto mailbox = canonicalEmailAddress(QString::fromStdString(email))) {
            email = mailbox->toStdString();
        }
        const std::string password = body->value("password", "");
        const bool confirmed = body->value("confirmed", true);
        const bool banned = body->value("banned", false);
        const bool admin = body->value("admin", false);
        // The account, its ban and its admin row are written in one transaction, so a failure
        // leaves none of them. The answer carries the e-mail as passed to createUser, which may
        // differ from the text the test sent.
        return withSql(runSql, deferred, [=](PgConnection &connection) {
            const std::string id = createUser(connection, email, password, confirmed);
            if (banned) {
                connection.exec(
                    "UPDATE auth.users SET banned_until = 'infinity' WHERE id = $1", { id });
            }
            if (admin) {
                connection.exec("INSERT INTO public.korvane_admins (user_id) VALUES ($1)", { id });
            }
            return HttpReply::json(200, Json{ { "id", id }, { "email", email } });
        });
    }
    if (rest == u"confirm" && request.method == "POST") {
        const std::string email = body->value("email", "");
        return withSql(runSql, deferred, [=](PgConnection &connection) {
            // An address that matches no account changes no row and is still answered with 204.
            connection.exec(
                "UPDATE auth.users SET confirmed_at = now() WHERE lower(email) = lower($1)",
                { email });
            return HttpReply::empty(204);
        });
    }
    if (rest == u"revoke" && request.method == "POST") {
        const std::string email = body->value("email", "");
        return withSql(runSql, deferred, [=](PgConnection &connection) {
            // Sessions revoked earlier keep their time, because only those without one are
            // updated.
            connection.exec("UPDATE auth.sessions SET revoked_at = now() WHERE revoked_at IS NULL "
                            "AND user_id = "
                            "(SELECT id FROM auth.users WHERE lower(email) = lower($1))",
                { email });
            return HttpReply::empty(204);
        });
    }
    if (rest == u"settings" && request.method == "POST") {
        const Json settings = *body;
        // Only the settings named in the body change, all in one transaction. Each is read after
        // contains has found it, so the fallback values given to value() do not take effect. The
        // updates have no WHERE and so apply to every row of their table.
        return withSql(runSql, deferred, [=](PgConnection &connection) {
            if (settings.contains("accessTokenSeconds")) {
                connection.exec("UPDATE auth.settings SET access_token_seconds = $1",
                    { std::to_string(settings.value("accessTokenSeconds", 3600)) });
            }
            if (settings.contains("confirmEmail")) {
                connection.exec("UPDATE auth.settings SET confirm_email = $1",
                    { settings.value("confirmEmail", false) ? "true" : "false" });
            }
            if (settings.contains("refreshReuseGraceSeconds")) {
                connection.exec("UPDATE auth.settings SET refresh_reuse_grace_seconds = $1",
                    { std::to_string(settings.value("refreshReuseGraceSeconds", 30)) });
            }
            if (settings.contains("accountDeleteObjectBatch")) {
                connection.exec(
                    "UPDATE public.korvane_account_admin_settings SET delete_object_batch = $1",
                    { std::to_string(settings.value("accountDeleteObjectBatch", 500)) });
            }
            if (settings.contains("ownerQuotaBytes")) {
                connection.exec("UPDATE storage.settings SET owner_quota_bytes = $1",
                    { std::to_string(settings.value("ownerQuotaBytes", qint64(0))) });
            }
            return HttpReply::empty(204);
        });
    }
    if (rest == u"team-email" && request.method == "POST") {
        // The team invitation e-mail sender's state: "outbox" takes letters, the others are
        // what a sender can report.
        const std::string state = body->value("state", "");
        return withSql(runSql, deferred, [=](PgConnection &connection) {
            connection.exec("UPDATE public.korvane_team_email_sender SET state = $1", { state });
            return HttpReply::empty(204);
        });
    }
    if (rest == u"object-reads" && request.method == "POST") {
        // Sets both values each time: a body without "holding" ends the hold, and one without
        // "openDelayMs" sets the delay back to 0.
        m_objectReadPause->setHolding(body->value("holding", false));
        m_objectReadPause->setOpenDelay(std::chrono::milliseconds(body->value("openDelayMs", 0)));
        return HttpReply::empty(204);
    }
    if (rest == u"object-reads" && request.method == "GET") {
        return HttpReply::json(200, Json{ { "waiting", m_objectReadPause->waitingReads() } });
    }
    if (rest == u"broadcast" && request.method == "POST") {
        const Json message{ { "channel", body->value("channel", "") },
            { "event", body->value("event", "changed") } };
        return withSql(runSql, deferred, [=](PgConnection &connection) {
            // PostgreSQL delivers a notification when its transaction commits, so listeners hear
            // nothing if the job fails.
            connection.exec("SELECT pg_notify('korvane_realtime', $1)", { message.dump() });
            return HttpReply::empty(204);
        });
    }
    // A known path with the wrong method ends here too, with 404 rather than 405.
    return HttpReply::json(404, Json{ { "error", "not_found" }, { "reason", "unknown_hook" } });
}

} // namespace korvane::server
