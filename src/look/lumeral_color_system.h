#pragma once

#include "look/color_scheme.h"
#include "look/lumeral_tokens.h"

namespace korvane {

// The colour roles of the four Lumeral colour modes.
class LumeralColorSystem
{
public:
    // The `primary` a mode's scheme is seeded from.
    static QColor seed(LumeralColorMode mode);
    static ColorScheme scheme(LumeralColorMode mode);
    static LumeralProductColors product(LumeralColorMode mode);
};

} // namespace korvane
