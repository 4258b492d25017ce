#pragma once

#include "model/measurement_enums.h"

#include <QString>

namespace korvane {

struct MeasurementLine;

// The one way a measured length is written anywhere: millimetres without decimals,
// centimetres with one and metres with two unless the converted value is whole; a point as
// decimal separator and exact ties rounded away from zero.
struct MeasurementUnitLabel
{
    static QString label(MeasurementUnit unit); // "mm", "cm", "m"
    static QString format(MeasurementUnit unit, double valueMm, bool includeUnit = true);
};

// The decoration that marks a hand-entered value: none unless the line is measured by hand,
// then its appearance's decoration (hatch without an appearance).
struct MeasurementManualLineAppearance
{
    static SketchManualLineDecoration effectiveManualDecoration(const MeasurementLine &line);
};

} // namespace korvane
