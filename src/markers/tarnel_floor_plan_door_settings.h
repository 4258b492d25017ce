#pragma once

#include "base/json.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <span>

namespace korvane {

// The settings of a door symbol as the sibling program writes them under "doorSpec". Each
// string setting is one of these enumerations; the order of the values is the order of the
// wire values in the format, and `tarnelDoorEnumValue` tries them in that order.
enum class TarnelFloorPlanDoorType {
    wrapFrame,
    inlineFrame,
    glass,
    glassSwing,
    sliding,
    doubleLeaf,
    frontIntegrated,
    furniture,
};
enum class TarnelFloorPlanDoorOpening {
    leftInward,
    rightInward,
    leftOutward,
    rightOutward,
    bothWays,
    slidingLeft,
    slidingRight,
};
enum class TarnelFloorPlanWallAlignment { sideA, center, sideB };
enum class TarnelFloorPlanDoorSidelight { none, left, right, both };
enum class TarnelFloorPlanFrontDoorOpening { swing, swingStop, classic };
enum class TarnelFloorPlanDoorHinges { concealed, traditional };
enum class TarnelFloorPlanDoubleLeafMaterial { glass, glassAlu, paintedMdf };

// One value of a door enumeration: its name in code, its JSON text and the Slovenian label
// the marker dialog shows.
struct TarnelDoorEnumEntry
{
    QStringView name;
    QStringView wireValue;
    QStringView label;
};

// The values of a door enumeration in declaration order, and the enumeration's own name.
template <typename Enum>
std::span<const TarnelDoorEnumEntry> tarnelDoorEnumEntries();
template <typename Enum>
QStringView tarnelDoorEnumName();

#define KORVANE_DECLARE_DOOR_ENUM(Enum)                                                            \
    template <>                                                                                    \
    std::span<const TarnelDoorEnumEntry> tarnelDoorEnumEntries<Enum>();                            \
    template <>                                                                                    \
    QStringView tarnelDoorEnumName<Enum>();
KORVANE_DECLARE_DOOR_ENUM(TarnelFloorPlanDoorType)
KORVANE_DECLARE_DOOR_ENUM(TarnelFloorPlanDoorOpening)
KORVANE_DECLARE_DOOR_ENUM(TarnelFloorPlanWallAlignment)
KORVANE_DECLARE_DOOR_ENUM(TarnelFloorPlanDoorSidelight)
KORVANE_DECLARE_DOOR_ENUM(TarnelFloorPlanFrontDoorOpening)
KORVANE_DECLARE_DOOR_ENUM(TarnelFloorPlanDoorHinges)
KORVANE_DECLARE_DOOR_ENUM(TarnelFloorPlanDoubleLeafMaterial)
#undef KORVANE_DECLARE_DOOR_ENUM

template <typename Enum>
QString wireValue(Enum value)
{
    return tarnelDoorEnumEntries<Enum>()[static_cast<size_t>(value)].wireValue.toString();
}

template <typename Enum>
QString label(Enum value)
{
    return tarnelDoorEnumEntries<Enum>()[static_cast<size_t>(value)].label.toString();
}

// "TarnelFloorPlanDoorType.wrapFrame".
template <typename Enum>
QString debugName(Enum value)
{
    QString text = tarnelDoorEnumName<Enum>().toString();
    text += QLatin1Char('.');
    text += tarnelDoorEnumEntries<Enum>()[static_cast<size_t>(value)].name;
    return text;
}

// The first value whose wire value equals `raw` exactly (a JSON string, same case, not
// trimmed), else nothing.
template <typename Enum>
std::optional<Enum> tarnelDoorEnumValue(const Json &raw)
{
    if (!raw.is_string()) {
        return std::nullopt;
    }
    const QString text = qStringFromJson(raw);
    const auto entries = tarnelDoorEnumEntries<Enum>();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].wireValue == text) {
            return static_cast<Enum>(i);
        }
    }
    return std::nullopt;
}

// The parsed door symbol. Reading never fails: a missing or unknown setting draws as its
// default, and whatever was not understood stays in `extras`, so writing it back loses
// nothing the sibling program wrote.
struct TarnelFloorPlanDoorSettings
{
    TarnelFloorPlanDoorType type = TarnelFloorPlanDoorType::wrapFrame;
    TarnelFloorPlanDoorOpening opening = TarnelFloorPlanDoorOpening::leftInward;
    TarnelFloorPlanWallAlignment alignment = TarnelFloorPlanWallAlignment::center;
    double rotation = 0; // degrees as read, not reduced
    TarnelFloorPlanDoorSidelight sidelight = TarnelFloorPlanDoorSidelight::none;
    bool slidingGlass = false;
    bool hasTransom = false;
    TarnelFloorPlanFrontDoorOpening frontOpening = TarnelFloorPlanFrontDoorOpening::classic;
    TarnelFloorPlanDoorHinges hinges = TarnelFloorPlanDoorHinges::concealed;
    TarnelFloorPlanDoubleLeafMaterial doubleLeafMaterial =
        TarnelFloorPlanDoubleLeafMaterial::paintedMdf;

    // Whether the key held a recognised wire value.
    bool hasType = false;
    bool hasOpening = false;
    bool hasFrontOpening = false;
    bool hasHinges = false;
    bool hasDoubleLeafMaterial = false;

    // Every key of the input that was not taken, in input order: unknown keys, and known
    // keys whose value was not recognised.
    Json extras = Json::object();

    bool operator==(const TarnelFloorPlanDoorSettings &) const = default;

    // Any value is accepted; a value that is no object reads as an empty one.
    static TarnelFloorPlanDoorSettings fromJson(const Json &map);
    // Unknown keys first in their order, then the settings in their fixed order; the
    // rotation reduced, false flags and a "none" sidelight left out.
    Json toJson() const;

    // The rotation in [0, 360); 0 for a rotation that is no finite number.
    double normalizedRotation() const;
    // The opening as the marker dialog names it; doors that swing both ways name their hinge.
    QString openingLabel() const;
};

} // namespace korvane
