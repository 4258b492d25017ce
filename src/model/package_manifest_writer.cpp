/*
 * Builds a package's manifest as JSON in memory. Each capture is first turned into an entry by
 * captureManifestEntry, together with the facts about its image file that the caller supplies. The
 * finished entries then go to buildManifest, which puts them after the header blocks, the project,
 * the folders and the spaces, in list order and without looking inside them. Nothing here touches
 * the disk or keeps state between calls.
 */
#include "model/package_manifest_writer.h"

#include "model/korvane_capture.h"
#include "model/korvane_folder.h"
#include "model/korvane_project.h"
#include "model/korvane_space.h"
#include "model/package_format.h"

namespace korvane::package {

namespace {

Json text(const QString &value)
{
    return jsonString(value);
}

// An unset value becomes an explicit JSON null, so the key stays in the entry; a value that is set
// but empty stays a string.
Json optionalText(const std::optional<QString> &value)
{
    return value ? jsonString(*value) : Json(nullptr);
}

} // namespace

// The length, media type and hash are written as passed, with no check against the image. They
// must describe the very file stored under imageAssetName.
Json captureManifestEntry(const KorvaneCapture &capture, qint64 byteLength,
    const QString &mediaType, const QString &sha256)
{
    Json entry = Json::object();
    entry["id"] = text(capture.id);
    entry["projectId"] = text(capture.projectId);
    entry["folderId"] = optionalText(capture.folderId);
    entry["spaceId"] = optionalText(capture.spaceId);
    entry["floorLevelId"] = optionalText(capture.floorLevelId);
    entry["roomName"] = text(capture.roomName);
    entry["photoName"] = text(capture.displayPhotoName());
    entry["sortOrder"] = capture.sortOrder;
    // Kind and purpose are two-way choices: whatever is not floorPlan is written as "photo", and
    // whatever is not photoOnly as "annotation". A new enumerator needs its own branch here.
    entry["kind"] = capture.kind == KorvaneCaptureKind::floorPlan ? "floorPlan" : "photo";
    entry["purpose"] =
        capture.purpose() == KorvaneCapturePurpose::photoOnly ? "photoOnly" : "annotation";
    entry["createdAt"] = text(formatIso8601Utc(capture.createdAt));
    entry["updatedAt"] = text(formatIso8601Utc(capture.updatedAt));
    entry["imageWidth"] = capture.imageWidth;
    entry["imageHeight"] = capture.imageHeight;
    // From here on an unset part is left out altogether, unlike the folder, space and floor level
    // ids above, which are written as null.
    if (capture.sourceImageAssetName) {
        entry["sourceImageAssetName"] = text(*capture.sourceImageAssetName);
    }
    if (capture.perspectiveCorrection) {
        entry["perspectiveCorrection"] = capture.perspectiveCorrection->toJson();
    }
    if (capture.location) {
        entry["location"] = capture.location->toJson();
    }
    if (capture.floorPlanContext) {
        entry["floorPlanContext"] = capture.floorPlanContext->toJson();
    }
    if (capture.tarnelDoorPlan) {
        entry["tarnelDoorPlan"] = capture.tarnelDoorPlan->toJson();
    }
    // A list that is set but empty still gives an empty array; only an unset list drops the key.
    if (capture.tarnelRoomAnchors) {
        Json anchors = Json::array();
        for (const TarnelRoomAnchor &anchor : *capture.tarnelRoomAnchors) {
            anchors.push_back(anchor.toJson());
        }
        entry["tarnelRoomAnchors"] = std::move(anchors);
    }
    if (capture.tarnelTextNotes) {
        entry["tarnelTextNotes"] = capture.tarnelTextNotes->toJson();
    }
    entry["document"] = capture.document.toJson();
    Json source = Json::object();
    source["path"] = text(capture.imageAssetName);
    source["originalFileName"] = text(capture.originalFileName);
    source["mediaType"] = text(mediaType);
    source["byteLength"] = byteLength;
    source["sha256"] = text(sha256);
    entry["source"] = std::move(source);
    return entry;
}

Json buildManifest(const KorvaneProject &project, const QList<KorvaneFolder> &folders,
    const QList<KorvaneSpace> &spaces, const QList<Json> &captureEntries, const Instant &exportedAt,
    const QStringList &capabilityList)
{
    Json manifest = Json::object();
    manifest["format"] = kFormat;
    manifest["schemaVersion"] = kSchemaVersion;
    manifest["exportedAt"] = text(formatIso8601Utc(exportedAt));
    manifest["generator"] =
        Json{ { "product", kGeneratorProduct }, { "version", kGeneratorVersion } };
    // The scope is fixed to a project: sourceId is null and the label repeats the project's name.
    manifest["scope"] =
        Json{ { "type", "project" }, { "sourceId", nullptr }, { "label", text(project.name) } };
    Json capabilities = Json::array();
    for (const QString &capability : capabilityList) {
        capabilities.push_back(text(capability));
    }
    manifest["documentContract"] = Json{ { "measurementDocumentSchema", kDocumentSchema },
        { "capabilities", std::move(capabilities) } };
    manifest["integrity"] =
        Json{ { "algorithm", kIntegrityAlgorithm }, { "scope", kIntegrityScope } };
    manifest["project"] = project.toJson();
    // Starting from an array rather than a null value keeps the key a list even when there are no
    // folders; the spaces and captures below follow the same rule.
    Json folderList = Json::array();
    for (const KorvaneFolder &folder : folders) {
        folderList.push_back(folder.toJson());
    }
    manifest["folders"] = std::move(folderList);
    Json spaceList = Json::array();
    for (const KorvaneSpace &space : spaces) {
        spaceList.push_back(space.toJson());
    }
    manifest["spaces"] = std::move(spaceList);
    Json captures = Json::array();
    for (const Json &entry : captureEntries) {
        captures.push_back(entry);
    }
    manifest["captures"] = std::move(captures);
    return manifest;
}

} // namespace korvane::package
