#include "gateway/administration_functions.h"

#include "gateway/failure_replies.h"
#include "gateway/function_registry.h"
#include "gateway/identity.h"

namespace korvane::server {

namespace {

// A handler that hands the body to `procedure` (one jsonb parameter) as the caller.
FunctionRegistry::Handler procedureHandler(std::string procedure)
{
    return [procedure = std::move(procedure)](
               const Json &body, const Identity &caller, PgConnection &connection) {
        try {
            actAs(connection, caller);
            const PgRows rows = connection.exec(
                "SELECT public." + procedure + "($1::jsonb)::text", { body.dump() });
            return HttpReply::json(200, Json::parse(rows.scalar().value_or("null")));
        } catch (const PgFailure &failure) {
            // The transaction is aborted now; its commit rolls it back, so a refusal leaves
            // nothing behind.
            return functionRefusal(failure.error());
        }
    };
}

} // namespace

void addAdministrationFunctions(FunctionRegistry &registry)
{
    registry.add("korvane-account-admin", procedureHandler("korvane_account_admin_change"));
    registry.add(
        "korvane-viewer-invitation-email", procedureHandler("korvane_viewer_invitation_send"));
}

} // namespace korvane::server
