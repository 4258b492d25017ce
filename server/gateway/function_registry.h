#pragma once

#include "gateway/identity.h"
#include "gateway/routed.h"

#include <functional>
#include <map>

namespace korvane::server {

// Functions (/functions/v1/<name>) are C++ handlers registered by name. Each runs on a
// database worker inside a transaction, for a signed-in caller; failures are {"error","reason"}.
class FunctionRegistry
{
public:
    using Handler =
        std::function<HttpReply(const Json &body, const Identity &caller, PgConnection &)>;

    void add(const std::string &name, Handler handler) { m_handlers[name] = std::move(handler); }
    bool contains(const std::string &name) const { return m_handlers.count(name) != 0; }
    Routed route(const GatewayRequest &request, const QString &name) const;

private:
    std::map<std::string, Handler> m_handlers;
};

// Handlers only test servers carry.
void addTestFunctions(FunctionRegistry &registry);

} // namespace korvane::server
