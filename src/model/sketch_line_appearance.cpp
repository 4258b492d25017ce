/*
 * Refuses a line appearance whose numeric overrides leave their ranges; the style, pattern and
 * decoration choices are not examined.
 */
#include "model/sketch_line_appearance.h"

#include "model/record_checks_p.h"

namespace korvane {

void SketchLineAppearance::validate() const
{
    using namespace checks;
    if (!inRange(manualDecorationScale, 0.3, 2) || !inRange(widthScale, 0.05, 2)
        || !inRange(endpointScale, 0.2, 2) || !optionalInRange(extensionWidthScale, 0.05, 1.5)
        || !optionalInRange(extensionOpacity, 0.1, 1) || !optionalInRange(extensionGap, 0, 24)
        || !optionalInRange(extensionOvershoot, 0, 24)) {
        // One message serves all seven ranges, so it does not tell which value failed.
        fail(QStringLiteral("Videz črte ni veljaven."));
    }
}

} // namespace korvane
