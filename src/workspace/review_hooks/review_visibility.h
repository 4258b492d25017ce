#pragma once

#include "model/korvane_capture.h"
#include "review/review_rows.h"
#include "review/review_snapshot.h"
#include "workspace/composition/workspace_review_controller.h"

#include <QList>
#include <QPainter>
#include <QSet>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

namespace korvane {

// The active comments of `capture` in the snapshot that the display shows, on the review's own
// layer or on a layer of the capture's document that is shown.
QList<ReviewComment> visibleReviewComments(const KorvaneCapture &capture,
    const std::optional<ReviewSnapshot> &snapshot, const ReviewCommentDisplay &display);

// The requests of `capture` that are not withdrawn and whose adopted line, if the document
// has one, has no measured value.
QList<MissingMeasurementRequest> visibleReviewRequests(
    const KorvaneCapture &capture, const std::optional<ReviewSnapshot> &snapshot);

// The lines not drawn: those the user hid, and the unmeasured adopted lines of the shown
// requests, which the request overlay draws in their place.
QSet<QString> reviewHiddenLineIds(const KorvaneCapture &capture,
    const QSet<QString> &pageHiddenLineIds, const QList<MissingMeasurementRequest> &requests);

// Paints the review over an exported picture of a size; none with nothing to draw.
using ReviewExportPainter = std::function<void(QPainter &painter, const QSizeF &size)>;
ReviewExportPainter reviewExportPainter(
    QList<ReviewComment> comments, QList<MissingMeasurementRequest> requests);

// The id of the document line that the request became when it was adopted.
QString reviewRequestLineId(const MissingMeasurementRequest &request);

} // namespace korvane
