#pragma once

#include "look/color_scheme.h"

#include <QColor>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

// The Lumeral design system: colour modes, token records and their interpolation. Every record
// is an immutable value; the per-mode records come from the lookups in lumeral_color_system.h.
namespace korvane {

using Microseconds = std::chrono::microseconds;

enum class LumeralColorMode { light, dark, highContrastLight, highContrastDark };
enum class LumeralTypographyViewport { compact, standard, expanded };
enum class LumeralMotionRole { state, enter, exit, move, emphasize };
enum class LumeralDensityMode { compact };

// "LumeralColorMode.dark" and so on: the enumeration's name, a point and the value's name.
QString lumeralText(LumeralColorMode mode);
QString lumeralText(LumeralTypographyViewport viewport);
QString lumeralText(LumeralMotionRole role);
QString lumeralText(LumeralDensityMode density);

constexpr Brightness brightnessOf(LumeralColorMode mode)
{
    return mode == LumeralColorMode::light || mode == LumeralColorMode::highContrastLight
        ? Brightness::light
        : Brightness::dark;
}

constexpr bool isHighContrast(LumeralColorMode mode)
{
    return mode == LumeralColorMode::highContrastLight
        || mode == LumeralColorMode::highContrastDark;
}

// Spacing, radius, target and duration scale; one constant instance for every mode.
struct LumeralTokens
{
    qreal spaceSm = 8;
    qreal spaceMd = 12;
    qreal spaceLg = 16;
    qreal spaceXl = 24;
    qreal space2xl = 32;
    qreal radiusSm = 8;
    qreal radiusMd = 12;
    qreal minTouchTarget = 48;
    Microseconds durationFast = Microseconds(160000);
    Microseconds durationMedium = Microseconds(240000);

    LumeralTokens lerp(const std::optional<LumeralTokens> &other, qreal t) const;
    bool operator==(const LumeralTokens &) const = default;
};

struct LumeralSemanticColors
{
    QColor success, onSuccess, successContainer, onSuccessContainer;
    QColor warning, onWarning, warningContainer, onWarningContainer;
    QColor info, onInfo, infoContainer, onInfoContainer;
    QColor focusRing, selection;

    static LumeralSemanticColors forMode(LumeralColorMode mode);
    LumeralSemanticColors lerp(const std::optional<LumeralSemanticColors> &other, qreal t) const;
    bool operator==(const LumeralSemanticColors &) const = default;
};

struct LumeralDataVisualizationTheme
{
    QList<QColor> series;
    QColor gridColor, axisColor, labelColor;
    qreal strokeWidth = 2;
    qreal emphasisStrokeWidth = 3;
    qreal gridStrokeWidth = 1;
    qreal markerSize = 8;
    qreal cornerRadius = 4;
    bool highContrast = false;

    static LumeralDataVisualizationTheme forMode(LumeralColorMode mode);
    LumeralDataVisualizationTheme lerp(
        const std::optional<LumeralDataVisualizationTheme> &other, qreal t) const;
    bool operator==(const LumeralDataVisualizationTheme &) const = default;
};

struct LumeralInteractionTheme
{
    LumeralDensityMode density = LumeralDensityMode::compact;
    bool highContrast = false;

    LumeralInteractionTheme lerp(
        const std::optional<LumeralInteractionTheme> &other, qreal t) const;
    bool operator==(const LumeralInteractionTheme &) const = default;
};

struct LumeralGlassPalette
{
    QString name = QStringLiteral("Warm Amber");
    QColor sand = QColor(0xE9, 0xE0, 0xD6);
    QColor sandDeep = QColor(0xD8, 0xC6, 0xB1);
    QColor umber = QColor(0x5A, 0x4B, 0x42);
    QColor amber = QColor(0xEF, 0xA0, 0x4B);
    QColor copper = QColor(0x9A, 0x4F, 0x1E);
    QColor cream = QColor(0xFF, 0xF9, 0xF1);
    QColor espresso = QColor(0x20, 0x18, 0x14);
    QColor ivory = QColor(0xFF, 0xF9, 0xEA);
    QColor honey = QColor(0xF3, 0xB5, 0x6B);
    QColor linen = QColor(0xF7, 0xF1, 0xE9);
    QColor cocoa = QColor(0x2A, 0x21, 0x1C);
    QColor mahogany = QColor(0x3B, 0x1C, 0x0A);
    qreal intensity = 1.0;
    qreal opacity = 1.0;

    // An absent `other` stands for "not a glass palette": this record comes back unchanged.
    LumeralGlassPalette lerp(const std::optional<LumeralGlassPalette> &other, qreal t) const;
    bool operator==(const LumeralGlassPalette &) const = default;
};

struct LumeralProductColors
{
    QColor brand, onBrand, brandContainer, onBrandContainer;
    qreal brandTint = 0.12;

    LumeralProductColors lerp(const std::optional<LumeralProductColors> &other, qreal t) const;
    bool operator==(const LumeralProductColors &) const = default;
};

// Sizes of the compact density, the only one the system uses.
struct LumeralDensityMetrics
{
    qreal controlHeight = 48;
    qreal fieldHeight = 48;
    qreal paddingHorizontal = 12;
    qreal paddingVertical = 8;
    qreal gap = 8;
    qreal iconSize = 18;

    bool operator==(const LumeralDensityMetrics &) const = default;
};

// The six records a Lumeral base theme carries, in the order it lists them.
struct LumeralExtensions
{
    LumeralTokens tokens;
    LumeralSemanticColors semantic;
    LumeralDataVisualizationTheme dataVisualization;
    LumeralInteractionTheme interaction;
    LumeralGlassPalette glass;
    LumeralProductColors product;

    LumeralExtensions lerp(const LumeralExtensions &other, qreal t) const;
    bool operator==(const LumeralExtensions &) const = default;
};

// Durations interpolate in whole microseconds, halves rounded away from zero.
Microseconds lerpDuration(Microseconds from, Microseconds to, qreal t);

} // namespace korvane
