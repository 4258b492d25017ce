/*
 * Turns a surface's look into a fill, a border and a list of shadows, for a light and a dark
 * variant, and blends two such results. The light path clamps the depth, picks the border from the
 * state, and scales the elevation's shadows by that depth. The dark path does not read depth,
 * highlight or emphasis. Both append the selection ring last, and since blending pairs shadows by
 * index, that order decides which shadow turns into which.
 */
#include "look/tarnel_decoration.h"

#include "look/colors.h"
#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"

namespace korvane {

namespace {

const QColor s_accent = rgb(0x5D5FEF);
const QColor s_light = rgb(0xFFFDF8);
const QColor s_shade = rgb(0x66656A);

// Used only when the surface is neither selected nor highlighted. Emphasis counts for the raised
// style alone, which is why that case leaves the switch.
qreal borderOpacity(const TarnelSurfaceLook &look)
{
    switch (look.elevation) {
    case ViewerTarnelElevation::inset:
        return 0.48;
    case ViewerTarnelElevation::basePlate:
        return 0.54;
    case ViewerTarnelElevation::relief:
        return 0.72;
    case ViewerTarnelElevation::raised:
        break;
    }
    return look.emphasized ? 0.86 : 0.7;
}

// Offsets and blur grow with `k` but the spread does not: at k = 1.4 the plain raised light shadow
// has offset -9.8, blur 25.2 and still spread -5.
QList<BoxShadow> elevationShadows(const TarnelSurfaceLook &look, qreal k)
{
    switch (look.elevation) {
    case ViewerTarnelElevation::raised:
        if (look.emphasized) {
            return { { withOpacity(s_light, 0.96), QPointF(-10 * k, -10 * k), 28 * k, -6 },
                { withOpacity(s_shade, 0.28), QPointF(13 * k, 14 * k), 32 * k, -7 } };
        }
        return { { withOpacity(s_light, 0.84), QPointF(-7 * k, -7 * k), 18 * k, -5 },
            { withOpacity(s_shade, 0.18), QPointF(8 * k, 9 * k), 22 * k, -6 } };
    case ViewerTarnelElevation::relief:
        return { { withOpacity(s_light, 0.78), QPointF(-1.8 * k, -1.8 * k), 5 * k, -1.8 },
            { withOpacity(s_shade, 0.13), QPointF(3.2 * k, 3.6 * k), 9 * k, -2.2 } };
    case ViewerTarnelElevation::inset:
        return { { withOpacity(s_shade, 0.075), QPointF(2.2 * k, 2.2 * k), 7 * k, -2 } };
    case ViewerTarnelElevation::basePlate:
        break;
    }
    return {};
}

BoxShadow lerpShadow(const BoxShadow &a, const BoxShadow &b, qreal t)
{
    return { lerpColor(a.color, b.color, t),
        QPointF(
            lerpNumber(a.offset.x(), b.offset.x(), t), lerpNumber(a.offset.y(), b.offset.y(), t)),
        lerpNumber(a.blurRadius, b.blurRadius, t), lerpNumber(a.spread, b.spread, t) };
}

// Keeps the colour channels and the geometry, so a shadow without a partner fades where it stands.
BoxShadow transparentCopy(BoxShadow shadow)
{
    shadow.color.setAlpha(0);
    return shadow;
}

} // namespace

QString viewerTarnelText(ViewerTarnelElevation elevation)
{
    // Indexed by the enum's value: the names must stay in the enumerators' order, and a new
    // enumerator needs its name here.
    static const char *const names[] = { "raised", "inset", "relief", "basePlate" };
    return QStringLiteral("ViewerTarnelElevation.") + QLatin1String(names[int(elevation)]);
}

TarnelDecoration TarnelDecoration::lerp(const TarnelDecoration &other, qreal t) const
{
    TarnelDecoration r;
    r.fill = lerpColor(fill, other.fill, t);
    r.radius = lerpNumber(radius, other.radius, t);
    r.border = lerpColor(border, other.border, t);
    r.borderWidth = lerpNumber(borderWidth, other.borderWidth, t);
    const qsizetype count = qMax(shadows.size(), other.shadows.size());
    for (qsizetype i = 0; i < count; ++i) {
        // `i` is below the longer list's size, so whenever one list has run out the other still
        // has an entry to copy.
        const BoxShadow a = i < shadows.size() ? shadows[i] : transparentCopy(other.shadows[i]);
        const BoxShadow b =
            i < other.shadows.size() ? other.shadows[i] : transparentCopy(shadows[i]);
        r.shadows.append(lerpShadow(a, b, t));
    }
    return r;
}

TarnelDecoration ViewerTarnelNeumorphism::decoration(const TarnelSurfaceLook &look)
{
    const qreal k = qBound(minDepth, look.depth, maxDepth);
    TarnelDecoration d;
    d.fill = withOpacity(rgb(0xF7F0E6), qBound(0.0, look.opacity.value_or(1.0), 1.0));
    d.radius = look.radius;
    if (look.selected) {
        d.border = s_accent;
    } else if (look.highlighted) {
        d.border = withOpacity(s_accent, 0.44);
    } else {
        d.border = withOpacity(s_light, borderOpacity(look));
    }
    d.shadows = elevationShadows(look, k);
    // A sharp ring one unit wide. It lands at index 2 on a raised surface but at index 0 on a base
    // plate, which has no other shadow.
    if (look.selected) {
        d.shadows.append({ withOpacity(s_accent, 0.3), QPointF(), 0, 1 });
    }
    return d;
}

TarnelDecoration ViewerTarnelNeumorphism::darkDecoration(const TarnelSurfaceLook &look)
{
    TarnelDecoration d;
    d.fill = withOpacity(rgb(0x575158), qBound(0.0, look.opacity.value_or(1.0), 1.0));
    d.radius = look.radius;
    d.border = look.selected ? rgb(0xE9E9FF) : withOpacity(s_light, 0.12);
    // The other three elevations share this one shadow, so in the dark variant they look alike.
    if (look.elevation != ViewerTarnelElevation::basePlate) {
        d.shadows.append({ withOpacity(rgb(0x302F34), 0.28), QPointF(0, 8), 18, 0 });
    }
    if (look.selected) {
        d.shadows.append({ withOpacity(rgb(0xE9E9FF), 0.3), QPointF(), 0, 1 });
    }
    return d;
}

bool ViewerTarnelColors::isDark(const QWidget *place)
{
    return themeOf(place).colorScheme.isDark();
}

QColor ViewerTarnelColors::shadow(const QWidget *place)
{
    return withOpacity(s_shade, isDark(place) ? 0.225 : 0.18);
}

} // namespace korvane
