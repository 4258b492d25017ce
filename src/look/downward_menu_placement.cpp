/*
 * Works out where a menu card goes below its anchor, without touching any widget. The anchor is
 * adjusted first for the room below it; the card is then placed from the resulting anchor and the
 * measured content. Both steps take their edges from the same frame, so the gaps agree.
 */
#include "look/downward_menu_placement.h"

#include <QtGlobal>

namespace korvane {

namespace {

constexpr qreal s_edgeGap = 8; // between the card and the screen's edges
constexpr qreal s_anchorGap = 6; // between the anchor and the card
constexpr qreal s_minRoomBelow = 60; // less room than this moves the anchor
constexpr qreal s_entryEstimate = 48;
constexpr qreal s_estimatePadding = 12;
constexpr qreal s_estimateCap = 140;
constexpr qreal s_defaultMaxWidth = 360;
constexpr qreal s_defaultMinWidth = 220;

} // namespace

qreal DownwardMenuFrame::bottomInset() const
{
    return qMax(padding.bottom(), bottomViewInset);
}

qreal DownwardMenuFrame::usableBottom() const
{
    // The zero floor matters when a keyboard inset is taller than the overlay.
    return qMax(0.0, overlay.height() - bottomInset() - s_edgeGap);
}

QMarginsF DownwardMenuFrame::cardInsets() const
{
    return QMarginsF(padding.left() + s_edgeGap, padding.top() + s_edgeGap,
        padding.right() + s_edgeGap, bottomInset() + s_edgeGap);
}

qreal estimatedDownwardMenuHeight(int entryCount)
{
    return qMin(s_estimateCap, entryCount * s_entryEstimate + s_estimatePadding);
}

// With an overlay 600 high and no padding, the usable bottom is 592. An anchor ending at 560
// leaves 592 - 560 - 6 = 26, which is crowded. Three entries estimate to 156, capped at 140, so
// the top becomes 592 - 140 - 6 = 446 and the card gets exactly 140.
QRectF adjustDownwardMenuAnchor(
    const DownwardMenuFrame &frame, const QRectF &anchor, bool fromPosition, int entryCount)
{
    const qreal usableBottom = frame.usableBottom();
    const bool empty = anchor.left() >= anchor.right() || anchor.top() >= anchor.bottom();
    const bool crowded = usableBottom - anchor.bottom() - s_anchorGap < s_minRoomBelow;
    if (!(fromPosition && empty) && !crowded) {
        return anchor;
    }
    const qreal estimated = estimatedDownwardMenuHeight(entryCount);
    // Limited by the usable bottom so that the bounds passed to `qBound` stay in order on a very
    // short overlay.
    const qreal lowest = qMin(frame.padding.top() + s_edgeGap, usableBottom);
    const qreal top =
        qBound(lowest, qMin(anchor.bottom(), usableBottom - estimated - s_anchorGap), usableBottom);
    return QRectF(anchor.left(), top, anchor.width(), 0);
}

std::pair<qreal, qreal> downwardMenuWidthRange(
    const DownwardMenuFrame &frame, const DownwardMenuWidthLimits &limits)
{
    const QMarginsF insets = frame.cardInsets();
    const qreal room = qMax(0.0, frame.overlay.width() - insets.left() - insets.right());
    const qreal maxWidth = qMin(limits.maxWidth.value_or(s_defaultMaxWidth), room);
    // A large minimum gives way to the maximum, which keeps the pair valid for `qBound`. An
    // overlay 300 wide without padding has room for 284, giving 220 to 284.
    const qreal minWidth = qMin(limits.minWidth.value_or(s_defaultMinWidth), maxWidth);
    return { minWidth, maxWidth };
}

QRectF placeDownwardMenuCard(const DownwardMenuFrame &frame, const QRectF &anchor,
    const DownwardMenuWidthLimits &limits, bool rightToLeft, const QSizeF &contentSize)
{
    const QMarginsF insets = frame.cardInsets();
    const qreal overlayWidth = frame.overlay.width();
    const qreal overlayHeight = frame.overlay.height();
    // The top is settled before the height, because the height is whatever room remains under it.
    const qreal top = qBound(insets.top(), anchor.bottom() + s_anchorGap,
        qMax(insets.top(), overlayHeight - insets.bottom()));
    const auto [minWidth, maxWidth] = downwardMenuWidthRange(frame, limits);
    const qreal width = qBound(minWidth, contentSize.width(), maxWidth);
    const qreal maxHeight = qMax(0.0, overlayHeight - insets.bottom() - top);
    const qreal height = qMin(contentSize.height(), maxHeight);
    // Right-to-left menus line up with the anchor's right edge, so the width must be known first.
    const qreal preferredLeft = rightToLeft ? anchor.right() - width : anchor.left();
    const qreal left = qBound(
        insets.left(), preferredLeft, qMax(insets.left(), overlayWidth - insets.right() - width));
    return QRectF(left, top, width, height);
}

} // namespace korvane
