/*
 * Holds an optional override of the accessibility flags; without one, flags() asks the system
 * afresh on each call.
 */
#include "look/accessibility_settings.h"

namespace korvane {

AccessibilitySettings *AccessibilitySettings::instance()
{
    static AccessibilitySettings *s_instance = new AccessibilitySettings;
    return s_instance;
}

std::optional<AccessibilityFlags> AccessibilitySettings::flags() const
{
    if (m_override) {
        return m_override;
    }
    return systemAccessibilityFlags();
}

void AccessibilitySettings::setFlags(std::optional<AccessibilityFlags> flags)
{
    // An equal value emits nothing. Passing none drops the override.
    if (flags == m_override) {
        return;
    }
    m_override = flags;
    Q_EMIT changed();
}

} // namespace korvane
