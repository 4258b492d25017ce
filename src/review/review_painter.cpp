/*
 * Paints review requests and comment callouts onto a photo. ViewerReviewPainter::paint walks its
 * lists, turns fractional positions into drawing coordinates and hands each item to
 * paintRequestLine or paintCallout, which take their text boxes from the overlay layout. Later
 * items cover earlier ones, so the order of the calls decides what stays visible. The helpers
 * change pen and brush freely and each sets what it needs; paint restores the painter's state at
 * the end.
 */
#include "review/review_painter.h"

#include "review/review_overlay_layout.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace korvane {

namespace {

const QColor kDark = QColor::fromRgba(0xFF3C3EB8);
const QColor kLight = QColor::fromRgba(0xFFE9E9FF);

// Replaces the alpha instead of multiplying it, so an already translucent colour loses its old
// opacity.
QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

// A soft glow: concentric strokes approximate a normal blur of the given sigma.
void paintGlow(QPainter &painter, const QPointF &p, const QPointF &q, double width, double sigma,
    const QColor &color)
{
    constexpr int kSteps = 4;
    // From widest to narrowest: width 8 and sigma 4 give strokes of 16, 14, 12 and 10. Each has a
    // quarter of the colour's alpha, so the overlap is strongest along the middle and fades
    // outwards.
    for (int i = kSteps; i >= 1; --i) {
        const double spread = sigma * 2 * i / kSteps;
        QPen pen(withOpacity(color, color.alphaF() / kSteps), width + spread, Qt::SolidLine,
            Qt::RoundCap);
        painter.setPen(pen);
        painter.drawLine(p, q);
    }
}

void paintShadow(QPainter &painter, const QRectF &rect, double radius, double elevation)
{
    constexpr int kSteps = 4;
    painter.setPen(Qt::NoPen);
    // For an elevation of 8 the rectangles grow by 4, 3, 2 and 1 on each side and are all moved
    // down by 4. Each is black at 0.08, so the shadow is darkest where the four overlap.
    for (int i = kSteps; i >= 1; --i) {
        const double grow = elevation * i / kSteps / 2;
        painter.setBrush(withOpacity(Qt::black, 0.32 / kSteps));
        painter.drawRoundedRect(
            rect.adjusted(-grow, -grow + elevation / 2, grow, grow + elevation / 2), radius + grow,
            radius + grow);
    }
}

void paintRequestLine(QPainter &painter, const QPointF &p, const QPointF &q, bool measured,
    const QString &label, double scale, const QColor &accent)
{
    const double s = reviewOverlayScale(scale);
    const QLineF line(p, q);
    // Both ends can coincide while a line is being drawn. Stopping here also protects the dash
    // loop, which divides by the length.
    if (line.length() == 0) {
        return;
    }
    paintGlow(painter, p, q, 8 / s, 4 / s, withOpacity(accent, 0.24));

    // Normalizing makes the gradient run from left to right whichever end comes first. The margin
    // gives it a width even for a vertical line, whose left and right would otherwise be equal.
    const QRectF bounds = QRectF(p, q).normalized().adjusted(-8 / s, -8 / s, 8 / s, 8 / s);
    QLinearGradient gradient(bounds.left(), 0, bounds.right(), 0);
    gradient.setColorAt(0, QColor::fromRgba(0xFF4B4DD8));
    gradient.setColorAt(0.35, kLight);
    gradient.setColorAt(0.65, accent);
    gradient.setColorAt(1, kDark);
    const QBrush paint(gradient);
    painter.setPen(QPen(paint, 2.8 / s, Qt::SolidLine, Qt::RoundCap));
    if (measured) {
        painter.drawLine(line);
    } else {
        // Dashes of 8 start every 13. The round caps add 1.4 at each end, so the visible gap is
        // 2.2 and not 5.
        const double dash = 8 / s;
        const double step = 13 / s;
        for (double from = 0; from < line.length(); from += step) {
            // The last dash is cut at the line's end: on a length of 95 it runs from 91 to 95.
            const double to = std::min(from + dash, line.length());
            painter.drawLine(line.pointAt(from / line.length()), line.pointAt(to / line.length()));
        }
    }
    // The end dots use the same gradient brush, so they take the line's colour at their own
    // position.
    painter.setPen(Qt::NoPen);
    painter.setBrush(paint);
    painter.drawEllipse(p, 4 / s, 4 / s);
    painter.drawEllipse(q, 4 / s, 4 / s);

    // Gets the raw scale, since the layout floors it itself. The label comes after the line and so
    // covers its middle.
    const ReviewOverlayBox box = layoutViewerReviewRequestLabel(p, q, label, measured, scale);
    painter.setBrush(withOpacity(kDark, 0.94));
    painter.setPen(QPen(kLight, 1 / s));
    painter.drawRoundedRect(box.rect, 10 / s, 10 / s);
    const QSizeF textSize = box.text.size();
    box.text.paint(
        painter, box.rect.center() - QPointF(textSize.width() / 2, textSize.height() / 2));
}

void paintCallout(QPainter &painter, const QString &body,
    const ReviewCommentPresentation &presentation, const QSizeF &size, double scale,
    const QColor &accent)
{
    const double s = reviewOverlayScale(scale);
    const ReviewOverlayBox box = layoutViewerReviewComment(body, presentation, size, scale);
    const QPointF anchor(
        presentation.anchor().x() * size.width(), presentation.anchor().y() * size.height());
    // The point of the bubble nearest to the anchor. With the anchor at (50, 300) and a bubble
    // spanning 100 to 300 by 200 to 260 it is (100, 260). An anchor inside the bubble is its own
    // elbow, and the leader shrinks to nothing.
    const QPointF elbow(std::clamp(anchor.x(), box.rect.left(), box.rect.right()),
        std::clamp(anchor.y(), box.rect.top(), box.rect.bottom()));

    QPainterPath leader(anchor);
    // The control point lies above or below the anchor at the elbow's height, so the leader leaves
    // the anchor vertically and meets the bubble horizontally.
    leader.quadTo(QPointF(anchor.x(), elbow.y()), elbow);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(accent, 1.7 / s, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(leader);

    painter.setPen(Qt::NoPen);
    painter.setBrush(accent);
    painter.drawEllipse(anchor, 4 / s, 4 / s);
    painter.setBrush(Qt::white);
    painter.drawEllipse(anchor, 1.7 / s, 1.7 / s);

    const double radius = 12 / s;
    paintShadow(painter, box.rect, radius, 8 / s);
    // The background contrasts with the text: white has luminance 1 and gets the dark fill, black
    // has 0 and gets the light one.
    const bool lightText = relativeLuminance(box.text.color()) > 0.6;
    painter.setBrush(withOpacity(lightText ? kDark : kLight, 0.96));
    painter.setPen(QPen(withOpacity(accent, 0.65), 1 / s));
    painter.drawRoundedRect(box.rect, radius, radius);
    // The offsets are half the comment paddings of the overlay layout, which leaves equal space on
    // opposite sides.
    box.text.paint(painter, box.rect.topLeft() + QPointF(12 / s, 9 / s));
}

QPointF toDrawing(double x, double y, const QSizeF &size)
{
    return QPointF(x * size.width(), y * size.height());
}

} // namespace

QString viewerReviewRequestLabel(const MissingMeasurementRequest &request)
{
    if (request.status() != ReviewRequestStatus::resolved) {
        return QStringLiteral("+");
    }
    QString text = request.resolution();
    const QString prefix = QStringLiteral("Izmerjeno: ");
    // The prefix is cut wherever it first occurs, not just at the start: "Izmerjeno: 2,4 m"
    // becomes "2,4 m". A resolved request with no resolution text gets an empty label.
    if (const qsizetype at = text.indexOf(prefix); at >= 0) {
        text.remove(at, prefix.size());
    }
    return text;
}

double relativeLuminance(const QColor &color)
{
    // Undoes the sRGB encoding of one channel before the weighted sum. The weights add up to 1, so
    // black gives 0 and white gives 1; alpha plays no part.
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF())
        + 0.0722 * channel(color.blueF());
}

