// ViewerProjectStructureEditor::moveCaptureToMeasurement: a photo with its detail photos moves
// onto another measurement of a floor plan (a sibling door or a photo-link marker), takes that
// measurement's space, floor and name, and the plans' links follow.

#include "base/text.h"
#include "floorplans/structure/structure_rules_p.h"
#include "floorplans/structure/structure_texts.h"
#include "floorplans/structure/viewer_project_structure_editor.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace korvane {

using namespace structureRules;

namespace {

// The longest photo name a renumbering writes.
constexpr qsizetype kMaxPhotoName = 80;

// The patterns in renamedPhotos spell out this same text. They must change together, or names
// written here would no longer be recognised at the next move.
const QString kPhotoPart = QStringLiteral(" · fotografija ");

// What a door or a photo-link marker supplies to the moved photos. Point and label go into their
// floor-plan context, and the flag decides whether the door's photo list is extended or the marker
// is left as it is.
struct Destination
{
    NormalizedPoint point;
    std::optional<QString> label;
    bool isDoor = false;
};

using CaptureIndex = QHash<QString, const KorvaneCapture *>;

// Accepts null, so the result of an index lookup can be passed in directly.
bool isPhoto(const KorvaneCapture *capture)
{
    return capture && capture->kind == KorvaneCaptureKind::photo;
}

// Doors are searched before markers, so a door wins if both carry the id. A marker counts only
// when it is a photo link whose target is an existing photo. Nothing is returned when neither
// matches.
std::optional<Destination> findDestination(
    const KorvaneCapture &plan, const QString &anchorId, const CaptureIndex &byId)
{
    if (plan.tarnelDoorPlan) {
        for (const ViewerTarnelDoor &door : plan.tarnelDoorPlan->doors) {
            if (door.id() == anchorId) {
                const Json &json = door.json;
                // Missing coordinates become 0, and a label that is missing or not a string stays
                // unset.
                Destination destination{ { json.value("x", 0.0), json.value("y", 0.0) },
                    std::nullopt, true };
                if (json.contains("label") && json["label"].is_string()) {
                    destination.label = QString::fromStdString(json["label"].get<std::string>());
                }
                return destination;
            }
        }
    }
    for (const SketchMarker &marker : plan.document.markers) {
        if (marker.id == anchorId && marker.symbol == SketchMarkerSymbol::photoLink
            && marker.targetCaptureId && isPhoto(byId.value(*marker.targetCaptureId))) {
            return Destination{ marker.position, marker.label, false };
        }
    }
    return std::nullopt;
}

// Compares only the plan and anchor ids, so contexts with a different stored label or point still
// count as the same measurement.
bool sameAnchor(const KorvaneFloorPlanContext &a, const KorvaneFloorPlanContext &b)
{
    return a.floorPlanCaptureId == b.floorPlanCaptureId && a.anchorId == b.anchorId;
}

// The photo followed by its detail photos, depth first by marker order: a detail photo that
// already belongs to another measurement stays behind.
QStringList movingSet(
    const KorvaneCapture &photo, const QString &projectId, const CaptureIndex &byId)
{
    // The list holds the result and the stack holds photos whose markers are still to be read.
    // Direct details are appended in marker order, then the last one added is opened first. If P
    // links to A and B, A to A1 and B to B1, the result is P, A, B, B1, A1.
    QStringList set{ photo.id };
    QStringList stack{ photo.id };
    while (!stack.isEmpty()) {
        const KorvaneCapture *current = byId.value(stack.takeLast());
        for (const SketchMarker &marker : current->document.markers) {
            if (marker.symbol != SketchMarkerSymbol::photoLink
                || marker.kind != SketchMarkerKind::detail || !marker.targetCaptureId) {
                continue;
            }
            const KorvaneCapture *target = byId.value(*marker.targetCaptureId);
            // Skipping photos already in the set also ends the walk when detail photos link back
            // to each other.
            if (!isPhoto(target) || target->projectId != projectId || set.contains(target->id)) {
                continue;
            }
            // A detail without a context follows, as does one on the same anchor as the moved
            // photo. If the moved photo has no context itself, only details without one follow.
            const bool qualifies = !target->floorPlanContext
                || (photo.floorPlanContext
                    && sameAnchor(*target->floorPlanContext, *photo.floorPlanContext));
            if (qualifies) {
                set << target->id;
                stack << target->id;
            }
        }
    }
    return set;
}

// The label is escaped, so characters such as brackets or dots in it match literally.
QRegularExpression namePattern(const QString &label, const QString &tail)
{
    return QRegularExpression(u'^' + QRegularExpression::escape(label) + tail);
}

// New photo names for the moving captures named after the old measurement: the destination's
// label with the first number not used in the destination folder, the detail part kept.
QHash<QString, QString> renamedPhotos(const QList<ViewerCapture> &captures,
    const QStringList &moving, const KorvaneCapture &photo, const QString &targetFolderId,
    const QString &newLabel)
{
    QHash<QString, QString> names;
    const std::optional<QString> oldLabel =
        photo.floorPlanContext ? photo.floorPlanContext->label : std::nullopt;
    // Without an old label there is no way to tell which names came from the measurement, so all
    // names stay.
    if (!oldLabel || isBlank(*oldLabel)) {
        return names;
    }
    // The first group is the photo number, the second the whole detail part, which may be empty or
    // repeat.
    const QRegularExpression oldPattern = namePattern(
        *oldLabel, QStringLiteral(" · fotografija ([1-9][0-9]*)((?: · detajl [1-9][0-9]*)*)$"));
    const QRegularExpression newPattern = namePattern(
        newLabel, QStringLiteral(" · fotografija ([1-9][0-9]*)(?: · detajl [1-9][0-9]*)*$"));
    // Numbers held by captures that stay in the destination folder under the new label. Moving
    // captures are left out, so their own names do not block them.
    QSet<qint64> used;
    for (const ViewerCapture &opened : captures) {
        const KorvaneCapture &capture = opened.capture;
        if (moving.contains(capture.id) || capture.folderId != targetFolderId) {
            continue;
        }
        const QRegularExpressionMatch match = newPattern.match(capture.displayPhotoName());
        if (match.hasMatch()) {
            used.insert(match.captured(1).toLongLong());
        }
    }
    // Maps each old number to one new number, so a photo and its details keep sharing it. If 1 and
    // 2 are used and the moving names end in 1 and in 1 with detail 1, the first tries 1, 2 and
    // takes 3, and the second reuses 3.
    QHash<qint64, qint64> newNumbers;
    for (const QString &id : moving) {
        const ViewerCapture *opened = nullptr;
        for (const ViewerCapture &candidate : captures) {
            if (candidate.capture.id == id) {
                opened = &candidate;
                break;
            }
        }
        // The stored name is matched here, not the displayed one, so a capture without a stored
        // name gets none.
        const std::optional<QString> &stored = opened->capture.photoName;
        const QRegularExpressionMatch match =
            stored ? oldPattern.match(*stored) : QRegularExpressionMatch();
        if (!match.hasMatch()) {
            continue;
        }
        const qint64 number = match.captured(1).toLongLong();
        if (!newNumbers.contains(number)) {
            // The search starts at the old number, so a photo numbered 4 stays 4 when that is
            // free, even if 1 is free too.
            qint64 free = number;
            while (used.contains(free)) {
                ++free;
            }
            used.insert(free);
            newNumbers.insert(number, free);
        }
        const QString name = trimmedText(
            newLabel + kPhotoPart + QString::number(newNumbers.value(number)) + match.captured(2));
        names.insert(id, cutText(name, kMaxPhotoName));
    }
    return names;
}

// A door's JSON with its survey's photo list replaced.
ViewerTarnelDoor doorWithPhotos(const ViewerTarnelDoor &door, const QStringList &photoIds)
{
    // Works on a copy of the JSON and parses it again. Other survey fields are kept; a survey that
    // is missing or not an object is replaced by a new one.
    Json json = door.json;
    Json survey =
        json.contains("survey") && json["survey"].is_object() ? json["survey"] : Json::object();
    survey["schemaVersion"] = 1;
    Json list = Json::array();
    for (const QString &id : photoIds) {
        list.push_back(id.toStdString());
    }
    survey["photoCaptureIds"] = list;
    json["survey"] = survey;
    return ViewerTarnelDoor::fromJson(json);
}

} // namespace

