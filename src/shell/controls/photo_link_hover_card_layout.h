#pragma once

#include <QPointF>
#include <QRectF>

namespace korvane {

// Where the preview card of a hovered photo link goes: beside and above the anchor, flipped to
// the other side near an edge, kept inside the canvas area shrunk by the margin.
struct PhotoLinkHoverCardLayout
{
    static constexpr qreal margin = 12;
    static constexpr qreal gap = 26; // between the anchor and the card
    static constexpr qreal captionHeight = 38;
    static constexpr qreal minWidth = 80;
    static constexpr qreal maxWidth = 248;
    static constexpr qreal minThumbnailHeight = 48;
    static constexpr qreal maxThumbnailHeight = 172;

    QRectF card; // thumbnail on top, caption row below
    qreal thumbnailHeight = 0;

    QRectF thumbnailRect() const
    {
        return { card.topLeft(), QSizeF(card.width(), thumbnailHeight) };
    }
    bool operator==(const PhotoLinkHoverCardLayout &) const = default;
};

PhotoLinkHoverCardLayout layoutPhotoLinkHoverCard(const QRectF &bounds, QPointF anchor);

} // namespace korvane
