#pragma once

#include "base/failure.h"

namespace korvane {

// Why an app invitation call failed. A send that may have gone out is `uncertain`; one that
// certainly did not is `sendFailed`, `senderAuthFailed`, `senderNotConfigured` or
// `rateLimited`: the dialog's retry rule rests on that split.
enum class ViewerAppInvitationFailure {
    signInRequired,
    permissionDenied,
    accountChanged,
    invalidInput,
    invalidResponse,
    rateLimited,
    unavailable,
    sendFailed,
    senderAuthFailed,
    senderNotConfigured,
    uncertain,
};

QString viewerAppInvitationFailureMessage(ViewerAppInvitationFailure failure);

// The one failure of the app invitation calls; its message is its kind's text.
class ViewerAppInvitationException : public KindedFailure<ViewerAppInvitationFailure>
{
public:
    explicit ViewerAppInvitationException(ViewerAppInvitationFailure failure)
        : KindedFailure(failure, viewerAppInvitationFailureMessage(failure))
    {
    }

    ViewerAppInvitationFailure failure() const noexcept { return kind(); }
};

} // namespace korvane
