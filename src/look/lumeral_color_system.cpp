/*
 * Turns a colour mode into ready colour sets by table lookup: scheme roles, product colours,
 * semantic colours and chart colours. Three of the tables pair a pointer to a member with four
 * values, so a short loop per set writes the mode's column through that pointer. The chart table
 * is turned round, with one row per mode. The mode's numeric value is the index in both layouts,
 * so the enum's order and the tables must change together. Each call builds its result afresh from
 * constant tables.
 */
#include "look/lumeral_color_system.h"

#include "look/colors.h"

#include <array>

namespace korvane {

namespace {

// One row per role, one column per colour mode (light, dark, highContrastLight,
// highContrastDark).
using ModeColors = std::array<unsigned int, 4>;

// The index must stay below 4, so a further mode needs a further column in `ModeColors` first. For
// the `primary` row, index 1 gives 0xA8B3FF, which `rgb` makes opaque; the tables therefore carry
// no alpha.
QColor pick(const ModeColors &row, LumeralColorMode mode)
{
    return rgb(row[size_t(mode)]);
}

// Ties one scheme role to its four values. The pointer to member lets a plain loop assign roles
// without a line of code for each.
struct SchemeRow
{
    QColor ColorScheme::*role;
    ModeColors values;
};

// Covers each colour member of `ColorScheme`. A role added there needs a row here too, or it stays
// an invalid QColor in the schemes built below, since the defaults for missing roles are not
// applied. Row order has no effect as long as no role appears twice; with a duplicate, the later
// row would win.
const SchemeRow s_schemeRows[] = {
    { &ColorScheme::primary, { 0x4858E6, 0xA8B3FF, 0x303A9D, 0xCBD2FF } },
    { &ColorScheme::onPrimary, { 0xFFFFFF, 0x181D49, 0xFFFFFF, 0x181D49 } },
    { &ColorScheme::primaryContainer, { 0xE4E8FF, 0x303A9D, 0xF2F4FF, 0x29327D } },
    { &ColorScheme::onPrimaryContainer, { 0x29327D, 0xE4E8FF, 0x181D49, 0xF2F4FF } },
    { &ColorScheme::secondary, { 0x9A4F1E, 0xF3B56B, 0x0E1117, 0xFFFFFF } },
    { &ColorScheme::onSecondary, { 0xFFFFFF, 0x2A211C, 0xFFFFFF, 0x000000 } },
    { &ColorScheme::secondaryContainer, { 0xE9E0D6, 0x9A4F1E, 0xF6F8FC, 0x181C24 } },
    { &ColorScheme::onSecondaryContainer, { 0x9A4F1E, 0xFFF9F1, 0x000000, 0xFFFFFF } },
    { &ColorScheme::tertiary, { 0x0B6985, 0x70DAF2, 0x124759, 0xA8EBFA } },
    { &ColorScheme::onTertiary, { 0xFFFFFF, 0x062E3D, 0xFFFFFF, 0x062E3D } },
    { &ColorScheme::tertiaryContainer, { 0xD1F6FE, 0x10556C, 0xECFBFF, 0x124759 } },
    { &ColorScheme::onTertiaryContainer, { 0x124759, 0xD1F6FE, 0x062E3D, 0xECFBFF } },
    { &ColorScheme::error, { 0xC33B4A, 0xF09AA4, 0x611D28, 0xFBC1C8 } },
    { &ColorScheme::onError, { 0xFFFFFF, 0x3C0D17, 0xFFFFFF, 0x3C0D17 } },
    { &ColorScheme::errorContainer, { 0xFFE0E3, 0x611D28, 0xFFF1F2, 0x611D28 } },
    { &ColorScheme::onErrorContainer, { 0x611D28, 0xFFE0E3, 0x3C0D17, 0xFFF1F2 } },
    { &ColorScheme::surface, { 0xFFF9F1, 0x201814, 0xFFFFFF, 0x000000 } },
    { &ColorScheme::surfaceDim, { 0xE9E0D6, 0x000000, 0xEEF1F7, 0x000000 } },
    { &ColorScheme::surfaceBright, { 0xFFF9F1, 0x5A4B42, 0xFFFFFF, 0x262C36 } },
    { &ColorScheme::surfaceContainerLowest, { 0xFFF9F1, 0x000000, 0xFFFFFF, 0x000000 } },
    { &ColorScheme::surfaceContainerLow, { 0xF7F1E9, 0x201814, 0xFBFCFE, 0x0E1117 } },
    { &ColorScheme::surfaceContainer, { 0xE9E0D6, 0x2A211C, 0xF6F8FC, 0x181C24 } },
    { &ColorScheme::surfaceContainerHigh, { 0xE9E0D6, 0x3B1C0A, 0xEEF1F7, 0x262C36 } },
    { &ColorScheme::surfaceContainerHighest, { 0xD8C6B1, 0x5A4B42, 0xDDE2EC, 0x394150 } },
    { &ColorScheme::onSurface, { 0x181C24, 0xF6F8FC, 0x000000, 0xFFFFFF } },
    { &ColorScheme::onSurfaceVariant, { 0x4F596A, 0xC5CCD9, 0x181C24, 0xEEF1F7 } },
    { &ColorScheme::outline, { 0x6B7587, 0x98A2B3, 0x262C36, 0xDDE2EC } },
    { &ColorScheme::outlineVariant, { 0xD8C6B1, 0x5A4B42, 0x4F596A, 0x98A2B3 } },
    { &ColorScheme::inverseSurface, { 0x181C24, 0xEEF1F7, 0x000000, 0xFFFFFF } },
    { &ColorScheme::onInverseSurface, { 0xF6F8FC, 0x181C24, 0xFFFFFF, 0x000000 } },
    { &ColorScheme::inversePrimary, { 0xA8B3FF, 0x3946C2, 0xCBD2FF, 0x303A9D } },
    { &ColorScheme::surfaceTint, { 0xEFA04B, 0xEFA04B, 0x303A9D, 0xCBD2FF } },
    { &ColorScheme::shadow, { 0x000000, 0x000000, 0x000000, 0x000000 } },
    { &ColorScheme::scrim, { 0x000000, 0x000000, 0x000000, 0x000000 } },
    // The fixed roles are the same in every mode.
    { &ColorScheme::primaryFixed, { 0xE4E8FF, 0xE4E8FF, 0xE4E8FF, 0xE4E8FF } },
    { &ColorScheme::primaryFixedDim, { 0xA8B3FF, 0xA8B3FF, 0xA8B3FF, 0xA8B3FF } },
    { &ColorScheme::onPrimaryFixed, { 0x181D49, 0x181D49, 0x181D49, 0x181D49 } },
    { &ColorScheme::onPrimaryFixedVariant, { 0x303A9D, 0x303A9D, 0x303A9D, 0x303A9D } },
    { &ColorScheme::secondaryFixed, { 0xEEF1F7, 0xEEF1F7, 0xEEF1F7, 0xEEF1F7 } },
    { &ColorScheme::secondaryFixedDim, { 0xC5CCD9, 0xC5CCD9, 0xC5CCD9, 0xC5CCD9 } },
    { &ColorScheme::onSecondaryFixed, { 0x0E1117, 0x0E1117, 0x0E1117, 0x0E1117 } },
    { &ColorScheme::onSecondaryFixedVariant, { 0x394150, 0x394150, 0x394150, 0x394150 } },
    { &ColorScheme::tertiaryFixed, { 0xD1F6FE, 0xD1F6FE, 0xD1F6FE, 0xD1F6FE } },
    { &ColorScheme::tertiaryFixedDim, { 0x70DAF2, 0x70DAF2, 0x70DAF2, 0x70DAF2 } },
    { &ColorScheme::onTertiaryFixed, { 0x062E3D, 0x062E3D, 0x062E3D, 0x062E3D } },
    { &ColorScheme::onTertiaryFixedVariant, { 0x10556C, 0x10556C, 0x10556C, 0x10556C } },
};

// The same pairing as `SchemeRow`, but a pointer to member is bound to its class, so each target
// struct has its own row type.
struct SemanticRow
{
    QColor LumeralSemanticColors::*role;
    ModeColors values;
};

// `info` and `onInfo` repeat the values of the scheme's `tertiary` and `onTertiary`. Nothing links
// the two tables, so a change meant for both has to be made twice. The success, warning and info
// containers swap colours with their foregrounds between light and dark.
const SemanticRow s_semanticRows[] = {
    { &LumeralSemanticColors::success, { 0x13795B, 0x6ED6B0, 0x0B3D2E, 0xA7F3D0 } },
    { &LumeralSemanticColors::onSuccess, { 0xFFFFFF, 0x05261C, 0xFFFFFF, 0x05261C } },
    { &LumeralSemanticColors::successContainer, { 0xD1FAE5, 0x0B3D2E, 0xECFDF5, 0x0B3D2E } },
    { &LumeralSemanticColors::onSuccessContainer, { 0x0B3D2E, 0xD1FAE5, 0x05261C, 0xECFDF5 } },
    { &LumeralSemanticColors::warning, { 0x7A4500, 0xF2C66D, 0x4A2800, 0xFCE094 } },
    { &LumeralSemanticColors::onWarning, { 0xFFFFFF, 0x2B1600, 0xFFFFFF, 0x2B1600 } },
    { &LumeralSemanticColors::warningContainer, { 0xFFF0BF, 0x4A2800, 0xFFF9E8, 0x4A2800 } },
    { &LumeralSemanticColors::onWarningContainer, { 0x4A2800, 0xFFF0BF, 0x2B1600, 0xFFF9E8 } },
    { &LumeralSemanticColors::info, { 0x0B6985, 0x70DAF2, 0x124759, 0xA8EBFA } },
    { &LumeralSemanticColors::onInfo, { 0xFFFFFF, 0x062E3D, 0xFFFFFF, 0x062E3D } },
    { &LumeralSemanticColors::infoContainer, { 0xD1F6FE, 0x124759, 0xECFBFF, 0x124759 } },
    { &LumeralSemanticColors::onInfoContainer, { 0x124759, 0xD1F6FE, 0x062E3D, 0xECFBFF } },
    { &LumeralSemanticColors::focusRing, { 0x5E70F7, 0xA8B3FF, 0x303A9D, 0xCBD2FF } },
    { &LumeralSemanticColors::selection, { 0xE4E8FF, 0x303A9D, 0xE4E8FF, 0x29327D } },
};

struct ProductRow
{
    QColor LumeralProductColors::*role;
    ModeColors values;
};

// The container pair swaps its two colours between light and dark: 0xFDEED2 under 0x63331A becomes
// 0x63331A under 0xFDEED2.
const ProductRow s_productRows[] = {
    { &LumeralProductColors::brand, { 0x944A16, 0xF5C06E, 0x63331A, 0xFADAA4 } },
    { &LumeralProductColors::onBrand, { 0xFFFFFF, 0x381A0B, 0xFFFFFF, 0x381A0B } },
    { &LumeralProductColors::brandContainer, { 0xFDEED2, 0x63331A, 0xFFF8ED, 0x63331A } },
    { &LumeralProductColors::onBrandContainer, { 0x63331A, 0xFDEED2, 0x381A0B, 0xFFF8ED } },
};

// All chart colours of a single mode, kept together because the series is an ordered list and not
// a set of named roles.
struct DataVisualizationRow
{
    // The order here is the order in the finished theme, so moving a value changes which position
    // in the series gets it.
    std::array<unsigned int, 8> series;
    unsigned int grid, axis, label;
};

// Rows follow the mode order that the columns follow above. In light and dark, the first two
// series colours equal the scheme's `primary` and the product `brand`, as separate copies. In both
// high contrast rows the axis and the label share one colour.
const DataVisualizationRow s_dataVisualizationRows[] = {
    { { 0x4858E6, 0x944A16, 0x0B6662, 0xBE2D60, 0x285AC8, 0x146B4E, 0x7E3CC2, 0xA8352D }, 0xC5CCD9,
        0x4F596A, 0x181C24 },
    { { 0xA8B3FF, 0xF5C06E, 0x62DCD0, 0xF99EBB, 0x9BBEFF, 0x78DFB2, 0xCFACFF, 0xFBA99D }, 0x394150,
        0xC5CCD9, 0xEEF1F7 },
    { { 0x29327D, 0x63331A, 0x0D4442, 0x702340, 0x203768, 0x124636, 0x472566, 0x742E2A }, 0x394150,
        0x000000, 0x000000 },
    { { 0xE4E8FF, 0xFDEED2, 0xCFF9F4, 0xFFE4EC, 0xE0EBFF, 0xD5F8E5, 0xF2E7FF, 0xFFE6E1 }, 0xC5CCD9,
        0xFFFFFF, 0xFFFFFF },
};

} // namespace

// Reads the primary role out of a full scheme, so the seed cannot drift from the table; index 0
// gives 0x4858E6.
QColor LumeralColorSystem::seed(LumeralColorMode mode)
{
    return scheme(mode).primary;
}

ColorScheme LumeralColorSystem::scheme(LumeralColorMode mode)
{
    // Every role is replaced by the mode's table, so the seeded roles never show through.
    ColorScheme scheme;
    // Brightness has no row in the table, so it is derived from the mode separately.
    scheme.brightness = brightnessOf(mode);
    for (const SchemeRow &row : s_schemeRows) {
        // Member access binds tighter than `.*`, so this reads `row.role` first and then assigns
        // that member of `scheme`.
        scheme.*row.role = pick(row.values, mode);
    }
    return scheme;
}

// Fills the product colours from their own table, independently of the scheme, so the brand
// colours can change without affecting any scheme role.
LumeralProductColors LumeralColorSystem::product(LumeralColorMode mode)
{
    LumeralProductColors product;
    for (const ProductRow &row : s_productRows) {
        product.*row.role = pick(row.values, mode);
    }
    return product;
}

// A role without a row in `s_semanticRows` would keep the value the struct starts with, so a new
// role needs its row as well.
LumeralSemanticColors LumeralSemanticColors::forMode(LumeralColorMode mode)
{
    LumeralSemanticColors semantic;
    for (const SemanticRow &row : s_semanticRows) {
        semantic.*row.role = pick(row.values, mode);
    }
    return semantic;
}

LumeralDataVisualizationTheme LumeralDataVisualizationTheme::forMode(LumeralColorMode mode)
{
    // Here the mode selects a whole row instead of a column, so a further mode needs a fifth row.
    const DataVisualizationRow &row = s_dataVisualizationRows[size_t(mode)];
    LumeralDataVisualizationTheme theme;
    for (unsigned int colour : row.series) {
        theme.series.append(rgb(colour));
    }
    theme.gridColor = rgb(row.grid);
    theme.axisColor = rgb(row.axis);
    theme.labelColor = rgb(row.label);
    // Carried along with the colours, so code holding only the theme can tell the contrast level
    // without knowing the mode.
    theme.highContrast = isHighContrast(mode);
    return theme;
}

} // namespace korvane
