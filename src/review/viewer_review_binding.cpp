/*
 * Decides whether two bindings stand for the same review, comparing the plain fields first and
 * then pins built afresh from both captures. The package pointer takes no part.
 */
#include "review/viewer_review_binding.h"

#include "review/review_failure.h"
#include "review/review_gateway.h"
#include "review/viewer_review_contexts.h"

namespace korvane {

namespace {

std::optional<ReviewCaptureContext> pinOf(const ViewerCapture &capture)
{
    try {
        return viewerReviewCaptureContext(capture);
    } catch (const ReviewException &) {
        // A refused capture becomes an empty result, so matches() can answer false instead of
        // throwing.
        return std::nullopt;
    }
}

} // namespace

// Out of line, so that the interface's table of virtual functions has one home.
ReviewGateway::~ReviewGateway() = default;

bool ViewerReviewBinding::matches(const ViewerReviewBinding &other) const
{
    if (gateway != other.gateway || !(scope == other.scope) || accountId != other.accountId
        || accountGeneration != other.accountGeneration
        || excludedCaptureIds != other.excludedCaptureIds) {
        return false;
    }
    const std::optional<ReviewCaptureContext> pin = pinOf(capture);
    // Two empty optionals compare equal, hence the test of `pin` first.
    return pin && pin == pinOf(other.capture);
}

} // namespace korvane
