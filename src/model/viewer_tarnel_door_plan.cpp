/*
 * Reads prepared door plans from JSON, refuses malformed ones and writes accepted ones back.
 * Control runs downwards: the list parser measures the whole input and calls the plan reader per
 * entry, which calls the anchor reader, which uses small helpers for spec, glyph, survey and
 * numbers. Apart from a refused glyph, the first bad value ends the read through one throwing
 * helper, so callers get a fully checked result or none. Stored anchors are rebuilt from known
 * keys with defaults filled in, and their accessors rely on that. No state is kept between calls.
 */
#include "model/viewer_tarnel_door_plan.h"

#include "base/failure.h"
#include "base/sha256.h"
#include "base/text.h"
#include "model/record_checks_p.h"
#include "model/record_json_p.h"
#include "model/tarnel_icon_svg.h"

#include <QSet>

#include <cmath>

namespace korvane {

using namespace recordjson;

namespace {

// Failures go through the record readers' one helper.
[[noreturn]] void failDoorPlan(const char *message)
{
    checks::fail(message);
}

constexpr size_t kMaxDoors = 500;
constexpr size_t kMaxPlans = 40; // one per floor
// This figure bounds a single plan and also the whole list, so 40 plans together share the same 16
// MiB.
constexpr qsizetype kMaxPlanBytes = 16777216;
constexpr qsizetype kMaxIdentityLength = 100;
// Only a first gate on the length; validate() then decides through isSha256Hex whether the text is
// a digest.
constexpr qsizetype kMaxPlanShaLength = 64;
constexpr qsizetype kMaxDoorLabelLength = 80;
constexpr qsizetype kMaxTypeLength = 80;
// The door symbol is small settings data; these bounds keep a crafted one cheap to walk.
constexpr qsizetype kMaxDoorSpecBytes = 16384;
constexpr int kMaxDoorSpecValues = 512;
constexpr int kMaxDoorSpecDepth = 8;
constexpr qsizetype kMaxDoorSpecKeyLength = 100;
constexpr qsizetype kMaxDoorSpecTextLength = 4096;
constexpr qsizetype kMaxSurveyBytes = 65536;
constexpr size_t kMaxSurveyPhotos = 100;
constexpr qsizetype kMaxPhotoIdLength = 120;
constexpr double kMaxRotationDegrees = 360000;
constexpr double kDefaultSizeFraction = 0.055;

// A text of 1..maxLength code units that is not blank.
bool isTextWithin(const Json *value, qsizetype maxLength)
{
    // A null pointer stands for an absent key, so a required text that is missing, not a string,
    // blank or too long gives the same false.
    if (value == nullptr || !value->is_string()) {
        return false;
    }
    const QString text = qStringFromJson(*value);
    return text.size() <= maxLength && !isBlank(text);
}

bool isTextWithin(const QString &text, qsizetype maxLength)
{
    return text.size() <= maxLength && !isBlank(text);
}

// Size of a value as compact JSON, failing when it cannot be written as JSON at all.
qsizetype byteSizeOf(const Json &value)
{
    const std::optional<qsizetype> size = encodedJsonSize(value);
    if (!size) {
        failDoorPlan("Invalid prepared door JSON.");
    }
    return *size;
}

// Walks the spec recursively with one shared count, so the value limit holds for the whole tree
// and not per level. Containers count too and the root sits at depth 0: {"a":[1,2]} counts four
// values, with the numbers at depth 2. Depth 8 still passes, depth 9 fails.
void checkDoorSpecValue(const Json &value, int depth, int &count)
{
    // Counting comes before the descent, so a wide or deep spec is refused as soon as it crosses a
    // limit.
    if (++count > kMaxDoorSpecValues || depth > kMaxDoorSpecDepth) {
        failDoorPlan("Invalid prepared door spec.");
    }
    switch (value.type()) {
    case Json::value_t::object:
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (QString::fromStdString(it.key()).size() > kMaxDoorSpecKeyLength) {
                failDoorPlan("Invalid prepared door spec.");
            }
            checkDoorSpecValue(it.value(), depth + 1, count);
        }
        break;
    case Json::value_t::array:
        for (const Json &item : value) {
            checkDoorSpecValue(item, depth + 1, count);
        }
        break;
    case Json::value_t::number_float:
        // JSON text has no notation for infinity or NaN, so such a number could not be written
        // back.
        if (!std::isfinite(value.get<double>())) {
            failDoorPlan("Invalid door number.");
        }
        break;
    case Json::value_t::string:
        if (qStringFromJson(value).size() > kMaxDoorSpecTextLength) {
            failDoorPlan("Invalid door text.");
        }
        break;
    case Json::value_t::null:
    case Json::value_t::boolean:
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        break;
    default:
        // The kinds left over, such as binary data, have no place in plain JSON text.
        failDoorPlan("Invalid prepared door spec.");
    }
}

// The result points into the caller's object and is valid only as long as that object; null means
// there is no spec.
const Json *readDoorSpec(const Json &object)
{
    const Json *doorSymbol = member(object, "doorSpec");
    if (doorSymbol == nullptr) {
        return nullptr;
    }
    if (!doorSymbol->is_object() || byteSizeOf(*doorSymbol) > kMaxDoorSpecBytes) {
        failDoorPlan("Invalid prepared door spec.");
    }
    int count = 0;
    checkDoorSpecValue(*doorSymbol, 0, count);
    return doorSymbol;
}

// The glyph is decoration: one the whitelist refuses is left out, the door still counts.
const Json *readGlyph(const Json &object)
{
    const Json *glyph = member(object, "glyphSvg");
    if (glyph == nullptr || !glyph->is_string()) {
        return nullptr;
    }
    // Only a FormatException is turned into "no glyph"; anything else thrown still reaches the
    // caller.
    try {
        validateTarnelIconSvg(qStringFromJson(*glyph));
    } catch (const FormatException &) {
        return nullptr;
    }
    return glyph;
}

const Json *readSurvey(const Json &object)
{
    const Json *survey = member(object, "survey");
    if (survey == nullptr) {
        return nullptr;
    }
    // The order matters: operator[] on a const object needs the key to exist, so contains() must
    // come first. The comparison is numeric, so 1.0 passes as 1.
    const bool valid = survey->is_object() && survey->contains("schemaVersion")
        && (*survey)["schemaVersion"].is_number() && (*survey)["schemaVersion"] == 1
        && byteSizeOf(*survey) <= kMaxSurveyBytes;
    if (!valid) {
        failDoorPlan("Invalid prepared anchor survey.");
    }
    const Json *photoIds = member(*survey, "photoCaptureIds");
    // The photo list is optional, and a survey without one is accepted as it is.
    if (photoIds == nullptr) {
        return survey;
    }
    if (!photoIds->is_array() || photoIds->size() > kMaxSurveyPhotos) {
        failDoorPlan("Invalid prepared anchor photographs.");
    }
    QSet<QString> seen;
    for (const Json &photoId : *photoIds) {
        if (!isTextWithin(&photoId, kMaxPhotoIdLength)) {
            failDoorPlan("Invalid prepared anchor photographs.");
        }
        const QString id = qStringFromJson(photoId);
        if (seen.contains(id)) {
            failDoorPlan("Invalid prepared anchor photographs.");
        }
        seen.insert(id);
    }
    return survey;
}

// An empty fallback marks the key as required. Both bounds are inclusive, so x = 0 and x = 1 pass,
// and a fallback goes through the same range check as a value that was read.
double readGeometry(
    const Json &object, const char *key, std::optional<double> fallback, double min, double max)
{
    const Json *value = member(object, key);
    if (value == nullptr && !fallback) {
        failDoorPlan("Invalid prepared door geometry.");
    }
    if (value != nullptr && !value->is_number()) {
        failDoorPlan("Invalid prepared door geometry.");
    }
    const double number = value != nullptr ? value->get<double>() : *fallback;
    // NaN compares false with both bounds and would slip through the range test, hence the
    // separate finiteness check.
    if (!std::isfinite(number) || number < min || number > max) {
        failDoorPlan("Invalid prepared door geometry.");
    }
    return number;
}

// A missing kind means door, while a present but unknown one gives nullopt, so the caller can tell
// an omission from an error. A value that is not a string matches none of the names.
std::optional<ViewerTarnelAnchorKind> anchorKindFromName(const Json *value)
{
    if (value == nullptr || *value == "door") {
        return ViewerTarnelAnchorKind::door;
    }
    if (*value == "measure") {
        return ViewerTarnelAnchorKind::measure;
    }
    if (*value == "stairs") {
        return ViewerTarnelAnchorKind::stairs;
    }
    return std::nullopt;
}

} // namespace

