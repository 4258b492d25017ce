/*
 * Reads, checks, stores and applies user edits to floor-plan markers: added markers, patches keyed
 * by marker id, source markers and default sizes per kind. fromJson() is the way in for edits: it
 * checks shape, limits, each entry and the patched result, and only then builds the lookups. The
 * result sits behind a shared pointer to const data, so copies are cheap and renaming photo ids
 * makes a new value instead of altering the old one. apply() takes one marker at a time and lays
 * details, source override and patch over it. The checks report through fail() and rely on it not
 * returning, because the lines after it use pointers it has just ruled out as null.
 */
#include "model/floor_plan_edits.h"

#include "base/failure.h"
#include "base/text.h"
#include "model/record_checks_p.h"

#include <QRegularExpression>

#include <array>
#include <cmath>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace korvane {

// Limits of the edits value. They bound the cost of reading, freezing and re-reading it.
namespace {
using checks::fail;

constexpr std::size_t kMaxAdditions = 500;
constexpr std::size_t kMaxPatches = 2000;
constexpr std::size_t kMaxSources = 1000;
constexpr qsizetype kMaxEncodedBytes = 1048576;
constexpr qsizetype kMaxMarkerIdLength = 160;
constexpr qsizetype kMaxNonRoomMarkerIdLength = 100; // door, measure and stairs markers
constexpr qsizetype kMaxLabelLength = 80;
constexpr qsizetype kMaxRoomTextLength = 240; // roomName and roomIconKey
constexpr qsizetype kMaxDoorSettingLength = 160;
constexpr qsizetype kMaxRoomIdLength = 160;
constexpr qsizetype kMaxGlyphSvgLength = 40000;
constexpr double kMaxSizeFraction = 4;
constexpr qint64 kMaxRoomNumber = 100000;
constexpr qint64 kMaxStairsNumber = 9999;
constexpr qint64 kMaxStepCount = 300;
constexpr qsizetype kMaxDoorDescriptionLength = 100;
constexpr qsizetype kMaxOtherDescriptionLength = 80;
constexpr std::size_t kMaxReadings = 100;
constexpr qsizetype kMaxReadingIdLength = 200;
constexpr double kMaxReadingMm = 100000;
constexpr double kMaxFloorBuildUpMm = 1000;
constexpr std::size_t kMaxPhotoCaptureIds = 100;
constexpr std::size_t kMinOutlineVertices = 3;
constexpr std::size_t kMaxOutlineVertices = 256;
constexpr double kMaxOutlineCoordinate = 100000000;

// The order must match the enumerators of FloorPlanMarkerKind: fromJson() casts an index into this
// array to the enum and toJson() casts it back to find the name.
constexpr std::array<std::string_view, 4> kKindNames{ "door", "measure", "stairs", "room" };
// A patch with any other key is refused, so a patch cannot change a marker's id, kind, details or
// survey. remapPhotoTargets() depends on this when it leaves the patches alone.
constexpr std::array<std::string_view, 8> kPatchKeys{ "x", "y", "deleted", "doorSpec", "rotation",
    "roomName", "roomIconKey", "label" };
constexpr std::array<std::string_view, 7> kDoorSettings{ "type", "opening", "alignment",
    "front_opening", "hinges", "double_leaf_material", "sidelight" };
constexpr std::array<std::string_view, 2> kDoorFlags{ "sliding_glass", "has_transom" };
// apply() copies details to the top level of a marker, so a key added here must not clash with a
// marker field of another meaning.
constexpr std::array<std::string_view, 4> kDetailKeys{ "number", "description", "stairsType",
    "stepCount" };
constexpr std::array<std::string_view, 5> kStairsTypes{ "straight", "quarter_turn", "half_turn",
    "spiral", "curved" };
constexpr std::array<std::string_view, 3> kReadingPolicies{ "minimum", "maximum", "selected" };
constexpr std::array<std::string_view, 3> kFloorReferences{ "unknown", "unfinished_surface",
    "finished_floor" };

template <std::size_t N>
bool isOneOf(const std::array<std::string_view, N> &names, std::string_view name)
{
    for (std::string_view candidate : names) {
        if (candidate == name) {
            return true;
        }
    }
    return false;
}

// Gives null only when the key is missing; a JSON null comes back as a pointer to that null. The
// pointer refers into `object` and is good only while that object lives and is not restructured.
const Json *fieldOrNull(const Json &object, std::string_view key)
{
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

bool isPresent(const Json *value)
{
    return value && !value->is_null();
}

// The value under `key` unless it is missing or null: optional keys treat null as absent
// (only a marker's position counts as given when null).
const Json *presentField(const Json &object, std::string_view key)
{
    const Json *value = fieldOrNull(object, key);
    return isPresent(value) ? value : nullptr;
}

QString text(const Json &value)
{
    return qStringFromJson(value);
}

// Length of a JSON text in UTF-16 code units, the unit of every limit.
qsizetype textLength(const Json &value)
{
    return text(value).size();
}

// A missing key, a JSON null and any other type all give false, so this also serves as the
// "required" check for text fields.
bool isTextOfLength(const Json *value, qsizetype min, qsizetype max)
{
    if (!value || !value->is_string()) {
        return false;
    }
    const qsizetype length = textLength(*value);
    return length >= min && length <= max;
}

bool isFiniteNumber(const Json *value)
{
    return value && value->is_number() && std::isfinite(value->get<double>());
}

// Looks at the stored JSON type, not the value: 3 passes, but 3.0 is held as a float and does not.
bool isInteger(const Json *value)
{
    return value && (value->is_number_integer() || value->is_number_unsigned());
}

// `max` must not be negative, since it is cast to unsigned for the first comparison.
bool isIntegerIn(const Json *value, qint64 min, qint64 max)
{
    if (!isInteger(value)) {
        return false;
    }
    // Values beyond the signed range have to be ruled out before get<qint64>():
    // 18446744073709551615 would turn into -1 and then be compared as a small number.
    if (value->is_number_unsigned()
        && value->get<std::uint64_t>() > static_cast<std::uint64_t>(max)) {
        return false;
    }
    const qint64 number = value->get<qint64>();
    return number >= min && number <= max;
}

// Zero is refused and 4 itself is allowed. A null pointer or JSON null gives false, so apply() can
// call this without looking for the field first.
bool isValidSizeFraction(const Json *value)
{
    return isFiniteNumber(value) && value->get<double>() > 0
        && value->get<double>() <= kMaxSizeFraction;
}

// Stricter than the length limit its callers also check: an empty key or one of 200 letters is
// within 0 to 240 but fails the pattern.
bool isRoomIconKey(const Json &value)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9][a-z0-9._-]{0,159}$"));
    return value.is_string() && pattern.match(text(value)).hasMatch();
}

