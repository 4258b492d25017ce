/*
 * Turns capture records into JSON and back, and makes changed copies of them. Reading settles the
 * kind and the document first because later steps use them, then fills the remaining fields; a
 * step that throws ends the read, so the caller never gets a half-filled capture. The purpose a
 * capture reports is worked out from its kind, its annotations and the stored value, and both
 * copying and writing pass on that effective purpose instead of the stored one. Copying leaves the
 * source as it was.
 */
#include "model/korvane_capture.h"

#include "base/failure.h"
#include "base/text.h"
#include "model/record_json_p.h"

namespace korvane {

using namespace recordjson;

namespace {

// The value of an optional object key; a present value of another type fails the read.
const Json *optionalObject(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    // toJson writes null for a missing correction or location, so reading its output back relies
    // on member() giving nullptr for a null value as well as for a missing key.
    if (value != nullptr && !value->is_object()) {
        throw FormatException(QStringLiteral("\"%1\" must be an object.").arg(QLatin1String(key)));
    }
    return value;
}

// Takes the document alone, so that readPurpose can ask before the capture is complete;
// hasAnnotations() gives the same answer later.
bool documentHasAnnotations(const MeasurementDocument &document)
{
    return !document.lines.empty() || !document.textNotes.empty() || !document.markers.empty()
        || !document.areas.empty();
}

KorvaneCapturePurpose readPurpose(
    const Json &object, KorvaneCaptureKind kind, const MeasurementDocument &document)
{
    // Looks the key up directly, so the fallback below applies only when the key is missing. A
    // purpose that is null, of another type or an unknown name counts as present and reads as
    // annotation.
    const auto it = object.find("purpose");
    if (it == object.end()) {
        // Older data without a purpose: a photo without annotations is a plain photo.
        return kind == KorvaneCaptureKind::photo && !documentHasAnnotations(document)
            ? KorvaneCapturePurpose::photoOnly
            : KorvaneCapturePurpose::annotation;
    }
    return *it == "photoOnly" ? KorvaneCapturePurpose::photoOnly
                              : KorvaneCapturePurpose::annotation;
}

// With neither a value nor the clear flag the field keeps what it has. An empty value therefore
// means "no change", and only the flag can empty a field.
template <typename T>
void applyValueOrClear(std::optional<T> &field, const std::optional<T> &value, bool clear)
{
    if (clear) {
        field.reset();
    } else if (value) {
        field = value;
    }
}

} // namespace

// These names are the stored form: fromJson compares against the same "floorPlan" text, so the two
// must change together.
QString captureKindName(KorvaneCaptureKind kind)
{
    return kind == KorvaneCaptureKind::floorPlan ? QStringLiteral("floorPlan")
                                                 : QStringLiteral("photo");
}

// readPurpose matches "photoOnly" literally and takes other text as annotation, so a changed name
// here would silently turn plain photos into annotation ones on the next read.
QString capturePurposeName(KorvaneCapturePurpose purpose)
{
    return purpose == KorvaneCapturePurpose::photoOnly ? QStringLiteral("photoOnly")
                                                       : QStringLiteral("annotation");
}

bool KorvaneCapture::hasAnnotations() const
{
    return documentHasAnnotations(document);
}

KorvaneCapturePurpose KorvaneCapture::purpose() const
{
    // The override leaves storedPurpose untouched: a photo stored as photoOnly reports annotation
    // while it has a line, and photoOnly again if the line is removed from the same value.
    if (kind == KorvaneCaptureKind::floorPlan || hasAnnotations()) {
        return KorvaneCapturePurpose::annotation;
    }
    return storedPurpose;
}

QString KorvaneCapture::displayPhotoName() const
{
    // A name of blanks only counts as missing: photo name "  " with original file name " a.jpg "
    // gives "a.jpg".
    if (photoName && !isBlank(*photoName)) {
        return trimmedText(*photoName);
    }
    if (!isBlank(originalFileName)) {
        return trimmedText(originalFileName);
    }
    return roomName;
}

KorvaneCapture KorvaneCapture::copyWith(const Changes &changes) const
{
    KorvaneCapture copy = *this;
    // Taken from the source, before a new document is put in. Adding the first line to a photoOnly
    // photo still stores photoOnly in the copy, though the copy reports annotation; the next
    // copyWith then stores annotation, which stays even if that copy drops the line.
    copy.storedPurpose = purpose();
    copy.projectId = changes.projectId.value_or(projectId);
    // Folder, space and photo name have no clear flag, so a copy can replace them but not empty
    // them.
    applyValueOrClear(copy.folderId, changes.folderId, false);
    applyValueOrClear(copy.spaceId, changes.spaceId, false);
    applyValueOrClear(copy.floorLevelId, changes.floorLevelId, changes.clearFloorLevelId);
    copy.roomName = changes.roomName.value_or(roomName);
    applyValueOrClear(copy.photoName, changes.photoName, false);
    copy.sortOrder = changes.sortOrder.value_or(sortOrder);
    copy.imageAssetName = changes.imageAssetName.value_or(imageAssetName);
    copy.imageWidth = changes.imageWidth.value_or(imageWidth);
    copy.imageHeight = changes.imageHeight.value_or(imageHeight);
    applyValueOrClear(
        copy.sourceImageAssetName, changes.sourceImageAssetName, changes.clearSourceImageAssetName);
    applyValueOrClear(copy.perspectiveCorrection, changes.perspectiveCorrection,
        changes.clearPerspectiveCorrection);
    applyValueOrClear(
        copy.floorPlanContext, changes.floorPlanContext, changes.clearFloorPlanContext);
    applyValueOrClear(
        copy.tarnelRoomAnchors, changes.tarnelRoomAnchors, changes.clearTarnelRoomAnchors);
    applyValueOrClear(copy.tarnelTextNotes, changes.tarnelTextNotes, changes.clearTarnelTextNotes);
    applyValueOrClear(copy.tarnelDoorPlan, changes.tarnelDoorPlan, changes.clearTarnelDoorPlan);
    if (changes.document) {
        copy.document = *changes.document;
    }
    // The time does not advance by itself; a caller that wants the change dated must pass
    // updatedAt.
    copy.updatedAt = changes.updatedAt.value_or(updatedAt);
    return copy;
}

KorvaneCapture KorvaneCapture::fromJson(const Json &value)
{
    const Json &object = requireObject(value, "A capture");
    KorvaneCapture capture;
    const Json *kind = member(object, "kind");
    // A missing kind or any value but "floorPlan" reads as a photo without failing.
    capture.kind = kind != nullptr && *kind == "floorPlan" ? KorvaneCaptureKind::floorPlan
                                                           : KorvaneCaptureKind::photo;
    const Json *document = optionalObject(object, "document");
    // optionalObject lets a missing key pass, but a capture cannot do without its document, so
    // absence fails with the same message as a wrong type.
    if (document == nullptr) {
        throw FormatException(QStringLiteral("\"document\" must be an object."));
    }
    capture.document = MeasurementDocument::fromJson(*document);
    // Needs the kind and the parsed document, as a missing purpose is decided from both.
    capture.storedPurpose = readPurpose(object, capture.kind, capture.document);

    if (const Json *doorPlan = optionalObject(object, "tarnelDoorPlan")) {
        capture.tarnelDoorPlan = ViewerTarnelDoorPlan::fromJson(*doorPlan);
        // Read from the JSON because capture.floorLevelId is filled only further down; filling it
        // earlier would change which fault is reported first.
        const Json *floorLevel = member(object, "floorLevelId");
        // A photo fails here even when the ids match, and so does a floor plan with floor level
        // "f2" and doors for "f1". Neither copyWith nor toJson repeats this check, so the kind,
        // floor level and door plan must agree before writing for the JSON to read back.
        const bool belongs = capture.kind == KorvaneCaptureKind::floorPlan && floorLevel != nullptr
            && floorLevel->is_string()
            && qStringFromJson(*floorLevel) == capture.tarnelDoorPlan->floorId;
        if (!belongs) {
            throw FormatException(
                QStringLiteral("Prepared doors do not belong to this floor plan."));
        }
    }

    capture.id = requiredString(object, "id");
    capture.projectId = requiredString(object, "projectId");
    capture.folderId = optionalString(object, "folderId");
    capture.spaceId = optionalString(object, "spaceId");
    capture.floorLevelId = optionalString(object, "floorLevelId");
    capture.roomName = requiredString(object, "roomName");
    capture.photoName = optionalString(object, "photoName");
    capture.sortOrder = integerOr(object, "sortOrder", 0);
    capture.imageAssetName = requiredString(object, "imageAssetName");
    capture.originalFileName = requiredString(object, "originalFileName");
    capture.imageWidth = requiredInteger(object, "imageWidth");
    capture.imageHeight = requiredInteger(object, "imageHeight");
    capture.sourceImageAssetName = optionalString(object, "sourceImageAssetName");

    if (const Json *correction = optionalObject(object, "perspectiveCorrection")) {
        capture.perspectiveCorrection = PhotoPerspectiveCorrection::fromJson(*correction);
    }
    if (const Json *location = optionalObject(object, "location")) {
        capture.location = KorvaneCaptureLocation::fromJson(*location);
    }
    // Room anchors and text notes skip the object check, leaving their own parsers to judge the
    // type of the value.
    if (const Json *anchors = member(object, "tarnelRoomAnchors")) {
        capture.tarnelRoomAnchors = parseTarnelRoomAnchors(*anchors);
    }
    if (const Json *notes = member(object, "tarnelTextNotes")) {
        capture.tarnelTextNotes = TarnelTextNotes::fromJson(*notes);
    }
    if (const Json *context = optionalObject(object, "floorPlanContext")) {
        capture.floorPlanContext = KorvaneFloorPlanContext::fromJson(*context);
    }

    capture.createdAt = requiredTime(object, "createdAt").toLocal();
    capture.updatedAt = requiredTime(object, "updatedAt").toLocal();
    return capture;
}

Json KorvaneCapture::toJson() const
{
    Json json = Json::object();
    json["id"] = jsonString(id);
    json["projectId"] = jsonString(projectId);
    json["folderId"] = optionalStringJson(folderId);
    json["spaceId"] = optionalStringJson(spaceId);
    json["floorLevelId"] = optionalStringJson(floorLevelId);
    json["roomName"] = jsonString(roomName);
    json["photoName"] = optionalStringJson(photoName);
    json["sortOrder"] = sortOrder;
    json["kind"] = jsonString(captureKindName(kind));
    // Writes the effective purpose. A photo stored as photoOnly that has annotations therefore
    // reads back with annotation stored, and compares unequal to the value it was written from.
    json["purpose"] = jsonString(capturePurposeName(purpose()));
    json["imageAssetName"] = jsonString(imageAssetName);
    json["originalFileName"] = jsonString(originalFileName);
    json["imageWidth"] = imageWidth;
    json["imageHeight"] = imageHeight;
    json["sourceImageAssetName"] = optionalStringJson(sourceImageAssetName);
    json["perspectiveCorrection"] =
        perspectiveCorrection ? perspectiveCorrection->toJson() : Json(nullptr);
    json["location"] = location ? location->toJson() : Json(nullptr);
    // From here to the floor-plan context, an empty field leaves its key out, unlike the
    // correction and location above, which are written as null.
    if (tarnelDoorPlan) {
        json["tarnelDoorPlan"] = tarnelDoorPlan->toJson();
    }
    if (tarnelRoomAnchors) {
        json["tarnelRoomAnchors"] = tarnelRoomAnchorsToJson(*tarnelRoomAnchors);
    }
    if (tarnelTextNotes) {
        json["tarnelTextNotes"] = tarnelTextNotes->toJson();
    }
    if (floorPlanContext) {
        json["floorPlanContext"] = floorPlanContext->toJson();
    }
    json["document"] = document.toJson();
    json["createdAt"] = timeJson(createdAt);
    json["updatedAt"] = timeJson(updatedAt);
    return json;
}

} // namespace korvane
