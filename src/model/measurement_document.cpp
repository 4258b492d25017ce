#include "model/measurement_document.h"

#include "model/id_table_p.h"
#include "model/record_checks_p.h"

#include <QHash>
#include <QSet>

#include <cmath>
#include <cstdint>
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

// The id of the element numbered `ref`, counting the lines, then the notes, the markers and
// the areas: the element table's keys.
struct ElementIdOf
{
    const MeasurementDocument *document;

    const QString &operator()(quint32 ref) const
    {
        size_t at = ref;
        if (at < document->lines.size()) {
            return document->lines[at].id;
        }
        at -= document->lines.size();
        if (at < document->textNotes.size()) {
            return document->textNotes[at].id;
        }
        at -= document->textNotes.size();
        if (at < document->markers.size()) {
            return document->markers[at].id;
        }
        return document->areas[at - document->markers.size()].id;
    }
};

// A line end's number, 2 × the line's index plus 1 for its end node, and back: the node
// table's refs, which give the node id and the place it was met at.
quint32 nodeRef(size_t lineIndex, bool isEnd)
{
    return quint32(2 * lineIndex + (isEnd ? 1 : 0));
}

struct NodeIdOf
{
    const MeasurementDocument *document;

    const QString &operator()(quint32 ref) const
    {
        const MeasurementLine &line = document->lines[ref / 2];
        return ref % 2 ? *line.endNodeId : *line.startNodeId;
    }
};

// The place of a line end's node: for an anchored line its anchor, else the drawn end.
const NormalizedPoint &nodePlace(const MeasurementLine &line, bool isEnd)
{
    if (line.isAnchored()) {
        return isEnd ? *line.korvaneEndAnchor : *line.korvaneStartAnchor;
    }
    return isEnd ? line.end : line.start;
}

// The element ids met so far. Each check below looks its key up once: on a document of many
// lines the tables outgrow the processor's caches, and every lookup is a trip to memory.
using ElementIds = IdTable<ElementIdOf>;
using NodePlaces = IdTable<NodeIdOf>;

void checkNewElementId(ElementIds &elementIds, const QString &id, quint32 ref)
{
    if (!elementIds.findOrAdd(id, ref).second) {
        checks::fail(QStringLiteral("Duplicate sketch element id."));
    }
}

// The ids of a line about to be checked: a document too large for the caches then waits for
// several lines' lookups at once rather than for each in turn.
constexpr size_t kLookAhead = 8;

void prefetchLineIds(
    const MeasurementLine &line, const ElementIds &elementIds, const NodePlaces &nodePlaces)
{
    elementIds.prefetch(line.id);
    if (line.startNodeId) {
        nodePlaces.prefetch(*line.startNodeId);
    }
    if (line.endNodeId) {
        nodePlaces.prefetch(*line.endNodeId);
    }
}

// Records where a line end's node is, or checks it against the place met last: the node then
// takes this end's place, the one the next end with its id is compared with.
void checkNode(
    NodePlaces &nodePlaces, const MeasurementDocument &document, size_t lineIndex, bool isEnd)
{
    const MeasurementLine &line = document.lines[lineIndex];
    const std::optional<QString> &nodeId = isEnd ? line.endNodeId : line.startNodeId;
    if (!nodeId) {
        return;
    }
    const quint32 ref = nodeRef(lineIndex, isEnd);
    const auto [slot, added] = nodePlaces.findOrAdd(*nodeId, ref);
    if (!added) {
        const NormalizedPoint &recorded = nodePlace(document.lines[slot->ref / 2], slot->ref % 2);
        const NormalizedPoint &place = nodePlace(line, isEnd);
        if (std::fabs(recorded.x - place.x) > kNodeTolerance
            || std::fabs(recorded.y - place.y) > kNodeTolerance) {
            checks::fail(QStringLiteral("Linked polyline endpoints must share the same position."));
        }
        slot->ref = ref;
    }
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

    const size_t elementCount = lines.size() + textNotes.size() + markers.size() + areas.size();
    if (elementCount > UINT32_MAX / 2) { // more than the tables number; never in memory
        fail(QStringLiteral("Measurement document metadata is invalid."));
    }
    // Each line has at most two node ids; lines in chains share them.
    const size_t elementSlots = ElementIds::capacityFor(elementCount);
    const size_t nodeSlots = NodePlaces::capacityFor(2 * lines.size());
    const IdSlotMemory slots(elementSlots + nodeSlots);
    ElementIds elementIds(slots.data(), elementSlots, ElementIdOf{ this });
    NodePlaces nodePlaces(slots.data() + elementSlots, nodeSlots, NodeIdOf{ this });
    quint32 elementRef = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const MeasurementLine &line = lines[i];
        if (i + kLookAhead < lines.size()) {
            prefetchLineIds(lines[i + kLookAhead], elementIds, nodePlaces);
        }
        line.validate();
        checkElementLayer(
            layerIds, line.layerId, QStringLiteral("A line references an unknown layer."));
        checkNewElementId(elementIds, line.id, elementRef++);
        checkNode(nodePlaces, *this, i, false);
        checkNode(nodePlaces, *this, i, true);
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
        checkNewElementId(elementIds, note.id, elementRef++);
    }
    for (const SketchMarker &marker : markers) {
        marker.validate();
        checkElementLayer(
            layerIds, marker.layerId, QStringLiteral("A marker references an unknown layer."));
        checkNewElementId(elementIds, marker.id, elementRef++);
    }
    for (const SketchArea &area : areas) {
        area.validate();
        checkElementLayer(
            layerIds, area.layerId, QStringLiteral("An area references an unknown layer."));
        checkNewElementId(elementIds, area.id, elementRef++);
        // Line ids are unique by now, so the table answers the lookup the same as a scan would;
        // the lines are the first elements numbered.
        const IdSlot *named =
            area.referenceLineId ? elementIds.find(*area.referenceLineId) : nullptr;
        if (area.referenceLineId && !(named && named->ref < lines.size())) {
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
