#pragma once

#include "gateway/http_message.h"
#include "gateway/test_hooks.h"

#include <optional>

namespace korvane::server {

// A request whose text holds U+0000 (in a JSON body's strings or names, the query or a header),
// answered in its route family's failure form; absent for any other request. PostgreSQL's text
// cannot hold the character and libpq would end a bound value at it, so the gateway refuses it
// before anything runs instead of storing what comes before it. Object bytes are no text.
std::optional<HttpReply> nulRefusal(const GatewayRequest &request, const RouteKey &key);

} // namespace korvane::server
