#pragma once

#include <QMarginsF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace korvane {

// Where a downward menu opens. Pure functions over the overlay (the window the menu opens in),
// its screen paddings and the bottom view inset (an on-screen keyboard), all in overlay
// coordinates. The card always opens below its anchor and never flips upwards.
struct DownwardMenuFrame
{
    QSizeF overlay;
    QMarginsF padding;
    qreal bottomViewInset = 0;

    // The larger of the bottom padding and the view inset.
    qreal bottomInset() const;
    // Overlay height less the bottom inset and 8, not below 0.
    qreal usableBottom() const;
    // The card's insets: each side's padding + 8, the bottom inset + 8 below.
    QMarginsF cardInsets() const;
};

struct DownwardMenuWidthLimits
{
    std::optional<qreal> minWidth;
    std::optional<qreal> maxWidth;
};

// Estimated height of a menu of `entryCount` entries when the anchor must move: 48 per entry
// plus 12, at most 140.
qreal estimatedDownwardMenuHeight(int entryCount);

// The anchor after the room check: an empty anchor from a position, or one with less than 60
// below it, moves up so that an estimated menu fits; it keeps its left edge and width and gets
// zero height.
QRectF adjustDownwardMenuAnchor(
    const DownwardMenuFrame &frame, const QRectF &anchor, bool fromPosition, int entryCount);

// The width range of the card: the maximum is the given maximum (360 without one) within the
// overlay less the side insets; the minimum (220 without one) never exceeds it.
std::pair<qreal, qreal> downwardMenuWidthRange(
    const DownwardMenuFrame &frame, const DownwardMenuWidthLimits &limits);

// The card's rectangle for content of `contentSize` (it shrinks to its content and scrolls
// inside when that is taller than the room below the anchor).
QRectF placeDownwardMenuCard(const DownwardMenuFrame &frame, const QRectF &anchor,
    const DownwardMenuWidthLimits &limits, bool rightToLeft, const QSizeF &contentSize);

} // namespace korvane
