/*
 * Draws the perspective dialog's overlays with QPainter. The plane and guide painters turn
 * normalized points into canvas positions through canvasPositionOf and the image rectangle, while
 * the loupe painter works inside a box given at paint time. The constructors copy their inputs and
 * the paint methods are const, so a painter is a snapshot that carries nothing from one paint to
 * the next. Layering rests on draw order: dark strokes and discs come first and bright ones go on
 * top.
 */
#include "editing/perspective_editor/perspective_painters.h"

#include "editing/perspective_editor/perspective_canvas_geometry.h"
#include "editing/perspective_editor/perspective_editor_look.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace korvane {

namespace {

// fromRgba takes the alpha from the top byte: 0x88 is 136 of 255, so the photo outside the plane
// stays partly visible.
const QColor kOutsidePlane = QColor::fromRgba(0x88000000);
const QColor kGridShadow = QColor::fromRgba(0x66000000);
const QColor kGridLine = QColor::fromRgba(0xBBDDDAFF);
const QColor kHandleShadow = QColor::fromRgba(0xDD13191D);
const QColor kGuideConfirmed = QColor::fromRgba(0xFF7B76FF);
const QColor kGuideSeeded = QColor::fromRgba(0x887B76FF);
const QColor kGuideShadow = QColor::fromRgba(0x990B1117);
constexpr int kGridDivisions = 6;

// Leaves the painter without a pen, so code that strokes lines afterwards must set one first, as
// paintCorner does.
void fillDisc(QPainter &painter, const QPointF &centre, qreal radius, const QColor &color)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(centre, radius, radius);
}

void strokeRing(
    QPainter &painter, const QPointF &centre, qreal radius, qreal width, const QColor &color)
{
    painter.setPen(QPen(color, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, radius, radius);
}

} // namespace

PerspectivePlanePainter::PerspectivePlanePainter(const QRectF &imageRect,
    const PhotoPerspectiveCorrection &correction, std::optional<int> activeIndex,
    bool showingPreview, bool showGrid)
    : m_imageRect(imageRect)
    , m_correction(correction)
    , m_activeIndex(activeIndex)
    , m_showingPreview(showingPreview)
    , m_showGrid(showGrid)
{
}