// A marker id: a text that is not blank, has no white space at its ends and is not too long.
bool isMarkerIdentity(const Json &value)
{
    if (!value.is_string()) {
        return false;
    }
    const QString id = text(value);
    return !id.isEmpty() && trimmedText(id) == id && id.size() <= kMaxMarkerIdLength;
}

void requireEditObject(const Json &value)
{
    if (!value.is_object()) {
        fail("Invalid floor-plan marker fields.");
    }
}

// Whether the value can be written as JSON text: finite numbers and UTF-8 text only.
bool isValidUtf8(const std::string &bytes)
{
    // fromRawData() does not copy, so `data` may only be used while `bytes` is alive, which holds
    // within this function.
    const QByteArray data =
        QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // Malformed sequences decode to the replacement character, which encodes as three other bytes.
    // A lone byte FF thus returns as EF BF BD and the comparison fails.
    const QString decoded = QString::fromUtf8(data);
    return decoded.toUtf8() == data;
}

// Walks the whole tree, object keys included, and stops at the first bad item. Binary and
// discarded values have no JSON form; null, booleans and integers always do.
bool isEncodable(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::number_float:
        return std::isfinite(value.get<double>());
    case Json::value_t::string:
        return isValidUtf8(value.get_ref<const std::string &>());
    case Json::value_t::binary:
    case Json::value_t::discarded:
        return false;
    case Json::value_t::array:
        for (const Json &item : value) {
            if (!isEncodable(item)) {
                return false;
            }
        }
        return true;
    case Json::value_t::object:
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!isValidUtf8(it.key()) || !isEncodable(it.value())) {
                return false;
            }
        }
        return true;
    default:
        return true;
    }
}

// Only the listed settings are checked, and each may be missing or null. Other keys in the object
// are not looked at and stay in the stored entry.
void validateDoorSpec(const Json &doorSpec)
{
    requireEditObject(doorSpec);
    for (std::string_view key : kDoorSettings) {
        const Json *setting = presentField(doorSpec, key);
        if (setting && !isTextOfLength(setting, 1, kMaxDoorSettingLength)) {
            fail("Invalid floor-plan door setting.");
        }
    }
    for (std::string_view key : kDoorFlags) {
        const Json *flag = presentField(doorSpec, key);
        if (flag && !flag->is_boolean()) {
            fail("Invalid floor-plan door flag.");
        }
    }
    // This is the door spec's own rotation, separate from the marker's `rotation` that
    // validatePatch() checks. Any finite angle is accepted, with no range.
    const Json *rotation = presentField(doorSpec, "rotation");
    if (rotation && !isFiniteNumber(rotation)) {
        fail("Invalid floor-plan door rotation.");
    }
}

