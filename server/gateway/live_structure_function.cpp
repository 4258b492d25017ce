#include "gateway/live_structure_function.h"

#include "gateway/failure_replies.h"
#include "gateway/function_registry.h"
#include "gateway/identity.h"

#include <regex>

namespace korvane::server {

namespace {

// The procedure's own refusals carry SQLSTATE "PTnnn": the status, with the error as message
// and the reason as detail. Anything else the database reports is not the caller's doing.
HttpReply liveStructureRefusal(const PgError &error)
{
    static const std::regex refusal("PT([1-5][0-9][0-9])");
    std::smatch status;
    if (std::regex_match(error.sqlstate, status, refusal)) {
        return functionFailure(std::stoi(status[1].str()), error.message, error.detail);
    }
    if (error.sqlstate.rfind("22", 0) == 0) {
        return functionFailure(400, "invalid_request", "invalid_value");
    }
    return functionFailure(503, "unavailable", "database_failure");
}

} // namespace

void addLiveStructureFunction(FunctionRegistry &registry)
{
    registry.add("korvane-live-structure",
        [](const Json &body, const Identity &caller, PgConnection &connection) {
            try {
                // As the caller, under row security: the procedure acts for it alone.
                actAs(connection, caller);
                const PgRows rows = connection.exec(
                    "SELECT public.korvane_live_structure($1::uuid, $2::jsonb)::text",
                    { caller.userId, body.dump() });
                return HttpReply::json(200, Json::parse(rows.scalar().value_or("null")));
            } catch (const PgFailure &failure) {
                // The transaction is aborted now; its commit rolls it back, so a refusal leaves
                // nothing behind.
                return liveStructureRefusal(failure.error());
            }
        });
}

} // namespace korvane::server
