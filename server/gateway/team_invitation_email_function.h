#pragma once

namespace korvane::server {

class FunctionRegistry;

// "korvane-team-invitation-email": hands a team invitation's e-mail (or its prepared reminder)
// to the mail sender's outbox for a manager of its team. The database does the work
// (public.korvane_team_send_invitation_email); its refusals and what the sender reports come
// back as {"error","reason"}, the latter after the attempt was recorded.
void addTeamInvitationEmailFunction(FunctionRegistry &registry);

} // namespace korvane::server
