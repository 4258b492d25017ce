#include "model/measurement_document.h"

#include "model/last_seen_ids_p.h"
#include "model/record_checks_p.h"

#include <QHash>
#include <QSet>

#include <cmath>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <utility>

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

// The numbers of the element ids a check looks at, in the order it looks: the lines', the
// notes', the markers', then each area's own followed by the one it names as its reference
// line.
struct ElementNumbers
{
    // The first number of each kind; the lines' start at 0.
    size_t notes;
    size_t markers;
    size_t areas;

    explicit ElementNumbers(const MeasurementDocument &document)
        : notes(document.lines.size())
        , markers(notes + document.textNotes.size())
        , areas(markers + document.markers.size())
    {
    }

    size_t count(const MeasurementDocument &document) const
    {
        return areas + 2 * document.areas.size();
    }
    quint32 area(size_t index) const { return quint32(areas + 2 * index); }
    quint32 reference(size_t index) const { return quint32(areas + 2 * index + 1); }
};

struct ElementIdOf
{
    const MeasurementDocument *document;
    ElementNumbers numbers;

    const QString &operator()(quint32 at) const
    {
        if (at < numbers.notes) {
            return document->lines[at].id;
        }
        if (at < numbers.markers) {
            return document->textNotes[at - numbers.notes].id;
        }
        if (at < numbers.areas) {
            return document->markers[at - numbers.markers].id;
        }
        const SketchArea &area = document->areas[(at - numbers.areas) / 2];
        return (at - numbers.areas) % 2 ? *area.referenceLineId : area.id;
    }
};

// A line end's number, 2 × the line's index plus 1 for its end node: the node ids' numbers.
quint32 nodeNumber(size_t lineIndex, bool isEnd)
{
    return quint32(2 * lineIndex + (isEnd ? 1 : 0));
}

struct NodeIdOf
{
    const MeasurementDocument *document;

