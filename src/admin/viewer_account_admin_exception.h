#pragma once

#include "base/failure.h"

namespace korvane {

// Why an account review or change failed. `unavailable` means nothing reached the backend or
// it refused before acting; `uncertain` means the change was handed over and its outcome is
// unknown, so the caller keeps the request id only then.
enum class ViewerAccountAdminFailure {
    signInRequired,
    permissionDenied,
    accountChanged,
    invalidInput,
    targetProtected,
    emailChanged,
    targetNotFound,
    teamOwnership,
    operationConflict,
    unavailable,
    uncertain,
    invalidResponse,
};

QString viewerAccountAdminFailureMessage(ViewerAccountAdminFailure failure);

// The one failure of the account administration service; its message is its kind's text.
class ViewerAccountAdminException : public KindedFailure<ViewerAccountAdminFailure>
{
public:
    explicit ViewerAccountAdminException(ViewerAccountAdminFailure failure)
        : KindedFailure(failure, viewerAccountAdminFailureMessage(failure))
    {
    }

    ViewerAccountAdminFailure failure() const noexcept { return kind(); }
};

} // namespace korvane
