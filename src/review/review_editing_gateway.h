#pragma once

#include "review/review_gateway.h"

namespace korvane {

// What image comments need beyond a plain review: comments placed and restyled on the photo,
// and request lines moved. The review controller asks for it before it offers them.
class ReviewEditingGateway : public ReviewGateway
{
public:
    virtual QFuture<ReviewSnapshot> addPresentedComment(const ReviewScope &scope,
        const QString &body, const ReviewCaptureContext &context, const QString &commentId,
        const QString &layerId, const ReviewCommentPresentation &presentation) = 0;
    virtual QFuture<ReviewSnapshot> updateComment(const ReviewScope &scope,
        const ReviewComment &comment, const QString &body,
        const std::optional<ReviewCommentPresentation> &presentation) = 0;
    virtual QFuture<ReviewSnapshot> updateMissingGeometry(const ReviewScope &scope,
        const MissingMeasurementRequest &request, const ReviewLineGeometry &geometry) = 0;
};

} // namespace korvane
