/*
 * Pins the design tokens to literal values: colours in the four modes, text forms, type sizes by
 * width, motion by role, interpolation and the assembled theme. Tables hold the expected values
 * and loops compare them with what the static lookups return, with a trace naming the failing row
 * or mode. The colour tables are indexed by the mode's integer value, so their columns depend on
 * the order of the enum. Apart from the constant list of modes the tests share nothing declared
 * here.
 */
#include "look/colors.h"
#include "look/lumeral_color_system.h"
#include "look/lumeral_motion.h"
#include "look/lumeral_theme.h"
#include "look/lumeral_tokens.h"
#include "look/lumeral_typography.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using Mode = LumeralColorMode;
// The order here is also the column order of the colour tables below. The tables are read by
// int(mode) and not by position in this list, so it is the enum that must not be reordered without
// them.
const Mode s_modes[] = { Mode::light, Mode::dark, Mode::highContrastLight, Mode::highContrastDark };

TEST(LumeralTokens, SchemeRolesPerMode)
{
    struct Row
    {
        // A pointer to member lets one loop read a different colour for each row, applied as
        // `scheme(mode).*row.role`.
        QColor ColorScheme::*role;
        const char *name;
        // Read at int(mode): primary in highContrastLight is values[2], 0x303A9D.
        unsigned int values[4];
    };
    // The rows include roles that do not follow the mode fully: surfaceTint is shared by light and
    // dark and changes for high contrast, and onTertiaryFixedVariant keeps one colour in all four.
    const Row rows[] = {
        { &ColorScheme::primary, "primary", { 0x4858E6, 0xA8B3FF, 0x303A9D, 0xCBD2FF } },
        { &ColorScheme::secondaryContainer, "secondaryContainer",
            { 0xE9E0D6, 0x9A4F1E, 0xF6F8FC, 0x181C24 } },
        { &ColorScheme::surface, "surface", { 0xFFF9F1, 0x201814, 0xFFFFFF, 0x000000 } },
        { &ColorScheme::surfaceContainerHigh, "surfaceContainerHigh",
            { 0xE9E0D6, 0x3B1C0A, 0xEEF1F7, 0x262C36 } },
        { &ColorScheme::inversePrimary, "inversePrimary",
            { 0xA8B3FF, 0x3946C2, 0xCBD2FF, 0x303A9D } },
        { &ColorScheme::surfaceTint, "surfaceTint", { 0xEFA04B, 0xEFA04B, 0x303A9D, 0xCBD2FF } },
        { &ColorScheme::onTertiaryFixedVariant, "onTertiaryFixedVariant",
            { 0x10556C, 0x10556C, 0x10556C, 0x10556C } },
    };
    for (const Row &row : rows) {
        for (Mode mode : s_modes) {
            SCOPED_TRACE(std::string(row.name) + " " + lumeralText(mode).toStdString());
            EXPECT_EQ(LumeralColorSystem::scheme(mode).*row.role, rgb(row.values[int(mode)]));
        }
    }
    // Contrast must not decide darkness: of the two high contrast schemes one is dark and the
    // other light.
    EXPECT_TRUE(LumeralColorSystem::scheme(Mode::highContrastDark).isDark());
    EXPECT_FALSE(LumeralColorSystem::scheme(Mode::highContrastLight).isDark());
}

TEST(LumeralTokens, SemanticProductAndDataVisualizationPerMode)
{
    const unsigned int focusRing[] = { 0x5E70F7, 0xA8B3FF, 0x303A9D, 0xCBD2FF };
    const unsigned int brand[] = { 0x944A16, 0xF5C06E, 0x63331A, 0xFADAA4 };
    const unsigned int thirdSeries[] = { 0x0B6662, 0x62DCD0, 0x0D4442, 0xCFF9F4 };
    const unsigned int labels[] = { 0x181C24, 0xEEF1F7, 0x000000, 0xFFFFFF };
    for (Mode mode : s_modes) {
        SCOPED_TRACE(lumeralText(mode).toStdString());
        const int i = int(mode);
        EXPECT_EQ(LumeralSemanticColors::forMode(mode).focusRing, rgb(focusRing[i]));
        EXPECT_EQ(LumeralColorSystem::product(mode).brand, rgb(brand[i]));
        EXPECT_DOUBLE_EQ(LumeralColorSystem::product(mode).brandTint, 0.12);
        const auto data = LumeralDataVisualizationTheme::forMode(mode);
        // Stops here on a wrong size, because series[2] is read next and would be out of range in
        // a shorter list.
        ASSERT_EQ(data.series.size(), 8);
        EXPECT_EQ(data.series[2], rgb(thirdSeries[i]));
        EXPECT_EQ(data.labelColor, rgb(labels[i]));
        EXPECT_EQ(data.highContrast, isHighContrast(mode));
    }
}

