#pragma once

#include "model/normalized_point.h"
#include "review/review_rows.h"

#include <QColor>
#include <QList>
#include <QSizeF>

#include <optional>

class QPainter;

namespace korvane {

// Draws the review of a photo over the photo: each request as a glowing line with round
// ends and a label, each active comment with a presentation as a callout, then the line
// being drawn and the callout being placed. Lengths are divided by the view scale so they
// stay the same size on screen; positions come from `size`, the photo's drawing size.
struct ViewerReviewPainter
{
    QList<MissingMeasurementRequest> requests;
    QList<ReviewComment> comments;
    QSizeF size;
    double scale = 1;
    QColor color = QColor::fromRgba(0xFF5D5FEF); // the accent of lines, leaders and dots
    std::optional<ReviewCommentPresentation> draftComment;
    QString draftBody = QStringLiteral("Komentar");
    std::optional<NormalizedPoint> start;
    std::optional<NormalizedPoint> end;
    std::optional<QString> editedRequestId;
    std::optional<ReviewLineGeometry> editedGeometry;

    void paint(QPainter &painter) const;
    // Lists compare by identity (a new list repaints), everything else by value.
    bool shouldRepaint(const ViewerReviewPainter &previous) const;
};

// The label a request shows: its resolution without the first "Izmerjeno: " once
// resolved, "+" otherwise.
QString viewerReviewRequestLabel(const MissingMeasurementRequest &request);

// WCAG 2 relative luminance of an sRGB colour, 0..1.
double relativeLuminance(const QColor &color);

} // namespace korvane