// Inverse of anchorKindFromName for the three kinds. The final return serves door and keeps a
// result for a value outside the enum.
QString tarnelAnchorKindName(ViewerTarnelAnchorKind kind)
{
    switch (kind) {
    case ViewerTarnelAnchorKind::measure:
        return QStringLiteral("measure");
    case ViewerTarnelAnchorKind::stairs:
        return QStringLiteral("stairs");
    case ViewerTarnelAnchorKind::door:
        break;
    }
    return QStringLiteral("door");
}

// at() throws when the key is absent; fromJson stores "id" and "kind" for every anchor, which is
// what this method and kind() depend on.
QString ViewerTarnelDoor::id() const
{
    return qStringFromJson(json.at("id"));
}

ViewerTarnelAnchorKind ViewerTarnelDoor::kind() const
{
    return anchorKindFromName(&json.at("kind")).value_or(ViewerTarnelAnchorKind::door);
}

std::optional<Json> ViewerTarnelDoor::doorSettings() const
{
    const Json *doorSymbol = member(json, "doorSpec");
    return doorSymbol != nullptr ? std::optional<Json>(*doorSymbol) : std::nullopt;
}

QStringList ViewerTarnelDoor::photoCaptureIds() const
{
    const Json *survey = member(json, "survey");
    return survey != nullptr ? stringList(*survey, "photoCaptureIds") : QStringList();
}

