#pragma once

namespace korvane::server {

class FunctionRegistry;

// The administrators' functions, each a thin handler over its procedure, run as the signed-in
// caller, which checks the caller itself:
// "korvane-account-admin" blocks, unblocks or deletes an account under the app's request id
// (public.korvane_account_admin_change), and "korvane-viewer-invitation-email" writes a
// prepared app invitation's letter to the outbox (public.korvane_viewer_invitation_send).
// Refusals come back as {"error","reason"}.
void addAdministrationFunctions(FunctionRegistry &registry);

} // namespace korvane::server
