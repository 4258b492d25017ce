#pragma once

#include <QColor>

namespace korvane {

// How a photo arrow looks in one state; the arrow animates between these.
struct PhotoArrowLook
{
    qreal opacity = 1; // of the whole arrow
    QColor fill;
    QColor border; // 1 pixel
    QColor glow; // transparent: none
    qreal scale = 1;

    static constexpr qreal glowSpread = 2;
    static constexpr qreal glowBlur = 22;

    // Disabled, resting or active (hovered or focused); `primary` is the theme's.
    static PhotoArrowLook of(bool enabled, bool active, const QColor &primary);
    PhotoArrowLook lerp(const PhotoArrowLook &other, qreal t) const;
    bool operator==(const PhotoArrowLook &) const = default;
};

} // namespace korvane
