/*
 * Works out which photos belong to each marker of a floor plan and which measure markers count as
 * measured. Both queries filter the candidates through accessiblePhotos, so a photo that fails
 * there counts for neither. The measured query first asks for the links, then collects the entered
 * lines of the accessible photos, and accepts a marker on a linked photo with such a line or on a
 * survey reading. Survey readings are raw JSON checked field by field, and a bad one is passed
 * over rather than reported.
 */
#include "markers/viewer_tarnel_anchor_photos.h"

#include "base/text.h"
#include "model/korvane_capture.h"
#include "model/measurement_line.h"
#include "model/viewer_tarnel_door_plan.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

bool isPreparedFloorPlan(const KorvaneCapture &capture, const QList<ViewerTarnelDoor> &markers)
{
    return capture.kind == KorvaneCaptureKind::floorPlan && !isBlank(capture.id)
        && !isBlank(capture.projectId) && !markers.isEmpty();
}

// The photos that may be linked to the plan's markers, in candidate order.
QList<const KorvaneCapture *> accessiblePhotos(
    const QList<KorvaneCapture> &candidates, const KorvaneCapture &floorPlan)
{
    // Ids are counted over all candidates, whatever their kind or project, so a photo sharing its
    // id with another capture is dropped instead of one of the two being picked.
    QHash<QString, int> idCounts;
    for (const KorvaneCapture &candidate : candidates) {
        ++idCounts[candidate.id];
    }
    // The pointers lead into `candidates`, so that list must stay alive and unchanged while they
    // are used.
    QList<const KorvaneCapture *> photos;
    for (const KorvaneCapture &candidate : candidates) {
        if (idCounts.value(candidate.id) == 1 && candidate.id != floorPlan.id
            && !isBlank(candidate.id) && candidate.projectId == floorPlan.projectId
            && candidate.kind == KorvaneCaptureKind::photo
            && candidate.document.captureId == candidate.id) {
            photos << &candidate;
        }
    }
    return photos;
}

// A survey reading list longer than this is passed over whole: the sibling program never
// writes that many readings for one marker.
constexpr qsizetype kMaxSurveyReadings = 100;
constexpr qsizetype kMaxReadingIdLength = 200;
constexpr double kMaxReadingMm = 100000;

TarnelEnteredLines enteredLinesOf(const KorvaneCapture &photo)
{
    // Lines without a value are counted too: if two lines share an id and only one is entered,
    // neither is kept, since a reference by that id would be ambiguous.
    QHash<QString, int> counts;
    for (const MeasurementLine &line : photo.document.lines) {
        ++counts[line.id];
    }
    TarnelEnteredLines entered;
    for (const MeasurementLine &line : photo.document.lines) {
        if (counts.value(line.id) == 1 && isEnteredTarnelLine(line)) {
            entered.insert(line.id, *line.valueMm);
        }
    }
    return entered;
}

