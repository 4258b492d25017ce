#pragma once

#include <QColor>

namespace korvane {

enum class Brightness { light, dark };

// The colour roles of a theme. A scheme built from a partial table leaves the roles it does not
// set at the defaults of `withDefaultedRoles`: fixed roles follow their accent colour, the
// surface levels follow `surface`.
struct ColorScheme
{
    Brightness brightness = Brightness::light;

    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor primaryFixed, primaryFixedDim, onPrimaryFixed, onPrimaryFixedVariant;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor secondaryFixed, secondaryFixedDim, onSecondaryFixed, onSecondaryFixedVariant;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor tertiaryFixed, tertiaryFixedDim, onTertiaryFixed, onTertiaryFixedVariant;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor surface, onSurface, surfaceDim, surfaceBright;
    QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh,
        surfaceContainerHighest;
    QColor onSurfaceVariant, outline, outlineVariant, shadow, scrim;
    QColor inverseSurface, onInverseSurface, inversePrimary, surfaceTint;

    bool isDark() const { return brightness == Brightness::dark; }
    // Fills every role that is still invalid from the roles it defaults to.
    ColorScheme withDefaultedRoles() const;

    bool operator==(const ColorScheme &) const = default;
};

} // namespace korvane
