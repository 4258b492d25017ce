/*
 * Builds a revision of an open package: it combines the base with the overrides and edited
 * documents, refuses whatever breaks a rule, and only then writes a zip into a new temporary
 * folder. The asynchronous path waits until the photos are on disk and then runs the same
 * synchronous write in the background pool. That write goes from structure checks through photo
 * hashes to a manifest that is parsed with the reader's own code. Separately, two functions fill
 * gaps in a reread package's captures from the copy that was open before.
 */
#include "model/viewer_edited_package_service.h"

#include "base/background_work.h"
#include "base/files.h"
#include "base/sha256.h"
#include "base/text.h"
#include "model/background_work_p.h"
#include "model/package_floor_levels.h"
#include "model/package_format.h"
#include "model/package_manifest_p.h"
#include "model/package_manifest_writer.h"
#include "model/package_zip_writer.h"
#include "model/viewer_source_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <memory>

namespace korvane {

namespace {

// The messages hold letters outside ASCII, such as č and ž, so they are decoded explicitly as
// UTF-8.
[[noreturn]] void refuse(const char *message)
{
    throw FormatException(QString::fromUtf8(message));
}

void validateProject(const ViewerProjectPackage &base, const KorvaneProject &project)
{
    const auto problem = package::floorLevelProblem(base, project);
    // Tested first because the general test below would also match this case and give the less
    // specific message.
    if (problem == package::FloorLevelProblem::levelInUse) {
        refuse("Etaže ni mogoče odstraniti, dokler vsebuje tlorise ali fotografije.");
    }
    if (problem) {
        refuse("Struktura etaž ni veljavna.");
    }
}

// Checks the lists in order of dependence: folders, then spaces, which need a folder, then
// captures, which need both. Each pass relies on the maps filled before it.
void validateStructure(const QList<ViewerCapture> &captures, const QList<KorvaneFolder> &folders,
    const KorvaneProject &project, const QList<KorvaneSpace> &spaces)
{
    if (folders.isEmpty() || folders.size() > package::kMaxFolders
        || spaces.size() > package::kMaxSpaces) {
        refuse("Struktura map ali prostorov ni veljavna.");
    }
    // The map points into the caller's list, which must not change while the checks run.
    QHash<QString, const KorvaneFolder *> folderById;
    int roots = 0;
    for (const KorvaneFolder &folder : folders) {
        bool valid = true;
        // The record's own failure is caught here so that a malformed folder gives the same
        // message as a foreign or duplicate one.
        try {
            folder.validate();
        } catch (const FormatException &) {
            valid = false;
        }
        if (!valid || folder.projectId != project.id || folderById.contains(folder.id)) {
            refuse("Mapa ne pripada odprtemu projektu.");
        }
        folderById.insert(folder.id, &folder);
        roots += folder.isProjectRoot ? 1 : 0;
    }
    if (roots > 1) {
        refuse("Projekt ima več kot eno korensko mapo.");
    }
    // Parents are followed only once the map is full, because a child may come before its parent
    // in the list. If A names B as parent and B names A, the walk from A adds B, then finds A
    // already seen and refuses.
    for (const KorvaneFolder &folder : folders) {
        QSet<QString> seen{ folder.id };
        int depth = 1;
        const KorvaneFolder *current = &folder;
        while (current->parentFolderId) {
            const KorvaneFolder *parent = folderById.value(*current->parentFolderId);
            // The depth counts the folder itself: with C under B under A, the walk from C ends at
            // 3, and a chain of exactly the limit still passes.
            if (!parent || seen.contains(parent->id) || ++depth > package::kMaxFolderChain) {
                refuse("Hierarhija map ni veljavna.");
            }
            seen.insert(parent->id);
            current = parent;
        }
    }
    QHash<QString, QString> spaceFolders;
    for (const KorvaneSpace &space : spaces) {
        bool valid = true;
        try {
            space.validate();
        } catch (const FormatException &) {
            valid = false;
        }
        if (!valid || space.projectId != project.id || !folderById.contains(space.folderId)
            || spaceFolders.contains(space.id)) {
            refuse("Prostor ne pripada veljavni mapi.");
        }
        spaceFolders.insert(space.id, space.folderId);
    }
    QSet<QString> captureIds;
    for (const ViewerCapture &viewerCapture : captures) {
        const KorvaneCapture &capture = viewerCapture.capture;
        // The capture's space must lie in the folder the capture names: folder F1 with a space of
        // F2 is refused although both exist. The presence tests must stay ahead of the
        // dereferences they guard.
        const bool placed = capture.projectId == project.id && capture.folderId
            && folderById.contains(*capture.folderId) && capture.spaceId
            && spaceFolders.contains(*capture.spaceId)
            && spaceFolders.value(*capture.spaceId) == *capture.folderId
            && !captureIds.contains(capture.id);
        if (!placed) {
            refuse("Fotografija nima veljavne mape in prostora.");
        }
        captureIds.insert(capture.id);
        // Unlike a folder's or space's failure, a document's exception passes through with its own
        // text.
        capture.document.validate();
    }
}

void verifySource(const ViewerCapture &capture)
{
    const QFileInfo info(capture.sourcePath);
    // Ordered from cheap to costly: a missing file or a different length ends the test before the
    // whole photo is hashed.
    if (!info.isFile() || info.size() != capture.byteLength
        || sha256HexOfFile(capture.sourcePath) != capture.sha256) {
        refuse("Fotografija projekta ne prestane ponovnega SHA-256 preverjanja.");
    }
}

// The reader's rules over the manifest this writer built, so that no revision is written
// that the reader would refuse when it is opened again.
void checkAgainstReader(
    const Json &manifest, qsizetype manifestBytes, const QList<ViewerCapture> &captures)
{
    // Stands in for the archive's directory: the parser gets the manifest's serialized size and
    // each photo's recorded length by entry name, so no zip has to exist yet.
    QHash<QString, qint64> entrySizes{ { QString::fromLatin1(package::kManifestEntryName),
        manifestBytes } };
    for (const ViewerCapture &capture : captures) {
        entrySizes.insert(capture.capture.imageAssetName, capture.byteLength);
    }
    // Whichever rule the parser finds broken, the user gets one message; the refusal inside the
    // block ends in the same text.
    try {
        if (manifestBytes > package::kMaxManifestBytes || captures.size() > package::kMaxCaptures) {
            refuse("Revizija ne ustreza pravilom paketa.");
        }
        package::parseManifest(manifest, entrySizes);
    } catch (const std::exception &) {
        refuse("Revizija ne ustreza pravilom paketa.");
    }
}

void removeEditedFolder(const QString &folder)
{
    // An empty path must be skipped, since QDir takes it as the current directory.
    if (!folder.isEmpty() && QDir(folder).exists()) {
        QDir(folder).removeRecursively();
    }
}

} // namespace

ViewerCloudRevisionArtifact ViewerEditedPackageService::createNow(const ViewerProjectPackage &base,
    const Documents &documents, const QString &selectedCaptureId,
    const ViewerRevisionOverrides &overrides) const
{
    // Overrides alone are enough for a revision, for example a changed folder list with no edited
    // document.
    if (documents.isEmpty() && overrides.isEmpty()) {
        refuse("Projekt nima dokumentov za shranjevanje.");
    }
    for (auto it = documents.constBegin(); it != documents.constEnd(); ++it) {
        it.value().validate();
        // The capture id is held twice, as key and as field; a mismatch would put one photo's
        // edits on another.
        if (it.value().captureId != it.key()) {
            refuse("Urejeni dokument ne pripada izbrani fotografiji.");
        }
    }
    // An override replaces the whole base list and is not merged with it, so a capture left out of
    // it is absent from the revision.
    const QList<ViewerCapture> captures = overrides.captures.value_or(base.captures);
    QSet<QString> captureIds;
    for (const ViewerCapture &capture : captures) {
        captureIds.insert(capture.capture.id);
    }
    // The selected id is tested only when documents are given; with overrides alone it reaches the
    // artifact as it came.
    if (!documents.isEmpty() && !captureIds.contains(selectedCaptureId)) {
        refuse("Izbrana fotografija ne pripada odprtemu projektu.");
    }
    for (auto it = documents.constBegin(); it != documents.constEnd(); ++it) {
        if (!captureIds.contains(it.key())) {
            refuse("Urejeni dokument ne pripada odprtemu projektu.");
        }
    }
    const KorvaneProject baseProject = overrides.project.value_or(base.project);
    validateProject(base, baseProject);
    const QList<KorvaneFolder> folders = overrides.folders.value_or(base.folders);
    const QList<KorvaneSpace> spaces = overrides.spaces.value_or(base.spaces);
    validateStructure(captures, folders, baseProject, spaces);

    // One instant stamps the project, edited captures and their documents, manifest, archive and
    // artifact, so these times agree.
    const Instant writtenAt = Instant::now().toUtc();
    // Collected ahead of the main loop because a capture may refer to a floor plan that comes
    // later in the list.
    QSet<QString> floorPlanIds;
    for (const ViewerCapture &capture : captures) {
        if (capture.capture.kind == KorvaneCaptureKind::floorPlan) {
            floorPlanIds.insert(capture.capture.id);
        }
    }
    QList<Json> entries;
    for (const ViewerCapture &viewerCapture : captures) {
        verifySource(viewerCapture);
        KorvaneCapture capture = viewerCapture.capture;
        // A link to a floor plan outside the revision's captures is dropped, which keeps a
        // dangling reference out of the manifest.
        if (capture.floorPlanContext
            && !floorPlanIds.contains(capture.floorPlanContext->floorPlanCaptureId)) {
            capture.floorPlanContext.reset();
        }
        const auto edited = documents.constFind(capture.id);
        // Only captures with an entry in the documents get a new document and time; the others
        // keep theirs, while the project's time moves on regardless.
        if (edited != documents.constEnd()) {
            capture.document = edited.value().copyWith({ .updatedAt = writtenAt });
            capture.updatedAt = writtenAt;
        }
        entries.append(package::captureManifestEntry(
            capture, viewerCapture.byteLength, viewerCapture.mediaType, viewerCapture.sha256));
    }
    KorvaneProject project = baseProject;
    project.updatedAt = writtenAt;
    const Json manifest = package::buildManifest(project, folders, spaces, entries, writtenAt);
    // Serialized once for both the size check and the archive, so the bytes measured are the bytes
    // written.
    const QByteArray manifestBytes = writeJsonBytes(manifest, JsonStyle::Indented);
    checkAgainstReader(manifest, manifestBytes.size(), captures);

    // The prefix is one of the two that ViewerCloudRevisionArtifact::disposeNow() accepts. If it
    // changed only here, disposal would silently leave the folder behind.
    const QString folder = createPrivateTempDir(QStringLiteral("korvane-viewer-edited-revision-"));
    try {
        const QString file = joinPath(folder, QStringLiteral("revision.korvane"));
        QList<package::ZipFileEntry> photos;
        for (const ViewerCapture &capture : captures) {
            photos.append({ capture.capture.imageAssetName, capture.sourcePath });
        }
        package::writePackageZip(file, manifestBytes, photos, writtenAt);
        const QString digest = sha256HexOfFile(file);
        const qint64 length = QFileInfo(file).size();
        if (digest.isEmpty()) {
            throw FileException(
                FileFailure::readFailed, QStringLiteral("Could not read %1 back.").arg(file));
        }
        // The archive's length is known only after writing, so this limit cannot be tested with
        // the earlier ones.
        if (length > package::kMaxFileBytes) {
            refuse("Revizija ne ustreza pravilom paketa.");
        }
        return ViewerCloudRevisionArtifact{ file, length, digest, writtenAt, selectedCaptureId };
    } catch (...) {
        // The folder belongs to this function until the artifact is returned; an exception removes
        // it and then goes on unchanged to the caller.
        removeEditedFolder(folder);
        throw;
    }
}

QFuture<ViewerCloudRevisionArtifact> ViewerEditedPackageService::create(
    const ViewerProjectPackage &base, const Documents &documents, const QString &selectedCaptureId,
    const ViewerRevisionOverrides &overrides) const
{
    // Resolved as in createNow(), so the photos waited for are the photos that will be written.
    const QList<ViewerCapture> captures = overrides.captures.value_or(base.captures);
    QList<QFuture<void>> ready;
    for (const ViewerCapture &capture : captures) {
        ready.append(ViewerSourceStore::ensure(capture.sourcePath));
    }
    // The work outlives this call, so it holds copies and not the caller's references.
    const ViewerEditedPackageService service = *this;
    const Documents copied = documents;
    // The store finishes these on this thread, where whenAll and then are safe.
    return QtFuture::whenAll(ready.begin(), ready.end())
        .then(backgroundPool(),
            [service, base, copied, selectedCaptureId, overrides](
                const QList<QFuture<void>> &extracted) {
                for (QFuture<void> photo : extracted) {
                    photo.waitForFinished(); // rethrows an extraction's failure
                }
                return service.createNow(base, copied, selectedCaptureId, overrides);
            });
}

ViewerCapture preserveViewerCaptureMetadata(
    const ViewerCapture &refreshed, const ViewerCapture &previous)
{
    const KorvaneCapture &now = refreshed.capture;
    const KorvaneCapture &before = previous.capture;
    // The hash must be well formed as well as equal, so two identical malformed values do not
    // count as the same photo.
    const bool samePhoto = now.id == before.id && now.projectId == before.projectId
        && now.kind == before.kind && now.imageWidth == before.imageWidth
        && now.imageHeight == before.imageHeight && isSha256Hex(refreshed.sha256)
        && refreshed.sha256 == previous.sha256 && refreshed.byteLength == previous.byteLength
        && refreshed.mediaType == previous.mediaType;
    if (!samePhoto) {
        return refreshed;
    }
    // From here on only gaps are filled: a value the refreshed capture already has wins over the
    // previous one.
    KorvaneCapture merged = now;
    bool changed = false;
    if (!merged.floorPlanContext && before.floorPlanContext) {
        merged.floorPlanContext = before.floorPlanContext;
        changed = true;
    }
    if (!merged.tarnelRoomAnchors && before.tarnelRoomAnchors) {
        merged.tarnelRoomAnchors = before.tarnelRoomAnchors;
        changed = true;
    }
    if (!merged.tarnelTextNotes && before.tarnelTextNotes) {
        merged.tarnelTextNotes = before.tarnelTextNotes;
        changed = true;
    }
    if (!merged.tarnelDoorPlan && before.tarnelDoorPlan) {
        merged.tarnelDoorPlan = before.tarnelDoorPlan;
        changed = true;
    }
    if (!merged.document.hasFloorPlanEditsMetadata()
        && before.document.hasFloorPlanEditsMetadata()) {
        // Only the floor-plan edits move over; the rest of the document stays the refreshed one.
        merged.document =
            merged.document.copyWith({ .floorPlanEdits = before.document.floorPlanEdits });
        changed = true;
    }
    if (!changed) {
        return refreshed;
    }
    return ViewerCapture{ merged, refreshed.sourcePath, refreshed.mediaType, refreshed.byteLength,
        refreshed.sha256 };
}

// Walks the refreshed captures, so their order stays and a capture found only in the previous
// package is not brought back. Project, folders and spaces are the refreshed ones too.
ViewerProjectPackage preserveViewerPackageMetadata(
    const ViewerProjectPackage &refreshed, const ViewerProjectPackage &previous)
{
    if (refreshed.project.id != previous.project.id) {
        return refreshed;
    }
    QHash<QString, const ViewerCapture *> previousById;
    for (const ViewerCapture &capture : previous.captures) {
        previousById.insert(capture.capture.id, &capture); // a later namesake wins
    }
    QList<ViewerCapture> captures;
    bool changed = false;
    for (const ViewerCapture &capture : refreshed.captures) {
        const ViewerCapture *before = previousById.value(capture.capture.id);
        captures.append(before ? preserveViewerCaptureMetadata(capture, *before) : capture);
        // Compared by value, because the call above returns an equal capture when there was
        // nothing to carry over.
        changed = changed || !(captures.last() == capture);
    }
    if (!changed) {
        return refreshed;
    }
    ViewerProjectPackage result = refreshed;
    result.captures = captures;
    return result;
}

} // namespace korvane
