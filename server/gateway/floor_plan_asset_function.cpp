/*
 * Answers one function call with a binary body: it checks the JSON members, takes on the caller's
 * database role, lets a stored procedure fetch the image and decodes its hex text into the reply.
 * Malformed members are refused before the database is touched. Database errors become function
 * failures, so the caller gets JSON for a refusal and raw bytes for a success.
 */
#include "gateway/floor_plan_asset_function.h"

#include "gateway/failure_replies.h"
#include "gateway/pg_connection.h"

namespace korvane::server {

namespace {

// A text member, none when it is missing; a member of another type is malformed.
bool readText(const Json &body, const char *key, bool required, PgValue &value)
{
    // An explicit null counts as missing: an optional member then goes to the procedure as SQL
    // NULL, a required one fails the call.
    const auto found = body.find(key);
    if (found == body.end() || found->is_null()) {
        value.reset();
        return !required;
    }
    if (!found->is_string()) {
        return false;
    }
    value = found->get<std::string>();
    return true;
}

} // namespace

HttpReply floorPlanAssetReply(const Json &body, const Identity &caller, PgConnection &connection)
{
    PgValue owner, project, floor, sha256, artwork, company, sourceProject, team;
    const auto generation = body.find("generation");
    if (!readText(body, "ownerId", true, owner) || !readText(body, "projectId", true, project)
        || !readText(body, "floorId", true, floor) || !readText(body, "sha256", true, sha256)
        || !readText(body, "artwork", false, artwork)
        || !readText(body, "expectedCompanyId", true, company)
        || !readText(body, "sourceProjectId", true, sourceProject)
        || !readText(body, "teamId", false, team) || generation == body.end()
        || !generation->is_number_integer()) {
        return functionFailure(400, "invalid_request", "invalid_body");
    }
    // The role has to be set before the query, and it holds for the transaction that
    // FunctionRegistry::route opens around the handler.
    try {
        // As the caller: the procedure decides whose structure it may read.
        actAs(connection, caller);
        const PgRows rows = connection.exec(
            "SELECT public.korvane_structure_floor_plan_asset($1::uuid, $2, $3::bigint, $4, $5, "
            "$6, $7, $8, $9::uuid)",
            { owner, project, std::to_string(generation->get<long long>()), floor, sha256, artwork,
                company, sourceProject, team });
        HttpReply reply;
        reply.status = 200;
        reply.contentType = "application/octet-stream";
        // fromHex skips characters that are not hex digits, so a "\x" in front of the digits does
        // no harm. A NULL result gives an empty body with status 200.
        reply.body = QByteArray::fromHex(QByteArray::fromStdString(rows.scalar().value_or("")));
        return reply;
    } catch (const PgFailure &failure) {
        // Tested here because functionRefusal has no case for 42501 and would report a missing
        // right as 503.
        if (failure.error().sqlstate == "42501") {
            return functionFailure(403, "forbidden", "no_access");
        }
        return functionRefusal(failure.error());
    }
}

} // namespace korvane::server
