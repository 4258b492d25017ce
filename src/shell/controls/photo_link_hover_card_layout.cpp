/*
 * Fixes the card's size first and then treats each axis on its own: the preferred side, the
 * opposite side if that overflows, and last a clamp.
 */
#include "shell/controls/photo_link_hover_card_layout.h"

namespace korvane {

PhotoLinkHoverCardLayout layoutPhotoLinkHoverCard(const QRectF &bounds, QPointF anchor)
{
    using L = PhotoLinkHoverCardLayout;
    const QRectF area = bounds.adjusted(L::margin, L::margin, -L::margin, -L::margin);
    const qreal width = qBound(L::minWidth, area.width(), L::maxWidth);
    const qreal thumbnailHeight =
        qBound(L::minThumbnailHeight, area.height() - 48, L::maxThumbnailHeight);
    const qreal height = thumbnailHeight + L::captionHeight;

    qreal x = anchor.x() + L::gap;
    if (x + width > area.right()) {
        x = anchor.x() - width - L::gap;
    }
    // In an area narrower than the card, qMax keeps the upper limit from dropping below the lower
    // one; the card then starts at the left edge.
    x = qBound(area.left(), x, qMax(area.left(), area.right() - width));

    qreal y = anchor.y() - height - L::gap;
    if (y < area.top()) {
        y = anchor.y() + L::gap;
    }
    y = qBound(area.top(), y, qMax(area.top(), area.bottom() - height));

    return { QRectF(x, y, width, height), thumbnailHeight };
}

} // namespace korvane
