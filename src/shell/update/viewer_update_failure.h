#pragma once

#include "base/failure.h"

namespace korvane {

enum class ViewerUpdateFailureKind {
    format, // a manifest or address that breaks its rules
    http, // a status other than 200, a redirect included
    network, // no connection, a broken transfer or a failed TLS handshake
    timeout, // no answer or no next chunk in time
    download, // an installer that does not match its release or could not be stored
};

// A failed step of checking for, downloading or handing over an update. The messages stay
// internal: screens show one fixed text for any download or install failure.
class ViewerUpdateException : public KindedFailure<ViewerUpdateFailureKind>
{
public:
    using KindedFailure::KindedFailure;
};

} // namespace korvane
