// Capture moves, deletion and plan links of ViewerProjectStructureEditor.

#include "floorplans/structure/structure_rules_p.h"
#include "floorplans/structure/structure_texts.h"
#include "floorplans/structure/viewer_project_structure_editor.h"

#include <QHash>

namespace korvane {

using namespace structureRules;

namespace {

// The longest label of a photo-link marker.
constexpr qsizetype kMaxMarkerLabel = 50;

// Gives a position rather than a pointer, so that the caller can replace the same entry in its
// copy of the list; -1 when no capture has the id.
qsizetype captureIndex(const QList<ViewerCapture> &captures, const QString &id)
{
    for (qsizetype index = 0; index < captures.size(); ++index) {
        if (captures[index].capture.id == id) {
            return index;
        }
    }
    return -1;
}

// An empty set counts as a failure, so callers refuse an empty selection with the same text as an
// unknown id.
bool allCapturesOf(const ViewerProjectPackage &package, const QSet<QString> &ids)
{
    if (ids.isEmpty()) {
        return false;
    }
    for (const QString &id : ids) {
        if (!package.captureById(id)) {
            return false;
        }
    }
    return true;
}

// The layer a new marker goes on: the first visible one, else the active one.
QString layerForNewMarker(const MeasurementDocument &document)
{
    for (const SketchLayer &layer : document.layers) {
        if (layer.isVisible) {
            return layer.id;
        }
    }
    return document.activeLayer().id;
}

} // namespace

// Moves the capture's whole space, not the capture alone: the space and every capture that shares
// its id get the target folder and one common time. If space S holds A and B, moving A takes B
// along. moveCapturesToFolder is the variant that can separate them.
ViewerProjectStructureDraft ViewerProjectStructureEditor::moveCaptureToFolder(
    const ViewerProjectPackage &package, const QString &captureId,
    const QString &targetFolderId) const
{
    const ViewerCapture *opened = package.captureById(captureId);
    if (!opened || !folderById(package.folders, targetFolderId)) {
        refuse(structureTexts::captureOrFolderMissing);
    }
    // Taken as a copy before the lists are rebuilt; it then selects both the space and the member
    // captures.
    const std::optional<QString> spaceId = opened->capture.spaceId;
    if (!spaceId) {
        refuse(structureTexts::captureWithoutSpace);
    }
    // A capture without a folder equals no target id, so it passes this check.
    if (opened->capture.folderId == targetFolderId) {
        refuse(structureTexts::captureInFolder);
    }
    const Instant time = now();
    QList<KorvaneSpace> spaces = package.spaces;
    for (KorvaneSpace &space : spaces) {
        if (space.id == *spaceId) {
            space = space.copyWith({ .folderId = targetFolderId, .updatedAt = time });
        }
    }
    QList<ViewerCapture> captures = package.captures;
    for (ViewerCapture &member : captures) {
        // The id is known to be set here, so captures without a space cannot match it.
        if (member.capture.spaceId == spaceId) {
            member.capture =
                member.capture.copyWith({ .folderId = targetFolderId, .updatedAt = time });
        }
    }
    return { package.folders, spaces, captures, captureId };
}

// Moves just the selected captures, splitting spaces where needed. The steps run in order: settle
// the target folder, find the captures that really change folder, decide for each space whether it
// moves whole or is split, then rewrite the captures with the resulting ids. All work is done on
// copies, so a refusal at any step leaves the package as it was.
ViewerProjectStructureDraft ViewerProjectStructureEditor::moveCapturesToFolder(
    const ViewerProjectPackage &package, const QSet<QString> &captureIds,
    const std::optional<QString> &targetFolderId) const
{
    if (!allCapturesOf(package, captureIds)) {
        refuse(structureTexts::chooseCaptures);
    }
    const Instant time = now();
    QList<KorvaneFolder> folders = package.folders;
    QString targetId;
    if (targetFolderId) {
        if (!folderById(folders, *targetFolderId)) {
            refuse(structureTexts::targetMissing);
        }
        // No target means the project root; a project without one gets a new root folder, named
        // after the project, as part of the same draft.
        targetId = *targetFolderId;
    } else if (const KorvaneFolder *root = projectRoot(folders)) {
        targetId = root->id;
    } else {
        // Only this path adds a folder, so the limit matters only here.
        if (folders.size() >= kMaxFolders) {
            refuse(structureTexts::folderLimit);
        }
        KorvaneFolder created;
        created.id = newId();
        created.projectId = package.project.id;
        created.name = package.project.name;
        created.isProjectRoot = true;
        created.createdAt = time;
        created.updatedAt = time;
        folders << created;
        targetId = created.id;
    }

    // Selected captures already in the target are left out and keep their time and space. The move
    // is refused only when nothing is left to move.
    QSet<QString> moving;
    QSet<QString> movingSpaces;
    QString firstMoved;
    for (const ViewerCapture &opened : package.captures) {
        const KorvaneCapture &capture = opened.capture;
        if (captureIds.contains(capture.id) && capture.folderId != targetId) {
            moving.insert(capture.id);
            // The package's order decides which capture gets the focus, because the selected ids
            // are a set without a dependable order.
            if (firstMoved.isEmpty()) {
                firstMoved = capture.id;
            }
            if (capture.spaceId) {
                movingSpaces.insert(*capture.spaceId);
            }
        }
    }
    if (moving.isEmpty()) {
        refuse(structureTexts::capturesInFolder);
    }
    QSet<QString> knownSpaces;
    for (const KorvaneSpace &space : package.spaces) {
        knownSpaces.insert(space.id);
    }
    // A subset test: every space named by a moving capture must exist. Captures without a space
    // add nothing to the set and pass.
    if (!knownSpaces.contains(movingSpaces)) {
        refuse(structureTexts::captureSpace);
    }

    // A space whose captures only partly move is split: the movers get a copy of it.
    QSet<QString> spacesWithStayers;
    // Stayers are all captures that do not move, including selected ones that were already in the
    // target folder.
    for (const ViewerCapture &opened : package.captures) {
        if (opened.capture.spaceId && !moving.contains(opened.capture.id)) {
            spacesWithStayers.insert(*opened.capture.spaceId);
        }
    }
    QList<KorvaneSpace> spaces;
    QHash<QString, QString> splitIds;
    // Three cases. With A, B and C in space S, moving all three moves S itself. Moving only A and
    // B leaves S in place for C and adds a copy with a new id in the target folder, which A and B
    // then use. A space without moving captures is taken over unchanged.
    for (const KorvaneSpace &space : package.spaces) {
        if (!movingSpaces.contains(space.id)) {
            spaces << space;
        } else if (!spacesWithStayers.contains(space.id)) {
            spaces << space.copyWith({ .folderId = targetId, .updatedAt = time });
        } else {
            spaces << space;
            KorvaneSpace split = space;
            split.id = newId();
            // The original keeps its cloud id; the copy starts without one, so the two spaces do
            // not share it.
            split.cloudSpaceId.reset();
            split.folderId = targetId;
            split.updatedAt = time;
            spaces << split;
            splitIds.insert(space.id, split.id);
        }
    }
    // Checked after the loop because only splits add spaces, and their number is not known
    // earlier.
    if (spaces.size() > kMaxSpaces) {
        refuse(structureTexts::spaceLimit);
    }
    QList<ViewerCapture> captures = package.captures;
    for (ViewerCapture &opened : captures) {
        const KorvaneCapture &capture = opened.capture;
        if (!moving.contains(capture.id)) {
            continue;
        }
        KorvaneCapture::Changes changes{ .folderId = targetId, .updatedAt = time };
        // Captures whose space moved whole keep their space id; only those from a split space are
        // pointed at the copy.
        if (capture.spaceId && splitIds.contains(*capture.spaceId)) {
            changes.spaceId = splitIds.value(*capture.spaceId);
        }
        opened.capture = capture.copyWith(changes);
    }
    return { folders, spaces, captures, firstMoved };
}

// Removes the captures but keeps their folders and spaces, even those left empty. One unknown id
// refuses the whole deletion.
ViewerProjectStructureDraft ViewerProjectStructureEditor::deleteCaptures(
    const ViewerProjectPackage &package, const QSet<QString> &captureIds) const
{
    if (!allCapturesOf(package, captureIds)) {
        refuse(structureTexts::capturesGone);
    }
    QList<ViewerCapture> remaining;
    for (const ViewerCapture &opened : package.captures) {
        if (!captureIds.contains(opened.capture.id)) {
            remaining << opened;
        }
    }
    // Runs on the captures that stay, since their documents may still link to the removed ones.
    const QList<ViewerCapture> captures = unlinkRemovedCaptures(remaining, captureIds, now());
    // The focus goes to the first remaining capture, or to the project when none is left.
    const QString focusId = captures.isEmpty() ? package.project.id : captures.first().capture.id;
    return { package.folders, package.spaces, captures, focusId };
}

// Keeps one link per photo where it can: a plan that already links to this photo has that marker
// moved and relabelled, otherwise a new marker is added.
ViewerProjectStructureDraft ViewerProjectStructureEditor::linkCaptureToFloorPlan(
    const ViewerProjectPackage &package, const QString &floorPlanCaptureId,
    const QString &photoCaptureId, const NormalizedPoint &position) const
{
    const qsizetype planIndex = captureIndex(package.captures, floorPlanCaptureId);
    const ViewerCapture *photo = package.captureById(photoCaptureId);
    // The index test comes first because the later conditions read the list at that index.
    if (planIndex < 0 || !photo || floorPlanCaptureId == photoCaptureId
        || package.captures[planIndex].capture.kind != KorvaneCaptureKind::floorPlan
        || photo->capture.kind != KorvaneCaptureKind::photo) {
        refuse(structureTexts::invalidLink);
    }
    // Refers to the package's entry, not to the copy made below, so it still holds the old
    // document when the copy is overwritten.
    const KorvaneCapture &plan = package.captures[planIndex].capture;
    const NormalizedPoint point = position.clamped();
    const QString label = bounded(photo->capture.displayPhotoName(), kMaxMarkerLabel);
    const Instant time = now();

    std::vector<SketchMarker> markers = plan.document.markers;
    bool placed = false;
    for (SketchMarker &marker : markers) {
        if (marker.symbol == SketchMarkerSymbol::photoLink
            && marker.targetCaptureId == photoCaptureId) {
            // Position and label change, while id and layer stay. Only the first matching marker
            // is updated.
            marker = marker.copyWith({ .position = point, .label = label });
            placed = true;
            break;
        }
    }
    if (!placed) {
        SketchMarker marker;
        marker.id = newId();
        marker.position = point;
        marker.label = label;
        marker.kind = SketchMarkerKind::detail;
        marker.symbol = SketchMarkerSymbol::photoLink;
        marker.targetCaptureId = photoCaptureId;
        marker.layerId = layerForNewMarker(plan.document);
        markers.push_back(marker);
    }
    // Each link edit raises the revision by one, also when an existing marker was merely moved.
    const MeasurementDocument document = plan.document.copyWith(
        { .revision = plan.document.revision + 1, .updatedAt = time, .markers = markers });
    // Validated before the document is placed in the draft.
    document.validate();
    QList<ViewerCapture> captures = package.captures;
    captures[planIndex].capture = plan.copyWith({ .document = document, .updatedAt = time });
    return { package.folders, package.spaces, captures, floorPlanCaptureId };
}

} // namespace korvane
