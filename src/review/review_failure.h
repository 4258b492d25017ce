#pragma once

#include "base/failure.h"

namespace korvane {

// Failures of the whole review subsystem, in their fixed order.
enum class ReviewFailure {
    signInRequired,
    permissionDenied,
    accountChanged,
    unavailable,
    invalidInput,
    invalidData,
    conflict,
    contextNotRegistered,
    contextPinMismatch,
    rateLimited,
    uncertain,
};

// The Slovenian text shown for a failure.
QString reviewFailureText(ReviewFailure failure);

// Carries exactly one failure; its message is the failure's user text.
class ReviewException : public KindedFailure<ReviewFailure>
{
public:
    explicit ReviewException(ReviewFailure failure)
        : KindedFailure(failure, reviewFailureText(failure))
    {
    }

    QString toString() const { return message(); }
};

} // namespace korvane
