#pragma once

#include <exception>

namespace korvane {

// How the transport's authenticated call paths turn whatever a call raised into the one
// failure kind their callers know. Pure functions, so that the tables are tested alone.

struct GuardedCallOptions
{
    bool email = false; // the invitation e-mail: a failure after sending began is uncertain
    bool preserveRetargetErrors = false; // three function refusals the structure link reads
};

enum class GuardedCallStage {
    userCheck, // asking the sign-in service whose token it is
    call, // the call itself ran
};

// True for sign-in failures that only a new sign-in cures: the client's missing session, a
// 401 or 403 of the sign-in service, or one of its session error codes.
bool requiresViewerSignIn(const std::exception_ptr &failure);

// The guarded path's failure: a ViewerTeamException, or a retarget refusal passed on as it
// came. `sessionCurrent` is the currency check run after the failure; a moved session is
// reported as an account change whatever failed.
std::exception_ptr mapGuardedCallFailure(const std::exception_ptr &failure, bool sessionCurrent,
    GuardedCallStage stage, const GuardedCallOptions &options);

// The administration path's failure, a ViewerAdminConsoleException.
std::exception_ptr mapAdminCallFailure(const std::exception_ptr &failure, bool sessionCurrent);

} // namespace korvane
