/*
 * Turns one connection into strokes. The constructor builds the curve and measures it; paint then
 * cuts out the pieces that the current phase gives and strokes them one by one. shouldRepaint
 * compares just the inputs, because the curve follows from them.
 */
#include "shell/controls/photo_link_connector_painter.h"

#include "look/colors.h"
#include "look/path_measure.h"
#include "shell/controls/photo_link_connector_path.h"

#include <QPainter>
#include <QVariantAnimation>

namespace korvane {

namespace {

constexpr qreal s_dashLength = 4;
constexpr qreal s_dashPeriod = 9; // a dash and its gap of 5

QPen roundPen(const QColor &color, qreal width)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

} // namespace

QList<PhotoLinkDash> photoLinkDashes(qreal length, qreal phase)
{
    QList<PhotoLinkDash> dashes;
    // The first start lies one period before 0, so a dash entering from the thumbnail end is
    // drawn in part instead of popping in.
    for (qreal start = s_dashPeriod * phase - s_dashPeriod; start < length; start += s_dashPeriod) {
        // With length 20 and phase 0.5 the starts are -4.5, 4.5 and 13.5: the first dash ends at
        // -0.5 and is skipped, the others run from 4.5 to 8.5 and 13.5 to 17.5. At phase 0.8 the
        // first start is -1.8, and its dash is clipped to 0 to 2.2.
        if (start + s_dashLength <= 0) {
            continue;
        }
        dashes.append({ qMax(start, 0.0), qMin(start + s_dashLength, length) });
    }
    return dashes;
}

// The measure is made from m_path, so m_path must stay declared before m_measure.
PhotoLinkConnectorPainter::PhotoLinkConnectorPainter(
    const QVariantAnimation *motion, QColor color, QPointF to, QPointF from, qreal markerRadius)
    : m_motion(motion)
    , m_color(color)
    , m_to(to)
    , m_from(from)
    , m_markerRadius(markerRadius)
    , m_path(photoLinkConnectorPath(to, from, markerRadius))
    , m_measure(std::make_unique<PathMeasure>(m_path))
{
}

// Defined here, where PathMeasure is a complete type, because the unique_ptr needs that to delete
// it.
PhotoLinkConnectorPainter::~PhotoLinkConnectorPainter() = default;

qreal PhotoLinkConnectorPainter::phase() const
{
    return m_motion ? m_motion->currentValue().toReal() : 0.0;
}

void PhotoLinkConnectorPainter::paint(QPainter &painter) const
{
    // The curve is empty when the two ends are no farther apart than the marker radius; the end
    // dot is then left out as well.
    if (m_measure->contourCount() == 0) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    const QPen halo = roundPen(withOpacity(QColor(Qt::white), haloOpacity), haloWidth);
    const QPen line = roundPen(withOpacity(m_color, lineOpacity), lineWidth);
    const qreal value = phase();
    for (qsizetype contour = 0; contour < m_measure->contourCount(); ++contour) {
        for (const PhotoLinkDash &dash :
            photoLinkDashes(m_measure->contourLength(contour), value)) {
            const QPainterPath piece = m_measure->extractContour(contour, dash.from, dash.to);
            // Halo first, then the line over it, which leaves 0.625 of white on either side. The
            // round caps lengthen the halo by 1.25 at each end, so a dash of 4 covers 6.5 of its
            // period of 9.
            painter.strokePath(piece, halo);
            painter.strokePath(piece, line);
        }
    }
    QColor dot = m_color;
    // The dot is opaque even if the connector colour carries alpha.
    dot.setAlphaF(1.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dot);
    painter.drawEllipse(m_from, dotRadius, dotRadius);
    painter.restore();
}

bool PhotoLinkConnectorPainter::shouldRepaint(const PhotoLinkConnectorPainter &previous) const
{
    return m_from != previous.m_from || m_to != previous.m_to
        || m_markerRadius != previous.m_markerRadius || m_color != previous.m_color
        || m_motion != previous.m_motion;
}

} // namespace korvane
