/*
 * Answers the calls of a review gateway without any service behind it, so a test overrides just
 * the operations it cares about. The operations that return a snapshot ignore their arguments and
 * end in failed(), which wraps `failure` in a ReviewException. The account accessors expose the
 * public fields, and a test steers the stub by setting those.
 */
#pragma once

#include "base/shared_future.h"
#include "review/review_editing_gateway.h"

namespace korvane::testing {

// A review gateway for tests: acts for `account`, and every operation a test does not
// override fails with `failure`.
class ReviewGatewayStub : public ReviewEditingGateway
{
public:
    // Empty until a test sets it. Setting it does not touch `events`, so a test of an account
    // change has to handle both.
    std::optional<QString> account;
    // Read at each call, so a test can switch to another failure between two operations.
    ReviewFailure failure = ReviewFailure::unavailable;
    ReviewAccountEvents events;

    std::optional<QString> currentAccountId() const override { return account; }
    ReviewAccountEvents &accountIds() override { return events; }
    // Changes no state: the stub answers the same after it as before.
    void dispose() override { }
    QFuture<ReviewSnapshot> loadReview(const ReviewScope &, const std::optional<QString> &) override
    {
        return failed();
    }
    QFuture<ReviewSnapshot> registerReviewContext(
        const ReviewScope &, const QList<ReviewCaptureContext> &) override
    {
        return failed();
    }
    QFuture<ReviewSnapshot> addComment(const ReviewScope &, const QString &,
        const ReviewCaptureContext &, const QString &, const QString &) override
    {
        return failed();
    }
    QFuture<ReviewSnapshot> withdrawComment(const ReviewScope &, const ReviewComment &) override
    {
        return failed();
    }
    QFuture<ReviewSnapshot> addMissingMeasurement(const ReviewScope &, const ReviewCaptureContext &,
        const ReviewLineGeometry &, const QString &, const QString &) override
    {
        return failed();
    }
    QFuture<ReviewSnapshot> transitionMissingMeasurement(const ReviewScope &,
        const MissingMeasurementRequest &, ReviewRequestAction, const QString &) override
    {
        return failed();
    }
    QFuture<ReviewSnapshot> addPresentedComment(const ReviewScope &, const QString &,
        const ReviewCaptureContext &, const QString &, const QString &,
        const ReviewCommentPresentation &) override
    {
        return failed();
    }
    QFuture<ReviewSnapshot> updateComment(const ReviewScope &, const ReviewComment &,
        const QString &, const std::optional<ReviewCommentPresentation> &) override
    {
        return failed();
    }
    QFuture<ReviewSnapshot> updateMissingGeometry(
        const ReviewScope &, const MissingMeasurementRequest &, const ReviewLineGeometry &) override
    {
        return failed();
    }

protected:
    // Open to subclasses, so an override can succeed once and then fail in the same way as the
    // operations left alone.
    QFuture<ReviewSnapshot> failed() const
    {
        return failedFuture<ReviewSnapshot>(ReviewException(failure));
    }
};

} // namespace korvane::testing
