#pragma once

#include "review/review_scope.h"
#include "review/review_snapshot.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <optional>

namespace korvane {

// Where one review is read and written: the cloud's review service, a team share, or the local
// store of projects opened from a file. Lives on the UI thread; futures fail with
// ReviewException.
class ReviewGateway
{
public:
    virtual ~ReviewGateway();

    // The account the gateway acts for (the local guest for the local store); none when it
    // cannot act.
    virtual std::optional<QString> currentAccountId() const = 0;
    // Registers the capture pins of a revision for review.
    virtual QFuture<void> registerReviewContext(
        const ReviewScope &scope, const QList<ReviewCaptureContext> &contexts) = 0;
    // The review snapshot of `scope`.
    virtual QFuture<ReviewSnapshot> loadReview(const ReviewScope &scope) = 0;
};

} // namespace korvane
