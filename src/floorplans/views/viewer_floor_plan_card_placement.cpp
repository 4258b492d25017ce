/*
 * Works out where the floating floor-plan card stands, which corner it docks in and how a resize
 * changes its stored size, from the arguments alone. Placement settles compactness first, then
 * height, top edge and side margin, because each step needs the ones before it. The drag offset
 * comes last and moves only the drawn rectangle, not the docked one.
 */
#include "floorplans/views/viewer_floor_plan_card_placement.h"

#include <algorithm>

namespace korvane {

namespace {

// Below this the capture view shows no card at all.
constexpr double kMinimumSpaceWidth = 160;
// Both minimums are inclusive: a view of exactly 160 by 120 still gets a card.
constexpr double kMinimumSpaceHeight = 120;
// Less height than this below the inset shows the header alone.
constexpr double kMinimumPlanHeight = 180;
// An upper limit: a view 160 wide leaves only 136 between the margins.
constexpr double kCompactWidth = 144;
constexpr double kMargin = 12;
// Between a docked card and a photo arrow beside it.
constexpr double kArrowGap = 8;

} // namespace

bool isRightCorner(ViewerFloorPlanCorner corner)
{
    return corner == ViewerFloorPlanCorner::topRight
        || corner == ViewerFloorPlanCorner::bottomRight;
}

bool isBottomCorner(ViewerFloorPlanCorner corner)
{
    return corner == ViewerFloorPlanCorner::bottomLeft
        || corner == ViewerFloorPlanCorner::bottomRight;
}

ViewerFloorPlanCardPlacement placeViewerFloorPlanCard(const QSizeF &space,
    const ViewerFloorPlanPreferences &preferences, double topInset, const QPointF &dragOffset,
    const std::optional<ViewerFloorPlanCardArrows> &arrows)
{
    ViewerFloorPlanCardPlacement placement;
    const double w = space.width();
    const double h = space.height();
    if (w < kMinimumSpaceWidth || h < kMinimumSpaceHeight) {
        return placement;
    }
    placement.shown = true;
    placement.compact = preferences.collapsed || h - topInset < kMinimumPlanHeight;
    double width = std::min(placement.compact ? kCompactWidth : preferences.width, w - 2 * kMargin);
    // A full card has at least 180 below the inset, so at least 168 remains here after the margin.
    const double height = placement.compact ? kFloorPlanCardHeaderHeight
                                            : std::min(preferences.height, h - topInset - kMargin);
    const double top = isBottomCorner(preferences.corner) ? h - height - kMargin : topInset;
    double sideMargin = kMargin;
    if (arrows) {
        const double arrowTop = (h - arrows->size.height()) / 2 - kArrowGap;
        const double arrowBottom = (h + arrows->size.height()) / 2 + kArrowGap;
        // With h 600 and arrows 48 high, the guarded rows run from 268 to 332. A card from 12 to
        // 252 keeps the plain margin, while one from 12 to 272 moves clear of the arrow.
        if (top < arrowBottom && top + height > arrowTop) {
            sideMargin = std::max(kMargin, arrows->edgeInset + arrows->size.width() + kArrowGap);
            // Clear of the arrows on both sides, as a narrow view's card reaches across.
            width = std::max(0.0, std::min(width, w - 2 * sideMargin));
        }
    }
    const double left = isRightCorner(preferences.corner) ? w - width - sideMargin : sideMargin;
    placement.docked = QRectF(left, top, width, height);
    // The drag may cross the margins and the arrows, up to the view's edge. The upper bound is
    // held at 0 or more because std::clamp must not get one below its lower bound.
    placement.rect = QRectF(std::clamp(left + dragOffset.x(), 0.0, std::max(0.0, w - width)),
        std::clamp(top + dragOffset.y(), 0.0, std::max(0.0, h - height)), width, height);
    return placement;
}

ViewerFloorPlanCorner viewerFloorPlanCornerAt(const QPointF &centre, const QSizeF &space)
{
    const bool right = centre.x() >= space.width() / 2;
    const bool bottom = centre.y() >= space.height() / 2;
    if (bottom) {
        return right ? ViewerFloorPlanCorner::bottomRight : ViewerFloorPlanCorner::bottomLeft;
    }
    return right ? ViewerFloorPlanCorner::topRight : ViewerFloorPlanCorner::topLeft;
}

ViewerFloorPlanPreferences resizeViewerFloorPlanCard(
    const ViewerFloorPlanPreferences &preferences, const QPointF &delta)
{
    // The handle lies opposite the docked corner, so the sign flips at the right and the bottom.
    // In topRight a delta of (-30, 20) adds 30 to the width and 20 to the height before clamping.
    const double dx = isRightCorner(preferences.corner) ? -delta.x() : delta.x();
    const double dy = isBottomCorner(preferences.corner) ? -delta.y() : delta.y();
    return preferences.copyWith({
        .width = std::clamp(preferences.width + dx, ViewerFloorPlanPreferences::kMinimumWidth,
            ViewerFloorPlanPreferences::kMaximumWidth),
        .height = std::clamp(preferences.height + dy, ViewerFloorPlanPreferences::kMinimumHeight,
            ViewerFloorPlanPreferences::kMaximumHeight),
    });
}

} // namespace korvane
