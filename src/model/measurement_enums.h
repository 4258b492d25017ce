#pragma once

#include <optional>
#include <string_view>

namespace korvane {

// The enumerations of a measurement document. JSON stores each value by its name exactly
// as declared here; the declaration order is the order of the format.

// Unit in which a line's value is shown.
enum class MeasurementUnit { millimeter, centimeter, meter };

// How a value was obtained: typed in, from a laser meter over Bluetooth, or measured in AR.
enum class MeasurementSource { manual, bluetooth, ar };

// The edge of the laser meter it measured from.
enum class MeasurementLaserReference { front, rear };

enum class MeasurementAuditAction { assigned, changed, restored };

enum class MeasurementDeviceKind { laserDistanceMeter };

enum class MeasurementDeviceTransport {
    bluetoothKeyboard,
    bluetoothClassicSpp,
    bleGatt,
    simulator
};

enum class SketchLineColor {
    teal,
    cyan,
    green,
    amber,
    orange,
    red,
    pink,
    purple,
    blue,
    white,
    gray
};

enum class SketchLinePattern { solid, dashed };

enum class SketchLineVisualStyle {
    lumeralPrecision,
    architectural,
    fieldContrast,
    minimalTechnical,
    surveyTarget,
};

// Decoration that marks a value entered by hand.
enum class SketchManualLineDecoration { none, hatch, doubleHatch, crossHatch, wave };

enum class SketchMarkerKind { point, warning, detail };

enum class SketchMarkerSymbol {
    pin,
    note,
    electricalOutlet,
    lightSwitch,
    ceilingLight,
    waterConnection,
    valve,
    electricalPanel,
    dataOutlet,
    thermostat,
    radiator,
    floorDrain,
    ventilation,
    smokeDetector,
    diameter,
    damage,
    door,
    window,
    photoLink, // a link to another capture
};

// The JSON name of a value.
std::string_view enumName(MeasurementUnit value);
std::string_view enumName(MeasurementSource value);
std::string_view enumName(MeasurementLaserReference value);
std::string_view enumName(MeasurementAuditAction value);
std::string_view enumName(MeasurementDeviceKind value);
std::string_view enumName(MeasurementDeviceTransport value);
std::string_view enumName(SketchLineColor value);
std::string_view enumName(SketchLinePattern value);
std::string_view enumName(SketchLineVisualStyle value);
std::string_view enumName(SketchManualLineDecoration value);
std::string_view enumName(SketchMarkerKind value);
std::string_view enumName(SketchMarkerSymbol value);

// The value whose name is exactly `name`; nullopt for any other text. Defined for every
// enumeration above.
template <typename Enum>
std::optional<Enum> enumFromName(std::string_view name);

} // namespace korvane
