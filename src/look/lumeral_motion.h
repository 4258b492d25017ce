#pragma once

#include "look/cubic_curve.h"
#include "look/lumeral_tokens.h"

class QWidget;

namespace korvane {

struct LumeralMotionSpec
{
    LumeralMotionRole role = LumeralMotionRole::state;
    Microseconds duration{ 0 };
    CubicCurve curve = CubicCurve::linearCurve();
    qreal offset = 0; // displacement fraction
    qreal scale = 1; // starting scale

    int milliseconds() const { return int(duration.count() / 1000); }
    bool operator==(const LumeralMotionSpec &) const = default;
};

class LumeralMotionSystem
{
public:
    // Under reduced motion every role is instant and linear, with no offset or scale.
    static LumeralMotionSpec resolve(LumeralMotionRole role, bool reduceMotion);
    // True when the accessibility settings in force ask to disable animations or use
    // accessible navigation; false when there are none. `place` is where the answer is used.
    static bool reduceMotionOf(const QWidget *place = nullptr);
};

} // namespace korvane
