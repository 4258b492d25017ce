#pragma once

#include "look/lumeral_tokens.h"
#include "look/text_style.h"

namespace korvane {

// The Lumeral type scale: seven display-to-title sizes follow the viewport's width class.
class LumeralTypography
{
public:
    static constexpr qreal standardMinWidth = 600;
    static constexpr qreal expandedMinWidth = 1200;

    static LumeralTypographyViewport viewportFor(qreal width);
    static TextTheme forWidth(qreal width, const QColor &color);
};

} // namespace korvane
