#pragma once

#include "review/review_failure.h"
#include "review/viewer_review_contexts.h"

#include <functional>
#include <optional>

namespace korvane::testing {

// The kind of review failure `action` throws, or none.
inline std::optional<ReviewFailure> reviewFailureOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const ReviewException &error) {
        return error.kind();
    }
    return std::nullopt;
}

// A capture with an empty measurement document and the given photo digest.
inline ViewerCapture reviewTestCapture(const QString &id, const QString &sha256)
{
    ViewerCapture capture;
    capture.capture.id = id;
    capture.capture.document = MeasurementDocument::createEmpty(id, Instant::fromMilliseconds(0));
    capture.sha256 = sha256;
    return capture;
}

} // namespace korvane::testing
