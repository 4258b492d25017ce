/*
 * Turns a marker's stored JSON into the plain rows and groups that its dialog shows.
 * viewerMarkerDetails() is the entry point: it writes the title, adds rows by the marker's kind,
 * then one group each for the width and height readings. Both the groups and the derived values
 * start from viewerMarkerReadings(), which drops unusable entries, so they agree on what a reading
 * is. Stored data is not assumed to be well formed: small helpers check type and range, and a
 * value that fails usually loses its row while the rest still shows. No state is kept between
 * calls.
 */
#include "floorplans/views/viewer_floor_plan_marker_details.h"

#include "markers/tarnel_floor_plan_door_settings.h"

#include <QSet>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

// What a survey may hold; a longer list is not read at all.
constexpr qsizetype kMaximumReadings = 100;
// Both limits are inclusive and in millimetres; a number above its limit is treated as absent, not
// cut down to it.
constexpr double kMaximumReadingMm = 100000;
constexpr double kMaximumFloorBuildUpMm = 1000;
// Usable readings needed before a value counts.
constexpr int kWidthReadingsNeeded = 3;
constexpr int kHeightReadingsNeeded = 2;

// Looks up a key without ever failing: a missing key or a value that is not an object gives a
// shared null, so callers can test the type at once. The result refers into `object`, which must
// outlive it.
const Json &member(const Json &object, const std::string &key)
{
    static const Json none;
    if (!object.is_object()) {
        return none;
    }
    const auto found = object.find(key);
    return found != object.end() ? *found : none;
}

