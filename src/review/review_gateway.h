#pragma once

#include "review/review_account_events.h"
#include "review/review_failure.h"
#include "review/review_rows.h"
#include "review/review_scope.h"
#include "review/review_snapshot.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <optional>

namespace korvane {

// Where one review is read and written: the cloud's review service, a team share, or the local
// store of projects opened from a file. Lives on the UI thread; futures fail with
// ReviewException. A write answers with an acknowledgement: a snapshot of the same scope that
// holds the touched capture's context and exactly the one row the write produced.
class ReviewGateway
{
public:
    virtual ~ReviewGateway();

    // The account the gateway acts for (the local guest for the local store); none when it
    // cannot act.
    virtual std::optional<QString> currentAccountId() const = 0;
    virtual ReviewAccountEvents &accountIds() = 0;
    // Ends the gateway, once: later calls find nobody to act for, calls under way end with
    // accountChanged.
    virtual void dispose() = 0;
    // The local store pins the package's captures before every load; the cloud only once, by
    // the owner.
    virtual bool registersBeforeEachLoad() const { return false; }

    // The review of `scope`; only `captureId`'s when one is given.
    virtual QFuture<ReviewSnapshot> loadReview(
        const ReviewScope &scope, const std::optional<QString> &captureId) = 0;
    // Registers the capture pins of a revision for review; answers the registered contexts.
    virtual QFuture<ReviewSnapshot> registerReviewContext(
        const ReviewScope &scope, const QList<ReviewCaptureContext> &contexts) = 0;
    virtual QFuture<ReviewSnapshot> addComment(const ReviewScope &scope, const QString &body,
        const ReviewCaptureContext &context, const QString &commentId, const QString &layerId) = 0;
    virtual QFuture<ReviewSnapshot> withdrawComment(
        const ReviewScope &scope, const ReviewComment &comment) = 0;
    virtual QFuture<ReviewSnapshot> addMissingMeasurement(const ReviewScope &scope,
        const ReviewCaptureContext &context, const ReviewLineGeometry &geometry,
        const QString &requestId, const QString &note) = 0;
    virtual QFuture<ReviewSnapshot> transitionMissingMeasurement(const ReviewScope &scope,
        const MissingMeasurementRequest &request, ReviewRequestAction action,
        const QString &resolution) = 0;
};

} // namespace korvane