// Checks the keys a patch may carry; whole markers pass the same check.
void validatePatch(const Json &entry)
{
    for (std::string_view key : { std::string_view("x"), std::string_view("y") }) {
        // Uses fieldOrNull() on purpose: an explicit null position reaches the number check and is
        // refused, whereas a null in the optional fields below passes as absent. Both 0 and 1 are
        // valid positions.
        const Json *coordinate = fieldOrNull(entry, key);
        if (coordinate
            && (!isFiniteNumber(coordinate) || coordinate->get<double>() < 0
                || coordinate->get<double>() > 1)) {
            fail("Invalid floor-plan marker position.");
        }
    }
    const Json *deleted = presentField(entry, "deleted");
    const Json *rotation = presentField(entry, "rotation");
    if ((deleted && !deleted->is_boolean()) || (rotation && !isFiniteNumber(rotation))) {
        fail("Invalid floor-plan marker configuration.");
    }
    if (const Json *doorSpec = presentField(entry, "doorSpec")) {
        validateDoorSpec(*doorSpec);
    }
    const Json *label = presentField(entry, "label");
    const Json *roomName = presentField(entry, "roomName");
    const Json *roomIconKey = presentField(entry, "roomIconKey");
    // A label must hold some visible text, while a room name may be empty. An empty icon key
    // passes this length check and is then refused by the pattern below.
    if ((label && (!isTextOfLength(label, 1, kMaxLabelLength) || isBlank(text(*label))))
        || (roomName && !isTextOfLength(roomName, 0, kMaxRoomTextLength))
        || (roomIconKey && !isTextOfLength(roomIconKey, 0, kMaxRoomTextLength))) {
        fail("Invalid floor-plan marker label.");
    }
    if (roomIconKey && !isRoomIconKey(*roomIconKey)) {
        fail("Invalid floor-plan room icon.");
    }
}

// An outline may be missing, null or an empty array. Otherwise it needs 3 to 256 vertices, so one
// or two points are refused.
void validateOutline(const Json *outline)
{
    if (!isPresent(outline)) {
        return;
    }
    if (!outline->is_array() || outline->size() > kMaxOutlineVertices
        || (!outline->empty() && outline->size() < kMinOutlineVertices)) {
        fail("Invalid floor-plan room outline.");
    }
    for (const Json &vertex : *outline) {
        requireEditObject(vertex);
        for (auto it = vertex.begin(); it != vertex.end(); ++it) {
            if (it.key() != "x" && it.key() != "y") {
                fail("Invalid floor-plan room outline fields.");
            }
        }
        for (std::string_view key : { std::string_view("x"), std::string_view("y") }) {
            const Json *coordinate = fieldOrNull(vertex, key);
            // Both coordinates are required. Unlike a marker's position they are not held to 0 to
            // 1: negative and large values pass up to the limit, so a shape may reach outside that
            // range.
            if (!isFiniteNumber(coordinate)
                || std::fabs(coordinate->get<double>()) > kMaxOutlineCoordinate) {
                fail("Invalid floor-plan room outline vertex.");
            }
        }
    }
}

// Rooms may not carry details at all. For the other kinds `number` and `description` are required,
// `stairsType` is required for stairs, and a non-null `stepCount` is accepted for stairs only.
void validateDetails(const Json &details, std::string_view kind)
{
    requireEditObject(details);
    const auto invalid = [] { fail("Invalid floor-plan marker details."); };
    if (kind == "room") {
        invalid();
    }
    for (auto it = details.begin(); it != details.end(); ++it) {
        if (!isOneOf(kDetailKeys, it.key())) {
            invalid();
        }
    }
    const bool stairs = kind == "stairs";
    // The upper bound depends on the kind: 10000 is a valid number for a door but is refused for
    // stairs, which end at 9999.
    if (!isIntegerIn(
            fieldOrNull(details, "number"), 1, stairs ? kMaxStairsNumber : kMaxRoomNumber)) {
        invalid();
    }
    const Json *description = fieldOrNull(details, "description");
    const qsizetype maxDescription =
        kind == "door" ? kMaxDoorDescriptionLength : kMaxOtherDescriptionLength;
    // The length check comes first because it also rules out a null `description` before it is
    // dereferenced. Doors and measures may have an empty description; stairs may not have a blank
    // one.
    if (!isTextOfLength(description, 0, maxDescription)
        || (stairs && isBlank(text(*description)))) {
        invalid();
    }
    const Json *stairsType = fieldOrNull(details, "stairsType");
    if (stairs
        && (!stairsType || !stairsType->is_string()
            || !isOneOf(kStairsTypes, stairsType->get_ref<const std::string &>()))) {
        invalid();
    }
    if (const Json *stepCount = presentField(details, "stepCount")) {
        if (!stairs || !isIntegerIn(stepCount, 1, kMaxStepCount)) {
            invalid();
        }
    }
}