// Checks all parts before building anything, so a throw leaves no half-made anchor. The order of
// the checks decides which message a value with several errors produces.
ViewerTarnelDoor ViewerTarnelDoor::fromJson(const Json &value)
{
    if (!value.is_object()) {
        failDoorPlan("Invalid prepared anchor.");
    }
    if (!isTextWithin(member(value, "id"), kMaxIdentityLength)
        || !isTextWithin(member(value, "label"), kMaxDoorLabelLength)) {
        failDoorPlan("Invalid prepared door identity.");
    }
    const std::optional<ViewerTarnelAnchorKind> kind = anchorKindFromName(member(value, "kind"));
    if (!kind) {
        failDoorPlan("Unknown prepared anchor kind.");
    }
    // For measure points and stairs the type, spec and glyph are neither checked nor stored, so a
    // bad "doorSpec" there does not fail the anchor. The survey is read for all kinds.
    const bool isDoor = *kind == ViewerTarnelAnchorKind::door;
    const Json *doorSettings = isDoor ? readDoorSpec(value) : nullptr;
    const Json *glyph = isDoor ? readGlyph(value) : nullptr;
    const Json *survey = readSurvey(value);
    const double x = readGeometry(value, "x", std::nullopt, 0, 1);
    const double y = readGeometry(value, "y", std::nullopt, 0, 1);
    const double rotation =
        readGeometry(value, "rotation", 0.0, -kMaxRotationDegrees, kMaxRotationDegrees);
    const double sizeFraction = readGeometry(value, "sizeFraction", kDefaultSizeFraction, 0.001, 1);
    const Json *type = isDoor ? member(value, "type") : nullptr;
    if (type != nullptr && !isTextWithin(type, kMaxTypeLength)) {
        failDoorPlan("Invalid prepared door identity.");
    }

    // Defaults are written out, so {"id":"a","label":"A","x":0.5,"y":0.5} is stored with kind
    // "door", rotation 0 and sizeFraction 0.055. It therefore compares equal to an entry that
    // spells out those same values.
    Json stored = Json::object();
    stored["id"] = value["id"];
    stored["label"] = value["label"];
    stored["kind"] = jsonString(tarnelAnchorKindName(*kind));
    stored["x"] = x;
    stored["y"] = y;
    stored["rotation"] = rotation;
    stored["sizeFraction"] = sizeFraction;
    if (type != nullptr) {
        stored["type"] = *type;
    }
    if (doorSettings != nullptr) {
        stored["doorSpec"] = *doorSettings;
    }
    if (glyph != nullptr) {
        stored["glyphSvg"] = *glyph;
    }
    if (survey != nullptr) {
        stored["survey"] = *survey;
    }
    return { std::move(stored) };
}

// Works on the fields and not on JSON, so it also covers plans put together in code. It checks the
// uniqueness of anchor ids but does not check the anchors' other contents again.
void ViewerTarnelDoorPlan::validate() const
{
    for (const QString *text : { &sourceCompanyId, &sourceProjectId, &floorId, &planRevision }) {
        if (!isTextWithin(*text, kMaxIdentityLength)) {
            failDoorPlan("Invalid prepared door identity.");
        }
    }
    if (!isSha256Hex(planSha256) || static_cast<size_t>(doors.size()) > kMaxDoors) {
        failDoorPlan("Invalid prepared door plan.");
    }
    QSet<QString> ids;
    for (const ViewerTarnelDoor &door : doors) {
        const QString id = door.id();
        if (ids.contains(id)) {
            failDoorPlan("Invalid prepared door plan.");
        }
        ids.insert(id);
    }
}