void PerspectivePlanePainter::paint(QPainter &painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPolygonF plane;
    for (const NormalizedPoint &corner : m_correction.corners()) {
        plane << canvasPositionOf(corner, m_imageRect);
    }
    if (!m_showingPreview) {
        QPainterPath outside;
        outside.addRect(m_imageRect);
        outside.addPolygon(plane);
        // Under the odd-even rule a point inside both the rectangle and the polygon counts twice
        // and is left unfilled, so the chosen plane becomes a hole in the dark layer.
        outside.setFillRule(Qt::OddEvenFill);
        painter.fillPath(outside, kOutsidePlane);
        painter.setPen(QPen(perspectiveLook::accent, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolygon(plane);
    }
    if (m_showGrid) {
        paintGrid(painter);
    }
    if (!m_showingPreview) {
        for (int index = 0; index < plane.size(); ++index) {
            // An empty m_activeIndex equals no index, so then no handle is drawn enlarged.
            paintCorner(painter, plane[index], m_activeIndex == index);
        }
    }
    painter.restore();
}

void PerspectivePlanePainter::paintGrid(QPainter &painter) const
{
    // Over the preview the grid divides the rectified picture; over the photo it lies on the
    // chosen plane, so its lines converge like the surface's edges.
    auto place = [this](double x, double y) {
        const NormalizedPoint point =
            m_showingPreview ? NormalizedPoint{ x, y } : m_correction.sourcePointAt(x, y);
        return canvasPositionOf(point, m_imageRect);
    };
    QList<QLineF> lines;
    for (int k = 1; k < kGridDivisions; ++k) {
        // k runs from 1 to 5, so t goes from 1/6 to 5/6 and the plane's own edges are left to the
        // outline.
        const double t = double(k) / kGridDivisions;
        lines << QLineF(place(t, 0), place(t, 1)) << QLineF(place(0, t), place(1, t));
    }
    painter.setPen(QPen(kGridShadow, 2.5));
    painter.drawLines(lines);
    painter.setPen(QPen(kGridLine, 0.8));
    painter.drawLines(lines);
}

void PerspectivePlanePainter::paintCorner(
    QPainter &painter, const QPointF &centre, bool active) const
{
    // The dark disc's radius is 4 more than the coloured one's, 17 to 13 or 14 to 10, which leaves
    // a rim that sets the handle off from a bright photo.
    fillDisc(painter, centre, active ? 17 : 14, kHandleShadow);
    const qreal radius = active ? 13 : 10;
    fillDisc(painter, centre, radius, perspectiveLook::accent);
    strokeRing(painter, centre, radius, 1.6, Qt::white);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawLine(centre + QPointF(-5, 0), centre + QPointF(5, 0));
    painter.drawLine(centre + QPointF(0, -5), centre + QPointF(0, 5));
}

PerspectiveEdgeGuidePainter::PerspectiveEdgeGuidePainter(const QRectF &imageRect,
    const PhotoEdgeGuide &guide, bool confirmed, std::optional<NormalizedPoint> pendingPoint,
    std::optional<int> activeIndex)
    : m_imageRect(imageRect)
    , m_guide(guide)
    , m_confirmed(confirmed)
    , m_pendingPoint(pendingPoint)
    , m_activeIndex(activeIndex)
{
}

void PerspectiveEdgeGuidePainter::paint(QPainter &painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = m_confirmed ? kGuideConfirmed : kGuideSeeded;
    const QPointF start = canvasPositionOf(m_guide.start, m_imageRect);
    const QPointF end = canvasPositionOf(m_guide.end, m_imageRect);
    painter.setPen(QPen(kGuideShadow, 6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(start, end);
    painter.setPen(QPen(color, 2.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(start, end);
    // Start is 0 and end is 1, the order in which the state lists the guide's edit points.
    const QPointF ends[] = { start, end };
    for (int index = 0; index < 2; ++index) {
        const qreal radius = m_activeIndex == index ? 13 : 10;
        fillDisc(painter, ends[index], radius, color);
        strokeRing(painter, ends[index], radius, 1.5, Qt::white);
        fillDisc(painter, ends[index], 2, Qt::white);
    }
    if (m_pendingPoint) {
        const QPointF pending = canvasPositionOf(*m_pendingPoint, m_imageRect);
        fillDisc(painter, pending, 7, perspectiveLook::accent);
        strokeRing(painter, pending, 10, 1.5, Qt::white);
    }
    painter.restore();
}

PerspectiveLoupePainter::PerspectiveLoupePainter(const QImage &image, const NormalizedPoint &point)
    : m_image(image)
    , m_point(point)
{
}

void PerspectiveLoupePainter::paint(QPainter &painter, const QRectF &box) const
{
    constexpr double kZoom = 4;
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF frame = box.adjusted(2, 2, -2, -2);
    QPainterPath framePath;
    framePath.addRoundedRect(frame, 15, 15);
    painter.setClipPath(framePath);
    painter.fillRect(frame, perspectiveLook::canvasBackground);
    const QSizeF zoomed(m_image.width() * kZoom, m_image.height() * kZoom);
    // Places the enlarged picture so that the point falls on the centre of the box. With a
    // 2000-wide image, x = 0.5 and a 132-wide box at 0, the left edge is 66 - 0.5 * 8000 = -3934.
    const QPointF topLeft(box.left() + box.width() / 2 - m_point.x * zoomed.width(),
        box.top() + box.height() / 2 - m_point.y * zoomed.height());
    // Only the part of the picture inside the frame is scaled.
    const QRectF shown = QRectF(topLeft, zoomed).intersected(frame);
    // A null image has size zero, so nothing is drawn and the frame keeps its background.
    if (!shown.isEmpty()) {
        // Maps the visible part back to image pixels. In the example above the frame starts at 2,
        // so the source starts at (2 + 3934) / 4 = 984.
        const QRectF source((shown.left() - topLeft.x()) / kZoom,
            (shown.top() - topLeft.y()) / kZoom, shown.width() / kZoom, shown.height() / kZoom);
        painter.drawImage(shown, m_image, source);
    }

    const QPointF centre = box.center();
    strokeRing(painter, centre, 4, 2, perspectiveLook::accent);
    painter.setPen(QPen(Qt::white, 1));
    for (const QPointF direction :
        { QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1) }) {
        // The ring reaches 5 from the centre, its radius of 4 plus half its width, so arms from 6
        // to 16 stay clear of it.
        painter.drawLine(centre + direction * 6, centre + direction * 16);
    }
    // Half of the 2-wide border lies outside framePath and would be cut off if the clip still
    // held.
    painter.setClipping(false);
    painter.setPen(QPen(perspectiveLook::accent, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(framePath);
    painter.restore();
}

} // namespace korvane
