/*
 * Turns the manifest's bytes into the project, folders, spaces and captures, refusing the whole
 * package at the first broken rule. decodeManifest gives the JSON tree; parseManifest walks it,
 * with format, contract and integrity first, then the records, each kind checked against those
 * read before it. What captures are checked against, and what may not repeat between them, travels
 * in one CaptureContext. No photo is read here: a declared length is compared with the given entry
 * sizes, and a declared digest is tested for its form and passed on. The failure kind separates
 * invalid content from an unsupported format, a limit or a bad path.
 */
#include "model/package_manifest_p.h"

#include "base/sha256.h"
#include "base/text.h"
#include "model/package_archive_p.h"
#include "model/package_format.h"
#include "model/viewer_package_exception.h"

#include <QSet>

#include <limits>

namespace korvane::package {

namespace {

using Kind = ViewerPackageFailure;

[[noreturn]] void failManifest(Kind kind, const QString &message)
{
    throw ViewerPackageException(kind, message);
}

// As it never returns, a function that owes a value can end in this call, as requiredString does.
[[noreturn]] void invalid(const QString &message)
{
    failManifest(Kind::invalidFile, message);
}

// A missing key and a parent that is no object both give null, so lookups can be chained and the
// type check that follows reports the failure. The reference points into `object`, which has to
// outlive it.
const Json &member(const Json &object, const char *key)
{
    // Static because callers keep the returned reference after this call ends.
    static const Json s_null;
    if (!object.is_object()) {
        return s_null;
    }
    const auto it = object.find(key);
    return it == object.end() ? s_null : *it;
}

// True also for a key whose value is null, which isPresent treats as absent; readCapture needs
// that difference for "purpose".
bool has(const Json &object, const char *key)
{
    return object.is_object() && object.contains(key);
}

bool isPresent(const Json &object, const char *key)
{
    return !member(object, key).is_null();
}

// The checks below follow one pattern: a named value of the right type or a failure with
// the name in the message; all are invalidFile.
QString requiredString(const Json &value, const QString &name)
{
    // The text is returned as it stands, with surrounding blanks; callers that want it trimmed do
    // so themselves.
    if (value.is_string()) {
        const QString text = qStringFromJson(value);
        if (!isBlank(text)) {
            return text;
        }
    }
    invalid(name + latin1(" must be a non-empty string."));
}

// Gives back the reference it was handed, so a caller can check a member and loop over it in one
// expression without copying the list.
const Json &requiredList(const Json &value, const QString &name)
{
    if (!value.is_array()) {
        invalid(name + latin1(" must be a list."));
    }
    return value;
}

const Json &requiredMap(const Json &value, const QString &name)
{
    if (!value.is_object()) {
        invalid(name + latin1(" must be an object."));
    }
    return value;
}

Instant requiredDate(const Json &value, const QString &name)
{
    // A missing or blank date fails here as a string, before its format is looked at.
    const QString text = requiredString(value, name);
    const std::optional<Instant> instant = parseIso8601(text);
    if (!instant) {
        invalid(name + latin1(" must be an ISO-8601 timestamp."));
    }
    return instant->toLocal();
}

// Decides the purpose of a photo whose entry does not state one; a new kind of annotation has to
// be added here, or photos holding only that kind would count as photoOnly.
bool hasAnnotations(const MeasurementDocument &document)
{
    return !document.lines.empty() || !document.textNotes.empty() || !document.markers.empty()
        || !document.areas.empty();
}

bool isInteger(const Json &value)
{
    // Goes by how the number was written: 5 passes, while 5.0 is a floating-point value and does
    // not.
    return value.is_number_integer();
}

// An integer JSON value; unsigned values past the signed range saturate, so every range
// test still refuses them.
qint64 integerOf(const Json &value)
{
    // A plain cast would wrap: 18446744073709551615 would become -1. Here it becomes the largest
    // qint64, which an upper limit such as kMaxImageSide turns away.
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<quint64>();
        return unsignedValue > quint64(std::numeric_limits<qint64>::max())
            ? std::numeric_limits<qint64>::max()
            : qint64(unsignedValue);
    }
    return value.get<qint64>();
}

bool isNumberEqualTo(const Json &value, int expected)
{
    // Compared as double, so 4 and 4.0 both equal 4, but the string "4" does not.
    return value.is_number() && value.get<double>() == expected;
}

// A text or null; another JSON type is a type failure the caller reports as such.
std::optional<QString> optionalText(const Json &value, const char *name)
{
    // Covers a missing key too, since `member` gives null for it.
    if (value.is_null()) {
        return std::nullopt;
    }
    if (!value.is_string()) {
        throw FormatException(latin1(name) + latin1(" must be a string or null."));
    }
    return qStringFromJson(value);
}

KorvaneProject readProject(const Json &manifest)
{
    KorvaneProject project;
    try {
        project =
            KorvaneProject::fromJson(requiredMap(member(manifest, "project"), latin1("project")));
    } catch (const std::exception &failure) {
        invalid(latin1("Project metadata is invalid: ") + failureText(failure));
    }
    // The length is that of the trimmed name, but the project keeps the name as it was read.
    const qsizetype nameLength = trimmedText(project.name).size();
    if (isBlank(project.id) || nameLength < 1 || nameLength > kMaxProjectNameLength
        || project.floorLevels.size() > kMaxFloorLevels) {
        invalid(latin1("Project metadata is invalid."));
    }
    // The same level rules as in floorLevelProblem. Changed here alone, they would let a record
    // pass there that this reader then refuses.
    QSet<QString> ids;
    QSet<QString> names;
    for (const KorvaneFloorLevel &level : project.floorLevels) {
        const QString name = trimmedText(level.name);
        // Names repeat regardless of case, while ids are compared exactly.
        const QString folded = name.toLower();
        if (isBlank(level.id) || level.id.size() > kMaxFloorLevelIdLength || folded.isEmpty()
            || name.size() > kMaxFloorLevelNameLength || level.sortOrder < 0
            || ids.contains(level.id) || names.contains(folded)) {
            invalid(latin1("Project floor-level metadata is invalid."));
        }
        ids.insert(level.id);
        names.insert(folded);
    }
    return project;
}

QList<KorvaneFolder> readFolders(const Json &manifest, const KorvaneProject &project)
{
    const Json &items = requiredList(member(manifest, "folders"), latin1("folders"));
    // At least one folder is required, whereas the lists of spaces and captures may be empty.
    if (items.empty() || items.size() > size_t(kMaxFolders)) {
        failManifest(
            Kind::limitsExceeded, latin1("The package must contain between 1 and 200 folders."));
    }
    QList<KorvaneFolder> folders;
    for (const Json &item : items) {
        requiredMap(item, latin1("folder"));
        try {
            folders.append(KorvaneFolder::fromJson(item));
        } catch (const std::exception &failure) {
            invalid(latin1("Folder metadata is invalid: ") + failureText(failure));
        }
    }
    // Holds pointers into `folders`, so that list may not grow or be reordered while the map is in
    // use. It is filled before any parent is looked up, because a child may stand before its
    // parent in the manifest.
    QHash<QString, const KorvaneFolder *> byId;
    int roots = 0;
    for (const KorvaneFolder &folder : folders) {
        if (folder.projectId != project.id || byId.contains(folder.id)) {
            invalid(latin1("A folder belongs to another project or is duplicated."));
        }
        byId.insert(folder.id, &folder);
        roots += folder.isProjectRoot ? 1 : 0;
    }
    // A package without a root folder passes; only a second root is refused.
    if (roots > 1) {
        invalid(latin1("The package contains multiple project roots."));
    }
    for (const KorvaneFolder &folder : folders) {
        // Each folder walks up to its top ancestor. `seen` ends a loop: with A under B and B under
        // A, the walk from A reaches B, then meets A again and fails.
        QSet<QString> seen{ folder.id };
        int depth = 1;
        const KorvaneFolder *current = &folder;
        while (current->parentFolderId) {
            // Null when the parent id names no folder of this package.
            const KorvaneFolder *parent = byId.value(*current->parentFolderId);
            if (!parent || seen.contains(parent->id)) {
                invalid(latin1("The folder hierarchy is invalid."));
            }
            seen.insert(parent->id);
            // `depth` counts the folder itself: three ancestors bring it to 4, which passes, and a
            // fourth brings it to 5, which fails.
            if (++depth > kMaxFolderChain) {
                invalid(latin1("The folder hierarchy exceeds four levels."));
            }
            current = parent;
        }
    }
    return folders;
}

QList<KorvaneSpace> readSpaces(
    const Json &manifest, const KorvaneProject &project, const QList<KorvaneFolder> &folders)
{
    const Json &items = requiredList(member(manifest, "spaces"), latin1("spaces"));
    if (items.size() > size_t(kMaxSpaces)) {
        failManifest(Kind::limitsExceeded, latin1("The package contains too many spaces."));
    }
    QSet<QString> folderIds;
    for (const KorvaneFolder &folder : folders) {
        folderIds.insert(folder.id);
    }
    QList<KorvaneSpace> spaces;
    QSet<QString> seen;
    for (const Json &item : items) {
        requiredMap(item, latin1("space"));
        KorvaneSpace space;
        try {
            space = KorvaneSpace::fromJson(item);
        } catch (const std::exception &failure) {
            invalid(latin1("Space metadata is invalid: ") + failureText(failure));
        }
        spaces.append(space);
    }
    // Runs once every space has been parsed, so malformed metadata in any space is reported before
    // a broken relationship in an earlier one.
    for (const KorvaneSpace &space : spaces) {
        if (space.projectId != project.id || !folderIds.contains(space.folderId)
            || seen.contains(space.id)) {
            invalid(latin1("A space belongs to another project, folder, or is duplicated."));
        }
        seen.insert(space.id);
    }
    return spaces;
}

// Everything a capture entry must satisfy, remembered across entries.
struct CaptureContext
{
    // This and `entrySizes` are references to what parseManifest holds, so the context must not
    // outlive that call.
    const KorvaneProject &project;
    QSet<QString> folderIds{};
    QHash<QString, QString> spaceFolders{}; // space id -> folder id
    QSet<QString> floorLevelIds{};
    // Entry name to size in bytes; a capture's declared byteLength has to equal the size found
    // here.
    const QHash<QString, qint64> &entrySizes;
    // This set, the one below and the total grow with each capture, so one context has to serve
    // the whole list.
    QSet<QString> captureIds{};
    QSet<QString> sourcePaths{};
    qint64 declaredTotal = 0;
};

// A part stays unset when its key is missing or null, so the two cases cannot be told apart later.
struct OptionalParts
{
    std::optional<PhotoPerspectiveCorrection> perspectiveCorrection;
    std::optional<KorvaneCaptureLocation> location;
    std::optional<KorvaneFloorPlanContext> floorPlanContext;
    std::optional<ViewerTarnelDoorPlan> doorPlan;
    std::optional<QList<TarnelRoomAnchor>> roomAnchors;
    std::optional<TarnelTextNotes> textNotes;
};

// Unlike requiredMap this throws FormatException, leaving the kind and the final wording to its
// caller.
const Json &requiredCaptureObject(const Json &entry, const char *key, const char *name)
{
    const Json &value = member(entry, key);
    if (!value.is_object()) {
        throw FormatException(latin1(name) + latin1(" must be an object."));
    }
    return value;
}

OptionalParts readOptionalParts(const Json &entry)
{
    OptionalParts parts;
    // One try covers all six parts, so they share one prefix; the name given to
    // requiredCaptureObject tells which part was not an object.
    try {
        if (isPresent(entry, "perspectiveCorrection")) {
            parts.perspectiveCorrection =
                PhotoPerspectiveCorrection::fromJson(requiredCaptureObject(
                    entry, "perspectiveCorrection", "capture.perspectiveCorrection"));
        }
        if (isPresent(entry, "location")) {
            parts.location = KorvaneCaptureLocation::fromJson(
                requiredCaptureObject(entry, "location", "capture.location"));
        }
        if (isPresent(entry, "floorPlanContext")) {
            parts.floorPlanContext = KorvaneFloorPlanContext::fromJson(
                requiredCaptureObject(entry, "floorPlanContext", "capture.floorPlanContext"));
        }
        if (isPresent(entry, "tarnelDoorPlan")) {
            parts.doorPlan = ViewerTarnelDoorPlan::fromJson(
                requiredCaptureObject(entry, "tarnelDoorPlan", "capture.tarnelDoorPlan"));
        }
        if (isPresent(entry, "tarnelRoomAnchors")) {
            // No object check comes first, here or for the text notes: the parser gets whatever
            // JSON type is present.
            parts.roomAnchors = parseTarnelRoomAnchors(member(entry, "tarnelRoomAnchors"));
        }
        if (isPresent(entry, "tarnelTextNotes")) {
            parts.textNotes = TarnelTextNotes::fromJson(member(entry, "tarnelTextNotes"));
        }
    } catch (const std::exception &failure) {
        invalid(latin1("A capture location is invalid: ") + failureText(failure));
    }
    return parts;
}

// Checks run from identity and relationships through metadata and document to the photo's
// descriptor, and the result is filled in only after all of them. The order decides which failure
// is reported when an entry has several.
ParsedCapture readCapture(const Json &entry, CaptureContext &context)
{
    if (!entry.is_object()) {
        invalid(latin1("capture must be an object."));
    }
    const QString id = requiredString(member(entry, "id"), latin1("capture.id"));
    if (!isValidCaptureId(id) || context.captureIds.contains(id)) {
        invalid(latin1("A capture id is invalid or duplicated."));
    }
    // Recorded before the other checks; that is harmless, since a later failure abandons the whole
    // manifest and the context with it.
    context.captureIds.insert(id);

    const QString projectId =
        requiredString(member(entry, "projectId"), latin1("capture.projectId"));
    if (projectId != context.project.id) {
        invalid(latin1("A capture belongs to a different project."));
    }
    const QString folderId = requiredString(member(entry, "folderId"), latin1("capture.folderId"));
    const QString spaceId = requiredString(member(entry, "spaceId"), latin1("capture.spaceId"));
    // Knowing both ids is not enough: if space S lies in folder F1, a capture naming S together
    // with folder F2 is refused.
    if (!context.folderIds.contains(folderId) || !context.spaceFolders.contains(spaceId)
        || context.spaceFolders.value(spaceId) != folderId) {
        invalid(latin1("A capture has a broken folder or space relationship."));
    }
    const QString roomName =
        trimmedText(requiredString(member(entry, "roomName"), latin1("capture.roomName")));
    const QString photoName =
        trimmedText(requiredString(member(entry, "photoName"), latin1("capture.photoName")));
    const Json &width = member(entry, "imageWidth");
    const Json &height = member(entry, "imageHeight");
    if (!isInteger(width)) {
        invalid(latin1("capture.imageWidth must be an integer."));
    }
    if (!isInteger(height)) {
        invalid(latin1("capture.imageHeight must be an integer."));
    }
    const std::optional<QString> kindText = optionalText(member(entry, "kind"), "capture.kind");
    // Without a kind the capture is a photo. An unknown text empties the optional, which the
    // metadata check below refuses.
    std::optional<KorvaneCaptureKind> kind = KorvaneCaptureKind::photo;
    if (kindText) {
        kind = *kindText == u"photo"    ? std::optional(KorvaneCaptureKind::photo)
            : *kindText == u"floorPlan" ? std::optional(KorvaneCaptureKind::floorPlan)
                                        : std::nullopt;
    }
    const std::optional<QString> floorLevelId =
        optionalText(member(entry, "floorLevelId"), "capture.floorLevelId");
    const OptionalParts parts = readOptionalParts(entry);

    // Kept in 64 bits until the range is checked; narrowed first, 4294967297 would turn into 1 and
    // pass.
    const qint64 imageWidth = integerOf(width);
    const qint64 imageHeight = integerOf(height);
    // A door plan belongs only to a floor-plan capture that names a level, and its floorId must be
    // that level. With floorLevelId "L1" a plan for "L2" does not fit, nor does any plan on a
    // photo.
    const bool doorPlanFits = !parts.doorPlan
        || (kind == KorvaneCaptureKind::floorPlan && floorLevelId
            && parts.doorPlan->floorId == *floorLevelId);
    if (!doorPlanFits || roomName.size() > kMaxRoomNameLength
        || photoName.size() > kMaxPhotoNameLength || !kind || imageWidth < kMinImageSide
        || imageWidth > kMaxImageSide || imageHeight < kMinImageSide
        || imageHeight > kMaxImageSide) {
        invalid(latin1("Capture metadata or declared image korvanes are invalid."));
    }

    const Json &documentJson = member(entry, "document");
    if (!documentJson.is_object()) {
        invalid(latin1("capture.document must be an object."));
    }
    // Tested before the document is parsed, so another schema is reported as unsupported rather
    // than as an invalid document.
    if (!isNumberEqualTo(member(documentJson, "schemaVersion"), kDocumentSchema)) {
        failManifest(Kind::unsupportedFormat,
            latin1("Every capture in a V4 package must contain MeasurementDocument V7."));
    }
    MeasurementDocument document;
    try {
        document = MeasurementDocument::fromJson(documentJson);
    } catch (const std::exception &failure) {
        invalid(latin1("A MeasurementDocument V7 is invalid: ") + failureText(failure));
    }
    // The document carries its own copy of the capture id; a difference would attach measurements
    // to the wrong photo.
    if (document.captureId != id) {
        invalid(latin1("A measurement document has a mismatched capture id."));
    }

    const Json &source = member(entry, "source");
    if (!source.is_object()) {
        invalid(latin1("capture.source must be an object."));
    }
    const QString path = requiredString(member(source, "path"), latin1("source.path"));
    // The path has to contain this capture's id, so a capture cannot claim the photo of another.
    if (!isSourcePathFor(path, id) || context.sourcePaths.contains(path)) {
        failManifest(Kind::unsafeArchive, latin1("A source photo path is invalid or duplicated."));
    }
    context.sourcePaths.insert(path);
    const QString originalFileName =
        requiredString(member(source, "originalFileName"), latin1("source.originalFileName"));
    if (originalFileName.size() > kMaxOriginalFileNameLength
        || originalFileName.contains(QChar(u'\0'))) {
        invalid(latin1("A source photo filename is invalid."));
    }
    const QString mediaType =
        requiredString(member(source, "mediaType"), latin1("source.mediaType"));
    // Derived from the path alone, not from the photo's bytes. "source.gif" has no type and fails,
    // as does "source.jpg" declared as image/png.
    const QString expectedMediaType = mediaTypeForPath(path);
    if (expectedMediaType.isEmpty() || mediaType != expectedMediaType) {
        failManifest(Kind::unsupportedFormat,
            latin1("A source photo media type is unsupported or mismatched."));
    }
    const Json &byteLengthJson = member(source, "byteLength");
    if (!isInteger(byteLengthJson)) {
        invalid(latin1("source.byteLength must be an integer."));
    }
    const QString sha256 = requiredString(member(source, "sha256"), latin1("source.sha256"));
    const qint64 byteLength = integerOf(byteLengthJson);
    // An entry missing from the archive gives -1, which no length of 1 or more equals, so the same
    // comparison also refuses a photo that is not there.
    if (byteLength < 1 || byteLength > kMaxEntryBytes
        || context.entrySizes.value(path, -1) != byteLength || !isSha256Hex(sha256)) {
        invalid(latin1("A source photo descriptor is invalid."));
    }
    context.declaredTotal += byteLength; // each at most 200 MiB, at most 500 of them: no overflow
    // Ten photos of 200 MiB make 2000 MiB and pass; an eleventh makes 2200 MiB, beyond the 2048
    // MiB allowed.
    if (context.declaredTotal > kMaxTotalBytes) {
        failManifest(
            Kind::limitsExceeded, latin1("Declared source photos exceed the 2 GB safety limit."));
    }
    const Json &sortOrderJson = member(entry, "sortOrder");
    if (!isInteger(sortOrderJson)) {
        invalid(latin1("capture.sortOrder must be an integer."));
    }
    const qint64 sortOrder = integerOf(sortOrderJson);
    if (sortOrder < 0) {
        invalid(latin1("A capture sort order is invalid."));
    }
    // The level ids come from the project read earlier. floorLevelProblem keeps the same rule when
    // a project record is replaced.
    if (floorLevelId && !context.floorLevelIds.contains(*floorLevelId)) {
        invalid(latin1("A capture references an unknown floor level."));
    }
    // A stated purpose is photoOnly just for that exact text; another text, a null or another type
    // leaves annotation. Without the key it is worked out: a photo with no annotations is
    // photoOnly, while a floor plan or an annotated photo stays annotation.
    KorvaneCapturePurpose purpose = KorvaneCapturePurpose::annotation;
    if (has(entry, "purpose")) {
        const Json &value = member(entry, "purpose");
        // The type test has to come first, because get_ref throws on a value that is not a string.
        if (value.is_string() && value.get_ref<const std::string &>() == "photoOnly") {
            purpose = KorvaneCapturePurpose::photoOnly;
        }
    } else if (*kind == KorvaneCaptureKind::photo && !hasAnnotations(document)) {
        purpose = KorvaneCapturePurpose::photoOnly;
    }
    const Instant createdAt = requiredDate(member(entry, "createdAt"), latin1("capture.createdAt"));
    const Instant updatedAt = requiredDate(member(entry, "updatedAt"), latin1("capture.updatedAt"));

    ParsedCapture parsed;
    // An alias, so the assignments below fill `parsed` in place.
    KorvaneCapture &capture = parsed.capture;
    capture.id = id;
    capture.projectId = context.project.id;
    capture.folderId = folderId;
    capture.spaceId = spaceId;
    capture.floorLevelId = floorLevelId;
    capture.roomName = roomName;
    capture.photoName = photoName;
    capture.sortOrder = sortOrder;
    capture.kind = *kind;
    capture.storedPurpose = purpose;
    // The asset name is the photo's entry name in the archive, the same text as sourcePath.
    capture.imageAssetName = path;
    capture.originalFileName = originalFileName;
    // The narrowing loses nothing, as both sides were found to be at most 65535.
    capture.imageWidth = int(imageWidth);
    capture.imageHeight = int(imageHeight);
    capture.perspectiveCorrection = parts.perspectiveCorrection;
    capture.location = parts.location;
    capture.floorPlanContext = parts.floorPlanContext;
    capture.tarnelRoomAnchors = parts.roomAnchors;
    capture.tarnelTextNotes = parts.textNotes;
    capture.tarnelDoorPlan = parts.doorPlan;
    // Moved, not copied, so nothing after this may use `document`; the purpose above had to be
    // settled first.
    capture.document = std::move(document);
    capture.createdAt = createdAt;
    capture.updatedAt = updatedAt;
    parsed.sourcePath = path;
    parsed.mediaType = mediaType;
    parsed.byteLength = byteLength;
    parsed.sha256 = sha256;
    return parsed;
}

} // namespace

