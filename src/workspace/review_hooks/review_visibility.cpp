/*
 * Works out which review marks are drawn over a capture and builds the painter that puts them on
 * an export. The filters read the snapshot and the capture's document and return new collections.
 * Requests and document lines are tied by an id made from the request: visibleReviewRequests uses
 * it to drop requests whose line is measured, reviewHiddenLineIds to hide lines still without a
 * value.
 */
#include "workspace/review_hooks/review_visibility.h"

#include "review/review_painter.h"
#include "review/review_scope.h"

#include <algorithm>

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

// Exports larger than this draw the review as on a picture of this size, so that callouts and
// lines keep their share of the picture.
constexpr double kExportReferenceSide = 1000;

// A layer id that the document does not have counts as not shown.
bool isShownLayer(const MeasurementDocument &document, const QString &layerId)
{
    return std::any_of(document.layers.cbegin(), document.layers.cend(),
        [&](const SketchLayer &layer) { return layer.id == layerId && layer.isVisible; });
}

// The pointer leads into document.lines and holds only while that list is unchanged; null means no
// such line.
const MeasurementLine *lineWithId(const MeasurementDocument &document, const QString &id)
{
    for (const MeasurementLine &line : document.lines) {
        if (line.id == id) {
            return &line;
        }
    }
    return nullptr;
}

} // namespace

// A request with id "7" gives "review-request-7". Both request functions below look lines up by
// this exact form, so another prefix would no longer find lines stored under this one.
QString reviewRequestLineId(const MissingMeasurementRequest &request)
{
    return u"review-request-"_s + request.id();
}

QList<ReviewComment> visibleReviewComments(const KorvaneCapture &capture,
    const std::optional<ReviewSnapshot> &snapshot, const ReviewCommentDisplay &display)
{
    QList<ReviewComment> comments;
    if (!display.visible || !snapshot) {
        return comments;
    }
    const QString reviewLayer = QString::fromLatin1(kReviewLayerId);
    for (const ReviewComment &comment : snapshot->comments()) {
        // display.layer counts only while display.all is off. A comment on the chosen layer must
        // still pass the layer test below.
        if (comment.captureId() != capture.id || comment.status() != ReviewCommentStatus::active
            || (!display.all && comment.layerId() != display.layer)) {
            continue;
        }
        // The review's own layer is accepted without a lookup, so its comments show even when the
        // document has no layer of that id.
        if (comment.layerId() == reviewLayer || isShownLayer(capture.document, comment.layerId())) {
            comments.append(comment);
        }
    }
    return comments;
}

QList<MissingMeasurementRequest> visibleReviewRequests(
    const KorvaneCapture &capture, const std::optional<ReviewSnapshot> &snapshot)
{
    QList<MissingMeasurementRequest> requests;
    if (!snapshot) {
        return requests;
    }
    for (const MissingMeasurementRequest &request : snapshot->requests()) {
        if (request.captureId() != capture.id
            || request.status() == ReviewRequestStatus::withdrawn) {
            continue;
        }
        const MeasurementLine *adopted = lineWithId(capture.document, reviewRequestLineId(request));
        if (!adopted || !adopted->isMeasured()) {
            requests.append(request);
        }
    }
    return requests;
}

QSet<QString> reviewHiddenLineIds(const KorvaneCapture &capture,
    const QSet<QString> &pageHiddenLineIds, const QList<MissingMeasurementRequest> &requests)
{
    // The measured test is repeated here, so a line with a value is not added even if its request
    // is in the list passed in.
    QSet<QString> hidden = pageHiddenLineIds;
    for (const MissingMeasurementRequest &request : requests) {
        const QString id = reviewRequestLineId(request);
        const MeasurementLine *adopted = lineWithId(capture.document, id);
        if (adopted && !adopted->isMeasured()) {
            hidden.insert(id);
        }
    }
    return hidden;
}

ReviewExportPainter reviewExportPainter(
    QList<ReviewComment> comments, QList<MissingMeasurementRequest> requests)
{
    if (comments.isEmpty() && requests.isEmpty()) {
        // An empty std::function: test it before calling, as a call would throw.
        return {};
    }
    // The closure owns both lists, so it can run after the caller's are gone, and more than once.
    return [comments = std::move(comments), requests = std::move(requests)](
               QPainter &painter, const QSizeF &size) {
        const double shorter = std::min(size.width(), size.height());
        ViewerReviewPainter review;
        review.comments = comments;
        review.requests = requests;
        review.size = size;
        // A picture of 4000 by 2000 gives 1000 / 2000 = 0.5; 800 by 600 would give more than 1 and
        // is held at 1. A side of zero also gives 1, which avoids the division.
        review.scale = shorter > 0 ? std::min(1.0, kExportReferenceSide / shorter) : 1.0;
        review.paint(painter);
    };
}

} // namespace korvane