// A trimmed, non-empty text.
std::optional<QString> textOf(const Json &value)
{
    if (!value.is_string()) {
        return std::nullopt;
    }
    const QString text = qStringFromJson(value).trimmed();
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

// Accepts 0 and the bound itself. Zero is a valid floor build-up, so readings, which must be above
// zero, check for it themselves. NaN and infinity are rejected.
std::optional<double> boundedNumber(const Json &value, double bound)
{
    if (!value.is_number()) {
        return std::nullopt;
    }
    const double number = value.get<double>();
    return std::isfinite(number) && number >= 0 && number <= bound ? std::optional(number)
                                                                   : std::nullopt;
}

// The text of a stored value that the door format does not know.
QString storedText(const Json &value)
{
    // Strings are taken directly because dump() would put JSON quotes round them.
    return value.is_string() ? qStringFromJson(value) : QString::fromStdString(value.dump());
}

QString defaultPosition(const QString &id)
{
    static const QHash<QString, QString> names{ { u"width-top"_s, u"Širina zgoraj"_s },
        { u"width-middle"_s, u"Širina na sredini"_s }, { u"width-bottom"_s, u"Širina spodaj"_s },
        { u"height-left"_s, u"Višina levo"_s }, { u"height-right"_s, u"Višina desno"_s } };
    // Ids outside the table get the general word for a measurement.
    return names.value(id, u"Meritev"_s);
}

QString millimetres(double value)
{
    return viewerMarkerNumberText(value) + u" mm"_s;
}

// An absent or unknown policy reads as the smallest, the same default that
// viewerMarkerValueThatCounts() applies to the value.
QString policyLabel(const std::optional<QString> &policy)
{
    if (policy == u"maximum"_s) {
        return u"Največja meritev"_s;
    }
    if (policy == u"selected"_s) {
        return u"Izbrana meritev"_s;
    }
    return u"Najmanjša meritev"_s;
}

QString kindWord(ViewerTarnelAnchorKind kind)
{
    switch (kind) {
    case ViewerTarnelAnchorKind::measure:
        return u"Meritev"_s;
    case ViewerTarnelAnchorKind::stairs:
        return u"Stopnišče"_s;
    case ViewerTarnelAnchorKind::door:
        break;
    }
    return u"Vrata"_s;
}

// Shows a value the door format knows by its label and others as stored, so unfamiliar data stays
// visible in the dialog.
template <typename Enum>
QString knownLabelOr(const Json &value)
{
    if (const auto known = tarnelDoorEnumValue<Enum>(value)) {
        return label(*known);
    }
    return storedText(value);
}

void addDoorRows(QList<ViewerMarkerDetailRow> &rows, const ViewerTarnelDoor &door)
{
    // The checks come before the lookup because operator[] on a const JSON object requires the key
    // to exist. Without a usable doorSpec an empty object stands in, and the rows that depend on
    // its keys fall away.
    const Json doorData = door.json.contains("doorSpec") && door.json["doorSpec"].is_object()
        ? door.json["doorSpec"]
        : Json::object();
    const TarnelFloorPlanDoorSettings settings = TarnelFloorPlanDoorSettings::fromJson(doorData);
    // A "type" key inside doorSpec wins over the one on the door record, even when its value is
    // not a known type.
    const Json typeValue = doorData.contains("type") ? doorData["type"] : member(door.json, "type");
    const std::optional<TarnelFloorPlanDoorType> type =
        tarnelDoorEnumValue<TarnelFloorPlanDoorType>(typeValue);
    if (type) {
        rows << ViewerMarkerDetailRow{ u"Tip vrat"_s, label(*type) };
    } else if (const auto text = textOf(typeValue)) {
        rows << ViewerMarkerDetailRow{ u"Tip vrat"_s, qStringFromJson(typeValue) };
    }
    if (doorData.contains("opening")) {
        // The key can be present with a value the settings did not take as an opening; the stored
        // text is then shown instead of a label.
        rows << ViewerMarkerDetailRow{ u"Odpiranje"_s,
            settings.hasOpening ? settings.openingLabel() : storedText(doorData["opening"]) };
    }
    // This row and the leaf material rows belong to particular door types, so an unknown type,
    // which leaves `type` empty, gets none of them.
    if (type == TarnelFloorPlanDoorType::frontIntegrated) {
        rows << ViewerMarkerDetailRow{ u"Način odpiranja"_s,
            knownLabelOr<TarnelFloorPlanFrontDoorOpening>(member(doorData, "front_opening")) };
    }
    if (doorData.contains("hinges")) {
        rows << ViewerMarkerDetailRow{ u"Tečaji"_s,
            knownLabelOr<TarnelFloorPlanDoorHinges>(doorData["hinges"]) };
    }
    if (type == TarnelFloorPlanDoorType::doubleLeaf) {
        rows << ViewerMarkerDetailRow{ u"Material krila"_s,
            knownLabelOr<TarnelFloorPlanDoubleLeafMaterial>(
                member(doorData, "double_leaf_material")) };
    }
    if (type == TarnelFloorPlanDoorType::sliding
        && member(doorData, "sliding_glass").is_boolean()) {
        rows << ViewerMarkerDetailRow{ u"Material krila"_s,
            doorData["sliding_glass"].get<bool>() ? u"Stekleno"_s : u"Polno"_s };
    }
    // The key is tested first so that the row appears only for a stored alignment, not for
    // whatever the settings hold without one.
    if (doorData.contains("alignment")) {
        rows << ViewerMarkerDetailRow{ u"Položaj v steni"_s, label(settings.alignment) };
    }
    if (member(doorData, "has_transom").is_boolean()) {
        rows << ViewerMarkerDetailRow{ u"Nadsvetloba"_s,
            doorData["has_transom"].get<bool>() ? u"Da"_s : u"Ne"_s };
    }
    if (doorData.contains("sidelight")) {
        rows << ViewerMarkerDetailRow{ u"Stranska svetloba"_s, label(settings.sidelight) };
    }
    if (const Json &rotation = member(door.json, "rotation"); rotation.is_number()) {
        rows << ViewerMarkerDetailRow{ u"Zasuk"_s,
            viewerMarkerNumberText(rotation.get<double>()) + u"°"_s };
    }
}

// Adds the floor reference and build-up as stored, then the two values worked out from the
// readings. Each row stands alone: too few width readings, for instance, hide the width but not
// the height.
void addSurveyRows(QList<ViewerMarkerDetailRow> &rows, const Json &survey)
{
    static const QHash<QString, QString> references{ { u"unknown"_s, u"Ni določeno"_s },
        { u"unfinished_surface"_s, u"Nedokončan pod"_s },
        { u"finished_floor"_s, u"Končni pod"_s } };
    if (const auto reference = textOf(member(survey, "measurementFloorReference"))) {
        // A reference missing from the table is shown by its stored text.
        rows << ViewerMarkerDetailRow{ u"Izhodišče izmerjene višine"_s,
            references.value(*reference, *reference) };
    }
    if (const auto buildUp =
            boundedNumber(member(survey, "floorBuildUpMm"), kMaximumFloorBuildUpMm)) {
        rows << ViewerMarkerDetailRow{ u"Predvideni dvig poda"_s, millimetres(*buildUp) };
    }
    if (const auto width = viewerMarkerValueThatCounts(survey, u"width"_s)) {
        rows << ViewerMarkerDetailRow{ u"Uporabljena širina"_s, millimetres(*width) };
    }
    if (const auto height = viewerMarkerFinishedFloorHeight(survey)) {
        rows << ViewerMarkerDetailRow{ u"Višina od končnega poda"_s, millimetres(*height) };
    }
}

void addStairsRows(QList<ViewerMarkerDetailRow> &rows, const Json &markerJson)
{
    static const QHash<QString, QString> types{ { u"straight"_s, u"Ravne"_s },
        { u"quarter_turn"_s, u"Četrtinski zavoj"_s }, { u"half_turn"_s, u"Polovični zavoj"_s },
        { u"spiral"_s, u"Spiralne"_s }, { u"curved"_s, u"Ukrivljene"_s } };
    if (const auto type = textOf(member(markerJson, "stairsType"))) {
        rows << ViewerMarkerDetailRow{ u"Tip stopnišča"_s, types.value(*type, *type) };
    }
    const Json &steps = member(markerJson, "stepCount");
    // Whole numbers count even when stored as floating point: 14.0 is shown as "14", while 14.5
    // gets no row.
    if (steps.is_number_integer()
        || (steps.is_number_float() && std::trunc(steps.get<double>()) == steps.get<double>())) {
        rows << ViewerMarkerDetailRow{ u"Število stopnic"_s,
            viewerMarkerNumberText(steps.get<double>()) };
    }
}

// A reading opens its line when its photo is linked, the line holds a measured value and the
// source is still there.
std::optional<ViewerMarkerDialogResult> readingTarget(
    const ViewerMarkerReading &reading, const QList<ViewerCapture> &photos)
{
    if (reading.sourceMissing || !reading.captureId || !reading.lineId) {
        return std::nullopt;
    }
    for (const ViewerCapture &photo : photos) {
        if (photo.capture.id != *reading.captureId) {
            continue;
        }
        for (const MeasurementLine &line : photo.capture.document.lines) {
            if (line.id == *reading.lineId && line.valueMm) {
                return ViewerMarkerDialogResult{ photo.capture.id, line.id };
            }
        }
    }
    return std::nullopt;
}

// Builds the group for one `kind`, or nothing when no reading is valid. Readings whose source is
// missing are still listed here with a note, although viewerMarkerValueThatCounts() leaves them
// out.
std::optional<ViewerMarkerReadingGroup> readingGroup(const Json &survey, const QString &kind,
    const QString &title, const QList<ViewerCapture> &photos)
{
    const QList<ViewerMarkerReading> readings = viewerMarkerReadings(survey, kind);
    if (readings.isEmpty()) {
        return std::nullopt;
    }
    const std::optional<QString> policy =
        textOf(member(survey, (kind + u"Policy"_s).toStdString()));
    // The keys are composed from the kind: "width" gives "widthPolicy" and
    // "selectedWidthReadingId".
    const QString selectedKey =
        u"selected"_s + (kind == u"width"_s ? u"Width"_s : u"Height"_s) + u"ReadingId"_s;
    const std::optional<QString> selected = textOf(member(survey, selectedKey.toStdString()));
    ViewerMarkerReadingGroup group{ title, policyLabel(policy), {} };
    for (const ViewerMarkerReading &reading : readings) {
        // The subtitle is built from parts, so an approximate selected reading of 905 reads "≈ 905
        // mm · izbrana mera".
        QStringList parts{ (reading.approximate ? u"≈ "_s : QString())
            + millimetres(reading.value) };
        // A selected id may remain in the survey under another policy, so it is marked only while
        // the policy is "selected".
        if (policy == u"selected"_s && selected == reading.id) {
            parts << u"izbrana mera"_s;
        }
        if (reading.sourceMissing) {
            parts << u"vir meritve ni več na voljo"_s;
        }
        group.rows << ViewerMarkerReadingRow{ reading.id, reading.position, parts.join(u" · "_s),
            readingTarget(reading, photos) };
    }
    return group;
}

} // namespace