// Called once for widths and once for heights. Readings and policy are each optional, and neither
// requires the other.
void validateReadings(const Json &survey, std::string_view readingsKey, std::string_view policyKey)
{
    const Json *readings = fieldOrNull(survey, readingsKey);
    const Json *policy = fieldOrNull(survey, policyKey);
    const bool readingsOk =
        !isPresent(readings) || (readings->is_array() && readings->size() <= kMaxReadings);
    const bool policyOk = !isPresent(policy)
        || (policy->is_string()
            && isOneOf(kReadingPolicies, policy->get_ref<const std::string &>()));
    if (!readingsOk || !policyOk) {
        fail("Invalid floor-plan source readings.");
    }
    if (!isPresent(readings)) {
        return;
    }
    // Ids must be unique within one list only: the set is new for each call, so a width and a
    // height reading may share an id.
    std::unordered_set<std::string> seenIds;
    for (const Json &reading : *readings) {
        requireEditObject(reading);
        const Json *id = fieldOrNull(reading, "id");
        const Json *valueMm = fieldOrNull(reading, "valueMm");
        // The insert stands last so that it runs only for an id already known to be text. A
        // reading of 0 mm is refused; 100000 mm is still accepted.
        if (!isTextOfLength(id, 1, kMaxReadingIdLength) || !isFiniteNumber(valueMm)
            || valueMm->get<double>() <= 0 || valueMm->get<double>() > kMaxReadingMm
            || !seenIds.insert(id->get<std::string>()).second) {
            fail("Invalid floor-plan source reading.");
        }
    }
}

void validateSurvey(const Json &survey)
{
    requireEditObject(survey);
    const Json *version = fieldOrNull(survey, "schemaVersion");
    // Compared as a double, so 1 and 1.0 are both accepted as the version.
    if (!isFiniteNumber(version) || version->get<double>() != 1) {
        fail("Invalid floor-plan source survey.");
    }
    validateReadings(survey, "widthReadings", "widthPolicy");
    validateReadings(survey, "heightReadings", "heightPolicy");

    const auto invalid = [] { fail("Invalid floor-plan source survey context."); };
    const Json *floorReference = fieldOrNull(survey, "measurementFloorReference");
    if (isPresent(floorReference)
        && (!floorReference->is_string()
            || !isOneOf(kFloorReferences, floorReference->get_ref<const std::string &>()))) {
        invalid();
    }
    const Json *buildUp = fieldOrNull(survey, "floorBuildUpMm");
    if (isPresent(buildUp)
        && (!isFiniteNumber(buildUp) || buildUp->get<double>() < 0
            || buildUp->get<double>() > kMaxFloorBuildUpMm)) {
        invalid();
    }
    const Json *photoIds = fieldOrNull(survey, "photoCaptureIds");
    if (isPresent(photoIds)) {
        if (!photoIds->is_array() || photoIds->size() > kMaxPhotoCaptureIds) {
            invalid();
        }
        // A repeated photo id is an error here, which is why remapSurvey() drops the duplicates
        // that renaming can create.
        std::unordered_set<std::string> seen;
        for (const Json &id : *photoIds) {
            if (!id.is_string() || !seen.insert(id.get<std::string>()).second) {
                invalid();
            }
        }
    }
}

// Checks what a room needs beyond the common fields. `roomId` and the two outlines are optional;
// name, icon key and size fraction must be there, though the name may be empty.
void validateRoom(const Json &marker)
{
    const Json *number = fieldOrNull(marker, "number");
    const Json *label = fieldOrNull(marker, "label");
    const Json *roomName = fieldOrNull(marker, "roomName");
    const Json *roomIconKey = fieldOrNull(marker, "roomIconKey");
    const Json *roomId = fieldOrNull(marker, "roomId");
    const bool numberOk = isIntegerIn(number, 1, kMaxRoomNumber);
    // The label is tied to the number: number 12 requires exactly "P12". Testing `numberOk` first
    // keeps a missing number from being dereferenced.
    const bool labelOk = numberOk && label && label->is_string()
        && text(*label) == QStringLiteral("P%1").arg(number->get<qint64>());
    // Only the presence of `sizeFraction` is tested here, as validateMarker() has checked its
    // range before calling this.
    if (!numberOk || !labelOk || !isPresent(fieldOrNull(marker, "sizeFraction"))
        || !isTextOfLength(roomName, 0, kMaxRoomTextLength) || !roomIconKey
        || !isRoomIconKey(*roomIconKey)
        || (isPresent(roomId) && !isTextOfLength(roomId, 1, kMaxRoomIdLength))) {
        fail("Invalid floor-plan room marker.");
    }
    validateOutline(fieldOrNull(marker, "outline"));
    validateOutline(fieldOrNull(marker, "outlineClip"));
}

