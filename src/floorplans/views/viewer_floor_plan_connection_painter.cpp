/*
 * Draws the plan's connection marks as an overlay: setPoints() stores the points, ratio and colour
 * and requests a repaint, and paintEvent() maps the points into the fitted image rectangle.
 */
#include "floorplans/views/viewer_floor_plan_connection_painter.h"

#include "canvas/capture_thumbnail.h"

#include <QPainter>

namespace korvane {

namespace {

// The three discs of one mark, outermost first, in logical pixels.
constexpr double kOuterRadius = 9;
// The discs overlap, so the visible white ring is 9 - 7 = 2 pixels wide.
constexpr double kColorRadius = 7;
constexpr double kCentreRadius = 2.5;

} // namespace

ViewerFloorPlanConnectionPainter::ViewerFloorPlanConnectionPainter(QWidget *parent)
    : QWidget(parent)
{
    // Clicks pass to the widget beneath, and the unfilled background leaves what is there visible.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void ViewerFloorPlanConnectionPainter::setPoints(
    const QList<NormalizedPoint> &points, double aspectRatio, const QColor &color)
{
    if (points == m_points && aspectRatio == m_aspectRatio && color == m_color) {
        return;
    }
    m_points = points;
    m_aspectRatio = aspectRatio;
    m_color = color;
    update();
}

void ViewerFloorPlanConnectionPainter::paintEvent(QPaintEvent *)
{
    // The negated test also rejects a NaN ratio, which `m_aspectRatio <= 0` would let through.
    if (m_points.isEmpty() || !(m_aspectRatio > 0)) {
        return;
    }
    // With ratio 2 in a 400 x 400 widget the image is 400 x 200 starting at y = 100, so point
    // (0.5, 0.25) lands at (200, 150).
    const QRectF image =
        captureThumbnailImageRect(QSizeF(m_aspectRatio, 1), QSizeF(size()), ThumbnailFit::contain);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (const NormalizedPoint &point : m_points) {
        const QPointF center(
            image.left() + point.x * image.width(), image.top() + point.y * image.height());
        // Largest disc first, since each later one covers the middle of the one before.
        painter.setBrush(Qt::white);
        painter.drawEllipse(center, kOuterRadius, kOuterRadius);
        painter.setBrush(m_color);
        painter.drawEllipse(center, kColorRadius, kColorRadius);
        painter.setBrush(Qt::white);
        painter.drawEllipse(center, kCentreRadius, kCentreRadius);
    }
}

} // namespace korvane
