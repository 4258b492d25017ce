/*
 * Translates the model's enums to and from their text names through one array of names per enum,
 * indexed by the enumerator's numeric value. enumName looks up by index and enumFromName searches
 * the same array, so the two directions cannot drift apart. This works only while each array
 * follows its enum's declaration order and the values run from 0 without gaps. Nothing here checks
 * that.
 */
#include "model/measurement_enums.h"

#include <array>
#include <cstddef>

namespace korvane {

namespace {

// Left undefined, so using an enum that has no name list fails to compile.
template <typename Enum>
struct EnumNames;

// Variadic because the names contain commas. The array's length is deduced from the list, which
// needs all entries to be string_view, hence the sv suffix.
#define KORVANE_ENUM_NAMES(Enum, ...)                                                              \
    template <>                                                                                    \
    struct EnumNames<Enum>                                                                         \
    {                                                                                              \
        static constexpr std::array names{ __VA_ARGS__ };                                          \
    };

using namespace std::string_view_literals;

// Position is meaning: "meter" is third, so it stands for value 2. Insert a name exactly where its
// enumerator is inserted, or later values shift to the wrong name.
KORVANE_ENUM_NAMES(MeasurementUnit, "millimeter"sv, "centimeter"sv, "meter"sv)
KORVANE_ENUM_NAMES(MeasurementSource, "manual"sv, "bluetooth"sv, "ar"sv)
KORVANE_ENUM_NAMES(MeasurementLaserReference, "front"sv, "rear"sv)
KORVANE_ENUM_NAMES(MeasurementAuditAction, "assigned"sv, "changed"sv, "restored"sv)
KORVANE_ENUM_NAMES(MeasurementDeviceKind, "laserDistanceMeter"sv)
KORVANE_ENUM_NAMES(MeasurementDeviceTransport, "bluetoothKeyboard"sv, "bluetoothClassicSpp"sv,
    "bleGatt"sv, "simulator"sv)
KORVANE_ENUM_NAMES(SketchLineColor, "teal"sv, "cyan"sv, "green"sv, "amber"sv, "orange"sv, "red"sv,
    "pink"sv, "purple"sv, "blue"sv, "white"sv, "gray"sv)
KORVANE_ENUM_NAMES(SketchLinePattern, "solid"sv, "dashed"sv)
KORVANE_ENUM_NAMES(SketchLineVisualStyle, "lumeralPrecision"sv, "architectural"sv,
    "fieldContrast"sv, "minimalTechnical"sv, "surveyTarget"sv)
KORVANE_ENUM_NAMES(
    SketchManualLineDecoration, "none"sv, "hatch"sv, "doubleHatch"sv, "crossHatch"sv, "wave"sv)
KORVANE_ENUM_NAMES(SketchMarkerKind, "point"sv, "warning"sv, "detail"sv)
KORVANE_ENUM_NAMES(SketchMarkerSymbol, "pin"sv, "note"sv, "electricalOutlet"sv, "lightSwitch"sv,
    "ceilingLight"sv, "waterConnection"sv, "valve"sv, "electricalPanel"sv, "dataOutlet"sv,
    "thermostat"sv, "radiator"sv, "floorDrain"sv, "ventilation"sv, "smokeDetector"sv, "diameter"sv,
    "damage"sv, "door"sv, "window"sv, "photoLink"sv)

#undef KORVANE_ENUM_NAMES

template <typename Enum>
std::string_view nameOf(Enum value)
{
    const auto index = static_cast<std::size_t>(value);
    const auto &names = EnumNames<Enum>::names;
    // A value outside the list gives an empty view instead of reading past the array. A negative
    // value is covered too, as it becomes a huge index.
    return index < names.size() ? names[index] : std::string_view();
}

} // namespace

// Matches the exact spelling, case included, so "Meter" gives nullopt while "meter" gives value 2.
template <typename Enum>
std::optional<Enum> enumFromName(std::string_view name)
{
    const auto &names = EnumNames<Enum>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) {
            return static_cast<Enum>(i);
        }
    }
    return std::nullopt;
}

// The template's body is visible only here, so each enum needs this explicit instantiation for
// other source files to link against it.
#define KORVANE_ENUM_FUNCTIONS(Enum)                                                               \
    std::string_view enumName(Enum value)                                                          \
    {                                                                                              \
        return nameOf(value);                                                                      \
    }                                                                                              \
    template std::optional<Enum> enumFromName<Enum>(std::string_view name);

// An enum needs an entry both here and in the name lists above.
KORVANE_ENUM_FUNCTIONS(MeasurementUnit)
KORVANE_ENUM_FUNCTIONS(MeasurementSource)
KORVANE_ENUM_FUNCTIONS(MeasurementLaserReference)
KORVANE_ENUM_FUNCTIONS(MeasurementAuditAction)
KORVANE_ENUM_FUNCTIONS(MeasurementDeviceKind)
KORVANE_ENUM_FUNCTIONS(MeasurementDeviceTransport)
KORVANE_ENUM_FUNCTIONS(SketchLineColor)
KORVANE_ENUM_FUNCTIONS(SketchLinePattern)
KORVANE_ENUM_FUNCTIONS(SketchLineVisualStyle)
KORVANE_ENUM_FUNCTIONS(SketchManualLineDecoration)
KORVANE_ENUM_FUNCTIONS(SketchMarkerKind)
KORVANE_ENUM_FUNCTIONS(SketchMarkerSymbol)

#undef KORVANE_ENUM_FUNCTIONS

} // namespace korvane
