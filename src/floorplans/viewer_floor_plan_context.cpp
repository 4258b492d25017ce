/*
 * Finds the floor plans that link a photo and the points where they do, either from the link
 * recorded on the photo or by scanning the project's plans. A scan reads photo-link markers
 * straight from the plan's document, filtered by the shown layers, but takes doors from the merged
 * projection, so a door that was edited or deleted counts as it now stands. A plan that yields no
 * anchor gives no context, which keeps it out of the list before that is sorted.
 */
#include "floorplans/viewer_floor_plan_context.h"

#include "floorplans/viewer_floor_plan_marker_projection.h"

#include <QStringList>

#include <algorithm>

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

// Labels named in the connection line; more would not fit on it.
constexpr int kConnectionLabelCount = 3;

// A missing key and a value of another type both give an empty string, so a door without a label
// still gets an anchor.
QString jsonText(const Json &object, const char *key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? qStringFromJson(*found) : QString();
}

// The type is checked first, so a missing or non-numeric value gives 0 instead of failing.
double jsonNumber(const Json &object, const char *key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_number() ? found->get<double>() : 0.0;
}

// The photo must have a recorded link: it is dereferenced here without a check. Matching the id is
// not enough, as the plan must also be a floor plan of the photo's project. Without a match the
// caller goes on to scan.
std::optional<ViewerFloorPlanContext> recordedContext(
    const KorvaneCapture &photo, const QList<ViewerCapture> &captures)
{
    const KorvaneFloorPlanContext &link = *photo.floorPlanContext;
    for (const ViewerCapture &candidate : captures) {
        const KorvaneCapture &plan = candidate.capture;
        if (plan.id != link.floorPlanCaptureId || plan.projectId != photo.projectId
            || plan.kind != KorvaneCaptureKind::floorPlan) {
            continue;
        }
        ViewerFloorPlanContext context;
        context.floorPlan = candidate;
        context.anchors << ViewerFloorPlanAnchor{ link.anchorId, link.label.value_or(QString()),
            link.position };
        context.linksMeasurement = true;
        return context;
    }
    return std::nullopt;
}

// Ordered by id (absent as empty), then x, then y.
bool anchorBefore(const ViewerFloorPlanAnchor &a, const ViewerFloorPlanAnchor &b)
{
    const int byId = QString::compare(a.id.value_or(QString()), b.id.value_or(QString()));
    if (byId != 0) {
        return byId < 0;
    }
    if (a.position.x != b.position.x) {
        return a.position.x < b.position.x;
    }
    return a.position.y < b.position.y;
}

std::optional<ViewerFloorPlanContext> scannedContext(const KorvaneCapture &photo,
    const ViewerCapture &candidate, const QHash<QString, QSet<QString>> &visibleLayerIds)
{
    const KorvaneCapture &plan = candidate.capture;
    const QSet<QString> shown = viewerFloorPlanVisibleLayerIds(plan, visibleLayerIds);
    ViewerFloorPlanContext context;
    context.floorPlan = candidate;
    for (const SketchMarker &marker : plan.document.markers) {
        // Only these markers depend on the shown layers; the doors below are taken whichever
        // layers are shown.
        if (marker.symbol == SketchMarkerSymbol::photoLink && marker.targetCaptureId == photo.id
            && shown.contains(marker.layerId)) {
            context.anchors << ViewerFloorPlanAnchor{ marker.id, marker.label, marker.position };
        }
    }
    // Held here: a range-for keeps only the last temporary of its range alive, and a plan
    // without edits gets a projection of its own that nothing else holds.
    const SharedFloorPlanMarkerProjection projection = projectViewerFloorPlanMarkers(plan);
    for (const ViewerTarnelDoor &door : projection->doors) {
        if (door.photoCaptureIds().contains(photo.id)) {
            context.anchors << ViewerFloorPlanAnchor{ door.id(), jsonText(door.json, "label"),
                NormalizedPoint{ jsonNumber(door.json, "x"), jsonNumber(door.json, "y") } };
            context.linksMeasurement = true;
        }
    }
    if (context.anchors.isEmpty()) {
        return std::nullopt;
    }
    // Anchors equal in id and position keep the order they were collected in, photo-link markers
    // before doors.
    std::stable_sort(context.anchors.begin(), context.anchors.end(), anchorBefore);
    return context;
}

} // namespace