    const QString &operator()(quint32 at) const
    {
        const MeasurementLine &line = document->lines[at / 2];
        return at % 2 ? *line.endNodeId : *line.startNodeId;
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

using ElementIds = LastSeenIds<ElementIdOf>;
using NodeIds = LastSeenIds<NodeIdOf>;

void checkNewElementId(ElementIds &elementIds, quint32 at, const QString &id)
{
    if (elementIds.lastBefore(at, id) != ElementIds::kNone) {
        checks::fail(QStringLiteral("Duplicate sketch element id."));
    }
}

// Whether a line end's node lies where the end numbered `last`, met last with its id, lies.
bool nodeAgrees(const MeasurementDocument &document, quint32 last, size_t lineIndex, bool isEnd)
{
    const NormalizedPoint &recorded = nodePlace(document.lines[last / 2], last % 2);
    const NormalizedPoint &place = nodePlace(document.lines[lineIndex], isEnd);
    return std::fabs(recorded.x - place.x) <= kNodeTolerance
        && std::fabs(recorded.y - place.y) <= kNodeTolerance;
}

[[noreturn]] void failNode()
{
    checks::fail(QStringLiteral("Linked polyline endpoints must share the same position."));
}

void checkNode(NodeIds &nodeIds, const MeasurementDocument &document, size_t lineIndex, bool isEnd)
{
    const MeasurementLine &line = document.lines[lineIndex];
    const std::optional<QString> &nodeId = isEnd ? line.endNodeId : line.startNodeId;
    if (!nodeId) {
        return;
    }
    const quint32 last = nodeIds.lastBefore(nodeNumber(lineIndex, isEnd), *nodeId);
    if (last != NodeIds::kNone && !nodeAgrees(document, last, lineIndex, isEnd)) {
        failNode();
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
    if (elementCount > ElementIds::kMaxCount / 2) { // more than the checks number; never in memory
        fail(QStringLiteral("Measurement document metadata is invalid."));
    }
    const ElementNumbers numbers(*this);
    const size_t elementIdCount = numbers.count(*this);
    CheckMemory memory(ElementIds::bytesFor(elementIdCount) + NodeIds::bytesFor(2 * lines.size()));
    ElementIds elementIds(memory, elementIdCount, ElementIdOf{ this, numbers });
    NodeIds nodeIds(memory, 2 * lines.size(), NodeIdOf{ this });

    // The checks of each element's own fields first, in order, giving its ids while its texts
    // are at hand; then the checks of the ids, in the same order, up to where the first run
    // failed, whose failure comes after theirs. A node id the same as the one given before it
    // (a chain's shared node) is checked at once.
    struct Reached
    {
        size_t lines = 0; // whose own checks passed
        int lineChecks = 0; // of the next line's id checks, those before its failed node
        bool lockedNodes = false;
        size_t notes = 0;
        size_t markers = 0;
        size_t areas = 0;
        std::exception_ptr failure;
    } reached;
    try {
        const QString *previousNodeId = nullptr;
        quint32 previousNode = NodeIds::kNone;
        // Gives a line end's node id; false when it is the same as the one before it and lies
        // elsewhere.
        const auto addNode = [&](size_t lineIndex, bool isEnd) {
            const MeasurementLine &line = lines[lineIndex];
            const std::optional<QString> &nodeId = isEnd ? line.endNodeId : line.startNodeId;
            if (!nodeId) {
                return true;
            }
            const quint32 node = nodeNumber(lineIndex, isEnd);
            const bool same = previousNodeId && *previousNodeId == *nodeId;
            nodeIds.add(node, *nodeId, same ? previousNode : NodeIds::kNone);
            previousNodeId = &*nodeId;
            const quint32 last = std::exchange(previousNode, node);
            return !same || nodeAgrees(*this, last, lineIndex, isEnd);
        };
        for (; reached.lines < lines.size(); ++reached.lines) {
            const size_t i = reached.lines;
            const MeasurementLine &line = lines[i];
            line.validate();
            checkElementLayer(
                layerIds, line.layerId, QStringLiteral("A line references an unknown layer."));
            elementIds.add(quint32(i), line.id);
            reached.lineChecks = 1;
            if (!addNode(i, false)) {
                failNode();
            }
            reached.lineChecks = 2;
            if (!addNode(i, true)) {
                failNode();
            }
            reached.lineChecks = 0;
        }
        for (const QString &nodeId : lockedNodeIds) {
            if (isBlankText(nodeId)) {
                fail(QStringLiteral("A locked sketch anchor is invalid."));
            }
        }
        reached.lockedNodes = true;
        // A note's or a marker's own checks, then its id; `done` counts those that passed.
        const auto addElements = [&](size_t &done, const auto &elements, size_t first,
                                     const QString &unknownLayer) {
            for (; done < elements.size(); ++done) {
                const auto &element = elements[done];
                element.validate();
                checkElementLayer(layerIds, element.layerId, unknownLayer);
                elementIds.add(quint32(first + done), element.id);
            }
        };
        addElements(reached.notes, textNotes, numbers.notes,
            QStringLiteral("A note references an unknown layer."));
        addElements(reached.markers, markers, numbers.markers,
            QStringLiteral("A marker references an unknown layer."));
        for (; reached.areas < areas.size(); ++reached.areas) {
            const SketchArea &area = areas[reached.areas];
            area.validate();
            checkElementLayer(
                layerIds, area.layerId, QStringLiteral("An area references an unknown layer."));
            elementIds.add(numbers.area(reached.areas), area.id);
            if (area.referenceLineId) {
                elementIds.lookUp(numbers.reference(reached.areas), *area.referenceLineId);
            }
        }
    } catch (const FormatException &) {
        reached.failure = std::current_exception();
    }
    elementIds.resolve();
    nodeIds.resolve();

    // Only the ids whose answers were looked up can fail now.
    const size_t linesToCheck = reached.lines + (reached.lineChecks > 0 ? 1 : 0);
    for (size_t i = 0;; ++i) {
        i = std::min(
            elementIds.nextFound(i, linesToCheck), nodeIds.nextFound(2 * i, 2 * linesToCheck) / 2);
        if (i >= linesToCheck) {
            break;
        }
        const int checksOfLine = i < reached.lines ? 3 : reached.lineChecks;
        checkNewElementId(elementIds, quint32(i), lines[i].id);
        if (checksOfLine > 1) {
            checkNode(nodeIds, *this, i, false);
        }
        if (checksOfLine > 2) {
            checkNode(nodeIds, *this, i, true);
        }
    }
    if (reached.lockedNodes) {
        const auto checkFound = [&](size_t first, size_t count, const auto &elements) {
            for (size_t at = elementIds.nextFound(first, first + count); at < first + count;
                 at = elementIds.nextFound(at + 1, first + count)) {
                checkNewElementId(elementIds, quint32(at), elements[at - first].id);
            }
        };
        checkFound(numbers.notes, reached.notes, textNotes);
        checkFound(numbers.markers, reached.markers, markers);
        for (size_t i = 0; i < reached.areas; ++i) {
            const SketchArea &area = areas[i];
            checkNewElementId(elementIds, numbers.area(i), area.id);
            // The element ids up to this area are unique by now: one at most has the text.
            if (area.referenceLineId
                && elementIds.lastBefore(numbers.reference(i), *area.referenceLineId)
                    >= numbers.notes) {
                fail(QStringLiteral("An area references an unknown line."));
            }
        }
    }
    if (reached.failure) {
        std::rethrow_exception(reached.failure);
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