// Needs a marker whose `id` is already known to be text, because at() below does not tolerate a
// missing key. Positions and general labels are left to validatePatch().
void validateMarker(const Json &marker)
{
    for (std::string_view key :
        { std::string_view("sizeFraction"), std::string_view("sizeFractionOverride") }) {
        const Json *size = presentField(marker, key);
        if (size && !isValidSizeFraction(size)) {
            fail("Invalid floor-plan marker size.");
        }
    }
    const Json *kindValue = fieldOrNull(marker, "kind");
    const std::string kind =
        kindValue && kindValue->is_string() ? kindValue->get<std::string>() : std::string();
    if (kind == "room") {
        validateRoom(marker);
    } else if (textLength(marker.at("id")) > kMaxNonRoomMarkerIdLength) {
        fail("Invalid floor-plan survey marker identity.");
    }
    if (const Json *details = presentField(marker, "details")) {
        validateDetails(*details, kind);
    }
    if (const Json *survey = presentField(marker, "survey")) {
        validateSurvey(*survey);
    }
    const Json *glyph = presentField(marker, "glyphSvg");
    if (glyph && !isTextOfLength(glyph, 0, kMaxGlyphSvgLength)) {
        fail("Invalid floor-plan marker artwork.");
    }
}

// Reads one addition or source entry; sources get a default kind and label.
Json readMarkerEntry(const Json &entry, bool isSource, std::unordered_set<std::string> &seenIds)
{
    if (!entry.is_object()) {
        fail("Invalid mobile floor-plan marker.");
    }
    Json marker = entry; // the frozen copy kept by the edits
    if (isSource) {
        if (!isPresent(fieldOrNull(marker, "kind"))) {
            marker["kind"] = "door";
        }
        // The id stands in for a missing label and must then meet the label limit of 80, so a
        // source with a 90-unit id has to bring its own label. Without an id the label becomes
        // null and the identity check below fails.
        if (!isPresent(fieldOrNull(marker, "label"))) {
            marker["label"] = fieldOrNull(marker, "id") ? marker["id"] : Json();
        }
    }
    const Json *id = fieldOrNull(marker, "id");
    if (!id || !isMarkerIdentity(*id)) {
        fail("Invalid floor-plan marker identity.");
    }
    const Json *kind = fieldOrNull(marker, "kind");
    const Json *label = fieldOrNull(marker, "label");
    // Additions get no defaults, so kind, label and position must be given. Here x and y need only
    // be non-null; validatePatch() then checks type and range.
    if (!seenIds.insert(id->get<std::string>()).second || !kind || !kind->is_string()
        || !isOneOf(kKindNames, kind->get_ref<const std::string &>())
        || !isTextOfLength(label, 1, kMaxLabelLength) || !isPresent(fieldOrNull(marker, "x"))
        || !isPresent(fieldOrNull(marker, "y"))) {
        fail("Invalid mobile floor-plan marker.");
    }
    validatePatch(marker);
    validateMarker(marker);
    return marker;
}

// Checks a patch on its own, without asking whether a marker with this id exists; fromJson()
// handles the combination.
void readPatch(const std::string &id, const Json &patch)
{
    if (!isMarkerIdentity(Json(id))) {
        fail("Invalid floor-plan marker identity.");
    }
    if (!patch.is_object()) {
        fail("Invalid mobile floor-plan patch.");
    }
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        if (!isOneOf(kPatchKeys, it.key())) {
            fail("Unsupported floor-plan patch field.");
        }
    }
    validatePatch(patch);
}

} // namespace

// The shared content of a FloorPlanEdits. It is filled in by fromJson() and reached only as const
// afterwards.
struct FloorPlanEdits::Data
{
    // apply() does not consult these: it edits the marker it is given, and the additions are
    // handed out by additions().
    std::vector<Json> additions;
    Json patches = Json::object();
    std::vector<Json> sources;
    // Follows the order of kKindNames, whatever the key order in the input, so two equal sets of
    // defaults also compare equal.
    std::vector<std::pair<FloorPlanMarkerKind, double>> markerSizeDefaults;

    // Lookups for apply(); they point into the fields above, which never change once built.
    std::unordered_map<std::string, const Json *> patchById;
    std::unordered_map<std::string, const Json *> firstSourceById;

    // Run this once, after the last change to the fields. A later push_back could move the sources
    // and leave the map with dangling pointers; copying a Data would leave the copy pointing into
    // the original.
    void buildIndex()
    {
        for (auto it = patches.begin(); it != patches.end(); ++it) {
            patchById[it.key()] = &it.value();
        }
        for (const Json &source : sources) {
            firstSourceById.try_emplace(source.at("id").get<std::string>(), &source);
        }
    }
};

