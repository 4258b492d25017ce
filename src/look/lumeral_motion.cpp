/*
 * Turns a motion role into its duration, curve, offset and starting scale, and reports whether the
 * accessibility settings call for less motion, an answer that can be passed on as `reduceMotion`.
 */
#include "look/lumeral_motion.h"

#include "look/accessibility_settings.h"

namespace korvane {

LumeralMotionSpec LumeralMotionSystem::resolve(LumeralMotionRole role, bool reduceMotion)
{
    if (reduceMotion) {
        return { role, Microseconds(0), CubicCurve::linearCurve(), 0, 1 };
    }
    using std::chrono::milliseconds;
    switch (role) {
    case LumeralMotionRole::state:
        return { role, milliseconds(160), curves::standard, 0.0, 1.0 };
    case LumeralMotionRole::enter:
        return { role, milliseconds(240), curves::standard, 0.035, 1.0 };
    case LumeralMotionRole::exit:
        return { role, milliseconds(160), curves::standard, 0.025, 1.0 };
    case LumeralMotionRole::move:
        return { role, milliseconds(240), curves::standard, 0.045, 1.0 };
    // The one role that also scales: it starts at 97% of full size.
    case LumeralMotionRole::emphasize:
        return { role, milliseconds(360), curves::emphasized, 0.02, 0.97 };
    }
    // The switch covers every role, so a new one needs its own case above.
    Q_UNREACHABLE();
}

bool LumeralMotionSystem::reduceMotionOf(const QWidget *)
{
    const std::optional<AccessibilityFlags> flags = AccessibilitySettings::instance()->flags();
    return flags && (flags->disableAnimations || flags->accessibleNavigation);
}

} // namespace korvane
