#pragma once

#include "gateway/routed.h"

namespace korvane::server {

// /auth/v1/…: password and refresh-token grants, sign-up with a PKCE challenge, the user of a
// token, sign-out. Secrets never leave this file except as SHA-256 digests.
Routed routeAuth(const GatewayRequest &request, const QString &rest);

// Shared with the test hooks: a new user with a bcrypt hash.
std::string createUser(PgConnection &connection, const std::string &email,
    const std::string &password, bool confirmed);

} // namespace korvane::server
