/*
 * Supplies the fixed looks of an arrow for its three states and blends two looks field by field,
 * so a transition needs just a start look, an end look and a progress value.
 */
#include "shell/controls/photo_arrow_look.h"

#include "look/colors.h"

namespace korvane {

PhotoArrowLook PhotoArrowLook::of(bool enabled, bool active, const QColor &primary)
{
    const QColor black = withOpacity(QColor(Qt::black), 0.42);
    const QColor white = withOpacity(QColor(Qt::white), 0.25);
    if (!enabled) {
        return { 0.13, black, white, Qt::transparent, 1.0 };
    }
    if (!active) {
        return { 0.4, black, white, Qt::transparent, 1.0 };
    }
    return { 1.0, primary, primary, withOpacity(primary, 0.6), 1.08 };
}

PhotoArrowLook PhotoArrowLook::lerp(const PhotoArrowLook &other, qreal t) const
{
    // A glow that fades in keeps its colour and only gains alpha.
    const QColor glowFrom = glow.alpha() == 0 ? withOpacity(other.glow, 0) : glow;
    // Qt::transparent is black with alpha 0, so a glow that fades out borrows the starting colour
    // too and does not darken on its way.
    const QColor glowTo = other.glow.alpha() == 0 ? withOpacity(glow, 0) : other.glow;
    return { lerpNumber(opacity, other.opacity, t), lerpColor(fill, other.fill, t),
        lerpColor(border, other.border, t), lerpColor(glowFrom, glowTo, t),
        lerpNumber(scale, other.scale, t) };
}

} // namespace korvane
