/*
 * Completes a colour scheme in which some roles were left unset. An invalid QColor counts as unset
 * and takes the colour of a more basic role, or black for the shadow and scrim, while valid roles
 * stay as they are. The work is done on a copy, so the scheme it is called on does not change.
 */
#include "look/color_scheme.h"

namespace korvane {

namespace {

void defaultTo(QColor &role, const QColor &fallback)
{
    if (!role.isValid()) {
        role = fallback;
    }
}

} // namespace

ColorScheme ColorScheme::withDefaultedRoles() const
{
    ColorScheme s = *this;
    defaultTo(s.primaryFixed, s.primary);
    defaultTo(s.primaryFixedDim, s.primary);
    defaultTo(s.onPrimaryFixed, s.onPrimary);
    defaultTo(s.onPrimaryFixedVariant, s.onPrimary);
    defaultTo(s.secondaryFixed, s.secondary);
    defaultTo(s.secondaryFixedDim, s.secondary);
    defaultTo(s.onSecondaryFixed, s.onSecondary);
    defaultTo(s.onSecondaryFixedVariant, s.onSecondary);
    defaultTo(s.tertiaryFixed, s.tertiary);
    defaultTo(s.tertiaryFixedDim, s.tertiary);
    defaultTo(s.onTertiaryFixed, s.onTertiary);
    defaultTo(s.onTertiaryFixedVariant, s.onTertiary);
    for (QColor *level :
        { &s.surfaceDim, &s.surfaceBright, &s.surfaceContainerLowest, &s.surfaceContainerLow,
            &s.surfaceContainer, &s.surfaceContainerHigh, &s.surfaceContainerHighest }) {
        // A fallback is copied as it is, so an invalid surface leaves these levels invalid too.
        defaultTo(*level, s.surface);
    }
    defaultTo(s.onSurfaceVariant, s.onSurface);
    defaultTo(s.outlineVariant, s.outline);
    defaultTo(s.shadow, QColor(Qt::black));
    defaultTo(s.scrim, QColor(Qt::black));
    defaultTo(s.surfaceTint, s.primary);
    return s;
}

} // namespace korvane