FloorPlanEdits::FloorPlanEdits()
{
    // Every document without edits shares one empty value.
    static const std::shared_ptr<const Data> empty = std::make_shared<const Data>();
    m_data = empty;
}

FloorPlanEdits::FloorPlanEdits(std::shared_ptr<const Data> data)
    : m_data(std::move(data))
{
}

// Either yields a complete, checked value or fails; no partial result gets out. Unknown top-level
// keys are ignored and do not come back from toJson().
FloorPlanEdits FloorPlanEdits::fromJson(const Json &value)
{
    const auto invalidEdits = [] { fail("Invalid mobile floor-plan edits."); };
    if (!value.is_object()) {
        invalidEdits();
    }
    const Json *version = fieldOrNull(value, "schemaVersion");
    const Json *additions = fieldOrNull(value, "additions");
    const Json *patches = fieldOrNull(value, "patches");
    const Json *sources = fieldOrNull(value, "sources");
    // The order of the tests matters, as each pointer is checked before it is used. `additions`
    // and `patches` are required even when empty, while `sources` may be missing or null.
    if (!isFiniteNumber(version) || version->get<double>() != 1 || !additions
        || !additions->is_array() || !patches || !patches->is_object()
        || (isPresent(sources) && !sources->is_array()) || additions->size() > kMaxAdditions
        || patches->size() > kMaxPatches || (isPresent(sources) && sources->size() > kMaxSources)) {
        invalidEdits();
    }
    // Comes before the size check, so that the encoded size is taken only of a value that has a
    // JSON text.
    if (!isEncodable(value)) {
        fail("Floor-plan edits must contain valid JSON.");
    }
    if (jsonByteSize(value) > kMaxEncodedBytes) {
        invalidEdits();
    }

    auto data = std::make_shared<Data>();
    std::unordered_set<std::string> seenIds;
    for (const Json &entry : *additions) {
        data->additions.push_back(readMarkerEntry(entry, false, seenIds));
    }
    if (isPresent(sources)) {
        for (const Json &entry : *sources) {
            data->sources.push_back(readMarkerEntry(entry, true, seenIds));
        }
    }
    // Ids are unique across additions and sources, so one map finds the marker of a patch.
    std::unordered_map<std::string, const Json *> markerById;
    // Built only now that both vectors are full, because the map holds pointers to their elements
    // and a push_back could move them.
    for (const std::vector<Json> *markers : { &data->additions, &data->sources }) {
        for (const Json &marker : *markers) {
            markerById.emplace(marker.at("id").get<std::string>(), &marker);
        }
    }
    for (auto it = patches->begin(); it != patches->end(); ++it) {
        readPatch(it.key(), it.value());
        // A patch for an id that is in neither list is kept after its own checks alone, and
        // apply() will use it on whatever marker arrives with that id.
        const auto found = markerById.find(it.key());
        if (found != markerById.end()) {
            const Json *marker = found->second;
            // Merges into a throwaway copy to test the combination; the stored marker stays
            // unpatched. A label "Hall" is fine as a patch on its own, but on room number 12 it
            // fails because the label must stay "P12". Likewise a null room name passes
            // validatePatch() but not validateRoom().
            Json patched = *marker;
            for (auto entry = it.value().begin(); entry != it.value().end(); ++entry) {
                patched[entry.key()] = entry.value();
            }
            validateMarker(patched);
        }
        data->patches[it.key()] = it.value();
    }

    const Json *sizeDefaults = fieldOrNull(value, "markerSizeDefaults");
    if (isPresent(sizeDefaults)) {
        requireEditObject(*sizeDefaults);
        for (std::size_t i = 0; i < kKindNames.size(); ++i) {
            const Json *size = fieldOrNull(*sizeDefaults, kKindNames[i]);
            // A kind that is missing is skipped, but a kind given as null goes on to the size
            // check and is refused.
            if (!size) {
                continue;
            }
            if (!isValidSizeFraction(size)) {
                fail("Invalid floor-plan marker size.");
            }
            data->markerSizeDefaults.emplace_back(
                static_cast<FloorPlanMarkerKind>(i), size->get<double>());
        }
    }
    // The maps point into the Data object itself. Moving the shared pointer on the next line does
    // not move that object, so they stay valid.
    data->buildIndex();
    return FloorPlanEdits(std::move(data));
}