QString viewerMarkerNumberText(double value)
{
    QString text;
    // Below 1e15 a whole double converts to qint64 exactly and without overflow, so 900.0 becomes
    // "900". Others take the shortest round-trip form, so 90.5 becomes "90,5".
    if (std::isfinite(value) && std::trunc(value) == value && std::abs(value) < 1e15) {
        text = QString::number(qint64(value));
    } else {
        // The shortest form of a double fits well within 64 characters, so the conversion has no
        // failure to handle.
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        text = QString::fromLatin1(buffer, int(result.ptr - buffer));
    }
    return text.replace(u'.', u',');
}

QList<ViewerMarkerReading> viewerMarkerReadings(const Json &survey, const QString &kind)
{
    const Json &list = member(survey, (kind + u"Readings"_s).toStdString());
    // Exactly 100 entries are still read; with 101 the whole list is dropped rather than cut
    // short.
    if (!list.is_array() || qsizetype(list.size()) > kMaximumReadings) {
        return {};
    }
    QList<ViewerMarkerReading> readings;
    QSet<QString> taken;
    for (const Json &entry : list) {
        if (!entry.is_object()) {
            continue;
        }
        const std::optional<QString> id = textOf(member(entry, "id"));
        const std::optional<double> value =
            boundedNumber(member(entry, "valueMm"), kMaximumReadingMm);
        if (!id || !value || *value == 0 || taken.contains(*id)) {
            continue;
        }
        // The id is taken only once the entry has passed the checks, so an invalid entry does not
        // block a later valid one with the same id.
        taken.insert(*id);
        ViewerMarkerReading reading;
        reading.id = *id;
        reading.value = *value;
        reading.position = textOf(member(entry, "position")).value_or(defaultPosition(*id));
        reading.captureId = textOf(member(entry, "captureId"));
        reading.lineId = textOf(member(entry, "lineId"));
        // Only a stored boolean true sets these flags; a missing key, a number or the text "true"
        // leaves them false.
        reading.sourceMissing = member(entry, "sourceMissing") == Json(true);
        reading.approximate = member(entry, "isApproximate") == Json(true);
        readings << reading;
    }
    return readings;
}

