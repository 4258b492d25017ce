/*
 * Converts door settings to and from a JSON object and derives their rotation and opening text,
 * while letting values it can't read survive a round trip. fromJson starts with a copy of the
 * whole input as extras and strikes out each key it understands, so unknown keys and unrecognised
 * values remain there. toJson starts from those extras and adds the typed fields around them. The
 * enum tables reach the shared enum helpers through the template specialisations made by the
 * macro, and reading and writing both depend on these.
 */
#include "markers/tarnel_floor_plan_door_settings.h"

#include <cmath>

namespace korvane {

namespace {

// The arrays at namespace scope live as long as the program, which the spans handed out by the
// specialisations below rely on, as a span doesn't own its entries.
constexpr TarnelDoorEnumEntry kDoorTypes[] = {
    { u"wrapFrame", u"wrap_frame", u"Klasični podboj" },
    { u"inlineFrame", u"inline_frame", u"ALU podboj (Inline)" },
    { u"glass", u"glass", u"Steklena vrata" },
    { u"glassSwing", u"glass_swing", u"Steklena nihajna vrata" },
    { u"sliding", u"sliding", u"Drsna vrata" },
    { u"doubleLeaf", u"double_leaf", u"Dvokrilna vrata" },
    { u"frontIntegrated", u"front_integrated", u"Pohištveno integrirana vrata" },
    { u"furniture", u"furniture", u"Pohištvena vrata" },
};
constexpr TarnelDoorEnumEntry kDoorOpenings[] = {
    { u"leftInward", u"left_inward", u"Levo navznoter" },
    { u"rightInward", u"right_inward", u"Desno navznoter" },
    { u"leftOutward", u"left_outward", u"Levo navzven" },
    { u"rightOutward", u"right_outward", u"Desno navzven" },
    { u"bothWays", u"both_ways", u"V obe smeri" },
    { u"slidingLeft", u"sliding_left", u"Drsno v levo" },
    { u"slidingRight", u"sliding_right", u"Drsno v desno" },
};
constexpr TarnelDoorEnumEntry kWallAlignments[] = {
    { u"sideA", u"side_a", u"Stran A" },
    { u"center", u"center", u"Sredina stene" },
    { u"sideB", u"side_b", u"Stran B" },
};
constexpr TarnelDoorEnumEntry kSidelights[] = {
    { u"none", u"none", u"Brez" },
    { u"left", u"left", u"Levo" },
    { u"right", u"right", u"Desno" },
    { u"both", u"both", u"Obojestransko" },
};
constexpr TarnelDoorEnumEntry kFrontOpenings[] = {
    { u"swing", u"swing", u"Nihajna vrata" },
    { u"swingStop", u"swing_stop", u"Nihajna vrata Stop" },
    { u"classic", u"classic", u"Klasično odpiranje" },
};
constexpr TarnelDoorEnumEntry kHinges[] = {
    { u"concealed", u"concealed", u"Skriti tečaji" },
    { u"traditional", u"traditional", u"Klasični tečaji" },
};
constexpr TarnelDoorEnumEntry kDoubleLeafMaterials[] = {
    { u"glass", u"glass", u"Steklena" },
    { u"glassAlu", u"glass_alu", u"Steklena - Alu" },
    { u"paintedMdf", u"painted_mdf", u"MDF barvana" },
};

// Reads one enumerated key: a recognised value is taken and its key leaves the extras.
template <typename Enum>
std::optional<Enum> takeEnum(const Json &map, const char *key, Json &extras)
{
    const auto found = map.find(key);
    if (found == map.end()) {
        return std::nullopt;
    }
    // An unrecognised value gives nullopt just as a missing key does, but its key stays in the
    // extras, so toJson can write it back unchanged.
    const std::optional<Enum> value = tarnelDoorEnumValue<Enum>(*found);
    if (value) {
        extras.erase(key);
    }
    return value;
}

// Takes real JSON booleans and nothing else: a 1 or the text "true" gives nullopt and stays in the
// extras.
std::optional<bool> takeBool(const Json &map, const char *key, Json &extras)
{
    const auto found = map.find(key);
    if (found == map.end() || !found->is_boolean()) {
        return std::nullopt;
    }
    // `found` points into `map`, not into the copy being edited, so it is still valid for the read
    // after this erase.
    extras.erase(key);
    return found->get<bool>();
}

std::optional<double> takeRotation(const Json &map, Json &extras)
{
    const auto found = map.find("rotation");
    if (found == map.end() || !found->is_number()) {
        return std::nullopt;
    }
    const double rotation = found->get<double>();
    // A NaN or infinity would spoil the later remainder arithmetic, so the field keeps its
    // default.
    if (!std::isfinite(rotation)) {
        return std::nullopt;
    }
    extras.erase("rotation");
    return rotation;
}

// The remainder of `value` by `divisor`, never negative.
double flooredRemainder(double value, double divisor)
{
    // fmod keeps the sign of the value: -90 by 360 gives -90, which the next line lifts to 270.
    // The divisor must be positive for this to hold.
    const double remainder = std::fmod(value, divisor);
    return remainder < 0 ? remainder + divisor : remainder;
}

// Writes a setting that has a presence flag: the kept unrecognised value where there is one,
// else the recognised one, else nothing.
template <typename Enum>
void writeEnum(Json &out, const char *key, bool present, Enum value)
{
    // The extras win over the field. Code that assigns a recognised value to a setting read as
    // unrecognised must also drop the key from the extras, or the old value is written.
    if (out.contains(key)) {
        return; // the copy of the extras already holds the kept value in its place
    }
    if (present) {
        out[key] = jsonString(wireValue(value));
    }
}

} // namespace

// Defines the entry table and the type name for one enum; the empty u"" joined to the stringised
// name makes the whole literal UTF-16.
#define KORVANE_DEFINE_DOOR_ENUM(Enum, table)                                                      \
    template <>                                                                                    \
    std::span<const TarnelDoorEnumEntry> tarnelDoorEnumEntries<Enum>()                             \
    {                                                                                              \
        return table;                                                                              \
    }                                                                                              \
    template <>                                                                                    \
    QStringView tarnelDoorEnumName<Enum>()                                                         \
    {                                                                                              \
        return u"" #Enum;                                                                          \
    }
KORVANE_DEFINE_DOOR_ENUM(TarnelFloorPlanDoorType, kDoorTypes)
KORVANE_DEFINE_DOOR_ENUM(TarnelFloorPlanDoorOpening, kDoorOpenings)
KORVANE_DEFINE_DOOR_ENUM(TarnelFloorPlanWallAlignment, kWallAlignments)
KORVANE_DEFINE_DOOR_ENUM(TarnelFloorPlanDoorSidelight, kSidelights)
KORVANE_DEFINE_DOOR_ENUM(TarnelFloorPlanFrontDoorOpening, kFrontOpenings)
KORVANE_DEFINE_DOOR_ENUM(TarnelFloorPlanDoorHinges, kHinges)
KORVANE_DEFINE_DOOR_ENUM(TarnelFloorPlanDoubleLeafMaterial, kDoubleLeafMaterials)
#undef KORVANE_DEFINE_DOOR_ENUM

TarnelFloorPlanDoorSettings TarnelFloorPlanDoorSettings::fromJson(const Json &map)
{
    TarnelFloorPlanDoorSettings doorSettings;
    // Anything but an object, null and arrays included, yields plain defaults, and the input isn't
    // kept in the extras.
    if (!map.is_object()) {
        return doorSettings;
    }
    // JSON object keys are always text, so every entry may stay in the extras; values are
    // values, and const copies are as frozen as a record gets.
    Json extras = map;
    // The presence flag tells a value that was read from the default, so a map without "type"
    // doesn't gain one when written back.
    if (const auto value = takeEnum<TarnelFloorPlanDoorType>(map, "type", extras)) {
        doorSettings.type = *value;
        doorSettings.hasType = true;
    }
    if (const auto value = takeEnum<TarnelFloorPlanDoorOpening>(map, "opening", extras)) {
        doorSettings.opening = *value;
        doorSettings.hasOpening = true;
    }
    // Alignment has no presence flag: after reading, a missing key can't be told from one that
    // names the default.
    if (const auto value = takeEnum<TarnelFloorPlanWallAlignment>(map, "alignment", extras)) {
        doorSettings.alignment = *value;
    }
    if (const auto value = takeRotation(map, extras)) {
        doorSettings.rotation = *value;
    }
    if (const auto value = takeEnum<TarnelFloorPlanDoorSidelight>(map, "sidelight", extras)) {
        doorSettings.sidelight = *value;
    }
    if (const auto value = takeBool(map, "sliding_glass", extras)) {
        doorSettings.slidingGlass = *value;
    }
    if (const auto value = takeBool(map, "has_transom", extras)) {
        doorSettings.hasTransom = *value;
    }
    if (const auto value =
            takeEnum<TarnelFloorPlanFrontDoorOpening>(map, "front_opening", extras)) {
        doorSettings.frontOpening = *value;
        doorSettings.hasFrontOpening = true;
    }
    if (const auto value = takeEnum<TarnelFloorPlanDoorHinges>(map, "hinges", extras)) {
        doorSettings.hinges = *value;
        doorSettings.hasHinges = true;
    }
    if (const auto value =
            takeEnum<TarnelFloorPlanDoubleLeafMaterial>(map, "double_leaf_material", extras)) {
        doorSettings.doubleLeafMaterial = *value;
        doorSettings.hasDoubleLeafMaterial = true;
    }
    // Moved in last, once the recognised keys are gone; what is left is what toJson will repeat.
    doorSettings.extras = std::move(extras);
    return doorSettings;
}

Json TarnelFloorPlanDoorSettings::toJson() const
{
    Json out = extras;
    writeEnum(out, "type", hasType, type);
    writeEnum(out, "opening", hasOpening, opening);
    writeEnum(out, "double_leaf_material", hasDoubleLeafMaterial, doubleLeafMaterial);
    writeEnum(out, "front_opening", hasFrontOpening, frontOpening);
    writeEnum(out, "hinges", hasHinges, hinges);
    // Passing true writes the alignment even when the input had none, unless the extras hold an
    // unrecognised one.
    writeEnum(out, "alignment", true, alignment);
    // The angle is written normalised, so -90 read in comes out as 270; a rotation that couldn't
    // be read is kept as it was.
    if (!out.contains("rotation")) {
        out["rotation"] = normalizedRotation();
    }
    // False is expressed by leaving the key out, so an explicit false in the input isn't repeated.
    // Unlike writeEnum, a true here replaces a value kept in the extras, and the transom and
    // sidelight below work the same way.
    if (slidingGlass) {
        out["sliding_glass"] = true;
    }
    if (hasTransom) {
        out["has_transom"] = true;
    }
    if (sidelight != TarnelFloorPlanDoorSidelight::none) {
        out["sidelight"] = jsonString(wireValue(sidelight));
    }
    return out;
}

double TarnelFloorPlanDoorSettings::normalizedRotation() const
{
    // The field can be set without passing through takeRotation, so it is checked again here. For
    // finite angles the result is at least 0 and below 360: -450 leaves -90, becomes 270, then
    // 630, and ends at 270.
    if (!std::isfinite(rotation)) {
        return 0;
    }
    // Twice, as the sibling program does: the first remainder of a tiny negative angle
    // rounds up to exactly 360, which the second brings back to 0.
    return flooredRemainder(flooredRemainder(rotation, 360) + 360, 360);
}

QString TarnelFloorPlanDoorSettings::openingLabel() const
{
    // For these doors the opening tells the hinge side rather than the direction. A
    // front-integrated door counts unless its front opening is classic.
    const bool swingsBothWays = type == TarnelFloorPlanDoorType::glassSwing
        || (type == TarnelFloorPlanDoorType::frontIntegrated
            && frontOpening != TarnelFloorPlanFrontDoorOpening::classic);
    if (!swingsBothWays) {
        return label(opening);
    }
    // Inward and outward give the same text here, and an opening that isn't one of the two
    // right-hand ones, such as bothWays, reads as hinged on the left.
    const bool hingeRight = opening == TarnelFloorPlanDoorOpening::rightInward
        || opening == TarnelFloorPlanDoorOpening::rightOutward;
    return hingeRight ? QStringLiteral("Tečaj desno · v obe smeri")
                      : QStringLiteral("Tečaj levo · v obe smeri");
}

} // namespace korvane
