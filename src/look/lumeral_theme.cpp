/*
 * Builds a complete `ThemeData` for one colour mode from the mode's colour scheme, its semantic
 * colours and the compact density sizes. `forMode` fills in the general colours and the text
 * first, then the input, button, list, card, dialog and chip parts. The order matters, because
 * later parts read colours stored earlier in the same theme, such as `fillColor` and
 * `disabledForeground`. High contrast widens the focus, outlined-button, card and dialog borders.
 */
#include "look/lumeral_theme.h"

#include "look/colors.h"
#include "look/lumeral_color_system.h"
#include "look/lumeral_typography.h"

namespace korvane {

namespace {

// The base theme asks for width 600, so it always carries the standard scale.
constexpr qreal s_baseThemeWidth = 600;

// Holds what the three button kinds share. `theme.disabledForeground` must be set before the call;
// the caller adds the foreground, the overlay and any background or border afterwards.
ButtonThemeData baseButton(const ThemeData &theme, const LumeralDensityMetrics &density)
{
    ButtonThemeData button;
    button.disabledForeground = theme.disabledForeground;
    button.minimumHeight = density.controlHeight;
    button.paddingHorizontal = density.paddingHorizontal;
    button.paddingVertical = density.paddingVertical;
    button.radius = 8;
    button.pressedOverlayOpacity = 0.12;
    button.hoveredOverlayOpacity = 0.08;
    return button;
}

} // namespace

ThemeData LumeralTheme::forMode(LumeralColorMode mode)
{
    const ColorScheme scheme = LumeralColorSystem::scheme(mode);
    const LumeralSemanticColors semantic = LumeralSemanticColors::forMode(mode);
    const LumeralDensityMetrics density = densityMetrics();
    const bool highContrast = isHighContrast(mode);

    ThemeData theme;
    theme.brightness = brightnessOf(mode);
    theme.colorScheme = scheme;
    theme.highContrast = highContrast;
    // Listed in the order of the `LumeralExtensions` members.
    theme.extensions = { LumeralTokens{}, semantic, LumeralDataVisualizationTheme::forMode(mode),
        LumeralInteractionTheme{ LumeralDensityMode::compact, highContrast }, LumeralGlassPalette{},
        LumeralColorSystem::product(mode) };

    theme.scaffoldBackground = scheme.surface;
    theme.canvasColor = scheme.surface;
    theme.dividerColor = scheme.outlineVariant;
    theme.focusColor = semantic.focusRing;
    theme.hoverColor = withOpacity(scheme.onSurface, 0.04);
    // Fully transparent, so the highlight adds no tint of its own.
    theme.highlightColor = withOpacity(scheme.onSurface, 0.0);
    theme.splashColor = withOpacity(scheme.onSurface, 0.12);
    // No real width is known here, so the sizes are those for 600: displayLarge is 48, not 40 or
    // 64.
    theme.textTheme = LumeralTypography::forWidth(s_baseThemeWidth, scheme.onSurface);
    theme.iconTheme = { density.iconSize, scheme.onSurface };
    theme.primaryIconTheme = { density.iconSize, scheme.onPrimary };
    theme.textSelectionCursor = scheme.primary;
    theme.textSelection = semantic.selection;

    theme.disabledBackground = withOpacity(scheme.onSurface, 0.12);
    theme.disabledForeground = withOpacity(scheme.onSurface, 0.44);
    // Read again below for input fields, card, dialog and chip, so it has to be set before them.
    theme.fillColor = scheme.surfaceContainerLow;

    // A reference, so the assignments below write straight into the theme.
    InputDecorationThemeData &field = theme.inputDecoration;
    field.filled = true;
    field.fillColor = theme.fillColor;
    field.minimumHeight = density.fieldHeight;
    field.paddingHorizontal = density.paddingHorizontal;
    field.paddingVertical = density.paddingVertical;
    field.radius = 8;
    field.enabledBorder = { scheme.outline, 1 };
    field.disabledBorder = { scheme.outlineVariant, 1 };
    // Only the focus border depends on contrast; the error borders stay at 2 in every mode.
    field.focusedBorder = { semantic.focusRing, highContrast ? 3.0 : 2.0 };
    field.errorBorder = { scheme.error, 2 };
    field.focusedErrorBorder = { scheme.error, 2 };

    // The returned value replaces the whole button theme, so the colours must be set after it.
    theme.filledButton = baseButton(theme, density);
    theme.filledButton.background = scheme.primary;
    theme.filledButton.foreground = scheme.onPrimary;
    theme.filledButton.disabledBackground = theme.disabledBackground;
    theme.filledButton.overlay = scheme.onPrimary;

    theme.outlinedButton = baseButton(theme, density);
    theme.outlinedButton.foreground = scheme.primary;
    // High contrast swaps the thin primary border for a thicker one in the outline colour.
    theme.outlinedButton.side =
        highContrast ? Side{ scheme.outline, 2 } : Side{ scheme.primary, 1 };
    theme.outlinedButton.overlay = scheme.primary;

    theme.textButton = baseButton(theme, density);
    theme.textButton.foreground = scheme.primary;
    theme.textButton.overlay = scheme.primary;

    theme.listTile.iconColor = scheme.onSurface;
    theme.listTile.textColor = scheme.onSurface;
    theme.listTile.paddingHorizontal = 12;
    theme.listTile.paddingVertical = 0;
    theme.listTile.horizontalTitleGap = 8;
    theme.listTile.minVerticalPadding = 8;

    // One border for card and dialog, so the two stay alike; the chip keeps width 1 in every mode.
    const Side cardSide =
        highContrast ? Side{ scheme.outline, 1.5 } : Side{ scheme.outlineVariant, 1 };
    theme.card = { theme.fillColor, 0, scheme.shadow, 12, cardSide, 0, false };
    theme.dialog.background = theme.fillColor;
    theme.dialog.elevation = 0;
    theme.dialog.radius = 16;
    theme.dialog.side = cardSide;

    theme.chip.background = theme.fillColor;
    theme.chip.selected = semantic.selection;
    theme.chip.paddingHorizontal = 8;
    theme.chip.paddingVertical = 4;
    theme.chip.side = { scheme.outlineVariant, 1 };
    theme.chip.radius = 8;
    return theme;
}

} // namespace korvane