Json decodeManifest(const QByteArray &bytes)
{
    try {
        Json manifest = parseJson(bytes);
        if (!manifest.is_object()) {
            throw FormatException(latin1("Manifest root is not an object."));
        }
        return manifest;
    } catch (const std::exception &failure) {
        invalid(latin1("The manifest is not valid UTF-8 JSON: ") + failureText(failure));
    }
}

// `entrySizes` must list the archive's photo entries under their full names, since every capture's
// path is looked up in it.
ParsedManifest parseManifest(const Json &manifest, const QHash<QString, qint64> &entrySizes)
{
    // Comes first because everything below is read by the rules of this one schema.
    const Json &format = member(manifest, "format");
    if (!format.is_string() || format.get_ref<const std::string &>() != kFormat
        || !isNumberEqualTo(member(manifest, "schemaVersion"), kSchemaVersion)) {
        failManifest(Kind::unsupportedFormat,
            latin1("Korvane Viewer supports .korvane project package schema V4 only."));
    }
    const Json &contract =
        requiredMap(member(manifest, "documentContract"), latin1("documentContract"));
    if (!isNumberEqualTo(member(contract, "measurementDocumentSchema"), kDocumentSchema)) {
        failManifest(Kind::unsupportedFormat,
            latin1("The package does not declare MeasurementDocument V7."));
    }
    // Capabilities the reader does not know are accepted, and repeats fall together in the set;
    // only a missing required one fails.
    QSet<QString> capabilities;
    for (const Json &capability :
        requiredList(member(contract, "capabilities"), latin1("documentContract.capabilities"))) {
        capabilities.insert(requiredString(capability, latin1("capability")));
    }
    for (const QString &required : requiredCapabilities()) {
        if (!capabilities.contains(required)) {
            failManifest(Kind::unsupportedFormat,
                latin1("The package is missing required V7 document capabilities."));
        }
    }
    const Json &integrity = requiredMap(member(manifest, "integrity"), latin1("integrity"));
    const Json &algorithm = member(integrity, "algorithm");
    if (!algorithm.is_string() || algorithm.get_ref<const std::string &>() != kIntegrityAlgorithm) {
        failManifest(Kind::unsupportedFormat,
            latin1("Only SHA-256 package integrity descriptors are supported."));
    }

    ParsedManifest parsed;
    // Each step needs the one before: folders are matched to the project, and spaces to both.
    parsed.project = readProject(manifest);
    parsed.folders = readFolders(manifest, parsed.project);
    parsed.spaces = readSpaces(manifest, parsed.project, parsed.folders);

    const Json &captures = requiredList(member(manifest, "captures"), latin1("captures"));
    if (captures.size() > size_t(kMaxCaptures)) {
        failManifest(Kind::limitsExceeded, latin1("The package contains too many captures."));
    }
    // Refers to `parsed.project`, which must stay in place until the captures are read. The
    // members not named here start empty.
    CaptureContext context{ .project = parsed.project, .entrySizes = entrySizes };
    for (const KorvaneFolder &folder : parsed.folders) {
        context.folderIds.insert(folder.id);
    }
    for (const KorvaneSpace &space : parsed.spaces) {
        // readSpaces has refused repeated ids, so no insert replaces an earlier space's folder.
        context.spaceFolders.insert(space.id, space.folderId);
    }
    for (const KorvaneFloorLevel &level : parsed.project.floorLevels) {
        context.floorLevelIds.insert(level.id);
    }
    // Captures keep the manifest's order; their sortOrder is stored but not applied here.
    for (const Json &entry : captures) {
        parsed.captures.append(readCapture(entry, context));
    }
    return parsed;
}

} // namespace korvane::package
