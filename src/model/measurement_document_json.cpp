// The JSON form of the measurement document, schema 7, and its reader of schemas 1 to 7.
//
// Format notes: keys are written in a fixed order per record; keys that are written "only
// when" a value differs from its default are left out otherwise, and nullable keys of lines,
// audit entries and areas are always written, as null when absent. Reals always carry a
// fraction (writeJson), times are UTC with three or six fraction digits. Every reader ends
// with the record's check, so whatever fromJson returns has passed validate().

#include "model/measurement_document.h"
#include "model/measurement_json_p.h"

#include "base/failure.h"
#include "base/text.h"

namespace korvane {

using namespace documentjson;

namespace {

// These four values serve twice: MeasurementDocument::fromJson fills them in for a missing key,
// and toJson compares against them to leave a key out. Changing one changes the meaning of
// documents already stored. A file saved with an overshoot of 8 has no korvaneExtensionOvershoot
// key, so it would read back with whatever the new default is.
constexpr double kDefaultExtensionWidthScale = 0.72;
constexpr double kDefaultExtensionOpacity = 1;
constexpr double kDefaultExtensionGap = 0;
constexpr double kDefaultExtensionOvershoot = 8;

// Raises the same FormatException type as the schema version check in
// MeasurementDocument::fromJson, so callers have one type to catch for both. Being noreturn, it
// lets the compiler treat everything after a failed check as unreachable.
[[noreturn]] void failDocumentJson(const char *message)
{
    throw FormatException(QString::fromUtf8(message));
}

// "type" of an element: absent or null, or exactly the element's own type.
void checkElementType(const Json &object, std::string_view type, const char *message)
{
    const Json &value = field(object, "type");
    // The is_string test has to come before get_ref, which throws the JSON library's own type
    // error on a mismatch. With this order a number under "type" ends in the given message as a
    // FormatException.
    if (!value.is_null() && !(value.is_string() && value.get_ref<const std::string &>() == type)) {
        failDocumentJson(message);
    }
}

// In schemas without layers the element goes to the default layer and a stray "layerId" key is
// ignored. From the first schema with layers on, the key is mandatory. Whether the id names a
// layer of the document is not looked at here, since a single element cannot see the layer list.
QString layerIdOf(const Json &object, MeasurementSchemaFlags flags, std::string_view label)
{
    return flags.layers ? requiredString(field(object, "layerId"), label) : defaultSketchLayerId();
}

// Checks the shape before the content: the value under the key must be an object before the
// coordinates are read and validated. The label belongs to the enclosing record, such as
// "line.start", so each caller passes its own.
NormalizedPoint pointAt(const Json &object, std::string_view key, std::string_view label)
{
    return NormalizedPoint::fromJson(requireObject(field(object, key), label));
}

// Used for both the document's update time and the audit entries' time, so the two share one text
// format.
Json instantJson(const Instant &instant)
{
    return jsonString(formatIso8601Utc(instant));
}

template <typename Record>
Json listJson(const std::vector<Record> &records)
{
    // Starting from an explicit array makes an empty vector come out as [], where a
    // default-constructed Json would be written as null. Element order is the vector's order, so a
    // list keeps its sequence through a write and a read.
    Json list = Json::array();
    for (const Record &record : records) {
        list.push_back(record.toJson());
    }
    return list;
}

} // namespace

// --- NormalizedPoint -------------------------------------------------------------------------

NormalizedPoint NormalizedPoint::fromJson(const Json &value)
{
    requireObject(value, "point");
    // Braced initialization evaluates left to right, so when both coordinates are bad the failure
    // reported is the one for x.
    NormalizedPoint point{ finiteNumber(field(value, "x"), "point.x"),
        finiteNumber(field(value, "y"), "point.y") };
    point.validate();
    return point;
}

// Both coordinates are written even when they are 0, because fromJson has no default for either.
Json NormalizedPoint::toJson() const
{
    Json json = Json::object();
    json["x"] = x;
    json["y"] = y;
    return json;
}

// --- SketchLayer -----------------------------------------------------------------------------

SketchLayer SketchLayer::fromJson(const Json &value)
{
    requireObject(value, "layer");
    const Json &visible = field(value, "isVisible");
    const Json &locked = field(value, "isLocked");
    // Both flags must be present as real booleans. Unlike a line's style flags there is no
    // default, so a missing or null flag rejects the layer, and this happens before the id or name
    // is read.
    if (!visible.is_boolean() || !locked.is_boolean()) {
        failDocumentJson("Sketch layer flags are invalid.");
    }
    SketchLayer layer;
    layer.id = requiredString(field(value, "id"), "layer.id");
    layer.name = requiredString(field(value, "name"), "layer.name");
    layer.color = enumByName<SketchLineColor>(field(value, "color"), "layer.color");
    const Json &customColor = field(value, "customColorHex");
    if (!customColor.is_null()) {
        if (!customColor.is_string()) {
            failDocumentJson("Sketch layer custom color is invalid.");
        }
        // The color is stored in normalized form, so later code sees one spelling however the file
        // wrote it. A null or absent key leaves customColorHex unset, while a value that is not a
        // string is an error.
        layer.customColorHex = normalizeSketchColorHex(qStringFromJson(customColor));
    }
    layer.isVisible = visible.get<bool>();
    layer.isLocked = locked.get<bool>();
    layer.opacity = finiteNumber(field(value, "opacity"), "layer.opacity");
    layer.validate();
    return layer;
}

Json SketchLayer::toJson() const
{
    Json json = Json::object();
    json["id"] = jsonString(id);
    json["name"] = jsonString(name);
    json["color"] = enumJson(color);
    if (customColorHex) {
        // Normalizes once more on the way out, so the written text has the normalized form even
        // when the field was set by other means than fromJson. The key is left out when no custom
        // color is set, which reads back as unset.
        json["customColorHex"] = jsonString(*normalizeSketchColorHex(customColorHex));
    }
    json["isVisible"] = isVisible;
    json["isLocked"] = isLocked;
    json["opacity"] = opacity;
    return json;
}

// --- SketchLineAppearance --------------------------------------------------------------------

SketchLineAppearance SketchLineAppearance::fromJson(const Json &value)
{
    requireObject(value, "appearance");
    SketchLineAppearance appearance;
    // The enum fields here go through lenientEnum, which yields an optional, so a field without a
    // usable value stays unset or takes a fallback. Only manualDecoration has a fallback, hatch. A
    // new enum field needs the same choice: keep "unset" as a state, or settle on a value here.
    appearance.lineVisualStyle =
        lenientEnum<SketchLineVisualStyle>(field(value, "lineVisualStyle"));
    appearance.endpointStyle = lenientEnum<SketchLineVisualStyle>(field(value, "endpointStyle"));
    appearance.manualDecoration =
        lenientEnum<SketchManualLineDecoration>(field(value, "manualDecoration"))
            .value_or(SketchManualLineDecoration::hatch);
    // The three plain scales fall back to 1, the neutral factor. toJson always writes them, so the
    // fallback matters only for input that lacks the keys.
    appearance.manualDecorationScale = optionalFiniteNumber(
        field(value, "manualDecorationScale"), "appearance.manualDecorationScale")
                                           .value_or(1);
    appearance.endpointScale =
        optionalFiniteNumber(field(value, "endpointScale"), "appearance.endpointScale").value_or(1);
    appearance.widthScale =
        optionalFiniteNumber(field(value, "widthScale"), "appearance.widthScale").value_or(1);
    appearance.pattern = lenientEnum<SketchLinePattern>(field(value, "pattern"));
    appearance.extensionPattern = lenientEnum<SketchLinePattern>(field(value, "extensionPattern"));
    // The extension fields stay optional instead of taking a default, so "not set on this line"
    // remains distinct from any number, 0 included. Filling in a value here would make toJson
    // write it and turn an unset field into an explicit one.
    appearance.extensionWidthScale =
        optionalFiniteNumber(field(value, "extensionWidthScale"), "appearance.extensionWidthScale");
    appearance.extensionOpacity =
        optionalFiniteNumber(field(value, "extensionOpacity"), "appearance.extensionOpacity");
    appearance.extensionGap =
        optionalFiniteNumber(field(value, "extensionGap"), "appearance.extensionGap");
    appearance.extensionOvershoot =
        optionalFiniteNumber(field(value, "extensionOvershoot"), "appearance.extensionOvershoot");
    appearance.validate();
    return appearance;
}

// Optional fields are written exactly when they hold a value, so an extensionGap of 0 is written
// and an unset one is not. The decoration and the three scales are written even at their defaults.
// Reading the result back gives the same set and unset fields.
Json SketchLineAppearance::toJson() const
{
    Json json = Json::object();
    if (lineVisualStyle) {
        json["lineVisualStyle"] = enumJson(*lineVisualStyle);
    }
    if (endpointStyle) {
        json["endpointStyle"] = enumJson(*endpointStyle);
    }
    json["manualDecoration"] = enumJson(manualDecoration);
    json["manualDecorationScale"] = manualDecorationScale;
    json["endpointScale"] = endpointScale;
    json["widthScale"] = widthScale;
    if (pattern) {
        json["pattern"] = enumJson(*pattern);
    }
    if (extensionPattern) {
        json["extensionPattern"] = enumJson(*extensionPattern);
    }
    if (extensionWidthScale) {
        json["extensionWidthScale"] = *extensionWidthScale;
    }
    if (extensionOpacity) {
        json["extensionOpacity"] = *extensionOpacity;
    }
    if (extensionGap) {
        json["extensionGap"] = *extensionGap;
    }
    if (extensionOvershoot) {
        json["extensionOvershoot"] = *extensionOvershoot;
    }
    return json;
}

// --- MeasurementDeviceMetadata and MeasurementAuditEntry -------------------------------------

MeasurementDeviceMetadata MeasurementDeviceMetadata::fromJson(const Json &value)
{
    requireObject(value, "measurementDevice");
    MeasurementDeviceMetadata device;
    // All four fields are needed and none has a fallback. The device record itself is optional,
    // and that is decided by its owner, MeasurementAuditEntry, which calls this only for a device
    // that is not null.
    device.kind = enumByName<MeasurementDeviceKind>(field(value, "kind"), "measurementDevice.kind");
    device.manufacturer =
        requiredString(field(value, "manufacturer"), "measurementDevice.manufacturer");
    device.model = requiredString(field(value, "model"), "measurementDevice.model");
    device.transport = enumByName<MeasurementDeviceTransport>(
        field(value, "transport"), "measurementDevice.transport");
    device.validate();
    return device;
}

Json MeasurementDeviceMetadata::toJson() const
{
    Json json = Json::object();
    json["kind"] = enumJson(kind);
    json["manufacturer"] = jsonString(manufacturer);
    json["model"] = jsonString(model);
    json["transport"] = enumJson(transport);
    return json;
}

MeasurementAuditEntry MeasurementAuditEntry::fromJson(const Json &value)
{
    requireObject(value, "measurementAudit");
    MeasurementAuditEntry entry;
    const Json &previousValue = field(value, "previousValueMm");
    // The previous value decides how the rest of the previous state is read, so it comes first.
    // Null means the entry records no earlier measurement.
    if (!previousValue.is_null()) {
        entry.previousValueMm = finiteNumber(previousValue, "measurementAudit.previousValueMm");
    }
    entry.occurredAt = requiredDateTime(field(value, "occurredAt"), "measurementAudit.occurredAt");
    entry.action =
        enumByName<MeasurementAuditAction>(field(value, "action"), "measurementAudit.action");
    // Unit and source of the earlier value are read only when that value exists, and then both are
    // required. Without it they stay unset and whatever the file holds under those two keys is
    // ignored. An entry with previousValueMm 1200 therefore needs a previousDisplayUnit such as
    // "millimeter" and a previousSource such as "manual".
    if (entry.previousValueMm) {
        entry.previousDisplayUnit = enumByName<MeasurementUnit>(
            field(value, "previousDisplayUnit"), "measurementAudit.previousDisplayUnit");
        entry.previousSource = enumByName<MeasurementSource>(
            field(value, "previousSource"), "measurementAudit.previousSource");
    }
    entry.valueMm = finiteNumber(field(value, "valueMm"), "measurementAudit.valueMm");
    entry.displayUnit =
        enumByName<MeasurementUnit>(field(value, "displayUnit"), "measurementAudit.displayUnit");
    entry.source = enumByName<MeasurementSource>(field(value, "source"), "measurementAudit.source");
    entry.inputLabel = requiredString(field(value, "inputLabel"), "measurementAudit.inputLabel");
    const Json &device = field(value, "device");
    if (!device.is_null()) {
        entry.device =
            MeasurementDeviceMetadata::fromJson(requireObject(device, "measurementAudit.device"));
    }
    entry.validate();
    return entry;
}

Json MeasurementAuditEntry::toJson() const
{
    Json json = Json::object();
    json["occurredAt"] = instantJson(occurredAt);
    json["action"] = enumJson(action);
    // Json() is null, so the three previous keys are present in each entry, whether or not there
    // was an earlier value. The device key, by contrast, is left out when there is no device.
    json["previousValueMm"] = previousValueMm ? Json(*previousValueMm) : Json();
    json["previousDisplayUnit"] = previousDisplayUnit ? enumJson(*previousDisplayUnit) : Json();
    json["previousSource"] = previousSource ? enumJson(*previousSource) : Json();
    json["valueMm"] = valueMm;
    json["displayUnit"] = enumJson(displayUnit);
    json["source"] = enumJson(source);
    json["inputLabel"] = jsonString(inputLabel);
    if (device) {
        json["device"] = device->toJson();
    }
    return json;
}

// --- MeasurementLine -------------------------------------------------------------------------

namespace {

// The drawing fields of a line from its "style" object.
void readLineStyle(
    const Json &object, MeasurementSchemaFlags flags, bool isPending, MeasurementLine &line)
{
    const Json &styleValue = field(object, "style");
    // Defaults are used as a block in three cases: the schema predates line styles, "style" is
    // missing or not an object, or it is an empty object. One key inside is enough to leave this
    // path, and then color, pattern, strokeWidth and labelScale are read without any fallback.
    const bool hasStyle = flags.lineStyle && styleValue.is_object() && !styleValue.empty();
    if (!hasStyle) {
        // A line without a measured value starts amber and a measured one teal. The caller passes
        // isPending because line.valueMm has not been filled in yet when this runs.
        line.color = isPending ? SketchLineColor::amber : SketchLineColor::teal;
        line.pattern = SketchLinePattern::solid;
        line.strokeWidth = 3;
        line.labelScale = 1;
        line.labelOffsetAlong = 0;
        line.isLocked = false;
        line.isVisible = true;
        // Where layers exist, an unstyled line follows its layer's color, which matches the
        // fallback used below when only this one key is missing. In schemas before layers the flag
        // is false on both paths.
        line.useLayerColor = flags.layers;
        line.isOrthogonalKorvane = false;
        return;
    }
    const Json &style = styleValue;
    line.color = enumByName<SketchLineColor>(field(style, "color"), "line.style.color");
    line.pattern = enumByName<SketchLinePattern>(field(style, "pattern"), "line.style.pattern");
    line.strokeWidth = finiteNumber(field(style, "strokeWidth"), "line.style.strokeWidth");
    const Json &appearance = field(style, "appearance");
    // A value that is not an object, null included, is skipped without an error and leaves
    // line.appearance as it was. Once it is an object, its own checks apply and can reject the
    // whole line.
    if (appearance.is_object()) {
        line.appearance = SketchLineAppearance::fromJson(appearance);
    }
    line.labelScale = finiteNumber(field(style, "labelScale"), "line.style.labelScale");
    line.labelOffsetAlong =
        optionalFiniteNumber(field(style, "labelOffsetAlong"), "line.style.labelOffsetAlong")
            .value_or(0);
    // The fallbacks mirror what toJson leaves out: isVisible is written only when false and
    // isOrthogonalKorvane only when true, so each must default to the opposite. Changing a
    // fallback here without its counterpart in toJson would flip the flag on every save and load.
    line.isLocked = readBool(field(style, "isLocked"), "line.style.isLocked", false);
    line.isVisible = readBool(field(style, "isVisible"), "line.style.isVisible", true);
    line.useLayerColor = flags.layers
        ? readBool(field(style, "useLayerColor"), "line.style.useLayerColor", true)
        : false;
    line.isOrthogonalKorvane =
        readBool(field(style, "isOrthogonalKorvane"), "line.style.isOrthogonalKorvane", false);
}

// Needs line.isOrthogonalKorvane from readLineStyle and the node ids already read from the line
// itself. The two keys exclude each other: "korvaneAnchors" is accepted only on an orthogonal line
// and "alignedKorvaneAnchors" only on one that is not. A line with both always fails, in the first
// check when it is not orthogonal and in the second when it is.
void readAnchors(const Json &object, MeasurementSchemaFlags flags, MeasurementLine &line)
{
    const Json &orthogonal = field(object, "korvaneAnchors");
    const Json &aligned = field(object, "alignedKorvaneAnchors");
    if (!orthogonal.is_null() && !(line.isOrthogonalKorvane && orthogonal.is_object())) {
        failDocumentJson("Korvane anchors are invalid.");
    }
    if (!aligned.is_null()
        && !(!line.isOrthogonalKorvane && orthogonal.is_null() && aligned.is_object())) {
        failDocumentJson("Aligned korvane anchors are invalid.");
    }
    // Node ids kept with the aligned anchors take precedence over those on the line, because
    // toJson writes null on the line in that case. An id missing here leaves the line's own id in
    // place: with "a" on the line and "b" in the anchors the result is "b", and with nothing in
    // the anchors it is "a".
    if (flags.nodeIds && !aligned.is_null()) {
        if (auto id = optionalString(
                field(aligned, "startNodeId"), "line.alignedKorvaneAnchors.startNodeId")) {
            line.startNodeId = id;
        }
        if (auto id = optionalString(
                field(aligned, "endNodeId"), "line.alignedKorvaneAnchors.endNodeId")) {
            line.endNodeId = id;
        }
    }
    // At most one of the two is not null after the checks above, so this picks the one that is
    // present. If neither is, the line has no anchors and both anchor fields stay unset.
    const Json &anchors = orthogonal.is_null() ? aligned : orthogonal;
    if (anchors.is_null()) {
        return;
    }
    const Json &start = field(anchors, "start");
    const Json &end = field(anchors, "end");
    // Anchors come as a pair. One end alone is an error, which keeps a line read from JSON from
    // having just one anchor.
    if (!start.is_object() || !end.is_object()) {
        failDocumentJson("Korvane anchors are invalid.");
    }
    line.korvaneStartAnchor = NormalizedPoint::fromJson(start);
    line.korvaneEndAnchor = NormalizedPoint::fromJson(end);
}

} // namespace

// The order of steps matters. The node ids come before readAnchors, which may replace them, and
// the style comes before readAnchors, which tests the orthogonal flag. The flags say which keys
// the document's schema knows; keys it does not know are ignored instead of rejected.
MeasurementLine MeasurementLine::fromJson(const Json &value, MeasurementSchemaFlags flags)
{
    requireObject(value, "line");
    checkElementType(value, "korvaneLine", "Unexpected measurement element type.");
    MeasurementLine line;
    line.id = requiredString(field(value, "id"), "line.id");
    line.start = pointAt(value, "start", "line.start");
    line.end = pointAt(value, "end", "line.end");
    if (flags.nodeIds) {
        line.startNodeId = optionalString(field(value, "startNodeId"), "line.startNodeId");
        line.endNodeId = optionalString(field(value, "endNodeId"), "line.endNodeId");
    }
    line.layerId = layerIdOf(value, flags, "line.layerId");
    if (flags.lineHistory) {
        for (const Json &entry : optionalList(field(value, "history"), "line.history")) {
            line.history.push_back(MeasurementAuditEntry::fromJson(entry));
        }
    }

    const Json &valueMm = field(value, "valueMm");
    // The raw JSON value stands in for line.valueMm, which is set only further down. Passing
    // line.valueMm here would make each unstyled line look pending and turn it amber.
    readLineStyle(value, flags, valueMm.is_null(), line);
    line.isApproximate = readBool(field(value, "isApproximate"), "line.isApproximate", false);
    readAnchors(value, flags, line);
    const Json &laserReference = field(value, "laserReference");
    if (!laserReference.is_null()) {
        line.laserReference =
            enumByName<MeasurementLaserReference>(laserReference, "line.laserReference");
    }

    // A null value makes the line pending, and a unit or source would then describe nothing, so
    // either one is an error. With a value, both are required.
    if (valueMm.is_null()) {
        if (!field(value, "displayUnit").is_null() || !field(value, "source").is_null()) {
            failDocumentJson("A pending measurement line is invalid.");
        }
        // A laser reference on a pending line is dropped, not rejected. It has still been parsed
        // above, so its name goes through the same enum lookup as on a measured line.
        line.laserReference.reset();
    } else {
        line.valueMm = finiteNumber(valueMm, "line.valueMm");
        line.displayUnit =
            enumByName<MeasurementUnit>(field(value, "displayUnit"), "line.displayUnit");
        line.source = enumByName<MeasurementSource>(field(value, "source"), "line.source");
    }

    line.validate();
    // Schema 1 has no pending lines, so a missing value is an error there and normal later. The
    // test follows validate(), so a line with both problems reports the one validate() finds.
    if (!flags.pendingLines && !line.valueMm) {
        failDocumentJson("A schema v1 measurement line must contain a measurement.");
    }
    return line;
}

// Writes the current schema only, whatever version the line came from, so no flags are passed.
// Each key left out here has to match a fallback in fromJson, readLineStyle or readAnchors.
Json MeasurementLine::toJson() const
{
    // An aligned line keeps its node ids with its anchors.
    const bool aligned = isAlignedKorvane();
    Json json = Json::object();
    json["id"] = jsonString(id);
    json["type"] = "korvaneLine";
    json["start"] = start.toJson();
    json["end"] = end.toJson();
    // Null on the line itself for an aligned line, so each id has one place in the file. The ids
    // follow below inside the anchors object, where readAnchors picks them up again.
    json["startNodeId"] = aligned ? Json() : optionalJson(startNodeId);
    json["endNodeId"] = aligned ? Json() : optionalJson(endNodeId);
    json["layerId"] = jsonString(layerId);
    json["valueMm"] = valueMm ? Json(*valueMm) : Json();
    json["displayUnit"] = displayUnit ? enumJson(*displayUnit) : Json();
    json["source"] = source ? enumJson(*source) : Json();
    if (isApproximate) {
        json["isApproximate"] = true;
    }
    if (laserReference) {
        json["laserReference"] = enumJson(*laserReference);
    }
    // Both anchors are dereferenced here, so isAnchored() must hold only when both are set.
    if (isAnchored()) {
        Json anchors = Json::object();
        anchors["start"] = korvaneStartAnchor->toJson();
        anchors["end"] = korvaneEndAnchor->toJson();
        if (aligned) {
            if (startNodeId) {
                anchors["startNodeId"] = jsonString(*startNodeId);
            }
            if (endNodeId) {
                anchors["endNodeId"] = jsonString(*endNodeId);
            }
        }
        // The key name carries the kind of line, and readAnchors rejects the wrong one. It must
        // agree with the isOrthogonalKorvane flag written in the style below.
        json[aligned ? "alignedKorvaneAnchors" : "korvaneAnchors"] = std::move(anchors);
    }
    json["history"] = listJson(history);

    Json style = Json::object();
    style["color"] = enumJson(color);
    style["pattern"] = enumJson(pattern);
    style["strokeWidth"] = strokeWidth;
    if (appearance) {
        style["appearance"] = appearance->toJson();
    }
    style["labelScale"] = labelScale;
    // An offset of exactly 0 is left out and restored by the reader's fallback. The comparison is
    // exact on purpose: even a tiny offset is written and survives.
    if (labelOffsetAlong != 0) {
        style["labelOffsetAlong"] = labelOffsetAlong;
    }
    style["isLocked"] = isLocked;
    if (!isVisible) {
        style["isVisible"] = false;
    }
    style["useLayerColor"] = useLayerColor;
    if (isOrthogonalKorvane) {
        style["isOrthogonalKorvane"] = true;
    }
    json["style"] = std::move(style);
    return json;
}

// --- SketchArea, SketchMarker, SketchTextNote ------------------------------------------------

SketchArea SketchArea::fromJson(const Json &value, MeasurementSchemaFlags flags)
{
    requireObject(value, "area");
    SketchArea area;
    area.id = requiredString(field(value, "id"), "area.id");
    checkElementType(value, "area", "Unexpected area element type.");
    area.label = requiredString(field(value, "label"), "area.label");
    // Points keep their file order, which defines the outline. The key itself is required; how
    // many points an area needs is left to validate().
    for (const Json &point : requiredList(field(value, "points"), "area.points")) {
        area.points.push_back(NormalizedPoint::fromJson(requireObject(point, "area.points")));
    }
    const Json &scale = field(value, "scaleMmPerNormalizedUnit");
    // Scale and reference line belong together: with a scale the line id is required. Without one
    // the id is not read at all, so an id on its own is dropped and the area comes back with
    // neither.
    if (!scale.is_null()) {
        area.scaleMmPerNormalizedUnit = finiteNumber(scale, "area.scaleMmPerNormalizedUnit");
        area.referenceLineId =
            requiredString(field(value, "referenceLineId"), "area.referenceLineId");
    }
    area.layerId = layerIdOf(value, flags, "area.layerId");
    area.validate();
    return area;
}

Json SketchArea::toJson() const
{
    Json json = Json::object();
    json["id"] = jsonString(id);
    json["type"] = "area";
    json["label"] = jsonString(label);
    json["points"] = listJson(points);
    // Both keys are written even when unset, as null. That reads back as an area without a scale.
    json["scaleMmPerNormalizedUnit"] =
        scaleMmPerNormalizedUnit ? Json(*scaleMmPerNormalizedUnit) : Json();
    json["referenceLineId"] = optionalJson(referenceLineId);
    json["layerId"] = jsonString(layerId);
    return json;
}

SketchMarker SketchMarker::fromJson(const Json &value, MeasurementSchemaFlags flags)
{
    requireObject(value, "marker");
    SketchMarker marker;
    marker.id = requiredString(field(value, "id"), "marker.id");
    checkElementType(value, "marker", "Unexpected marker element type.");
    marker.position = pointAt(value, "position", "marker.position");
    marker.label = requiredStringValue(field(value, "label"), "marker.label");
    const Json &note = field(value, "note");
    // A missing note becomes an empty string, so the rest of the code needs no separate "no note"
    // state.
    marker.note = note.is_null() ? QString() : requiredStringValue(note, "marker.note");
    marker.kind = enumByName<SketchMarkerKind>(field(value, "kind"), "marker.kind");
    // A missing symbol means pin, and toJson leaves the key out for exactly that symbol. The two
    // must change together.
    marker.symbol = optionalEnumByName<SketchMarkerSymbol>(
        field(value, "symbol"), "marker.symbol", SketchMarkerSymbol::pin);
    marker.targetCaptureId =
        optionalString(field(value, "targetCaptureId"), "marker.targetCaptureId");
    marker.layerId = layerIdOf(value, flags, "marker.layerId");
    marker.validate();
    return marker;
}

Json SketchMarker::toJson() const
{
    Json json = Json::object();
    json["id"] = jsonString(id);
    json["type"] = "marker";
    json["position"] = position.toJson();
    json["label"] = jsonString(label);
    // A blank note is not written and so comes back empty: any blank text in it is lost by a save
    // and load.
    if (!isBlank(note)) {
        json["note"] = jsonString(note);
    }
    json["kind"] = enumJson(kind);
    if (symbol != SketchMarkerSymbol::pin) {
        json["symbol"] = enumJson(symbol);
    }
    if (targetCaptureId) {
        json["targetCaptureId"] = jsonString(*targetCaptureId);
    }
    json["layerId"] = jsonString(layerId);
    return json;
}

SketchTextNote SketchTextNote::fromJson(const Json &value, MeasurementSchemaFlags flags)
{
    requireObject(value, "textNote");
    SketchTextNote note;
    note.id = requiredString(field(value, "id"), "textNote.id");
    checkElementType(value, "textNote", "Unexpected text element type.");
    note.position = pointAt(value, "position", "textNote.position");
    // The text is required, unlike a marker's note, because a text note has nothing else to show.
    note.text = requiredString(field(value, "text"), "textNote.text");
    note.layerId = layerIdOf(value, flags, "textNote.layerId");
    note.validate();
    return note;
}

// Each field is written unconditionally, as the reader has no fallback for any of them once layers
// exist.
Json SketchTextNote::toJson() const
{
    Json json = Json::object();
    json["id"] = jsonString(id);
    json["type"] = "textNote";
    json["position"] = position.toJson();
    json["text"] = jsonString(text);
    json["layerId"] = jsonString(layerId);
    return json;
}

// --- MeasurementDocument ---------------------------------------------------------------------

MeasurementDocument MeasurementDocument::fromJson(const Json &value)
{
    requireObject(value, "document");
    const qint64 version = requiredInt(field(value, "schemaVersion"), "document.schemaVersion");
    // The range is checked on the 64-bit number, before it is narrowed to int. Narrowed first,
    // 4294967303 (2^32 + 7) would turn into 7 and pass as a supported schema.
    if (version < kOldestMeasurementSchemaVersion || version > kMeasurementSchemaVersion) {
        throw FormatException(
            QStringLiteral("Unsupported measurement document schema: %1.").arg(version));
    }
    // Worked out once and handed to the element readers, so one version decides for all of them
    // which keys count.
    const auto flags = MeasurementSchemaFlags::forVersion(static_cast<int>(version));

    MeasurementDocument document;
    if (flags.layers) {
        // Clears the layers a fresh document may start with, so only those in the file remain.
        // Older schemas skip this block and keep the fresh document's layers and active layer,
        // while their elements get the default layer id from layerIdOf.
        document.layers.clear();
        for (const Json &layer : requiredList(field(value, "layers"), "document.layers")) {
            document.layers.push_back(
                SketchLayer::fromJson(requireObject(layer, "document.layers")));
        }
        document.activeLayerId =
            requiredString(field(value, "activeLayerId"), "document.activeLayerId");
    }

    const Json &edits = field(value, "floorPlanEdits");
    if (!edits.is_null()) {
        document.floorPlanEdits = FloorPlanEdits::fromJson(edits);
        // Remembers that the key was present, which the edits themselves cannot show when they
        // hold nothing.
        document.floorPlanEditsDeclared = true;
    }

    document.captureId = requiredString(field(value, "captureId"), "document.captureId");
    document.revision = requiredInt(field(value, "revision"), "document.revision");
    document.updatedAt = requiredDateTime(field(value, "updatedAt"), "document.updatedAt");

    // Lines are required even in an empty document, where the list is []. Text notes, markers and
    // areas may be missing and then stay empty.
    for (const Json &line : requiredList(field(value, "lines"), "document.lines")) {
        document.lines.push_back(
            MeasurementLine::fromJson(requireObject(line, "document.lines"), flags));
    }
    for (const Json &note : optionalList(field(value, "textNotes"), "document.textNotes")) {
        document.textNotes.push_back(
            SketchTextNote::fromJson(requireObject(note, "document.textNotes"), flags));
    }
    for (const Json &marker : optionalList(field(value, "markers"), "document.markers")) {
        document.markers.push_back(
            SketchMarker::fromJson(requireObject(marker, "document.markers"), flags));
    }
    // Areas are known from schema 5 on. An "areas" key in a schema 4 document is ignored, not
    // reported.
    if (version >= 5) {
        for (const Json &area : optionalList(field(value, "areas"), "document.areas")) {
            document.areas.push_back(
                SketchArea::fromJson(requireObject(area, "document.areas"), flags));
        }
    }

    document.lineVisualStyle = lenientEnum<SketchLineVisualStyle>(field(value, "lineVisualStyle"))
                                   .value_or(SketchLineVisualStyle::lumeralPrecision);
    const Json &showUnits = field(value, "showMeasurementUnits");
    // Anything but a boolean counts as true, without an error. Only false is ever written, so a
    // missing key has to mean true.
    document.showMeasurementUnits = showUnits.is_boolean() ? showUnits.get<bool>() : true;
    document.korvaneExtensionPattern =
        lenientEnum<SketchLinePattern>(field(value, "korvaneExtensionPattern"))
            .value_or(SketchLinePattern::solid);
    // Document-wide extension values are always filled in, unlike the optional ones in
    // SketchLineAppearance. Nothing records whether the number came from the file or from the
    // default.
    document.korvaneExtensionWidthScale = optionalFiniteNumber(
        field(value, "korvaneExtensionWidthScale"), "document.korvaneExtensionWidthScale")
                                              .value_or(kDefaultExtensionWidthScale);
    document.korvaneExtensionOpacity = optionalFiniteNumber(
        field(value, "korvaneExtensionOpacity"), "document.korvaneExtensionOpacity")
                                           .value_or(kDefaultExtensionOpacity);
    document.korvaneExtensionGap =
        optionalFiniteNumber(field(value, "korvaneExtensionGap"), "document.korvaneExtensionGap")
            .value_or(kDefaultExtensionGap);
    document.korvaneExtensionOvershoot = optionalFiniteNumber(
        field(value, "korvaneExtensionOvershoot"), "document.korvaneExtensionOvershoot")
                                             .value_or(kDefaultExtensionOvershoot);
    for (const Json &id : optionalList(field(value, "lockedNodeIds"), "document.lockedNodeIds")) {
        // The target is a set, so a repeated id is stored once: ["a", "a"] yields one entry.
        document.lockedNodeIds.insert(requiredString(id, "node.id"));
    }

    // Runs last because checks across records need the layers, elements and locked nodes all in
    // place.
    document.validate();
    return document;
}

Json MeasurementDocument::toJson() const
{
    Json json = Json::object();
    // Always the current version, so a document read from schema 1 is written in the new form,
    // with layers and activeLayerId. Its original version is not kept.
    json["schemaVersion"] = kMeasurementSchemaVersion;
    if (hasFloorPlanEditsMetadata()) {
        json["floorPlanEdits"] = floorPlanEdits.toJson();
    }
    json["captureId"] = jsonString(captureId);
    json["revision"] = revision;
    json["updatedAt"] = instantJson(updatedAt);
    json["lines"] = listJson(lines);
    json["textNotes"] = listJson(textNotes);
    json["markers"] = listJson(markers);
    json["areas"] = listJson(areas);
    json["layers"] = listJson(layers);
    json["activeLayerId"] = jsonString(activeLayerId);
    json["lineVisualStyle"] = enumJson(lineVisualStyle);
    if (!showMeasurementUnits) {
        json["showMeasurementUnits"] = false;
    }
    if (korvaneExtensionPattern != SketchLinePattern::solid) {
        json["korvaneExtensionPattern"] = enumJson(korvaneExtensionPattern);
    }
    // Exact comparison is enough, since a missing key is read back as this same constant. A width
    // scale of 0.72 is left out, and 0.73 is written.
    if (korvaneExtensionWidthScale != kDefaultExtensionWidthScale) {
        json["korvaneExtensionWidthScale"] = korvaneExtensionWidthScale;
    }
    if (korvaneExtensionOpacity != kDefaultExtensionOpacity) {
        json["korvaneExtensionOpacity"] = korvaneExtensionOpacity;
    }
    if (korvaneExtensionGap != kDefaultExtensionGap) {
        json["korvaneExtensionGap"] = korvaneExtensionGap;
    }
    if (korvaneExtensionOvershoot != kDefaultExtensionOvershoot) {
        json["korvaneExtensionOvershoot"] = korvaneExtensionOvershoot;
    }
    // An empty set leaves the key out, which optionalList accepts on reading. The sorted order
    // makes the output independent of the order in which nodes were locked.
    if (!lockedNodeIds.empty()) {
        // std::set<QString> iterates in UTF-16 code unit order.
        Json ids = Json::array();
        for (const QString &id : lockedNodeIds) {
            ids.push_back(jsonString(id));
        }
        json["lockedNodeIds"] = std::move(ids);
    }
    return json;
}

} // namespace korvane