// Checks the request and settles the destination, the moving set, the sort orders and the names
// from the untouched package. Then a single pass over a copy of the captures rewrites the moving
// photos and the plans that refer to them.
ViewerProjectStructureDraft ViewerProjectStructureEditor::moveCaptureToMeasurement(
    const ViewerProjectPackage &package, const QString &photoCaptureId,
    const QString &floorPlanCaptureId, const QString &anchorId) const
{
    const QString &projectId = package.project.id;
    CaptureIndex byId;
    bool duplicateIds = false;
    for (const ViewerCapture &opened : package.captures) {
        // The index holds one capture per id, so a repeated id would make lookups ambiguous and
        // refuses the move. Its pointers refer to the package, which stays unchanged while the
        // copy is edited.
        duplicateIds = duplicateIds || byId.contains(opened.capture.id);
        byId.insert(opened.capture.id, &opened.capture);
    }
    const KorvaneCapture *photo = byId.value(photoCaptureId);
    const KorvaneCapture *plan = byId.value(floorPlanCaptureId);
    if (duplicateIds || !isPhoto(photo) || !plan || plan->kind != KorvaneCaptureKind::floorPlan
        || photo->projectId != projectId || plan->projectId != projectId) {
        refuse(structureTexts::invalidMeasurementMove);
    }
    const std::optional<Destination> destination = findDestination(*plan, anchorId, byId);
    if (!destination) {
        refuse(structureTexts::measurementMissing);
    }
    // One context is shared by the photo and all details that move with it.
    const KorvaneFloorPlanContext context{ plan->id, destination->point, anchorId,
        destination->label };
    context.validate();

    const KorvaneSpace *targetSpace = nullptr;
    // The plan's space counts only if it also lies in the plan's own folder and in this project;
    // otherwise the photos would have no consistent place to go.
    for (const KorvaneSpace &space : package.spaces) {
        if (plan->spaceId && space.id == *plan->spaceId && plan->folderId
            && space.folderId == *plan->folderId && space.projectId == projectId) {
            targetSpace = &space;
            break;
        }
    }
    const KorvaneFolder *targetFolder =
        targetSpace ? folderById(package.folders, targetSpace->folderId) : nullptr;
    if (!targetFolder || targetFolder->projectId != projectId) {
        refuse(structureTexts::planSpace);
    }

    const QStringList moving = movingSet(*photo, projectId, byId);
    // Only captures that stay in the space count. If those have orders 0 and 4, two moving photos
    // get 5 and 6; in a space without stayers they start at 0.
    std::optional<qint64> highestOrder;
    for (const ViewerCapture &opened : package.captures) {
        const KorvaneCapture &capture = opened.capture;
        if (capture.spaceId == targetSpace->id && !moving.contains(capture.id)) {
            highestOrder = std::max(highestOrder.value_or(capture.sortOrder), capture.sortOrder);
        }
    }
    qint64 nextOrder = highestOrder ? *highestOrder + 1 : 0;
    const QHash<QString, QString> names = renamedPhotos(package.captures, moving, *photo,
        targetSpace->folderId, destination->label.value_or(QString()));

    const Instant time = now();
    QList<ViewerCapture> captures = package.captures;
    for (ViewerCapture &opened : captures) {
        const KorvaneCapture &capture = opened.capture;
        if (moving.contains(capture.id)) {
            // Orders are handed out in the package's capture order, which can differ from the
            // order of the moving list.
            KorvaneCapture::Changes changes{ .folderId = targetSpace->folderId,
                .spaceId = targetSpace->id,
                .roomName = targetSpace->name,
                .sortOrder = nextOrder++,
                .floorPlanContext = context,
                .updatedAt = time };
            if (plan->floorLevelId) {
                changes.floorLevelId = plan->floorLevelId;
            } else {
                // The photos take the plan's floor even when it has none; without the flag they
                // would keep their old one.
                changes.clearFloorLevelId = true;
            }
            if (names.contains(capture.id)) {
                changes.photoName = names.value(capture.id);
            }
            opened.capture = capture.copyWith(changes);
            continue;
        }
        if (capture.kind != KorvaneCaptureKind::floorPlan || capture.projectId != projectId) {
            continue;
        }
        const bool isDestinationPlan = capture.id == plan->id;

        // Markers: links to moving photos follow to another photo of the same measurement.
        std::vector<SketchMarker> markers;
        bool markersChanged = false;
        for (const SketchMarker &marker : capture.document.markers) {
            // The destination marker is kept as it is, even when the photo it links to is among
            // those moving, because that photo ends up at this very marker.
            const bool destinationMarker =
                isDestinationPlan && !destination->isDoor && marker.id == anchorId;
            if (!marker.targetCaptureId || !moving.contains(*marker.targetCaptureId)
                || destinationMarker) {
                markers.push_back(marker);
                continue;
            }
            std::optional<QString> replacement;
            // A replacement must be a photo that stays and whose context names this plan and this
            // marker.
            for (const ViewerCapture &other : package.captures) {
                const KorvaneCapture &candidate = other.capture;
                if (candidate.kind != KorvaneCaptureKind::photo || moving.contains(candidate.id)
                    || candidate.projectId != projectId || !candidate.floorPlanContext
                    || candidate.floorPlanContext->floorPlanCaptureId != capture.id
                    || candidate.floorPlanContext->anchorId != marker.id) {
                    continue;
                }
                // Smallest id by UTF-16 code units.
                if (!replacement || candidate.id < *replacement) {
                    replacement = candidate.id;
                }
            }
            markersChanged = true;
            // With no such photo left, the marker is not carried over and disappears from the
            // plan.
            if (replacement) {
                SketchMarker retargeted = marker;
                retargeted.targetCaptureId = replacement;
                markers.push_back(retargeted);
            }
        }

        // Doors: the moving photos leave every door and join the destination door at its end.
        std::optional<ViewerTarnelDoorPlan> doorPlan = capture.tarnelDoorPlan;
        bool doorsChanged = false;
        if (doorPlan) {
            for (ViewerTarnelDoor &door : doorPlan->doors) {
                const QStringList before = door.photoCaptureIds();
                QStringList after;
                for (const QString &id : before) {
                    if (!moving.contains(id)) {
                        after << id;
                    }
                }
                // The moving ids were filtered out first, so a door that already had one does not
                // list it twice. A, B, C with B moving becomes A, C, B.
                if (isDestinationPlan && destination->isDoor && door.id() == anchorId) {
                    after << moving;
                }
                // The order counts as well. When the moving photos already stand at the end in the
                // same order, the door is unchanged.
                if (after != before) {
                    door = doorWithPhotos(door, after);
                    doorsChanged = true;
                }
            }
        }
        // Plans with no affected link keep their revision and time.
        if (!markersChanged && !doorsChanged) {
            continue;
        }
        KorvaneCapture::Changes changes{ .updatedAt = time };
        MeasurementDocument document = capture.document;
        // Only changed markers raise the document's revision; a change to doors alone is recorded
        // in the capture's door plan and time.
        if (markersChanged) {
            document = document.copyWith(
                { .revision = document.revision + 1, .updatedAt = time, .markers = markers });
        }
        document.validate();
        changes.document = document;
        if (doorsChanged) {
            doorPlan->validate();
            changes.tarnelDoorPlan = doorPlan;
        }
        opened.capture = capture.copyWith(changes);
    }
    // Folders and spaces are returned unchanged, so the space the photos left remains even if it
    // is now empty.
    return { package.folders, package.spaces, captures, photoCaptureId };
}

} // namespace korvane
