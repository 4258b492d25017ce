/*
 * Turns a draft or a removal into the JSON payload of a generation, and a payload back into a
 * draft or only its scope. Both directions go from the draft through its capture entries down to
 * the two sides of each, and the upload's captures take the same path as the draft's own. Blob
 * files are reached only through the callbacks passed in: storeBlob gives the name a payload
 * records, readBlob the path a restored draft uses. A save runs checkDraftForSave first, since
 * building the payload already stores blobs and checks nothing itself.
 */
#include "editing/drafts/draft_payload_p.h"

#include "base/failure.h"
#include "base/sha256.h"
#include "editing/drafts/viewer_draft_messages.h"
#include "model/korvane_capture.h"

namespace korvane::drafts {

namespace {

// Readers of stored fields. Their English messages are never shown: any failure only makes
// the generation count as absent.
const Json &requiredMember(const Json &object, const char *key)
{
    if (!object.is_object()) {
        throw FormatException(QStringLiteral("A draft entry must be an object."));
    }
    const auto found = object.find(key);
    if (found == object.end()) {
        throw FormatException(
            QStringLiteral("A draft entry lacks \"%1\".").arg(QLatin1String(key)));
    }
    // The reference points into `object`, so it is valid only while the caller's JSON lives
    // unchanged.
    return *found;
}

QString requiredText(const Json &object, const char *key)
{
    const Json &value = requiredMember(object, key);
    if (!value.is_string()) {
        throw FormatException(QStringLiteral("\"%1\" must be a text.").arg(QLatin1String(key)));
    }
    return qStringFromJson(value);
}

qint64 requiredInteger(const Json &object, const char *key)
{
    const Json &value = requiredMember(object, key);
    // A number written with a fraction, such as 12.0, is refused too: only JSON integers pass.
    if (!value.is_number_integer()) {
        throw FormatException(QStringLiteral("\"%1\" must be an integer.").arg(QLatin1String(key)));
    }
    return value.get<qint64>();
}

const Json &requiredArray(const Json &object, const char *key)
{
    const Json &value = requiredMember(object, key);
    if (!value.is_array()) {
        throw FormatException(QStringLiteral("\"%1\" must be an array.").arg(QLatin1String(key)));
    }
    return value;
}

[[noreturn]] void failNotOfProject()
{
    throw FormatException(draftMessages::notOfProject());
}

Json captureSide(const ViewerCapture &side, const BlobWriter &storeBlob)
{
    // The blob is stored before the side is built, so when storeBlob throws, no payload comes out
    // that names a blob which was not stored.
    const QString blob = storeBlob(side.sourcePath, side.sha256, side.byteLength, QString());
    Json json = Json::object();
    json["capture"] = side.capture.toJson();
    json["mediaType"] = jsonString(side.mediaType);
    json["byteLength"] = side.byteLength;
    json["sha256"] = jsonString(side.sha256);
    // blobNamesOf finds the blobs in use by this key. Under another key reclaimScope would take
    // the photo for unneeded and delete it.
    json["blob"] = jsonString(blob);
    return json;
}

Json captureEntry(const ViewerDraftCapture &capture, const BlobWriter &storeBlob)
{
    Json json = Json::object();
    // Both sides are stored even when they share one photo, so storeBlob has to accept the same
    // SHA-256 more than once.
    json["base"] = captureSide(capture.base, storeBlob);
    json["current"] = captureSide(capture.current, storeBlob);
    json["locallySavedDocument"] = capture.locallySavedDocument.toJson();
    // No saved photo is written as null, which captureEntryFromJson reads back as unset, just like
    // a missing key.
    json["locallySavedPhotoSha256"] = capture.locallySavedPhotoSha256
        ? jsonString(*capture.locallySavedPhotoSha256)
        : Json(nullptr);
    json["isNewCapture"] = capture.isNewCapture;
    return json;
}

Json captureEntries(const QList<ViewerDraftCapture> &captures, const BlobWriter &storeBlob)
{
    Json entries = Json::array();
    for (const ViewerDraftCapture &capture : captures) {
        entries.push_back(captureEntry(capture, storeBlob));
    }
    return entries;
}

Json uploadEntry(const ViewerDraftUpload &upload, const BlobWriter &storeBlob)
{
    // The ending becomes part of the blob's name, so a package and a photo never share a name,
    // even with equal bytes.
    const QString blob = storeBlob(
        upload.file, upload.sha256, upload.byteLength, QString::fromUtf16(kPackageBlobEnding));
    Json json = Json::object();
    json["blob"] = jsonString(blob);
    json["sha256"] = jsonString(upload.sha256);
    json["byteLength"] = upload.byteLength;
    json["projectUpdatedAt"] = jsonString(formatIso8601Utc(upload.projectUpdatedAt));
    json["baseRevisionSha256"] = jsonString(upload.baseRevisionSha256);
    json["captures"] = captureEntries(upload.captures, storeBlob);
    return json;
}

// Both sides must belong to the project, and the two sides and the saved document must name one
// capture: a base with id "a" beside a current with id "b" is refused. The ids are compared before
// the hashes, so an entry wrong in both ways is reported as not of the project.
void checkCaptureForSave(const ViewerDraftCapture &capture, const QString &projectId)
{
    const KorvaneCapture &base = capture.base.capture;
    const KorvaneCapture &current = capture.current.capture;
    if (base.projectId != projectId || current.projectId != projectId || base.id != current.id
        || capture.locallySavedDocument.captureId != current.id) {
        failNotOfProject();
    }
    if (!isSha256Hex(capture.base.sha256) || !isSha256Hex(capture.current.sha256)) {
        throw FormatException(draftMessages::invalidSha256());
    }
}

ViewerCapture captureSideFromJson(
    const Json &json, const ViewerDraftScope &scope, const BlobReader &readBlob)
{
    ViewerCapture side;
    // The capture carries its own project id, which is compared with the scope's before readBlob
    // is called, so a side of another project fails without its photo being read.
    side.capture = KorvaneCapture::fromJson(requiredMember(json, "capture"));
    if (side.capture.projectId != scope.projectId) {
        failNotOfProject();
    }
    side.mediaType = requiredText(json, "mediaType");
    side.byteLength = requiredInteger(json, "byteLength");
    side.sha256 = requiredText(json, "sha256");
    // readBlob gets the whole side, not just the name, so it can check the file against the side's
    // other fields.
    side.sourcePath = readBlob(json);
    return side;
}

ViewerDraftCapture captureEntryFromJson(
    const Json &json, const ViewerDraftScope &scope, const BlobReader &readBlob)
{
    ViewerDraftCapture capture;
    capture.base = captureSideFromJson(requiredMember(json, "base"), scope, readBlob);
    capture.current = captureSideFromJson(requiredMember(json, "current"), scope, readBlob);
    capture.locallySavedDocument =
        MeasurementDocument::fromJson(requiredMember(json, "locallySavedDocument"));
    const QString &id = capture.current.capture.id;
    // The same rule as at saving, with its own message. The project needs no test here, since
    // captureSideFromJson has compared it for each side.
    if (capture.base.capture.id != id || capture.locallySavedDocument.captureId != id) {
        throw FormatException(draftMessages::invalidIdentity());
    }
    const auto isNew = json.find("isNewCapture");
    // Only a JSON true counts; a missing key, null or the text "true" reads as false, and none of
    // them makes the entry fail.
    capture.isNewCapture = isNew != json.end() && *isNew == true;
    const auto savedPhoto = json.find("locallySavedPhotoSha256");
    // A text is taken, null or a missing key leaves the field unset, and any other type fails the
    // whole draft.
    if (savedPhoto != json.end() && savedPhoto->is_string()) {
        capture.locallySavedPhotoSha256 = qStringFromJson(*savedPhoto);
    } else if (savedPhoto != json.end() && !savedPhoto->is_null()) {
        throw FormatException(QStringLiteral("\"locallySavedPhotoSha256\" must be a text."));
    }
    return capture;
}

QList<ViewerDraftCapture> captureEntriesFromJson(
    const Json &entries, const ViewerDraftScope &scope, const BlobReader &readBlob)
{
    QList<ViewerDraftCapture> captures;
    for (const Json &entry : entries) {
        // One bad entry throws out of the loop, so a draft is restored with all its captures or
        // not at all.
        captures.append(captureEntryFromJson(entry, scope, readBlob));
    }
    return captures;
}

ViewerDraftUpload uploadFromJson(
    const Json &json, const ViewerDraftScope &scope, const BlobReader &readBlob)
{
    ViewerDraftUpload upload;
    upload.sha256 = requiredText(json, "sha256");
    upload.byteLength = requiredInteger(json, "byteLength");
    const std::optional<Instant> updatedAt = parseIso8601(requiredText(json, "projectUpdatedAt"));
    if (!updatedAt) {
        throw FormatException(QStringLiteral("\"projectUpdatedAt\" must be a time."));
    }
    upload.projectUpdatedAt = *updatedAt;
    upload.baseRevisionSha256 = requiredText(json, "baseRevisionSha256");
    upload.captures = captureEntriesFromJson(requiredArray(json, "captures"), scope, readBlob);
    // The upload object has "blob", "sha256" and "byteLength" under the same keys as a side, so
    // one readBlob serves photos and packages.
    upload.file = readBlob(json);
    return upload;
}

} // namespace

// Walks the draft's captures and then the upload's with the same check, and throws at the first
// that fails. The upload's captures are a list of their own, so passing the first loop says
// nothing about them.
void checkDraftForSave(const ViewerEditDraft &draft)
{
    for (const ViewerDraftCapture &capture : draft.captures) {
        checkCaptureForSave(capture, draft.scope.projectId);
    }
    if (draft.upload) {
        for (const ViewerDraftCapture &capture : draft.upload->captures) {
            checkCaptureForSave(capture, draft.scope.projectId);
        }
        if (!isSha256Hex(draft.upload->sha256)) {
            throw FormatException(draftMessages::invalidSha256());
        }
    }
}

Json draftPayload(const ViewerEditDraft &draft, const BlobWriter &storeBlob)
{
    Json payload = Json::object();
    payload["schemaVersion"] = kSchemaVersion;
    payload["scope"] = draft.scope.toJson();
    payload["baseRevisionSha256"] = jsonString(draft.baseRevisionSha256);
    payload["captures"] = captureEntries(draft.captures, storeBlob);
    // Without an upload the key is left out rather than set to null: draftFromPayload takes any
    // "upload" member for an upload and would throw on null.
    if (draft.upload) {
        payload["upload"] = uploadEntry(*draft.upload, storeBlob);
    }
    return payload;
}

// A removal names no blobs, so it keeps none from being reclaimed, and isDeadScope knows it by
// "removed" being true. It lacks "captures" and "baseRevisionSha256", so draftFromPayload throws
// on it; a caller has to tell removals apart first.
Json removalPayload(const ViewerDraftScope &scope)
{
    Json payload = Json::object();
    payload["schemaVersion"] = kSchemaVersion;
    payload["scope"] = scope.toJson();
    payload["removed"] = true;
    return payload;
}

ViewerEditDraft draftFromPayload(
    const Json &payload, const ViewerDraftScope &scope, const BlobReader &readBlob)
{
    ViewerEditDraft draft;
    // The scope comes from the caller and is not read from the payload here, so a payload of
    // another scope would be restored under this one if the caller had not matched them.
    draft.scope = scope;
    draft.baseRevisionSha256 = requiredText(payload, "baseRevisionSha256");
    draft.captures = captureEntriesFromJson(requiredArray(payload, "captures"), scope, readBlob);
    const auto upload = payload.find("upload");
    if (upload != payload.end()) {
        draft.upload = uploadFromJson(*upload, scope, readBlob);
    }
    return draft;
}

// Answers none where the readers above throw, so it can be asked about a payload whose scope is
// not known yet. It looks at nothing but the scope: a removal gives one as well as a draft.
std::optional<ViewerDraftScope> scopeOfPayload(const Json &payload)
{
    const auto scope = payload.find("scope");
    if (scope == payload.end() || !scope->is_object()) {
        return std::nullopt;
    }
    const auto text = [&](const char *key) -> std::optional<QString> {
        const auto found = scope->find(key);
        if (found == scope->end() || !found->is_string()) {
            return std::nullopt;
        }
        return qStringFromJson(*found);
    };
    const auto ownerId = text("ownerId");
    const auto projectId = text("projectId");
    const auto origin = text("origin");
    // The default stands only for a missing key. A "writerId" that is there but no text, such as
    // 7, replaces it with none, and the whole scope is then refused.
    std::optional<QString> writerId = QStringLiteral("default");
    if (scope->contains("writerId")) {
        writerId = text("writerId");
    }
    if (!ownerId || !projectId || !origin || !writerId) {
        return std::nullopt;
    }
    return ViewerDraftScope{ *ownerId, *projectId, *origin, *writerId };
}

} // namespace korvane::drafts
