#pragma once

#include "base/failure.h"

namespace korvane {

// Why a call of the administration console failed.
enum class ViewerAdminConsoleFailure {
    signInRequired,
    permissionDenied,
    accountChanged,
    invalidInput,
    unavailable,
    invalidResponse,
};

inline QString viewerAdminConsoleFailureMessage(ViewerAdminConsoleFailure failure)
{
    switch (failure) {
    case ViewerAdminConsoleFailure::signInRequired:
        return QStringLiteral("Za upravljanje uporabnikov se najprej prijavi.");
    case ViewerAdminConsoleFailure::permissionDenied:
        return QStringLiteral("Ta račun nima pravice za upravljanje uporabnikov.");
    case ViewerAdminConsoleFailure::accountChanged:
        return QStringLiteral("Račun se je med preverjanjem spremenil.");
    case ViewerAdminConsoleFailure::invalidInput:
        return QStringLiteral("Spremeni iskanje.");
    case ViewerAdminConsoleFailure::unavailable:
        return QStringLiteral("Upravljanje uporabnikov trenutno ni dosegljivo.");
    case ViewerAdminConsoleFailure::invalidResponse:
        return QStringLiteral("Odgovora strežnika ni bilo mogoče preveriti. Osveži podatke.");
    }
    return {};
}

// The one failure of the administration calls (the cloud transport's administration path
// raises it too); its message is the text of its kind.
class ViewerAdminConsoleException : public KindedFailure<ViewerAdminConsoleFailure>
{
public:
    explicit ViewerAdminConsoleException(ViewerAdminConsoleFailure failure)
        : KindedFailure(failure, viewerAdminConsoleFailureMessage(failure))
    {
    }

    ViewerAdminConsoleFailure failure() const noexcept { return kind(); }
};

} // namespace korvane
