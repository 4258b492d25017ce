/*
 * Interpolates the Lumeral token records and gives the enumerations their text form. Each record's
 * `lerp` takes this record as the start and `other` as the end, with `t` as the fraction between
 * them, and returns a new value; an absent `other` gives this record back. Numbers, colours and
 * durations blend field by field, while the contrast flag and the interaction record switch at the
 * midpoint. `LumeralExtensions::lerp` runs all six records with the same `t`.
 */
#include "look/lumeral_tokens.h"

#include "look/colors.h"

#include <cmath>

namespace korvane {

namespace {

QString dotted(const char *enumeration, const char *value)
{
    return QLatin1String(enumeration) + QLatin1Char('.') + QLatin1String(value);
}

// For values that have nothing in between: 0.49 keeps this side, 0.5 takes the other.
bool pickOther(qreal t)
{
    return t >= 0.5;
}

} // namespace

QString lumeralText(LumeralColorMode mode)
{
    // Indexed by the enumerator's number, so the names must stay in the order the enumeration
    // declares them; the same goes for the two lists below.
    static const char *const names[] = { "light", "dark", "highContrastLight", "highContrastDark" };
    return dotted("LumeralColorMode", names[int(mode)]);
}

QString lumeralText(LumeralTypographyViewport viewport)
{
    static const char *const names[] = { "compact", "standard", "expanded" };
    return dotted("LumeralTypographyViewport", names[int(viewport)]);
}

QString lumeralText(LumeralMotionRole role)
{
    static const char *const names[] = { "state", "enter", "exit", "move", "emphasize" };
    return dotted("LumeralMotionRole", names[int(role)]);
}

// The enumeration has a single value, so the argument isn't read.
QString lumeralText(LumeralDensityMode)
{
    return dotted("LumeralDensityMode", "compact");
}

Microseconds lerpDuration(Microseconds from, Microseconds to, qreal t)
{
    // std::round rounds halves away from zero.
    const double micros = double(from.count()) + double(to.count() - from.count()) * t;
    // From 160000 to 240000 at 0.25 gives 180000. `t` isn't clamped, so a value outside 0 to 1
    // runs past the ends.
    return Microseconds(std::llround(micros));
}

LumeralTokens LumeralTokens::lerp(const std::optional<LumeralTokens> &other, qreal t) const
{
    if (!other) {
        return *this;
    }
    LumeralTokens r;
    // Walks the numeric fields through member pointers. A field left out of the list would keep
    // its default instead of blending, so a new one must be added here.
    for (qreal LumeralTokens::*field : { &LumeralTokens::spaceSm, &LumeralTokens::spaceMd,
             &LumeralTokens::spaceLg, &LumeralTokens::spaceXl, &LumeralTokens::space2xl,
             &LumeralTokens::radiusSm, &LumeralTokens::radiusMd, &LumeralTokens::minTouchTarget }) {
        r.*field = lerpNumber(this->*field, (*other).*field, t);
    }
    // The durations have their own type and can't join the loop above.
    r.durationFast = lerpDuration(durationFast, other->durationFast, t);
    r.durationMedium = lerpDuration(durationMedium, other->durationMedium, t);
    return r;
}

LumeralSemanticColors LumeralSemanticColors::lerp(
    const std::optional<LumeralSemanticColors> &other, qreal t) const
{
    if (!other) {
        return *this;
    }
    LumeralSemanticColors r;
    using S = LumeralSemanticColors;
    // `r` starts with invalid colours, so a colour missing from this list would stay invalid in
    // the result.
    for (QColor S::*field :
        { &S::success, &S::onSuccess, &S::successContainer, &S::onSuccessContainer, &S::warning,
            &S::onWarning, &S::warningContainer, &S::onWarningContainer, &S::info, &S::onInfo,
            &S::infoContainer, &S::onInfoContainer, &S::focusRing, &S::selection }) {
        r.*field = lerpColor(this->*field, (*other).*field, t);
    }
    return r;
}

LumeralDataVisualizationTheme LumeralDataVisualizationTheme::lerp(
    const std::optional<LumeralDataVisualizationTheme> &other, qreal t) const
{
    if (!other) {
        return *this;
    }
    // Starts as a copy so that unmatched series colours survive: with five here and three in
    // `other`, the first three blend and the last two stay, even at `t` = 1.
    LumeralDataVisualizationTheme r = *this;
    // As many series colours as this record; a position the other lacks keeps this colour.
    for (qsizetype i = 0; i < series.size(); ++i) {
        if (i < other->series.size()) {
            r.series[i] = lerpColor(series[i], other->series[i], t);
        }
    }
    r.gridColor = lerpColor(gridColor, other->gridColor, t);
    r.axisColor = lerpColor(axisColor, other->axisColor, t);
    r.labelColor = lerpColor(labelColor, other->labelColor, t);
    using D = LumeralDataVisualizationTheme;
    for (qreal D::*field : { &D::strokeWidth, &D::emphasisStrokeWidth, &D::gridStrokeWidth,
             &D::markerSize, &D::cornerRadius }) {
        r.*field = lerpNumber(this->*field, (*other).*field, t);
    }
    r.highContrast = pickOther(t) ? other->highContrast : highContrast;
    return r;
}

LumeralInteractionTheme LumeralInteractionTheme::lerp(
    const std::optional<LumeralInteractionTheme> &other, qreal t) const
{
    if (!other) {
        return *this;
    }
    // Switches as a whole, so density and contrast come from the same record.
    return pickOther(t) ? *other : *this;
}

LumeralGlassPalette LumeralGlassPalette::lerp(
    const std::optional<LumeralGlassPalette> &other, qreal t) const
{
    if (!other) {
        return *this;
    }
    LumeralGlassPalette r;
    using G = LumeralGlassPalette;
    for (QColor G::*field : { &G::sand, &G::sandDeep, &G::umber, &G::amber, &G::copper, &G::cream,
             &G::espresso, &G::ivory, &G::honey, &G::linen, &G::cocoa, &G::mahogany }) {
        r.*field = lerpColor(this->*field, (*other).*field, t);
    }
    r.intensity = lerpNumber(intensity, other->intensity, t);
    r.opacity = lerpNumber(opacity, other->opacity, t);
    // Set outright, not taken from either palette.
    r.name = QStringLiteral("Warm Amber");
    return r;
}

LumeralProductColors LumeralProductColors::lerp(
    const std::optional<LumeralProductColors> &other, qreal t) const
{
    if (!other) {
        return *this;
    }
    LumeralProductColors r;
    using P = LumeralProductColors;
    for (QColor P::*field : { &P::brand, &P::onBrand, &P::brandContainer, &P::onBrandContainer }) {
        r.*field = lerpColor(this->*field, (*other).*field, t);
    }
    r.brandTint = lerpNumber(brandTint, other->brandTint, t);
    return r;
}

LumeralExtensions LumeralExtensions::lerp(const LumeralExtensions &other, qreal t) const
{
    // The records in `other` are plain members, so the absent case doesn't arise here. The braces
    // fill the result by position and must follow the struct's member order.
    return { tokens.lerp(other.tokens, t), semantic.lerp(other.semantic, t),
        dataVisualization.lerp(other.dataVisualization, t), interaction.lerp(other.interaction, t),
        glass.lerp(other.glass, t), product.lerp(other.product, t) };
}

} // namespace korvane
