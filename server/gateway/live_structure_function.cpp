#include "gateway/live_structure_function.h"

#include "gateway/failure_replies.h"
#include "gateway/floor_plan_asset_function.h"
#include "gateway/function_registry.h"
#include "gateway/identity.h"

namespace korvane::server {

void addLiveStructureFunction(FunctionRegistry &registry)
{
    registry.add("korvane-live-structure",
        [](const Json &body, const Identity &caller, PgConnection &connection) {
            const auto action = body.find("action");
            if (action != body.end() && *action == "floor_plan_asset") {
                return floorPlanAssetReply(body, caller, connection);
            }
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
                return functionRefusal(failure.error());
            }
        });
}

} // namespace korvane::server
