/*
 * Establishes who is calling and makes the database act for them: identityForToken turns a bearer
 * token into an identity, and actAs gives the current transaction that identity's role and
 * settings. parseObjectBody supplies the handlers' JSON arguments.
 */
#include "gateway/identity.h"

#include "gateway/bounded_json.h"
#include "gateway/crypto.h"
#include "gateway/pg_connection.h"
#include "gateway/routed.h"

namespace korvane::server {

std::optional<Json> parseObjectBody(const QByteArray &body)
{
    // A blank body counts as an object without members, so calls without arguments may leave it
    // out.
    if (body.trimmed().isEmpty()) {
        return Json::object();
    }
    Json value = parseBoundedJson(std::string_view(body.constData(), size_t(body.size())));
    if (value.is_discarded() || !value.is_object()) {
        return std::nullopt;
    }
    return value;
}

std::optional<Identity> identityForToken(PgConnection &connection, const QByteArray &token)
{
    // Bounds the work: tokens above 512 bytes are refused without hashing or a query.
    if (token.isEmpty() || token.size() > 512) {
        return std::nullopt;
    }
    // The lookup goes by the token's SHA-256 hash, so the token itself is not sent to the
    // database.
    const PgRows rows = connection.exec(
        "SELECT user_id::text, email, session_id::text, user_json::text FROM auth.token_user($1)",
        { sha256Hex(token) });
    if (rows.empty()) {
        return std::nullopt;
    }
    const auto &row = rows.rows.front();
    return Identity{ *row[0], *row[1], *row[2], Json::parse(*row[3]) };
}

void actAs(PgConnection &connection, const std::optional<Identity> &identity)
{
    // SET LOCAL ends with the transaction, so one must be open, and the pooled connection does not
    // carry the role into its next job.
    connection.exec(
        identity ? "SET LOCAL ROLE korvane_authenticated" : "SET LOCAL ROLE korvane_anon");
    // The third argument, true, makes these settings local as well. An anonymous caller gets an
    // empty user id. A statement running over 30 seconds fails with 57014, which REST replies
    // report as 504.
    connection.exec("SELECT set_config('korvane.user_id', $1, true), "
                    "set_config('statement_timeout', '30s', true), "
                    "set_config('TimeZone', 'UTC', true)",
        { identity ? identity->userId : std::string() });
}

} // namespace korvane::server