// Writes a form that fromJson() can read: empty sources and size defaults are left out, which
// reads back as empty. Kinds and labels that were filled in for sources are written out
// explicitly.
Json FloorPlanEdits::toJson() const
{
    Json json = Json::object();
    json["schemaVersion"] = 1;
    json["additions"] = Json(m_data->additions);
    json["patches"] = m_data->patches;
    if (!m_data->sources.empty()) {
        json["sources"] = Json(m_data->sources);
    }
    if (!m_data->markerSizeDefaults.empty()) {
        Json sizes = Json::object();
        for (const auto &[kind, size] : m_data->markerSizeDefaults) {
            sizes[std::string(kKindNames[static_cast<std::size_t>(kind)])] = size;
        }
        json["markerSizeDefaults"] = std::move(sizes);
    }
    return json;
}

// A patch with no fields still counts as content: patches of {"a": {}} make the value non-empty.
bool FloorPlanEdits::isEmpty() const
{
    return m_data->additions.empty() && m_data->patches.empty() && m_data->sources.empty()
        && m_data->markerSizeDefaults.empty();
}

// The reference, like those of the accessors below, points into the shared data and is valid while
// some copy of this value still holds it.
const std::vector<Json> &FloorPlanEdits::additions() const
{
    return m_data->additions;
}
const Json &FloorPlanEdits::patches() const
{
    return m_data->patches;
}
const std::vector<Json> &FloorPlanEdits::sources() const
{
    return m_data->sources;
}

const std::vector<std::pair<FloorPlanMarkerKind, double>> &
FloorPlanEdits::markerSizeDefaults() const
{
    return m_data->markerSizeDefaults;
}

// Copies sharing the same data are equal without a deep comparison. The lookup maps are left out
// because they follow from the fields and hold addresses that differ between equal values.
bool FloorPlanEdits::operator==(const FloorPlanEdits &other) const
{
    return m_data == other.m_data
        || (m_data->additions == other.m_data->additions && m_data->patches == other.m_data->patches
            && m_data->sources == other.m_data->sources
            && m_data->markerSizeDefaults == other.m_data->markerSizeDefaults);
}

// Returns nullopt when a patch deletes the marker, and the input unchanged when it is not an
// object. Otherwise fields are laid over a copy in a fixed order, later ones winning: details, the
// source's size override, then the patch.
std::optional<Json> FloorPlanEdits::apply(const Json &marker) const
{
    if (!marker.is_object()) {
        return marker;
    }
    const Json *idValue = fieldOrNull(marker, "id");
    const std::string id =
        idValue && idValue->is_string() ? idValue->get<std::string>() : std::string();
    const auto foundPatch = m_data->patchById.find(id);
    const Json *patch = foundPatch == m_data->patchById.end() ? nullptr : foundPatch->second;
    if (patch) {
        const Json *deleted = fieldOrNull(*patch, "deleted");
        // Only a true flag removes the marker; `deleted` given as false or null lets the other
        // patch fields apply.
        if (deleted && deleted->is_boolean() && deleted->get<bool>()) {
            return std::nullopt;
        }
    }
    const auto foundSource = m_data->firstSourceById.find(id);
    const Json *source =
        foundSource == m_data->firstSourceById.end() ? nullptr : foundSource->second;

    // The marker's own details come first. Those of the source step in only when the marker has
    // none and the patch has a `label` key, even a null one.
    const Json *details = nullptr;
    if (isPresent(fieldOrNull(marker, "details"))) {
        details = fieldOrNull(marker, "details");
    } else if (patch && source && fieldOrNull(*patch, "label")
        && isPresent(fieldOrNull(*source, "details"))) {
        details = fieldOrNull(*source, "details");
    }

    Json edited = marker;
    // Spreads the detail fields over the top level of the marker; a `details` object in the marker
    // itself stays where it is.
    if (details && details->is_object()) {
        for (auto it = details->begin(); it != details->end(); ++it) {
            edited[it.key()] = it.value();
        }
    }
    // A source that overrides the size with 0.05 gives a marker of size 0.03 the size 0.05. The
    // patch below cannot undo this, as `sizeFraction` is not a patch key.
    if (source && isValidSizeFraction(fieldOrNull(*source, "sizeFractionOverride"))) {
        edited["sizeFraction"] = source->at("sizeFractionOverride");
    }
    if (patch) {
        // Null values are copied as well, so a null in a patch overwrites the marker's value
        // rather than leaving it.
        for (auto it = patch->begin(); it != patch->end(); ++it) {
            edited[it.key()] = it.value();
        }
    }
    // Both keys are instructions for the edit and not part of the result. Erasing a key that is
    // absent does nothing.
    edited.erase("deleted");
    edited.erase("sizeFractionOverride");

    // A room's outline travels with the room when a patch moves it; the clip stays.
    const Json *kind = fieldOrNull(marker, "kind");
    const Json *outline = fieldOrNull(marker, "outline");
    const bool isRoom = kind && kind->is_string() && kind->get_ref<const std::string &>() == "room";
    // Everything is measured from the original marker, not from `edited`, and all four coordinates
    // must be numbers before a shift can be computed.
    if (isRoom && patch && outline && outline->is_array()
        && (fieldOrNull(*patch, "x") || fieldOrNull(*patch, "y"))
        && isFiniteNumber(fieldOrNull(marker, "x")) && isFiniteNumber(fieldOrNull(marker, "y"))
        && isFiniteNumber(fieldOrNull(edited, "x")) && isFiniteNumber(fieldOrNull(edited, "y"))) {
        // If a patch moves x from 0.2 to 0.5, dx is 0.3 and a vertex at x 0.1 lands at 0.4. With y
        // the same in both markers, dy is 0 and the vertices keep their height.
        const double dx = edited["x"].get<double>() - marker["x"].get<double>();
        const double dy = edited["y"].get<double>() - marker["y"].get<double>();
        Json moved = Json::array();
        for (const Json &vertex : *outline) {
            Json copy = vertex;
            // A vertex without two finite coordinates is passed on as it is, so the number and
            // order of vertices do not change.
            if (copy.is_object() && isFiniteNumber(fieldOrNull(copy, "x"))
                && isFiniteNumber(fieldOrNull(copy, "y"))) {
                copy["x"] = copy["x"].get<double>() + dx;
                copy["y"] = copy["y"].get<double>() + dy;
            }
            moved.push_back(std::move(copy));
        }
        edited["outline"] = std::move(moved);
    }
    return edited;
}

