#include "model/measurement_document.h"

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

void checkNewElementId(QSet<QString> &elementIds, const QString &id)
{
    const auto sizeBefore = elementIds.size();
    elementIds.insert(id);
    if (elementIds.size() == sizeBefore) {
        checks::fail(QStringLiteral("Duplicate sketch element id."));
    }
}

// Records the place of a node, or checks it against the place recorded before.
void checkNode(QHash<QString, NormalizedPoint> &nodePlaces, const std::optional<QString> &nodeId,
    const NormalizedPoint &place)
{
    if (!nodeId) {
        return;
    }
    const auto found = nodePlaces.constFind(*nodeId);
    if (found != nodePlaces.constEnd()
        && (std::fabs(found->x - place.x) > kNodeTolerance
            || std::fabs(found->y - place.y) > kNodeTolerance)) {
        checks::fail(QStringLiteral("Linked polyline endpoints must share the same position."));
    }
    nodePlaces.insert(*nodeId, place);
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

    QSet<QString> elementIds;
    elementIds.reserve(
        static_cast<qsizetype>(lines.size() + textNotes.size() + markers.size() + areas.size()));
    QHash<QString, NormalizedPoint> nodePlaces;
    nodePlaces.reserve(static_cast<qsizetype>(lines.size()) * 2);
    QSet<QString> lineIds;
    lineIds.reserve(static_cast<qsizetype>(lines.size()));
    for (const MeasurementLine &line : lines) {
        line.validate();
        checkElementLayer(
            layerIds, line.layerId, QStringLiteral("A line references an unknown layer."));
        checkNewElementId(elementIds, line.id);
        lineIds.insert(line.id);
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
        // Line ids are unique by now, so a set answers the lookup the same as a scan would.
        if (area.referenceLineId && !lineIds.contains(*area.referenceLineId)) {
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
