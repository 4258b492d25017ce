/*
 * Builds the complete theme value for light or dark. buildViewerTarnelTheme takes the Lumeral
 * base, derives the colour scheme, then the text styles from that scheme, then four extra shared
 * colours, and overwrites the component settings with combinations of these. A change in the
 * scheme table therefore reaches text, borders, buttons and menus together. The functions keep no
 * state, so the same brightness gives an equal theme again.
 */
#include "look/viewer_theme.h"

#include "look/colors.h"
#include "look/lumeral_theme.h"

namespace korvane {

namespace {

// The scheme table below writes these two colours out as literals too, and the light outlines
// contain the ink value with an alpha. Changing a constant here leaves those literals as they are.
constexpr unsigned int s_ink = 0x302F34;
constexpr unsigned int s_paperWhite = 0xFFFDF8;

TextStyle appStyle(qreal size, int weight, qreal lineHeight, const QColor &color)
{
    return { viewerFontFamily(), viewerFontFallbacks(), size, weight, 0, lineHeight, color };
}

// Common base of the filled, outlined and text buttons. It starts from a default ButtonThemeData,
// so what a caller does not set afterwards has that struct's defaults and not the values of the
// Lumeral base.
ButtonThemeData appButton(const TextTheme &text, const ViewerThemeColors &colors)
{
    ButtonThemeData button;
    button.disabledForeground = colors.muted;
    button.minimumHeight = 35;
    button.paddingHorizontal = 16;
    button.paddingVertical = 0;
    button.radius = 12;
    button.textStyle = text.labelLarge;
    return button;
}

} // namespace

QString viewerFontFamily()
{
    return QStringLiteral("Segoe UI Variable");
}

// The order is the order of preference. The font substitutions registered for this family in the
// theme scope code list the same names plus one more, so keep the two in step.
QStringList viewerFontFallbacks()
{
    return { QStringLiteral("Segoe UI"), QStringLiteral("Arial"), QStringLiteral("sans-serif") };
}

// The values are positional: paper, field, thumb, muted. Light uses one colour for paper and
// field, dark uses one for field and thumb, and muted is the same in both.
ViewerThemeColors ViewerThemeColors::forBrightness(Brightness brightness)
{
    if (brightness == Brightness::dark) {
        return { rgb(0x575158), rgb(0x66656A), rgb(0x66656A), rgb(0xA7A19F) };
    }
    return { rgb(0xF7F0E6), rgb(0xF7F0E6), rgb(0xFCFAF6), rgb(0xA7A19F) };
}

ColorScheme viewerColorScheme(Brightness brightness)
{
    const bool dark = brightness == Brightness::dark;
    // Takes the light value first and the dark one second, so primary is 0x5D5FEF in light and
    // 0xE9E9FF in dark. Swapped arguments would still compile.
    auto pick = [dark](unsigned int light, unsigned int darkValue) {
        return rgb(dark ? darkValue : light);
    };
    ColorScheme s;
    s.brightness = brightness;
    s.primary = pick(0x5D5FEF, 0xE9E9FF);
    s.onPrimary = pick(0xFFFDF8, 0x302F34);
    s.primaryContainer = pick(0xE9E9FF, 0x3C3EB8);
    s.onPrimaryContainer = pick(0x4B4DD8, 0xE9E9FF);
    s.secondary = pick(0xD99A42, 0xD99A42);
    s.onSecondary = pick(0x302F34, 0x302F34);
    s.secondaryContainer = pick(0xF5E2C2, 0xB57625);
    s.onSecondaryContainer = pick(0xB57625, 0xF5E2C2);
    s.tertiary = pick(0x5D5FEF, 0x667F92);
    s.onTertiary = pick(0xFFFDF8, 0xFFFDF8);
    s.tertiaryContainer = pick(0xE9E9FF, 0x575158);
    s.onTertiaryContainer = pick(0x3C3EB8, 0x667F92);
    s.error = pick(0xE85832, 0xE85832);
    s.onError = pick(0xFFFDF8, 0xFFFDF8);
    s.errorContainer = pick(0xFCE4DC, 0xB93D23);
    s.onErrorContainer = pick(0xB93D23, 0xE85832);
    s.surface = pick(0xFCFAF6, 0x302F34);
    s.onSurface = pick(0x302F34, 0xFFFDF8);
    s.onSurfaceVariant = pick(0x575158, 0xE1D7CB);
    // Outlines are see-through, so they tint whatever lies below them: paper white at 18% in dark,
    // ink with alpha 0x33 (51 of 255, or 20%) in light. outlineVariant is the fainter of the two
    // and becomes the hairline of the components.
    s.outline = dark ? withOpacity(rgb(s_paperWhite), 0.18) : argb(0x33302F34);
    s.outlineVariant = dark ? withOpacity(rgb(s_paperWhite), 0.1) : argb(0x1F302F34);
    s.shadow = rgb(s_ink);
    s.scrim = rgb(s_ink);
    s.inverseSurface = pick(0x302F34, 0xFFFDF8);
    s.onInverseSurface = pick(0xFFFDF8, 0x302F34);
    s.inversePrimary = pick(0xE9E9FF, 0x5D5FEF);
    s.surfaceTint = pick(0x5D5FEF, 0xE9E9FF);
    return s.withDefaultedRoles();
}

// Gives size, weight and line height for each style. The small body and the two smaller label
// styles take the softer onSurfaceVariant colour, the others onSurface; components that need
// another colour replace it with withColor.
TextTheme viewerTextTheme(const ColorScheme &scheme)
{
    const QColor on = scheme.onSurface;
    const QColor variant = scheme.onSurfaceVariant;
    TextTheme t;
    // The app's table leaves these three to the standard type scale.
    t.displayLarge = appStyle(57, 400, 64, on);
    t.displayMedium = appStyle(45, 400, 52, on);
    t.headlineLarge = appStyle(32, 400, 40, on);

    t.displaySmall = appStyle(36, 500, 40, on);
    t.headlineMedium = appStyle(34, 500, 38, on);
    t.headlineSmall = appStyle(24, 600, 30, on);
    t.titleLarge = appStyle(21, 600, 26, on);
    t.titleMedium = appStyle(14, 600, 18, on);
    t.titleSmall = appStyle(13, 600, 18, on);
    t.bodyLarge = appStyle(14, 400, 20, on);
    t.bodyMedium = appStyle(13, 400, 18, on);
    t.bodySmall = appStyle(12, 400, 16, variant);
    t.labelLarge = appStyle(12, 600, 16, on);
    t.labelMedium = appStyle(12, 500, 16, variant);
    t.labelSmall = appStyle(11, 400, 14, variant);
    return t;
}

ThemeData buildViewerTarnelTheme(Brightness brightness)
{
    const bool dark = brightness == Brightness::dark;
    // Fields not assigned below keep the values of this base. Where a whole struct is assigned, as
    // for the buttons, nothing of the base remains in it.
    ThemeData theme =
        LumeralTheme::forMode(dark ? LumeralColorMode::dark : LumeralColorMode::light);
    const ColorScheme s = viewerColorScheme(brightness);
    const TextTheme text = viewerTextTheme(s);
    const ViewerThemeColors colors = ViewerThemeColors::forBrightness(brightness);
    const Side hairline{ s.outlineVariant, 1 };
    const QColor ink = rgb(s_ink);
    const QColor paperWhite = rgb(s_paperWhite);

    theme.colorScheme = s;
    theme.textTheme = text;
    // Transparent so that the backdrop shows behind every screen.
    theme.scaffoldBackground = QColor(Qt::transparent);
    theme.focusColor = withOpacity(s.primary, 0.16);
    theme.hoverColor = withOpacity(s.primary, 0.07);
    theme.highlightColor = withOpacity(s.primary, 0.08);
    theme.splashColor = withOpacity(s.primary, 0.1);

    theme.textSelectionCursor = s.primary;
    theme.textSelection = withOpacity(s.primary, 0.2);

    theme.appBar.background = QColor(Qt::transparent);
    theme.appBar.foreground = s.onSurface;
    // The arrow reads a style that must be set. viewerTextTheme sets the styles used in this
    // function, so removing one there breaks the places that read it here.
    theme.appBar.titleStyle = text.titleLarge->withColor(s.onSurface).withWeight(600);

    // This list is positional, so it has to follow the order of the struct's fields; two swapped
    // colours would compile without a warning.
    theme.iconButton = { s.onSurfaceVariant, colors.field, colors.thumb, 12, hairline };

    theme.card.color = colors.paper;
    theme.card.elevation = dark ? 1 : 3;
    theme.card.shadowColor = withOpacity(rgb(0x66656A), 0.2);
    theme.card.margin = 0;
    theme.card.radius = 16;
    // Dark cards get the thin outline shared with other components, light cards a rim of paper
    // white at 76%.
    theme.card.side = dark ? hairline : Side{ withOpacity(paperWhite, 0.76), 1 };
    theme.card.clipAntiAlias = true;

    theme.divider = hairline;

    // The assignment replaces the whole button theme, so the colours must be set after it; the
    // other way round they would be lost.
    theme.filledButton = appButton(text, colors);
    theme.filledButton.background = s.primary;
    theme.filledButton.foreground = s.onPrimary;
    theme.filledButton.disabledBackground = colors.field;

    theme.outlinedButton = appButton(text, colors);
    theme.outlinedButton.foreground = s.onSurfaceVariant;
    theme.outlinedButton.side = hairline;
    theme.outlinedButton.highContrastSide = hairline;

    theme.textButton = appButton(text, colors);
    theme.textButton.foreground = s.primary;

    InputDecorationThemeData &field = theme.inputDecoration;
    // Clears what the base theme set for text fields, so that just the values below and the
    // struct's defaults apply. The reference makes these writes land in the theme itself.
    field = InputDecorationThemeData{};
    field.filled = true;
    field.fillColor = colors.field;
    field.labelStyle = text.bodySmall->withColor(s.onSurfaceVariant);
    // The dark hint has the same value as the muted colour; the light one is darker than muted,
    // which is too pale for reading on the light field.
    field.hintStyle = text.bodySmall->withColor(dark ? rgb(0xA7A19F) : rgb(0x7F7772));
    field.paddingHorizontal = 14;
    field.paddingVertical = 12;
    field.radius = 12;
    field.enabledBorder = hairline;
    field.disabledBorder = hairline;
    field.focusedBorder = { s.primary, 1 };
    // Error borders take the default drawing in the scheme's error colour.
    field.errorBorder = { s.error, 1 };
    // Twice the width of the plain error border, so focus still shows on a field whose border
    // already has the error colour.
    field.focusedErrorBorder = { s.error, 2 };

    theme.selectionControls = { s.primary, 4, hairline, s.primary, s.onSurfaceVariant, s.onPrimary,
        colors.thumb, s.primary, s.outlineVariant };

    theme.chip.background = colors.field;
    // The same field colour at 56%, so a disabled chip fades into what is behind it.
    theme.chip.disabledBackground = withOpacity(colors.field, 0.56);
    theme.chip.selected = s.primaryContainer;
    theme.chip.paddingHorizontal = 6;
    theme.chip.paddingVertical = 0;
    theme.chip.side = hairline;
    theme.chip.radius = 999;
    theme.chip.labelStyle = text.labelMedium->withColor(s.onSurfaceVariant);
    // This style also raises the weight from 500 to 600, so a label can get wider when its chip is
    // selected.
    theme.chip.selectedLabelStyle =
        text.labelMedium->withColor(s.onPrimaryContainer).withWeight(600);

    theme.listTile.radius = 12;
    theme.listTile.selectedColor = s.primary;
    theme.listTile.iconColor = s.onSurfaceVariant;
    theme.listTile.textColor = s.onSurface;
    theme.listTile.selectedTileColor = withOpacity(s.primaryContainer, 0.56);

    theme.tabBar.indicator = s.primary;
    // labelLarge already has weight 600, so selected and other tabs differ in colour alone and a
    // tab's text keeps its width when the selection moves.
    theme.tabBar.selectedLabelStyle = text.labelLarge->withColor(s.primary).withWeight(600);
    theme.tabBar.labelStyle = text.labelLarge->withColor(s.onSurfaceVariant);

    theme.progressIndicator = s.primary;
    theme.progressTrack = s.primaryContainer;

    theme.dialog.background = colors.paper;
    theme.dialog.elevation = dark ? 12 : 20;
    theme.dialog.shadowColor = withOpacity(ink, 0.24);
    theme.dialog.radius = 24;
    // Paper white again, but faint on dark paper (12%) and nearly solid on light paper (92%).
    theme.dialog.side = { withOpacity(paperWhite, dark ? 0.12 : 0.92), 1.2 };
    theme.dialog.titleStyle = text.titleLarge->withColor(s.onSurface).withWeight(600);
    theme.dialog.contentStyle = text.bodyMedium->withColor(s.onSurfaceVariant);
    theme.dialog.barrierColor = withOpacity(ink, 0.3);

    theme.bottomSheet.background = colors.paper;
    theme.bottomSheet.modalBackground = colors.paper;
    theme.bottomSheet.elevation = dark ? 10 : 18;
    theme.bottomSheet.modalElevation = dark ? 14 : 24;
    theme.bottomSheet.shadowColor = withOpacity(ink, 0.22);
    theme.bottomSheet.topRadius = 24;
    theme.bottomSheet.side = hairline;
    theme.bottomSheet.dragHandle = s.outline;

    // Positional like the other lists. The elevations are written as 10.0 and 16.0 because a
    // run-time int may not convert to a floating-point field inside braces.
    theme.popupMenu = { colors.paper, 16, hairline, 8, dark ? 10.0 : 16.0, withOpacity(ink, 0.2),
        text.bodyMedium->withColor(s.onSurface) };
    theme.menu = { colors.paper, 16, hairline, 8, 8, withOpacity(ink, 0.18),
        text.bodyMedium->withColor(s.onSurface) };

    // The message text is paper white in both modes, so both backgrounds are dark. Dark mode uses
    // a lighter grey because ink is its surface colour, and the bar would not stand out.
    theme.snackBar.background = dark ? rgb(0x66656A) : ink;
    theme.snackBar.actionText = rgb(0xD99A42);
    theme.snackBar.contentStyle = text.bodyMedium->withColor(paperWhite);
    theme.snackBar.radius = 16;
    theme.snackBar.side = { withOpacity(paperWhite, 0.14), 1 };
    theme.snackBar.inset = 16;

    // Background and text come from the inverse pair: a dark box with pale text in light mode, a
    // pale box with dark text in dark mode. Keep the two roles together or the text may lose its
    // contrast.
    theme.tooltip.background = withOpacity(s.inverseSurface, 0.97);
    theme.tooltip.radius = 10;
    theme.tooltip.textStyle = text.bodySmall->withColor(s.onInverseSurface);
    theme.tooltip.waitMilliseconds = 450;
    return theme;
}

} // namespace korvane