TEST(LumeralTokens, TextForms)
{
    // The form is the type name, a dot and the enumerator. The mode and motion traces in this file
    // are built from the same function.
    EXPECT_EQ(lumeralText(LumeralMotionRole::enter), QStringLiteral("LumeralMotionRole.enter"));
    EXPECT_EQ(
        lumeralText(Mode::highContrastDark), QStringLiteral("LumeralColorMode.highContrastDark"));
    EXPECT_EQ(lumeralText(LumeralTypographyViewport::standard),
        QStringLiteral("LumeralTypographyViewport.standard"));
    EXPECT_EQ(
        lumeralText(LumeralDensityMode::compact), QStringLiteral("LumeralDensityMode.compact"));
}

TEST(LumeralTypography, BreakpointsAndSizes)
{
    struct Case
    {
        qreal width;
        LumeralTypographyViewport viewport;
        qreal displayLarge, titleLarge;
    };
    // A limit belongs to the wider class: 599.9 is still compact and 600 already standard, 1199.9
    // is standard and 1200 expanded. A width of 0 counts as compact.
    const Case cases[] = {
        { 0, LumeralTypographyViewport::compact, 40, 20 },
        { 599.9, LumeralTypographyViewport::compact, 40, 20 },
        { 600, LumeralTypographyViewport::standard, 48, 24 },
        { 1199.9, LumeralTypographyViewport::standard, 48, 24 },
        { 1200, LumeralTypographyViewport::expanded, 64, 28 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(LumeralTypography::viewportFor(c.width), c.viewport);
        const TextTheme theme = LumeralTypography::forWidth(c.width, Qt::red);
        EXPECT_EQ(theme.displayLarge->size, c.displayLarge);
        EXPECT_EQ(theme.titleLarge->size, c.titleLarge);
        // Body text does not grow with the viewport: it is 14 in each case, while displayLarge
        // goes from 40 to 64.
        EXPECT_EQ(theme.bodyMedium->size, 14);
        EXPECT_EQ(theme.labelSmall->color, QColor(Qt::red));
    }
    const TextTheme standard = LumeralTypography::forWidth(600, Qt::black);
    EXPECT_EQ(standard.headlineLarge->weight, 600);
    // The line height is stored as the product, 32 * 1.2 = 38.4, and not as the factor 1.2.
    EXPECT_DOUBLE_EQ(standard.headlineLarge->lineHeight, 32 * 1.2);
    EXPECT_DOUBLE_EQ(standard.labelLarge->letterSpacing, 0.1);
    EXPECT_EQ(standard.labelLarge->fallbacks,
        QStringList({ QStringLiteral("Noto Sans"), QStringLiteral("Arial") }));
}

TEST(LumeralMotion, RolesAndReducedMotion)
{
    struct Case
    {
        LumeralMotionRole role;
        int milliseconds;
        qreal offset, scale;
    };
    const Case cases[] = {
        { LumeralMotionRole::state, 160, 0.0, 1.0 },
        { LumeralMotionRole::enter, 240, 0.035, 1.0 },
        { LumeralMotionRole::exit, 160, 0.025, 1.0 },
        { LumeralMotionRole::move, 240, 0.045, 1.0 },
        { LumeralMotionRole::emphasize, 360, 0.02, 0.97 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(lumeralText(c.role).toStdString());
        const LumeralMotionSpec full = LumeralMotionSystem::resolve(c.role, false);
        EXPECT_EQ(full.milliseconds(), c.milliseconds);
        EXPECT_DOUBLE_EQ(full.offset, c.offset);
        EXPECT_DOUBLE_EQ(full.scale, c.scale);
        // Reduced motion keeps the role but makes the rest neutral: no duration, a linear curve,
        // no offset and a scale of 1, even for emphasize, whose full scale is 0.97.
        const LumeralMotionSpec reduced = LumeralMotionSystem::resolve(c.role, true);
        EXPECT_EQ(reduced.role, c.role);
        EXPECT_EQ(reduced.duration.count(), 0);
        EXPECT_TRUE(reduced.curve.linear);
        EXPECT_EQ(reduced.offset, 0);
        EXPECT_EQ(reduced.scale, 1);
    }
    // The emphasized curve overshoots above 1 on its way.
    const CubicCurve curve =
        LumeralMotionSystem::resolve(LumeralMotionRole::emphasize, false).curve;
    qreal highest = 0;
    // Takes 101 samples, from 0 to 1 in steps of 0.01, since the peak lies between the ends and
    // its place is not fixed here.
    for (int i = 0; i <= 100; ++i) {
        highest = std::max(highest, curve.transform(i / 100.0));
    }
    EXPECT_GT(highest, 1.0);
}

TEST(LumeralLerp, Rules)
{
    const LumeralTokens tokens;
    LumeralTokens other;
    other.durationFast = std::chrono::milliseconds(240);
    other.spaceSm = 16;
    // The expected halves rest on the default tokens: 160 ms gives (160 + 240) / 2 = 200 ms, which
    // is 200000 microseconds, and a spacing of 8 gives (8 + 16) / 2 = 12. A change of either
    // default must be carried over here.
    const LumeralTokens half = tokens.lerp(other, 0.5);
    EXPECT_EQ(half.durationFast, Microseconds(200000));
    EXPECT_EQ(half.spaceSm, 12);
    // With nothing to move towards, the tokens come back unchanged even at 0.7.
    EXPECT_EQ(tokens.lerp(std::nullopt, 0.7), tokens);
    // Halves of a microsecond round away from zero.
    EXPECT_EQ(lerpDuration(Microseconds(0), Microseconds(1), 0.5), Microseconds(1));
    EXPECT_EQ(lerpDuration(Microseconds(0), Microseconds(-1), 0.5), Microseconds(-1));

    const LumeralInteractionTheme first{ LumeralDensityMode::compact, false };
    const LumeralInteractionTheme second{ LumeralDensityMode::compact, true };
    // A flag cannot be blended, so it switches at the half: 0.5 already gives the second value,
    // 0.49 still the first.
    EXPECT_EQ(first.lerp(second, 0.5), second);
    EXPECT_EQ(first.lerp(second, 0.49), first);
    EXPECT_EQ(first.lerp(std::nullopt, 1), first);

    const auto light = LumeralDataVisualizationTheme::forMode(Mode::light);
    auto shortOther = LumeralDataVisualizationTheme::forMode(Mode::highContrastDark);
    // Cuts the other side to three series. The result still has eight, and an entry without a
    // partner, such as index 7, stays as it is in the light theme.
    shortOther.series.resize(3);
    const auto mixed = light.lerp(shortOther, 0.5);
    EXPECT_EQ(mixed.series.size(), 8);
    EXPECT_EQ(mixed.series[7], light.series[7]);
    EXPECT_TRUE(mixed.highContrast);
    EXPECT_FALSE(light.lerp(shortOther, 0.49).highContrast);

    const LumeralSemanticColors lightSemantic = LumeralSemanticColors::forMode(Mode::light);
    const LumeralSemanticColors darkSemantic = LumeralSemanticColors::forMode(Mode::dark);
    EXPECT_EQ(lightSemantic.lerp(darkSemantic, 1.0), darkSemantic);
    EXPECT_EQ(lightSemantic.lerp(darkSemantic, 0.0), lightSemantic);
    // Each channel is blended on its own, alpha included, and the colours are not weighted by
    // alpha: red is 200 / 2 = 100, and alpha 255 / 2 = 127.5 rounds up to 128.
    EXPECT_EQ(
        lerpColor(QColor(0, 0, 0, 0), QColor(200, 100, 50, 255), 0.5), QColor(100, 50, 25, 128));

    LumeralGlassPalette glass;
    LumeralGlassPalette brighter;
    brighter.name = QStringLiteral("Other");
    brighter.opacity = 0.5;
    const LumeralGlassPalette mixedGlass = glass.lerp(brighter, 0.5);
    // Unlike the contrast flags, the name has not switched at 0.5 and is still that of the first
    // palette. The opacity starts from a default of 1: (1 + 0.5) / 2 = 0.75.
    EXPECT_EQ(mixedGlass.name, QStringLiteral("Warm Amber"));
    EXPECT_DOUBLE_EQ(mixedGlass.opacity, 0.75);
    EXPECT_EQ(glass.lerp(std::nullopt, 0.5), glass);
}

TEST(LumeralTheme, BaseThemeComponentsFollowContrast)
{
    const ThemeData light = LumeralTheme::forMode(Mode::light);
    EXPECT_EQ(light.inputDecoration.focusedBorder, (Side{ rgb(0x5E70F7), 2 }));
    EXPECT_EQ(light.outlinedButton.side, (Side{ rgb(0x4858E6), 1 }));
    EXPECT_EQ(light.card.side, (Side{ rgb(0xD8C6B1), 1 }));
    const ThemeData contrast = LumeralTheme::forMode(Mode::highContrastLight);
    // High contrast widens the lines as well as changing their colours: the focused border from 2
    // to 3, the button outline from 1 to 2 and the card outline from 1 to 1.5.
    EXPECT_EQ(contrast.inputDecoration.focusedBorder, (Side{ rgb(0x303A9D), 3 }));
    EXPECT_EQ(contrast.outlinedButton.side, (Side{ rgb(0x262C36), 2 }));
    EXPECT_EQ(contrast.card.side.width, 1.5);
    EXPECT_EQ(light.filledButton.minimumHeight, 48);
    EXPECT_EQ(light.disabledForeground, withOpacity(rgb(0x181C24), 0.44));
    // No width is passed to forMode, and 48 is the displayLarge size of the standard viewport in
    // the breakpoint table above.
    EXPECT_EQ(light.textTheme.displayLarge->size, 48);
    EXPECT_EQ(light.extensions.interaction.highContrast, false);
    EXPECT_EQ(contrast.extensions.dataVisualization.highContrast, true);
}

} // namespace
} // namespace korvane