void ViewerReviewPainter::paint(QPainter &painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const auto &request : requests) {
        // While a request is edited, its working geometry stands in for the stored one; this needs
        // both the id and the geometry to be set. Requests are drawn whatever their status, and
        // just the resolved ones get a solid line.
        const ReviewLineGeometry &geometry =
            editedRequestId && editedGeometry && request.id() == *editedRequestId
            ? *editedGeometry
            : request.geometry();
        paintRequestLine(painter, toDrawing(geometry.start().x(), geometry.start().y(), size),
            toDrawing(geometry.end().x(), geometry.end().y(), size),
            request.status() == ReviewRequestStatus::resolved, viewerReviewRequestLabel(request),
            scale, color);
    }
    // The line being drawn has no request yet, so it is shown as an open one, dashed and labelled
    // "+".
    if (start && end) {
        paintRequestLine(painter, toDrawing(start->x, start->y, size),
            toDrawing(end->x, end->y, size), false, QStringLiteral("+"), scale, color);
    }
    for (const auto &comment : comments) {
        if (comment.status() == ReviewCommentStatus::active && comment.presentation()) {
            paintCallout(painter, comment.body(), *comment.presentation(), size, scale, color);
        }
    }
    // Drawn last so that the callout being placed lies over the existing ones.
    if (draftComment) {
        paintCallout(painter, draftBody, *draftComment, size, scale, color);
    }
    painter.restore();
}

bool ViewerReviewPainter::shouldRepaint(const ViewerReviewPainter &previous) const
{
    // Comparing data pointers avoids walking the rows: copies of a QList share their buffer until
    // one is modified. A list rebuilt with equal rows therefore counts as changed. A field added
    // to the painter has to be compared here too, or a change to it alone answers false.
    return requests.constData() != previous.requests.constData()
        || comments.constData() != previous.comments.constData() || size != previous.size
        || scale != previous.scale || color != previous.color || start != previous.start
        || end != previous.end || draftComment != previous.draftComment
        || draftBody != previous.draftBody || editedGeometry != previous.editedGeometry
        || editedRequestId != previous.editedRequestId;
}

} // namespace korvane
