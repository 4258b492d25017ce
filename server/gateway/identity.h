#pragma once

#include "gateway/http_message.h"

#include <optional>
#include <string>

namespace korvane::server {

class PgConnection;

// The signed-in user behind a bearer token.
struct Identity
{
    std::string userId;
    std::string email;
    std::string sessionId;
    Json user;
};

// Tokens are looked up by their SHA-256; absent for unknown, expired or ended sessions.
std::optional<Identity> identityForToken(PgConnection &connection, const QByteArray &token);

// Starts a transaction's API part: the role the caller's calls run as and its user id for
// korvane_auth_uid(). Call inside a transaction.
void actAs(PgConnection &connection, const std::optional<Identity> &identity);

} // namespace korvane::server
