/*
 * Builds a new package from an open one by adding a single capture and, for a linked photo, a
 * marker in the floor plan's document. The asynchronous entry waits until the existing photos are
 * extracted, then runs the build on the background pool. There the request is checked first and
 * the settled values are handed on in a CheckedPhoto. The new records are then put together in
 * memory, each existing photo is hashed again as its entry is gathered, and the zip is written
 * last. A refusal before that last step therefore leaves no package folder to clean up.
 */
#include "transfer/viewer_cloud_photo_package.h"

#include "base/background_work.h"
#include "base/files.h"
#include "base/sha256.h"
#include "base/text.h"
#include "model/package_floor_levels.h"
#include "model/package_format.h"
#include "model/package_manifest_writer.h"
#include "model/package_zip_writer.h"
#include "model/viewer_source_store.h"
#include "transfer/viewer_cloud_package_building.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace korvane {

namespace {

const QString kPhotoRevisionFolderPrefix = QStringLiteral("korvane-viewer-cloud-revision-");

// Counts the captures before the new one joins: 499 pass and become 500, while 500 are refused.
constexpr qsizetype kMaxPackageCapturesBeforeAdding = 499;
constexpr qint64 kMaxNewPhotoBytes = 200LL * 1024 * 1024;
constexpr qint64 kMaxNewPhotoSide = 65535;
constexpr qsizetype kMaxRecordedFileNameLength = 255;
constexpr qsizetype kMaxNewPhotoNameLength = 80;
constexpr qsizetype kMaxLinkContextLabelLength = 80;
// Shorter than the limit for photo names, so an accepted name of 80 characters still has to be cut
// for its marker.
constexpr qsizetype kMaxPhotoLinkMarkerLabelLength = 50;

// The literals hold Slovenian letters outside ASCII, so they are decoded as UTF-8.
[[noreturn]] void refusePhoto(const char *message)
{
    throw FormatException(QString::fromUtf8(message));
}

// Takes the project separately because the new package may carry a changed record. The levels are
// judged by what will be written, against the captures already in the package.
void validateFloorLevels(const ViewerProjectPackage &package, const KorvaneProject &project)
{
    const auto problem = package::floorLevelProblem(package, project);
    if (problem == package::FloorLevelProblem::foreignProject) {
        refusePhoto("Posodobljena struktura ne pripada odprtemu projektu.");
    }
    if (problem == package::FloorLevelProblem::invalidLevel) {
        refusePhoto("Struktura etaž ni veljavna.");
    }
    if (problem == package::FloorLevelProblem::levelInUse) {
        refusePhoto("Posodobljena struktura ne vsebuje vseh uporabljenih etaž.");
    }
}

// Expects a lower-case extension with its dot. JPEG can be the fallback because checkPhoto lets
// through only .jpg, .jpeg, .png and .webp.
QString mediaTypeOfExtension(const QString &extension)
{
    if (extension == QStringLiteral(".png")) {
        return QStringLiteral("image/png");
    }
    if (extension == QStringLiteral(".webp")) {
        return QStringLiteral("image/webp");
    }
    return QStringLiteral("image/jpeg");
}

// What validation settled, for the build.
struct CheckedPhoto
{
    // Points into the package given to checkPhoto, so that package must outlive this struct and
    // stay unchanged.
    const KorvaneSpace *space = nullptr;
    const ViewerCapture *floorPlan = nullptr; // the linked plan
    // The request's override when there is one, otherwise the package's own record.
    KorvaneProject project;
    QString recordedName;
    QString extension;
    QString photoName;
    qint64 byteLength = 0;
};

// Throws at the first broken rule, so the order of the checks decides which message the user sees.
// The image is not decoded here: width and height are taken as the caller measured them, and only
// their range is checked.
CheckedPhoto checkPhoto(const ViewerProjectPackage &package, const ViewerCloudPhotoRequest &request)
{
    CheckedPhoto checked;
    if (package.captures.size() > kMaxPackageCapturesBeforeAdding) {
        refusePhoto("Projekt je dosegel omejitev 500 fotografij.");
    }
    for (const KorvaneSpace &space : package.spaces) {
        // The space id alone is not enough; the folder and the project must agree as well, or a
        // stale request could file the photo under a mismatched pair.
        if (space.id == request.targetSpaceId && space.folderId == request.targetFolderId
            && space.projectId == package.project.id) {
            checked.space = &space;
            break;
        }
    }
    if (!checked.space) {
        refusePhoto("Izbrani prostor ne pripada odprtemu Cloud projektu.");
    }
    const QFileInfo photo(request.photoFile);
    if (request.photoFile.isEmpty() || !photo.isFile()) {
        throw FileException(
            FileFailure::readFailed, QStringLiteral("Izbrana fotografija ne obstaja."));
    }
    checked.byteLength = photo.size();
    if (checked.byteLength < 1 || checked.byteLength > kMaxNewPhotoBytes) {
        refusePhoto("Fotografija je prazna ali presega varnostno omejitev 200 MB.");
    }
    if (request.width < 1 || request.width > kMaxNewPhotoSide || request.height < 1
        || request.height > kMaxNewPhotoSide) {
        refusePhoto("Dimenzije fotografije niso veljavne.");
    }
    // Trimming comes before the checks, so a name made only of spaces counts as empty and is
    // refused.
    checked.recordedName = trimmedText(request.originalFileName.value_or(photo.fileName()));
    if (checked.recordedName.isEmpty() || checked.recordedName.size() > kMaxRecordedFileNameLength
        || checked.recordedName.contains(QChar(u'\0'))) {
        refusePhoto("Ime fotografije ni veljavno.");
    }
    const QString segment = photo.fileName();
    const qsizetype dot = segment.lastIndexOf(u'.');
    // Taken from the file on disk, not from the recorded name. "Kitchen.JPEG" gives ".jpeg" and
    // "a.b.png" gives ".png"; a name without a dot gives an empty string, which the pattern
    // refuses.
    checked.extension = dot < 0 ? QString() : segment.mid(dot).toLower();
    static const QRegularExpression supported(QStringLiteral("^\\.(jpe?g|png|webp)$"));
    if (!supported.match(checked.extension).hasMatch()) {
        refusePhoto("Podprti so JPG, PNG in WebP.");
    }
    // Without a photo name the recorded name stands in, extension included. A recorded name of 81
    // to 255 characters thus passes the check above and is still refused here.
    checked.photoName = trimmedText(request.photoName.value_or(checked.recordedName));
    if (checked.photoName.isEmpty() || checked.photoName.size() > kMaxNewPhotoNameLength) {
        refusePhoto("Ime fotografije mora vsebovati največ 80 znakov.");
    }
    checked.project = request.projectOverride.value_or(package.project);
    validateFloorLevels(package, checked.project);
    if (request.floorLevelId) {
        const bool known =
            std::any_of(checked.project.floorLevels.cbegin(), checked.project.floorLevels.cend(),
                [&](const KorvaneFloorLevel &level) { return level.id == *request.floorLevelId; });
        if (!known) {
            refusePhoto("Izbrana etaža ne pripada projektu.");
        }
    }
    if (request.kind == KorvaneCaptureKind::floorPlan && !request.floorLevelId) {
        refusePhoto("Tloris mora biti dodeljen etaži.");
    }
    // True when just one of the two is set. Past this check, a present linkedFromCaptureId
    // guarantees a linkPosition, which createNow relies on when it dereferences it.
    if (request.linkedFromCaptureId.has_value() != request.linkPosition.has_value()) {
        refusePhoto("Povezana fotografija nima veljavnega izvornega tlorisa ali točke.");
    }
    if (request.linkedFromCaptureId) {
        checked.floorPlan = package.captureById(*request.linkedFromCaptureId);
        // Only a photo can be linked, only from a floor plan, and both must be on the same level.
        // The optionals are compared directly, so a missing level matches only another missing
        // level.
        if (!checked.floorPlan || checked.floorPlan->capture.kind != KorvaneCaptureKind::floorPlan
            || request.kind != KorvaneCaptureKind::photo
            || checked.floorPlan->capture.floorLevelId != request.floorLevelId) {
            refusePhoto("Povezana fotografija nima veljavnega izvornega tlorisa ali točke.");
        }
    }
    return checked;
}

// An existing photo must be the one the package recorded: same length, same digest.
void reverifyPhoto(const ViewerCapture &capture)
{
    const QFileInfo info(capture.sourcePath);
    // The cheap tests run first; the file is read and hashed only when its length already matches.
    if (!info.isFile() || info.size() != capture.byteLength
        || sha256HexOfFile(capture.sourcePath) != capture.sha256) {
        refusePhoto("Obstoječa fotografija ne prestane ponovnega SHA-256 preverjanja.");
    }
}

// The plan's document with the new photo-link marker on its first visible layer.
KorvaneCapture planWithPhotoLink(const KorvaneCapture &plan, const QString &markerId,
    const NormalizedPoint &position, const QString &photoName, const QString &targetCaptureId,
    const Instant &now)
{
    const MeasurementDocument &document = plan.document;
    // Fallback for a plan with no visible layer: the marker then lands on the active one.
    QString layerId = document.activeLayerId;
    for (const SketchLayer &layer : document.layers) {
        if (layer.isVisible) {
            layerId = layer.id;
            break;
        }
    }
    SketchMarker marker;
    marker.id = markerId;
    marker.position = position;
    marker.label = cutText(photoName, kMaxPhotoLinkMarkerLabelLength);
    marker.kind = SketchMarkerKind::detail;
    marker.symbol = SketchMarkerSymbol::photoLink;
    marker.targetCaptureId = targetCaptureId;
    marker.layerId = layerId;
    std::vector<SketchMarker> markers = document.markers;
    markers.push_back(marker);
    KorvaneCapture updated = plan;
    // Only the three named fields are passed for change, and the revision goes up by one, for
    // instance from 7 to 8. The plan passed in stays untouched, since the work is done on a copy.
    updated.document = document.copyWith(
        { .revision = document.revision + 1, .updatedAt = now, .markers = markers });
    updated.document.validate();
    updated.updatedAt = now;
    return updated;
}

} // namespace

