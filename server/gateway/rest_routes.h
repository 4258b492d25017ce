#pragma once

#include "gateway/routed.h"

namespace korvane::server {

// /rest/v1/rpc/<name> and /rest/v1/<table>. Names come from the catalog, never from the
// request: a procedure is found by name and by its parameter names among those the caller's
// role may run, and every value is a bound parameter cast to the declared type.
Routed routeRest(const GatewayRequest &request, const QString &rest);

} // namespace korvane::server
