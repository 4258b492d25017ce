/*
 * Reports no system flags, leaving only those handed to setFlags.
 */
#include "look/accessibility_settings.h"

namespace korvane {

std::optional<AccessibilityFlags> systemAccessibilityFlags()
{
    return std::nullopt;
}

} // namespace korvane
