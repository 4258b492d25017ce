#pragma once

#include "look/lumeral_tokens.h"
#include "look/theme_data.h"

namespace korvane {

// The Lumeral base theme of a colour mode. Pure: a new value on every call.
class LumeralTheme
{
public:
    static ThemeData forMode(LumeralColorMode mode);
    static constexpr LumeralDensityMetrics densityMetrics() { return {}; }
};

} // namespace korvane