namespace {

// Renames photo ids in one marker's survey; returns whether any id actually changed.
bool remapSurvey(Json &marker, const QHash<QString, QString> &newIdByOldId)
{
    // A marker without a survey object has no ids to rename and counts as unchanged.
    const auto survey = marker.find("survey");
    if (survey == marker.end() || !survey->is_object()) {
        return false;
    }
    bool changed = false;
    const auto rename = [&](const Json &id) -> Json {
        if (!id.is_string()) {
            return id;
        }
        const auto found = newIdByOldId.constFind(text(id));
        if (found == newIdByOldId.constEnd()) {
            return id;
        }
        // Mapping an id to itself does not count as a change. Each id is looked up once in the old
        // names, so a map that swaps "a" and "b" turns [a, b] into [b, a].
        changed = changed || *found != text(id);
        return jsonString(*found);
    };
    Json remapped = *survey;
    const auto photoIds = remapped.find("photoCaptureIds");
    if (photoIds != remapped.end() && photoIds->is_array()) {
        Json unique = Json::array();
        std::unordered_set<std::string> seen;
        for (const Json &id : *photoIds) {
            // Two old ids may map to one new id: with a and b both becoming c, [a, b] would give
            // [c, c], which validateSurvey() refuses. Only the first is kept, in its original
            // place.
            Json renamed = rename(id);
            if (!renamed.is_string() || seen.insert(renamed.get<std::string>()).second) {
                unique.push_back(std::move(renamed));
            }
        }
        *photoIds = std::move(unique);
    }
    // The readings' capture ids are renamed through the same map but not made unique, since
    // several readings may name the same capture.
    for (const char *key : { "widthReadings", "heightReadings" }) {
        const auto readings = remapped.find(key);
        if (readings == remapped.end() || !readings->is_array()) {
            continue;
        }
        for (Json &reading : *readings) {
            if (reading.is_object() && reading.contains("captureId")) {
                reading["captureId"] = rename(reading["captureId"]);
            }
        }
    }
    *survey = std::move(remapped);
    return changed;
}

} // namespace

// Works on copies of the additions and sources, so this value and others sharing its data stay as
// they are.
FloorPlanEdits FloorPlanEdits::remapPhotoTargets(const QHash<QString, QString> &newIdByOldId) const
{
    std::vector<Json> additions = m_data->additions;
    std::vector<Json> sources = m_data->sources;
    bool changed = false;
    for (Json &marker : additions) {
        // The call stands before `|| changed` so that it runs for every marker; the other way
        // round, the first change would short-circuit the rest.
        changed = remapSurvey(marker, newIdByOldId) || changed;
    }
    for (Json &marker : sources) {
        changed = remapSurvey(marker, newIdByOldId) || changed;
    }
    // With nothing renamed, the result shares the existing data and skips the rebuild.
    if (!changed) {
        return *this;
    }
    Json json = toJson();
    json["additions"] = Json(std::move(additions));
    if (!sources.empty()) {
        json["sources"] = Json(std::move(sources));
    }
    // Reading the JSON again repeats all checks and builds lookups for the new vectors. It can
    // therefore fail, for instance when longer ids push the encoded size over the limit.
    return fromJson(json);
}

} // namespace korvane