ViewerCloudRevisionArtifact ViewerCloudPhotoPackageService::createNow(
    const ViewerProjectPackage &package, const ViewerCloudPhotoRequest &request) const
{
    const CheckedPhoto checked = checkPhoto(package, request);

    // One instant serves the capture, the plan, the project, the manifest, the zip and the
    // artifact, so their times agree within a revision.
    const Instant now = Instant::now().toUtc();
    // The photo's context names the marker and the marker names the photo, so both ids are drawn
    // before either record is built.
    const QString captureId = makeUuidV4(m_random);
    const std::optional<QString> markerId =
        request.linkedFromCaptureId ? std::optional(makeUuidV4(m_random)) : std::nullopt;
    // The path is built from the new id, not from the file's name, so photos with the same file
    // name do not collide in the package.
    const QString newPath =
        QStringLiteral("captures/") + captureId + QStringLiteral("/source") + checked.extension;
    const QString newSha256 = sha256HexOfFile(request.photoFile);
    // An empty digest means the file could not be read, for instance because it vanished after
    // checkPhoto looked at it.
    if (newSha256.isEmpty()) {
        throw FileException(
            FileFailure::readFailed, QStringLiteral("Izbrana fotografija ne obstaja."));
    }
    // Starting at -1 gives the first photo of a space position 0. With existing orders 0, 1 and 4
    // the new photo gets 5: it goes to the end and gaps are not filled.
    qint64 sortOrder = -1;
    for (const ViewerCapture &capture : package.captures) {
        if (capture.capture.spaceId == checked.space->id) {
            sortOrder = std::max(sortOrder, capture.capture.sortOrder);
        }
    }

    KorvaneCapture added;
    added.id = captureId;
    added.projectId = package.project.id;
    added.folderId = request.targetFolderId;
    added.spaceId = request.targetSpaceId;
    added.floorLevelId = request.floorLevelId;
    added.roomName = checked.space->name;
    added.photoName = checked.photoName;
    added.sortOrder = sortOrder + 1;
    added.kind = request.kind;
    added.storedPurpose = KorvaneCapturePurpose::annotation;
    added.imageAssetName = newPath;
    added.originalFileName = checked.recordedName;
    added.imageWidth = request.width;
    added.imageHeight = request.height;
    added.createdAt = now;
    added.updatedAt = now;
    if (request.linkedFromCaptureId) {
        added.floorPlanContext =
            KorvaneFloorPlanContext{ *request.linkedFromCaptureId, *request.linkPosition, markerId,
                cutText(checked.photoName, kMaxLinkContextLabelLength) };
    }
    added.document = MeasurementDocument::createEmpty(captureId, now);
    added.document.validate();
    // Both dereferences hold here: `floorPlan` is set only when linkedFromCaptureId is, and that
    // id also produced `markerId` and required a linkPosition.
    const std::optional<KorvaneCapture> linkedPlan = checked.floorPlan
        ? std::optional(planWithPhotoLink(checked.floorPlan->capture, *markerId,
            *request.linkPosition, checked.photoName, captureId, now))
        : std::nullopt;

    QList<Json> entries;
    QList<package::ZipFileEntry> files;
    for (const ViewerCapture &capture : package.captures) {
        // Must pass before the entry below repeats the recorded length and digest, which would
        // otherwise describe different bytes from those being packed.
        reverifyPhoto(capture);
        const bool isLinkedPlan = linkedPlan && capture.capture.id == linkedPlan->id;
        // For the linked plan only the capture record is swapped for the one with the marker; its
        // image, length, media type and digest stay as they were.
        entries.append(package::captureManifestEntry(isLinkedPlan ? *linkedPlan : capture.capture,
            capture.byteLength, capture.mediaType, capture.sha256));
        files.append({ capture.capture.imageAssetName, capture.sourcePath });
    }
    entries.append(package::captureManifestEntry(
        added, checked.byteLength, mediaTypeOfExtension(checked.extension), newSha256));
    // `files` and `entries` grow in step, one of each per capture, with the new photo last in
    // both.
    files.append({ newPath, request.photoFile });

    // Copied because `checked` is const. Folders and spaces come unchanged from the open package.
    KorvaneProject project = checked.project;
    project.updatedAt = now;
    const QByteArray manifest = writeJsonBytes(
        package::buildManifest(project, package.folders, package.spaces, entries, now),
        JsonStyle::Indented);

    ViewerCloudRevisionArtifact artifact{ .exportedAt = now, .selectedCaptureId = captureId };
    // Measuring and hashing happen inside the callback on purpose: if reading the finished zip
    // back fails, the throw makes the helper remove the new folder too.
    artifact.file = writeViewerPackageInNewFolder(kPhotoRevisionFolderPrefix,
        captureId + QStringLiteral(".korvane"), [&](const QString &file) {
            package::writePackageZip(file, manifest, files, now);
            artifact.byteLength = QFileInfo(file).size();
            artifact.sha256 = sha256HexOfFile(file);
            if (artifact.sha256.isEmpty()) {
                throw FileException(
                    FileFailure::readFailed, QStringLiteral("Could not read %1 back.").arg(file));
            }
        });
    return artifact;
}

QFuture<ViewerCloudRevisionArtifact> ViewerCloudPhotoPackageService::create(
    const ViewerProjectPackage &package, const ViewerCloudPhotoRequest &request) const
{
    // Extraction is requested for every photo before any is waited for.
    QList<QFuture<void>> ready;
    for (const ViewerCapture &capture : package.captures) {
        ready.append(ViewerSourceStore::ensure(capture.sourcePath));
    }
    // The worker gets its own copies of the service, the package and the request, so neither this
    // object nor the caller's arguments have to outlive the call.
    const ViewerCloudPhotoPackageService service = *this;
    // The store finishes these on this thread, where whenAll and then are safe.
    return QtFuture::whenAll(ready.begin(), ready.end())
        .then(backgroundPool(), [service, package, request](const QList<QFuture<void>> &extracted) {
            // whenAll finishes even when some of its futures failed, so each one is asked in turn.
            // The first failure in list order ends the build before createNow starts.
            for (QFuture<void> photo : extracted) {
                photo.waitForFinished(); // rethrows an extraction's failure
            }
            return service.createNow(package, request);
        });
}

} // namespace korvane