ViewerTarnelDoorPlan ViewerTarnelDoorPlan::withoutDoors() const
{
    ViewerTarnelDoorPlan plan = *this;
    plan.doors.clear();
    return plan;
}

ViewerTarnelDoorPlan ViewerTarnelDoorPlan::fromJson(const Json &value)
{
    // member() is asked only once the value is known to be an object; anything else leaves both
    // pointers null and fails below.
    const Json *schema = value.is_object() ? member(value, "schemaVersion") : nullptr;
    const Json *doors = value.is_object() ? member(value, "doors") : nullptr;
    // The cheap tests stand first, so the size of the whole value is worked out only for something
    // shaped like a plan.
    if (schema == nullptr || !schema->is_number() || *schema != 1 || doors == nullptr
        || !doors->is_array() || doors->size() > kMaxDoors || byteSizeOf(value) > kMaxPlanBytes) {
        failDoorPlan("Invalid prepared door plan.");
    }
    ViewerTarnelDoorPlan plan;
    QSet<QString> ids;
    for (const Json &entry : *doors) {
        if (!entry.is_object()) {
            failDoorPlan("Invalid prepared anchor.");
        }
        if (!isTextWithin(member(entry, "id"), kMaxIdentityLength)) {
            failDoorPlan("Invalid prepared door identity.");
        }
        // The id is checked and compared before the full read, so a repeated one gets its own
        // message here instead of the general one from validate().
        const QString id = qStringFromJson(entry["id"]);
        if (ids.contains(id)) {
            failDoorPlan("Duplicate prepared anchor.");
        }
        ids.insert(id);
        plan.doors.append(ViewerTarnelDoor::fromJson(entry));
    }
    // These checks must precede the reads below, which index the keys without testing that they
    // exist.
    for (const char *key : { "sourceCompanyId", "sourceProjectId", "floorId", "planRevision" }) {
        if (!isTextWithin(member(value, key), kMaxIdentityLength)) {
            failDoorPlan("Invalid prepared door identity.");
        }
    }
    if (!isTextWithin(member(value, "planSha256"), kMaxPlanShaLength)) {
        failDoorPlan("Invalid prepared door identity.");
    }
    plan.sourceCompanyId = qStringFromJson(value["sourceCompanyId"]);
    plan.sourceProjectId = qStringFromJson(value["sourceProjectId"]);
    plan.floorId = qStringFromJson(value["floorId"]);
    plan.planSha256 = qStringFromJson(value["planSha256"]);
    plan.planRevision = qStringFromJson(value["planRevision"]);
    // Adds what the loops above leave open, above all the exact form of planSha256.
    plan.validate();
    return plan;
}

// Writes the same keys that fromJson requires, including the schema version it compares with 1.
Json ViewerTarnelDoorPlan::toJson() const
{
    Json doorList = Json::array();
    for (const ViewerTarnelDoor &door : doors) {
        doorList.push_back(door.toJson());
    }
    return { { "schemaVersion", 1 }, { "sourceCompanyId", jsonString(sourceCompanyId) },
        { "sourceProjectId", jsonString(sourceProjectId) }, { "floorId", jsonString(floorId) },
        { "planSha256", jsonString(planSha256) }, { "planRevision", jsonString(planRevision) },
        { "doors", std::move(doorList) } };
}

// The count and byte limits apply before any plan is read. One bad plan throws and discards the
// whole list.
QList<ViewerTarnelDoorPlan> parseViewerTarnelDoorPlans(const Json &value)
{
    if (!value.is_array() || value.size() > kMaxPlans || byteSizeOf(value) > kMaxPlanBytes) {
        failDoorPlan("Invalid prepared door plans.");
    }
    QList<ViewerTarnelDoorPlan> plans;
    QSet<QString> floors;
    for (const Json &entry : value) {
        if (!entry.is_object()) {
            failDoorPlan("Invalid prepared door plan.");
        }
        ViewerTarnelDoorPlan plan = ViewerTarnelDoorPlan::fromJson(entry);
        // Only floorId is compared, so two plans with the same floor id clash even when their
        // project or company ids differ.
        if (floors.contains(plan.floorId)) {
            failDoorPlan("Duplicate prepared door floor.");
        }
        floors.insert(plan.floorId);
        plans.append(std::move(plan));
    }
    return plans;
}

} // namespace korvane
