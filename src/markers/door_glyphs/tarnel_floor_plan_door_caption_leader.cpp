/*
 * Draws the thin line that joins a moved door caption to its marker. The free function does the
 * drawing from an anchor and a placement, and the widget is a see-through layer that stores both
 * and calls it on paint. Line ends are used as given, so they must be in the coordinates of the
 * painter.
 */
#include "markers/door_glyphs/tarnel_floor_plan_door_caption_leader.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

namespace korvane {

namespace {

const QColor kLeaderColor = QColor::fromRgba(0xFFD99A42);
constexpr double kLeaderOpacity = 0.7;

} // namespace

void paintTarnelDoorCaptionLeader(QPainter &painter, const TarnelFloorPlanDoorCaptionAnchor &anchor,
    const TarnelFloorPlanDoorCaptionPlacement &placement)
{
    // Both ends are needed; with one missing nothing is drawn.
    if (!placement.leaderStart || !placement.leaderEnd) {
        return;
    }
    QColor color = kLeaderColor;
    color.setAlphaF(float(kLeaderOpacity));
    // The width follows the plan's scale within limits: scale 1 gives 0.8, 0.5 would give 0.4 and
    // is raised to 0.6, 3 would give 2.4 and is cut to 2.
    QPen pen(color, std::clamp(anchor.scale * 0.8, 0.6, 2.0));
    pen.setCapStyle(Qt::RoundCap);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    painter.drawLine(*placement.leaderStart, *placement.leaderEnd);
    painter.restore();
}

TarnelFloorPlanDoorCaptionLeader::TarnelFloorPlanDoorCaptionLeader(
    const TarnelFloorPlanDoorCaptionAnchor &anchor,
    const TarnelFloorPlanDoorCaptionPlacement &placement, QWidget *parent)
    : QWidget(parent)
    , m_anchor(anchor)
    , m_placement(placement)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
}

void TarnelFloorPlanDoorCaptionLeader::setLeader(const TarnelFloorPlanDoorCaptionAnchor &anchor,
    const TarnelFloorPlanDoorCaptionPlacement &placement)
{
    // Only a change of the line or its width shows.
    const bool changed = placement.leaderStart != m_placement.leaderStart
        || placement.leaderEnd != m_placement.leaderEnd || anchor.scale != m_anchor.scale;
    // Stored even when no repaint follows, and after the comparison, which needs the old values.
    m_anchor = anchor;
    m_placement = placement;
    if (changed) {
        update();
    }
}

void TarnelFloorPlanDoorCaptionLeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintTarnelDoorCaptionLeader(painter, m_anchor, m_placement);
}

} // namespace korvane
