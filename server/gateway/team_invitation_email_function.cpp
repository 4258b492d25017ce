/*
 * Registers one function that checks the body, takes on the caller's identity on the connection
 * and lets a database procedure do the work, then turns its JSON answer into a reply. actAs must
 * come before the query, because the procedure judges the caller's rights.
 */
#include "gateway/team_invitation_email_function.h"

#include "gateway/failure_replies.h"
#include "gateway/function_registry.h"
#include "gateway/identity.h"

#include <regex>

namespace korvane::server {

void addTeamInvitationEmailFunction(FunctionRegistry &registry)
{
    registry.add("korvane-team-invitation-email",
        [](const Json &body, const Identity &caller, PgConnection &connection) {
            static const std::regex uuid(
                "[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}");
            const auto id = body.find("invitation_id");
            // The body must hold this one member and nothing else. The whole text has to match the
            // pattern, so the cast to uuid below does not fail on its form.
            if (body.size() != 1 || id == body.end() || !id->is_string()
                || !std::regex_match(id->get<std::string>(), uuid)) {
                return functionFailure(400, "invalid_request", "invalid_invitation_id");
            }
            try {
                // As the caller: the procedure checks that it manages the invitation's team.
                actAs(connection, caller);
                const PgRows rows = connection.exec(
                    "SELECT public.korvane_team_send_invitation_email($1::uuid, $2::uuid)::text",
                    { caller.userId, id->get<std::string>() });
                // An SQL NULL is read as JSON null, which contains no "error" and so is answered
                // with 200 and null.
                const Json answer = Json::parse(rows.scalar().value_or("null"));
                if (answer.contains("error")) {
                    // The attempt stays recorded: the transaction commits.
                    return functionFailure(answer.at("http_status").get<int>(),
                        answer.at("error").get<std::string>(),
                        answer.at("reason").get<std::string>());
                }
                return HttpReply::json(200, answer);
            } catch (const PgFailure &failure) {
                return functionRefusal(failure.error());
            }
        });
}

} // namespace korvane::server
