/*
 * Looks up a function by name and wraps its handler in a database job. Requests that cannot run
 * are answered at once, without a worker; the rest resolve the bearer token and call the handler
 * inside one transaction.
 */
#include "gateway/function_registry.h"

#include "gateway/failure_replies.h"

namespace korvane::server {

Routed FunctionRegistry::route(const GatewayRequest &request, const QString &name) const
{
    const auto found = m_handlers.find(name.toStdString());
    if (found == m_handlers.end()) {
        return Routed::now(functionFailure(404, "not_found", "function_not_found"));
    }
    if (request.method != "POST") {
        return Routed::now(functionFailure(405, "invalid_request", "method_not_allowed"));
    }
    const auto body = parseObjectBody(request.body);
    if (!body) {
        return Routed::now(functionFailure(400, "invalid_request", "invalid_json"));
    }
    // The job runs after this method has returned, so token, handler and body are captured by
    // value, not through the request.
    const QByteArray token = request.bearerToken();
    Handler handler = found->second;
    return Routed::later([token, handler, body = *body](PgConnection &connection) -> HttpReply {
        try {
            return inTransaction(connection, [&]() -> HttpReply {
                // The token is resolved before the handler runs, as a handler may switch to a role
                // with fewer rights through actAs.
                const auto caller = identityForToken(connection, token);
                if (!caller) {
                    return functionFailure(401, "unauthorized", "invalid_token");
                }
                return handler(body, *caller, connection);
            });
        } catch (const PgFailure &) {
            // Reached by database errors the handler did not turn into a reply itself, and by
            // those of the token lookup.
            return functionFailure(503, "unavailable", "database_failure");
        }
    });
}

void addTestFunctions(FunctionRegistry &registry)
{
    registry.add("korvane-test-echo", [](const Json &body, const Identity &caller, PgConnection &) {
        return HttpReply::json(200, Json{ { "body", body }, { "user", caller.userId } });
    });
}

} // namespace korvane::server
