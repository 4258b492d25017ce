/*
 * Fills the flags from two system queries; a query that fails leaves its flag false.
 */
#include "look/accessibility_settings.h"

#include <windows.h>

namespace korvane {

std::optional<AccessibilityFlags> systemAccessibilityFlags()
{
    AccessibilityFlags flags;
    BOOL animations = TRUE;
    if (SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animations, 0)) {
        // The system reports whether animations are on, the flag whether they are off.
        flags.disableAnimations = !animations;
    }
    BOOL screenReader = FALSE;
    if (SystemParametersInfoW(SPI_GETSCREENREADER, 0, &screenReader, 0)) {
        flags.accessibleNavigation = screenReader != FALSE;
    }
    return flags;
}

} // namespace korvane
