/*
 * Builds the text theme for a given width. `viewportFor` sorts the width into one of three
 * classes, and `forWidth` uses that class as a column number in the table of sizes, so each row
 * yields one finished style in the given colour.
 */
#include "look/lumeral_typography.h"

#include <array>

namespace korvane {

namespace {

struct StyleRow
{
    // The `TextTheme` member this row fills, which lets one loop set them all.
    std::optional<TextStyle> TextTheme::*style;
    std::array<qreal, 3> sizes; // by viewport; one value repeated when fixed
    int weight;
    qreal letterSpacing;
    qreal height; // line height as a multiple of the size
};

// The sizes run compact, standard, expanded, in the order of `LumeralTypographyViewport`. A style
// without a row here is not filled by `forWidth`.
const StyleRow s_rows[] = {
    { &TextTheme::displayLarge, { 40, 48, 64 }, 300, -0.6, 1.1 },
    { &TextTheme::displayMedium, { 36, 40, 56 }, 300, -0.6, 1.1 },
    { &TextTheme::displaySmall, { 32, 36, 48 }, 400, -0.4, 1.1 },
    { &TextTheme::headlineLarge, { 28, 32, 40 }, 600, -0.2, 1.2 },
    { &TextTheme::headlineMedium, { 24, 28, 36 }, 600, -0.2, 1.2 },
    { &TextTheme::headlineSmall, { 20, 24, 32 }, 500, -0.2, 1.2 },
    { &TextTheme::titleLarge, { 20, 24, 28 }, 500, -0.2, 1.3 },
    { &TextTheme::titleMedium, { 18, 18, 18 }, 500, 0, 1.3 },
    { &TextTheme::titleSmall, { 14, 14, 14 }, 500, 0, 1.3 },
    { &TextTheme::bodyLarge, { 16, 16, 16 }, 400, 0, 1.5 },
    { &TextTheme::bodyMedium, { 14, 14, 14 }, 400, 0, 1.5 },
    { &TextTheme::bodySmall, { 12, 12, 12 }, 400, 0, 1.5 },
    { &TextTheme::labelLarge, { 14, 14, 14 }, 600, 0.1, 1.25 },
    { &TextTheme::labelMedium, { 12, 12, 12 }, 600, 0.1, 1.25 },
    { &TextTheme::labelSmall, { 11, 11, 11 }, 600, 0.1, 1.25 },
};

} // namespace

LumeralTypographyViewport LumeralTypography::viewportFor(qreal width)
{
    // Lower bounds are inclusive and the widest class is tested first: 599 is compact, 600
    // standard, 1200 expanded.
    if (width >= expandedMinWidth) {
        return LumeralTypographyViewport::expanded;
    }
    if (width >= standardMinWidth) {
        return LumeralTypographyViewport::standard;
    }
    return LumeralTypographyViewport::compact;
}

TextTheme LumeralTypography::forWidth(qreal width, const QColor &color)
{
    const size_t viewport = size_t(viewportFor(width));
    TextTheme theme;
    for (const StyleRow &row : s_rows) {
        TextStyle style;
        // No font files ship for the design system's own family, so its fallbacks apply.
        style.family = QStringLiteral("LumeralLattice");
        style.fallbacks = { QStringLiteral("Noto Sans"), QStringLiteral("Arial") };
        style.size = row.sizes[viewport];
        style.weight = row.weight;
        style.letterSpacing = row.letterSpacing;
        // Stored as an absolute height: displayLarge at the standard width gives 48 * 1.1 = 52.8.
        style.lineHeight = style.size * row.height;
        style.color = color;
        theme.*row.style = style;
    }
    return theme;
}

} // namespace korvane
