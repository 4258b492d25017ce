#pragma once

#include <QString>

namespace korvane {

// The family of the toolkit's Material Icons font.
inline QString materialIconsFontFamily()
{
    return QStringLiteral("Material Icons");
}

// A toolkit icon: a glyph of an icon font, named by its code point.
struct MaterialIcon
{
    char32_t codePoint = 0;
    QString fontFamily = materialIconsFontFamily();

    bool operator==(const MaterialIcon &) const = default;

    // The character to draw with the icon font.
    QString text() const
    {
        const char32_t units[] = { codePoint };
        return QString::fromUcs4(units, 1);
    }
};

} // namespace korvane
