/*
 * Turns a line's stored millimetres into the text shown for it and picks the decoration of manual
 * values. A line's formatting supplies the unit and the approximation prefix, while the shared
 * formatter converts first and then chooses the decimals from the converted value.
 */
#include "model/line_values.h"

#include "base/numbers.h"
#include "model/measurement_line.h"

#include <QStringBuilder>

#include <cmath>

namespace korvane {

namespace {

// Millimetres in one unit. A value outside the enumerators is treated as millimetres.
double divisorOf(MeasurementUnit unit)
{
    switch (unit) {
    case MeasurementUnit::millimeter:
        return 1;
    case MeasurementUnit::centimeter:
        return 10;
    case MeasurementUnit::meter:
        return 1000;
    }
    return 1;
}

int decimalsOf(MeasurementUnit unit, double converted)
{
    // Wholeness is tested before rounding: 2000 mm is 2 m and gets no decimals, but 1999.9 mm is
    // 1.9999 m and gets two although it rounds to 2.
    if (unit == MeasurementUnit::millimeter || converted == std::round(converted)) {
        return 0;
    }
    return unit == MeasurementUnit::centimeter ? 1 : 2;
}

} // namespace

QString MeasurementUnitLabel::label(MeasurementUnit unit)
{
    switch (unit) {
    case MeasurementUnit::millimeter:
        return QStringLiteral("mm");
    case MeasurementUnit::centimeter:
        return QStringLiteral("cm");
    case MeasurementUnit::meter:
        return QStringLiteral("m");
    }
    return QString();
}

QString MeasurementUnitLabel::format(MeasurementUnit unit, double valueMm, bool includeUnit)
{
    const double converted = valueMm / divisorOf(unit);
    const QString number = formatFixed(converted, decimalsOf(unit, converted));
    // One allocation for the whole text: a painter formats every line's value for every frame.
    return includeUnit ? QString(number % QLatin1Char(' ') % label(unit)) : number;
}

SketchManualLineDecoration MeasurementManualLineAppearance::effectiveManualDecoration(
    const MeasurementLine &line)
{
    // This test comes before the appearance is read, so a decoration stored on a line from another
    // source has no effect.
    if (line.source != MeasurementSource::manual || !line.isMeasured()) {
        return SketchManualLineDecoration::none;
    }
    return line.appearance ? line.appearance->manualDecoration : SketchManualLineDecoration::hatch;
}

QString MeasurementLine::formattedValue() const
{
    return formattedValueWithUnits(true);
}

QString MeasurementLine::formattedValueWithUnits(bool includeUnit) const
{
    // Without a value the placeholder is returned alone, with neither unit nor prefix, and before
    // the optional is dereferenced below.
    if (!valueMm) {
        return QStringLiteral("Čaka na meritev");
    }
    // A measured line always has a unit; millimetres stand in should a copy have lost it.
    const QString value = MeasurementUnitLabel::format(
        displayUnit.value_or(MeasurementUnit::millimeter), *valueMm, includeUnit);
    // The explicit QString gives both branches one type, as `%` yields a string builder.
    return isApproximate ? QString(QStringLiteral("Cca. ") % value) : value;
}

} // namespace korvane
