#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvane {

// One text style: family with its fallbacks, size, weight (100 to 900), letter spacing and
// line height, all in logical pixels.
struct TextStyle
{
    QString family;
    QStringList fallbacks;
    qreal size = 14;
    int weight = 400;
    qreal letterSpacing = 0;
    qreal lineHeight = 20;
    QColor color;

    // The font to draw this style with (families in order, pixel size, weight, spacing).
    QFont font() const;
    TextStyle withColor(const QColor &c) const;
    TextStyle withWeight(int w) const;

    bool operator==(const TextStyle &) const = default;
};

// The fifteen styles of a text theme; a style a theme does not set stays empty.
struct TextTheme
{
    std::optional<TextStyle> displayLarge, displayMedium, displaySmall;
    std::optional<TextStyle> headlineLarge, headlineMedium, headlineSmall;
    std::optional<TextStyle> titleLarge, titleMedium, titleSmall;
    std::optional<TextStyle> bodyLarge, bodyMedium, bodySmall;
    std::optional<TextStyle> labelLarge, labelMedium, labelSmall;

    bool operator==(const TextTheme &) const = default;
};

} // namespace korvane
