/*
 * Chooses which capture a project opens on by trying a chain of rules, each only when the ones
 * before found nothing: floor plans by kind, floor plans by name, plan-named photos that link to
 * others, and last the first photo in folder order. The early rules filter the list into copies
 * and take the smallest sort order. The last one flattens the folder tree and returns a reference
 * into the caller's list, which the top function copies. Ties go to the earlier list entry
 * wherever sort order alone decides, so list order matters.
 */
#include "shell/tabs/initial_project_capture.h"

#include "library/name_order/viewer_name_order.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace korvane {

namespace {

// Whole words in the usual regular-expression sense, where only ASCII letters, digits and the
// underscore are word characters: spelled out, so that no Unicode option can widen them.
const QRegularExpression &floorPlanNamePattern()
{
    // Compiled once, on first use. "Tloris 2.jpg" and "floor-plan.png" match; "tloris_2" does not,
    // as the underscore counts as a word character, nor does "floor_plan", as only a space or
    // hyphen may stand between the words.
    static const QRegularExpression pattern(
        QStringLiteral("(?<![A-Za-z0-9_])(tloris|floor[ -]?plan)(?![A-Za-z0-9_])"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression &planNamePattern()
{
    // Wider by the bare word: "Plan 1" matches, "planet" and "plan1" do not. Used only for photos
    // that also link to others, because "plan" alone says less than "floor plan".
    static const QRegularExpression pattern(
        QStringLiteral("(?<![A-Za-z0-9_])(tloris|floor[ -]?plan|plan)(?![A-Za-z0-9_])"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// The space keeps the two names apart as words. "Stari plan" joined directly to "IMG1.jpg" would
// read "planIMG1" and no longer match.
bool nameMatches(const ViewerCapture &capture, const QRegularExpression &pattern)
{
    const QString nameText =
        capture.capture.displayPhotoName() + u' ' + capture.capture.originalFileName;
    return pattern.match(nameText).hasMatch();
}

// Copies the matches and keeps their order, on which the tie rule of earliestCapture depends.
QList<ViewerCapture> capturesWhere(
    const QList<ViewerCapture> &captures, const std::function<bool(const ViewerCapture &)> &test)
{
    QList<ViewerCapture> chosen;
    std::copy_if(captures.begin(), captures.end(), std::back_inserter(chosen), test);
    return chosen;
}

// Photos whose photo links lead to other photos of the list, in list order, and every photo
// such a link leads to.
struct LinkHubs
{
    QList<ViewerCapture> hubs;
    QSet<QString> targets;
};

LinkHubs findLinkHubs(const QList<ViewerCapture> &captures)
{
    // Holds pointers into `captures`, valid because the list is not changed while the map lives.
    // If an id occurs twice, the later capture replaces the earlier one.
    QHash<QString, const ViewerCapture *> byId;
    for (const ViewerCapture &capture : captures) {
        byId.insert(capture.capture.id, &capture);
    }
    LinkHubs found;
    for (const ViewerCapture &capture : captures) {
        bool isHub = false;
        for (const SketchMarker &marker : capture.capture.document.markers) {
            // Links without a target and links back to the same photo do not make a hub.
            if (marker.symbol != SketchMarkerSymbol::photoLink || !marker.targetCaptureId
                || marker.targetCaptureId->isEmpty()
                || *marker.targetCaptureId == capture.capture.id) {
                continue;
            }
            // An id that is not in the list gives a null pointer, so a link to an absent capture
            // is passed over.
            const ViewerCapture *target = byId.value(*marker.targetCaptureId);
            if (target && target->capture.kind == KorvaneCaptureKind::photo) {
                isHub = true;
                found.targets.insert(*marker.targetCaptureId);
            }
        }
        // Added after the marker loop, so a photo with several links appears once among the hubs.
        if (isHub) {
            found.hubs.append(capture);
        }
    }
    return found;
}

// The targets come from all hubs, not just the plan-named ones. If plan A links to plan B and B to
// photo C, the targets are B and C, so A wins even when B sorts earlier. If A and B link to each
// other, both are targets, none is left unlinked, and the sort order decides between them.
std::optional<ViewerCapture> planNamedHub(const QList<ViewerCapture> &captures)
{
    const LinkHubs linkHubs = findLinkHubs(captures);
    const QList<ViewerCapture> candidates = capturesWhere(linkHubs.hubs,
        [](const ViewerCapture &hub) { return nameMatches(hub, planNamePattern()); });
    if (candidates.isEmpty()) {
        return std::nullopt;
    }
    // A hub another hub links to is a detail of that one; unless every candidate is.
    const QList<ViewerCapture> unlinked = capturesWhere(candidates,
        [&](const ViewerCapture &hub) { return !linkHubs.targets.contains(hub.capture.id); });
    return earliestCapture(unlinked.isEmpty() ? candidates : unlinked);
}

// Siblings under one parent: structure-managed folders first, those by sort order; then by name.
bool folderOrdersBefore(const KorvaneFolder &a, const KorvaneFolder &b)
{
    if (a.structureManaged != b.structureManaged) {
        return a.structureManaged;
    }
    // Sort order counts only between two managed folders; two ordinary ones go straight to the
    // name, whatever their sort orders say.
    if (a.structureManaged && a.sortOrder != b.sortOrder) {
        return a.sortOrder < b.sortOrder;
    }
    return compareViewerNames(a.name, b.name) < 0;
}

// Depth-first from the top level, each folder once, so a cycle in the parent links ends the
// walk; folders whose parent is missing are never reached.
QList<const KorvaneFolder *> foldersInOrder(const QList<KorvaneFolder> &folders)
{
    // The pointers lead into `folders`, so the result must not outlive that list.
    QList<const KorvaneFolder *> ordered;
    QSet<QString> visited;
    // A std::function, because the lambda has to call itself by name.
    const std::function<void(const std::optional<QString> &)> walk =
        [&](const std::optional<QString> &parentId) {
            QList<const KorvaneFolder *> children;
            for (const KorvaneFolder &folder : folders) {
                if (folder.parentFolderId == parentId) {
                    children.append(&folder);
                }
            }
            // Stable, so siblings that compare equal keep their list order and the choice stays
            // the same from run to run.
            std::stable_sort(children.begin(), children.end(),
                [](const KorvaneFolder *a, const KorvaneFolder *b) {
                    return folderOrdersBefore(*a, *b);
                });
            for (const KorvaneFolder *child : children) {
                if (visited.contains(child->id)) {
                    continue;
                }
                // Marked before going deeper; otherwise a folder that is its own ancestor would
                // recurse without end.
                visited.insert(child->id);
                // The project root is left out of the result, but the walk still descends to its
                // children.
                if (!child->isProjectRoot) {
                    ordered.append(child);
                }
                walk(child->id);
            }
        };
    walk(std::nullopt);
    return ordered;
}

} // namespace

const ViewerCapture &earliestCapture(const QList<ViewerCapture> &captures)
{
    // An empty list would make the line below dereference the end iterator. The returned reference
    // points into `captures`, so a caller with a temporary list has to copy it.
    Q_ASSERT(!captures.isEmpty());
    return *std::min_element(
        captures.begin(), captures.end(), [](const ViewerCapture &a, const ViewerCapture &b) {
            return a.capture.sortOrder < b.capture.sortOrder;
        });
}

const ViewerCapture &firstPhoto(
    const QList<ViewerCapture> &captures, const QList<KorvaneFolder> &folders)
{
    Q_ASSERT(!captures.isEmpty());
    for (const KorvaneFolder *folder : foldersInOrder(folders)) {
        const ViewerCapture *first = nullptr;
        for (const ViewerCapture &capture : captures) {
            if (capture.capture.folderId != folder->id) {
                continue;
            }
            const KorvaneCapture &candidate = capture.capture;
            // Strict comparisons on both keys: on a full tie the capture met first stays.
            if (!first || candidate.sortOrder < first->capture.sortOrder
                || (candidate.sortOrder == first->capture.sortOrder
                    && compareViewerNames(
                           candidate.displayPhotoName(), first->capture.displayPhotoName())
                        < 0)) {
                first = &capture;
            }
        }
        if (first) {
            return *first;
        }
    }
    // Reached when no listed folder holds a capture, for example with no folders at all. The keys
    // change order here: name first, then sort order, with the id settling what is left.
    return *std::min_element(
        captures.begin(), captures.end(), [](const ViewerCapture &a, const ViewerCapture &b) {
            if (const int byName = compareViewerNames(
                    a.capture.displayPhotoName(), b.capture.displayPhotoName())) {
                return byName < 0;
            }
            if (a.capture.sortOrder != b.capture.sortOrder) {
                return a.capture.sortOrder < b.capture.sortOrder;
            }
            return a.capture.id < b.capture.id;
        });
}

// Returns a copy, so the result does not depend on the lists afterwards. Past the empty check
// there is always a capture, since the last rule accepts any non-empty list.
std::optional<ViewerCapture> selectInitialProjectCapture(
    const QList<ViewerCapture> &captures, const QList<KorvaneFolder> &folders)
{
    if (captures.isEmpty()) {
        return std::nullopt;
    }
    const QList<ViewerCapture> floorPlans = capturesWhere(captures,
        [](const ViewerCapture &c) { return c.capture.kind == KorvaneCaptureKind::floorPlan; });
    if (!floorPlans.isEmpty()) {
        return earliestCapture(floorPlans);
    }
    const QList<ViewerCapture> namedFloorPlans = capturesWhere(
        captures, [](const ViewerCapture &c) { return nameMatches(c, floorPlanNamePattern()); });
    if (!namedFloorPlans.isEmpty()) {
        return earliestCapture(namedFloorPlans);
    }
    if (std::optional<ViewerCapture> hub = planNamedHub(captures)) {
        return hub;
    }
    return firstPhoto(captures, folders);
}

} // namespace korvane