// Counts the readings whose source still exists, then applies the policy. With widths 905, 900 and
// 910 and no policy the result is 900; "maximum" gives 910. If one of the three has lost its
// source, two remain and there is no value.
std::optional<double> viewerMarkerValueThatCounts(const Json &survey, const QString &kind)
{
    QList<ViewerMarkerReading> usable;
    for (const ViewerMarkerReading &reading : viewerMarkerReadings(survey, kind)) {
        if (!reading.sourceMissing) {
            usable << reading;
        }
    }
    const bool width = kind == u"width"_s;
    if (usable.size() < (width ? kWidthReadingsNeeded : kHeightReadingsNeeded)) {
        return std::nullopt;
    }
    // The stored policy, compared exactly as stored.
    const Json &policy = member(survey, width ? "widthPolicy" : "heightPolicy");
    if (policy == Json("selected")) {
        const Json &selected =
            member(survey, width ? "selectedWidthReadingId" : "selectedHeightReadingId");
        for (const ViewerMarkerReading &reading : usable) {
            if (selected.is_string() && reading.id == qStringFromJson(selected)) {
                return reading.value;
            }
        }
        // A selection that is absent or no longer usable gives no value instead of quietly falling
        // back to the smallest.
        return std::nullopt;
    }
    // The count check above guarantees at least two readings, so both iterators can be
    // dereferenced.
    const auto [smallest, largest] = std::minmax_element(usable.cbegin(), usable.cend(),
        [](const ViewerMarkerReading &a, const ViewerMarkerReading &b) {
            return a.value < b.value;
        });
    return policy == Json("maximum") ? largest->value : smallest->value;
}

// A height measured from the finished floor is returned as it is, without needing a build-up. From
// the unfinished surface the build-up is subtracted: 2100 with a build-up of 80 gives 2020. Any
// other reference gives nothing.
std::optional<double> viewerMarkerFinishedFloorHeight(const Json &survey)
{
    const std::optional<double> height = viewerMarkerValueThatCounts(survey, u"height"_s);
    const std::optional<double> buildUp =
        boundedNumber(member(survey, "floorBuildUpMm"), kMaximumFloorBuildUpMm);
    const std::optional<QString> reference = textOf(member(survey, "measurementFloorReference"));
    if (reference == u"finished_floor"_s) {
        return height;
    }
    // The height must exceed the build-up, so the result is always above zero.
    if (reference == u"unfinished_surface"_s && height && buildUp && *height > *buildUp) {
        return *height - *buildUp;
    }
    return std::nullopt;
}

// Reads the description, stairs data and survey from `markerJson`, but the label, kind and door
// data from `door`. `photos` only decides which readings can be opened.
ViewerMarkerDetails viewerMarkerDetails(
    const Json &markerJson, const ViewerTarnelDoor &door, const QList<ViewerCapture> &photos)
{
    ViewerMarkerDetails details;
    details.kind = door.kind();
    const QString label =
        member(door.json, "label").is_string() ? qStringFromJson(door.json["label"]) : QString();
    details.title = label + u" · "_s + kindWord(details.kind);
    const bool stairs = details.kind == ViewerTarnelAnchorKind::stairs;
    if (const auto description = textOf(member(markerJson, "description"))) {
        details.rows << ViewerMarkerDetailRow{ stairs ? u"Naziv"_s : u"Opis"_s, *description };
    }
    const Json &survey = member(markerJson, "survey");
    if (stairs) {
        addStairsRows(details.rows, markerJson);
    } else if (details.kind == ViewerTarnelAnchorKind::door) {
        // The derived survey rows are for doors alone, whereas the reading groups below are added
        // for any kind that has readings.
        addDoorRows(details.rows, door);
        addSurveyRows(details.rows, survey);
    }
    if (auto width = readingGroup(survey, u"width"_s, u"Širina odprtine"_s, photos)) {
        details.groups << *width;
    }
    if (auto height = readingGroup(survey, u"height"_s, u"Višina odprtine"_s, photos)) {
        details.groups << *height;
    }
    return details;
}

} // namespace korvane