// Returns null for a missing key or a non-object, but a pointer to the value when the key holds
// JSON null. A reading with "sourceMissing" or "captureId" present as null is therefore rejected.
// The pointer is borrowed from `object`.
const Json *memberOf(const Json &object, const char *key)
{
    if (!object.is_object()) {
        return nullptr;
    }
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

bool hasEnteredReading(const Json &survey, const QStringList &linkedPhotos,
    const QHash<QString, TarnelEnteredLines> &enteredLines)
{
    for (const char *key : { "widthReadings", "heightReadings" }) {
        const Json *list = memberOf(survey, key);
        if (list == nullptr || !list->is_array()
            || static_cast<qsizetype>(list->size()) > kMaxSurveyReadings) {
            continue;
        }
        // Counts are per list, so a width and a height reading may share an id. They must be
        // complete before the second pass, which rejects repeated ids.
        QHash<QString, int> idCounts;
        for (const Json &reading : *list) {
            if (const Json *id = memberOf(reading, "id"); id != nullptr && id->is_string()) {
                ++idCounts[qStringFromJson(*id)];
            }
        }
        for (const Json &reading : *list) {
            if (isEnteredTarnelReading(reading, idCounts, linkedPhotos, enteredLines)) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

bool isEnteredTarnelLine(const MeasurementLine &line)
{
    return !isBlank(line.id) && line.valueMm && std::isfinite(*line.valueMm) && *line.valueMm > 0
        && line.displayUnit && line.source;
}

bool isEnteredTarnelReading(const Json &reading, const QHash<QString, int> &idCounts,
    const QStringList &linkedPhotos, const QHash<QString, TarnelEnteredLines> &enteredLines)
{
    const Json *id = memberOf(reading, "id");
    if (id == nullptr || !id->is_string()) {
        return false;
    }
    const QString idText = qStringFromJson(*id);
    if (isBlank(idText) || idText.size() > kMaxReadingIdLength || idCounts.value(idText) != 1) {
        return false;
    }
    const Json *value = memberOf(reading, "valueMm");
    if (value == nullptr || !value->is_number()) {
        return false;
    }
    const double valueMm = value->get<double>();
    if (!std::isfinite(valueMm) || valueMm <= 0 || valueMm > kMaxReadingMm) {
        return false;
    }
    if (const Json *missing = memberOf(reading, "sourceMissing")) {
        if (!missing->is_boolean() || missing->get<bool>()) {
            return false;
        }
    }
    const Json *captureId = memberOf(reading, "captureId");
    const Json *lineId = memberOf(reading, "lineId");
    if (captureId == nullptr && lineId == nullptr) {
        return true; // entered without a photo
    }
    if (captureId == nullptr || lineId == nullptr || !captureId->is_string()
        || !lineId->is_string()) {
        return false;
    }
    const QString photoId = qStringFromJson(*captureId);
    if (!linkedPhotos.contains(photoId)) {
        return false;
    }
    // The table stays in a local because the iterator below points into it. Values are compared
    // exactly: a reading of 2000 against a line of 2000.5 does not count.
    const TarnelEnteredLines lines = enteredLines.value(photoId);
    const auto line = lines.find(qStringFromJson(*lineId));
    return line != lines.end() && *line == valueMm;
}

QList<QString> viewerMeasuredTarnelAnchorIds(const QList<KorvaneCapture> &candidates,
    const KorvaneCapture &floorPlan, const QList<ViewerTarnelDoor> &projectedMarkers)
{
    QList<QString> measured;
    if (!isPreparedFloorPlan(floorPlan, projectedMarkers)) {
        return measured;
    }
    const QHash<QString, QStringList> linked =
        viewerTarnelAnchorPhotoCaptureIds(candidates, floorPlan, projectedMarkers);
    QHash<QString, TarnelEnteredLines> enteredLines;
    for (const KorvaneCapture *photo : accessiblePhotos(candidates, floorPlan)) {
        enteredLines.insert(photo->id, enteredLinesOf(*photo));
    }
    for (const ViewerTarnelDoor &marker : projectedMarkers) {
        const QString id = marker.id();
        if (marker.kind() != ViewerTarnelAnchorKind::measure || measured.contains(id)) {
            continue;
        }
        const QStringList photos = linked.value(id);
        // One entered line in a linked photo is enough, and the survey is then not searched. A
        // marker without linked photos can still count through a reading that names no photo.
        const bool photoEntered = std::any_of(photos.begin(), photos.end(),
            [&](const QString &photoId) { return !enteredLines.value(photoId).isEmpty(); });
        const Json *survey = memberOf(marker.json, "survey");
        if (photoEntered
            || (survey != nullptr && hasEnteredReading(*survey, photos, enteredLines))) {
            measured << id;
        }
    }
    return measured;
}

QHash<QString, QStringList> viewerTarnelAnchorPhotoCaptureIds(
    const QList<KorvaneCapture> &candidates, const KorvaneCapture &floorPlan,
    const QList<ViewerTarnelDoor> &projectedMarkers)
{
    QHash<QString, QStringList> linked;
    if (!isPreparedFloorPlan(floorPlan, projectedMarkers)) {
        return linked;
    }
    const QList<const KorvaneCapture *> photos = accessiblePhotos(candidates, floorPlan);
    QSet<QString> accessibleIds;
    for (const KorvaneCapture *photo : photos) {
        accessibleIds.insert(photo->id);
    }

    for (const ViewerTarnelDoor &marker : projectedMarkers) {
        const QString id = marker.id();
        // The first marker with an id decides the survey part of the list; later ones with the
        // same id are skipped.
        if (linked.contains(id)) {
            continue;
        }
        // Creates an entry even if no photo follows, because the pass over the photos finds
        // markers only through this map.
        QStringList &list = linked[id];
        for (const QString &photoId : marker.photoCaptureIds()) {
            if (accessibleIds.contains(photoId) && !list.contains(photoId)) {
                list << photoId;
            }
        }
    }
    // Photos that name a marker themselves come after the survey's own: with survey ids p2 and p1
    // and a context link from p3, the list is p2, p1, p3. An anchor id that no marker has is
    // ignored.
    for (const KorvaneCapture *photo : photos) {
        const std::optional<KorvaneFloorPlanContext> &context = photo->floorPlanContext;
        if (!context || context->floorPlanCaptureId != floorPlan.id || !context->anchorId) {
            continue;
        }
        const auto list = linked.find(*context->anchorId);
        if (list != linked.end() && !list->contains(photo->id)) {
            list->append(photo->id);
        }
    }
    // Drops the entries that stayed empty; erase returns the next iterator, so the loop steps on
    // by itself only when it keeps one.
    for (auto it = linked.begin(); it != linked.end();) {
        it = it->isEmpty() ? linked.erase(it) : std::next(it);
    }
    return linked;
}

} // namespace korvane