QString ViewerFloorPlanContext::connectionLabel() const
{
    QStringList labels;
    for (const ViewerFloorPlanAnchor &anchor : anchors) {
        const QString label = anchor.label.trimmed();
        // Repeats go before the cut to three, so "A", "A ", "B", "C", "D" give "A, B, C".
        if (!label.isEmpty() && !labels.contains(label)) {
            labels << label;
        }
    }
    if (!labels.isEmpty()) {
        return u"Povezana meritev · "_s + labels.mid(0, kConnectionLabelCount).join(u", "_s);
    }
    return linksMeasurement ? u"Povezana meritev"_s : u"Povezana fotografija"_s;
}

QSet<QString> viewerFloorPlanVisibleLayerIds(
    const KorvaneCapture &plan, const QHash<QString, QSet<QString>> &visibleLayerIdsByCaptureId)
{
    // An entry that is an empty set still counts: the plan then shows no layers, whatever its own
    // flags say.
    if (const auto entry = visibleLayerIdsByCaptureId.constFind(plan.id);
        entry != visibleLayerIdsByCaptureId.cend()) {
        return *entry;
    }
    QSet<QString> shown;
    for (const SketchLayer &layer : plan.document.layers) {
        if (layer.isVisible) {
            shown.insert(layer.id);
        }
    }
    return shown;
}

QList<ViewerFloorPlanContext> resolveViewerFloorPlanContexts(const KorvaneCapture &photo,
    const QList<ViewerCapture> &captures,
    const QHash<QString, QSet<QString>> &visibleLayerIdsByCaptureId)
{
    if (photo.kind == KorvaneCaptureKind::floorPlan) {
        return {};
    }
    // A match ends the search with this one context, even if other plans link the photo too.
    if (photo.floorPlanContext) {
        if (auto recorded = recordedContext(photo, captures)) {
            return { *recorded };
        }
    }
    QList<ViewerFloorPlanContext> contexts;
    for (const ViewerCapture &candidate : captures) {
        const KorvaneCapture &plan = candidate.capture;
        if (plan.kind != KorvaneCaptureKind::floorPlan || plan.projectId != photo.projectId
            || plan.id == photo.id) {
            continue;
        }
        if (auto context = scannedContext(photo, candidate, visibleLayerIdsByCaptureId)) {
            contexts << *context;
        }
    }
    // A photo without a floor level matches no plan here, not even one that also has none, so its
    // plans are ordered by sort order and id alone.
    const auto onPhotoLevel = [&photo](const ViewerFloorPlanContext &context) {
        return photo.floorLevelId && context.floorPlan.capture.floorLevelId == photo.floorLevelId;
    };
    // For a photo on level L, plans with level and sort order (M, 0), (L, 5), (L, 2) come out as
    // (L, 2), (L, 5), (M, 0).
    std::stable_sort(contexts.begin(), contexts.end(),
        [&onPhotoLevel](const ViewerFloorPlanContext &a, const ViewerFloorPlanContext &b) {
            if (onPhotoLevel(a) != onPhotoLevel(b)) {
                return onPhotoLevel(a);
            }
            if (a.floorPlan.capture.sortOrder != b.floorPlan.capture.sortOrder) {
                return a.floorPlan.capture.sortOrder < b.floorPlan.capture.sortOrder;
            }
            return QString::compare(a.floorPlan.capture.id, b.floorPlan.capture.id) < 0;
        });
    return contexts;
}

} // namespace korvane
