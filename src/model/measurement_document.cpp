#include "model/measurement_document.h"

#include "model/id_table_p.h"
#include "model/record_checks_p.h"

#include <QHash>
#include <QSet>

#include <cmath>
#include <stdexcept>

namespace korvane {

namespace {

constexpr qsizetype kMaxLayers = 32;
// Ends of different lines that share a node id must lie this close in x and in y.
constexpr double kNodeTolerance = 0.000000001;

void checkElementLayer(
    const QSet<QString> &layerIds, const QString &layerId, const QString &message)
{
    if (!layerIds.contains(layerId)) {
        checks::fail(message);
    }
}

// The element ids met so far, each with whether it names a line (areas refer only to lines).
// Each check below looks its key up once: on a document of many lines the tables outgrow the
// processor's caches, and every lookup is a trip to memory.
using ElementIds = IdTable<bool>;

void checkNewElementId(ElementIds &elementIds, const QString &id, bool isLine = false)
{
    const auto [namesLine, added] = elementIds.findOrAdd(id);
    if (!added) {
        checks::fail(QStringLiteral("Duplicate sketch element id."));
    }
    *namesLine = isLine;
}

// The ids of a line about to be checked: a document too large for the caches then waits for
// several lines' lookups at once rather than for each in turn.
constexpr size_t kLookAhead = 8;

void prefetchLineIds(const MeasurementLine &line, const ElementIds &elementIds,
    const IdTable<NormalizedPoint> &nodePlaces)
{
    elementIds.prefetch(line.id);
    if (line.startNodeId) {
        nodePlaces.prefetch(*line.startNodeId);
    }
    if (line.endNodeId) {
        nodePlaces.prefetch(*line.endNodeId);
    }
}

// Records the place of a node, or checks it against the place recorded before.
void checkNode(IdTable<NormalizedPoint> &nodePlaces, const std::optional<QString> &nodeId,
    const NormalizedPoint &place)
{
    if (!nodeId) {
        return;
    }
    const auto [recorded, added] = nodePlaces.findOrAdd(*nodeId);
    if (!added
        && (std::fabs(recorded->x - place.x) > kNodeTolerance
            || std::fabs(recorded->y - place.y) > kNodeTolerance)) {
        checks::fail(QStringLiteral("Linked polyline endpoints must share the same position."));
    }
    *recorded = place;
}

} // namespace

MeasurementDocument MeasurementDocument::createEmpty(
    const QString &captureId, const Instant &updatedAt)
{
    MeasurementDocument document;
    document.captureId = captureId;
    document.updatedAt = updatedAt;
    return document;
}

MeasurementDocument MeasurementDocument::copyWith(const MeasurementDocumentChanges &changes) const
{
    MeasurementDocument copy = *this;
    copy.captureId = changes.captureId.value_or(captureId);
    copy.revision = changes.revision.value_or(revision);
    copy.updatedAt = changes.updatedAt.value_or(updatedAt);
    if (changes.lines) {
        copy.lines = *changes.lines;
    }
    if (changes.textNotes) {
        copy.textNotes = *changes.textNotes;
    }
    if (changes.markers) {
        copy.markers = *changes.markers;
    }
    if (changes.areas) {
        copy.areas = *changes.areas;
    }
    if (changes.layers) {
        copy.layers = *changes.layers;
    }
    copy.activeLayerId = changes.activeLayerId.value_or(activeLayerId);
    if (changes.floorPlanEdits) {
        copy.floorPlanEdits = *changes.floorPlanEdits;
        copy.floorPlanEditsDeclared = true;
    }
    return copy;
}

MeasurementDocument MeasurementDocument::remapPhotoLinkTargets(
    const QHash<QString, QString> &newIdByOldId) const
{
    MeasurementDocument copy = *this;
    for (SketchMarker &marker : copy.markers) {
        if (!marker.targetCaptureId) {
            continue;
        }
        const auto found = newIdByOldId.constFind(*marker.targetCaptureId);
        if (found != newIdByOldId.constEnd()) {
            marker = marker.copyWith({ .targetCaptureId = *found });
        }
    }
    FloorPlanEdits remapped = floorPlanEdits.remapPhotoTargets(newIdByOldId);
    if (!remapped.sharesDataWith(floorPlanEdits)) {
        copy.floorPlanEdits = std::move(remapped);
    }
    return copy;
}

void MeasurementDocument::validate() const
{
    using namespace checks;
    if (isBlankText(captureId) || revision < 0 || !inRange(korvaneExtensionWidthScale, 0.35, 1.5)
        || !inRange(korvaneExtensionOpacity, 0.35, 1) || !inRange(korvaneExtensionGap, 0, 24)
        || !inRange(korvaneExtensionOvershoot, 0, 24)) {
        fail(QStringLiteral("Measurement document metadata is invalid."));
    }
    if (!floorPlanEdits.isEmpty()) {
        FloorPlanEdits::fromJson(floorPlanEdits.toJson());
    }
    if (layers.empty() || static_cast<qsizetype>(layers.size()) > kMaxLayers) {
        fail(QStringLiteral("A measurement document needs layers."));
    }

    QSet<QString> layerIds;
    QSet<QString> layerNames;
    for (const SketchLayer &layer : layers) {
        layer.validate();
        const QString name = trimmedText(layer.name).toLower();
        if (layerIds.contains(layer.id) || layerNames.contains(name)) {
            fail(QStringLiteral("Duplicate sketch layer id or name."));
        }
        layerIds.insert(layer.id);
        layerNames.insert(name);
    }
    if (!layerIds.contains(activeLayerId)) {
        fail(QStringLiteral("The active sketch layer is unknown."));
    }

    ElementIds elementIds(lines.size() + textNotes.size() + markers.size() + areas.size());
    // Lines in chains share their nodes: about one node a line, more grow the table.
    IdTable<NormalizedPoint> nodePlaces(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const MeasurementLine &line = lines[i];
        if (i + kLookAhead < lines.size()) {
            prefetchLineIds(lines[i + kLookAhead], elementIds, nodePlaces);
        }
        line.validate();
        checkElementLayer(
            layerIds, line.layerId, QStringLiteral("A line references an unknown layer."));
        checkNewElementId(elementIds, line.id, true);
        const bool anchored = line.isAnchored();
        checkNode(nodePlaces, line.startNodeId, anchored ? *line.korvaneStartAnchor : line.start);
        checkNode(nodePlaces, line.endNodeId, anchored ? *line.korvaneEndAnchor : line.end);
    }
    for (const QString &nodeId : lockedNodeIds) {
        if (isBlankText(nodeId)) {
            fail(QStringLiteral("A locked sketch anchor is invalid."));
        }
    }
    for (const SketchTextNote &note : textNotes) {
        note.validate();
        checkElementLayer(
            layerIds, note.layerId, QStringLiteral("A note references an unknown layer."));
        checkNewElementId(elementIds, note.id);
    }
    for (const SketchMarker &marker : markers) {
        marker.validate();
        checkElementLayer(
            layerIds, marker.layerId, QStringLiteral("A marker references an unknown layer."));
        checkNewElementId(elementIds, marker.id);
    }
    for (const SketchArea &area : areas) {
        area.validate();
        checkElementLayer(
            layerIds, area.layerId, QStringLiteral("An area references an unknown layer."));
        checkNewElementId(elementIds, area.id);
        // Line ids are unique by now, so the table answers the lookup the same as a scan would.
        const bool *namesLine =
            area.referenceLineId ? elementIds.find(*area.referenceLineId) : nullptr;
        if (area.referenceLineId && !(namesLine && *namesLine)) {
            fail(QStringLiteral("An area references an unknown line."));
        }
    }
}

const SketchLayer &MeasurementDocument::activeLayer() const
{
    if (const SketchLayer *layer = layerById(activeLayerId)) {
        return *layer;
    }
    if (layers.empty()) {
        throw std::logic_error("No element: a measurement document without layers.");
    }
    return layers.front();
}

const SketchLayer *MeasurementDocument::layerById(const QString &id) const
{
    for (const SketchLayer &layer : layers) {
        if (layer.id == id) {
            return &layer;
        }
    }
    return nullptr;
}

bool MeasurementDocument::isLayerVisible(const QString &id) const
{
    const SketchLayer *layer = layerById(id);
    return layer && layer->isVisible;
}

bool MeasurementDocument::isLayerLocked(const QString &id) const
{
    const SketchLayer *layer = layerById(id);
    return !layer || layer->isLocked;
}

} // namespace korvane
