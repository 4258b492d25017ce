// Layer operations. Each is an ordinary commit, so layer changes are undone like any other.

#include "editing/edit_controller.h"

#include "base/text.h"
#include "editing/edit_controller_p.h"
#include "editing/sketch_element_id.h"

#include <algorithm>

namespace korvane {

namespace {

// Gives the text setSelectedLayer hands to its commit. The switch has no default, so a compiler
// can warn about a new kind; markers leave it by break, so every path still returns a label.
QString layerMoveLabel(SketchElementKind kind)
{
    switch (kind) {
    case SketchElementKind::line:
        return QStringLiteral("Črta prestavljena na sloj");
    case SketchElementKind::area:
        return QStringLiteral("Površina prestavljena na sloj");
    case SketchElementKind::text:
        return QStringLiteral("Zapis prestavljen na sloj");
    case SketchElementKind::marker:
        break;
    }
    return QStringLiteral("Oznaka prestavljena na sloj");
}

// Every element of `list` on layer `from` moved to layer `to`.
template <typename T>
std::vector<T> movedToLayer(const std::vector<T> &list, const QString &from, const QString &to)
{
    // Only layerId changes. Length and order stay the same, so an index into the old list means
    // the same element in the new one.
    std::vector<T> copy = list;
    for (T &element : copy) {
        if (element.layerId == from) {
            element = element.copyWith({ .layerId = to });
        }
    }
    return copy;
}

// The selected element of `document` copied onto the layer `layerId`.
MeasurementDocument withElementOnLayer(
    const MeasurementDocument &document, const SketchSelection &selection, const QString &layerId)
{
    // The index is not tested here, so the selection must be valid for `document`; a stale one
    // would read past the end of the list.
    const int index = selection.index;
    const auto at = static_cast<size_t>(index);
    switch (selection.kind) {
    case SketchElementKind::line:
        return document.copyWith({ .lines = replacedAt(document.lines, index,
                                       document.lines[at].copyWith({ .layerId = layerId })) });
    case SketchElementKind::area:
        return document.copyWith({ .areas = replacedAt(document.areas, index,
                                       document.areas[at].copyWith({ .layerId = layerId })) });
    case SketchElementKind::text:
        return document.copyWith({ .textNotes = replacedAt(document.textNotes, index,
                                       document.textNotes[at].copyWith({ .layerId = layerId })) });
    case SketchElementKind::marker:
        break;
    }
    return document.copyWith({ .markers = replacedAt(document.markers, index,
                                   document.markers[at].copyWith({ .layerId = layerId })) });
}

} // namespace

// Refuses by returning false, with no commit and no signal. On success the new layer also becomes
// the active one.
bool ViewerEditController::createLayer(const QString &name, SketchLineColor color)
{
    // Trimming comes first, so the length and duplicate tests see the name that will be stored.
    // size() counts UTF-16 units, so a character outside the basic plane, such as most emoji,
    // counts as two.
    const QString trimmed = trimmedText(name);
    if (trimmed.isEmpty() || trimmed.size() > kMaxLayerNameLength
        || m_document.layers.size() >= static_cast<size_t>(kMaxLayers)) {
        return false;
    }
    // Names are compared without regard to case: with a layer "Stene" present, "STENE" is refused.
    const QString lowered = trimmed.toLower();
    const bool taken = std::any_of(m_document.layers.begin(), m_document.layers.end(),
        [&](const SketchLayer &layer) { return layer.name.toLower() == lowered; });
    if (taken) {
        return false;
    }
    SketchLayer layer;
    layer.id = newSketchElementId(QStringLiteral("layer"));
    layer.name = trimmed;
    layer.color = color;
    layer.isVisible = true;
    layer.isLocked = false;
    layer.opacity = 1;

    std::vector<SketchLayer> layers = m_document.layers;
    // Copied, not moved, because layer.id is read again for activeLayerId below.
    layers.push_back(layer);
    // The layer and the switch to it share one commit, so a single undo takes back both.
    commit(m_document.copyWith({ .layers = std::move(layers), .activeLayerId = layer.id }),
        QStringLiteral("Dodan sloj ") + trimmed);
    Q_EMIT changed();
    return true;
}

// Deletes the layer but keeps its elements, which move to the first layer left. With layers A, B,
// C, deleting A moves them to B, and deleting C moves them to A.
bool ViewerEditController::deleteLayer(const QString &layerId)
{
    const auto &layers = m_document.layers;
    const auto found = std::find_if(layers.begin(), layers.end(),
        [&](const SketchLayer &layer) { return layer.id == layerId; });
    // The last layer must stay: without it `remaining` would be empty and front() below undefined.
    if (layers.size() <= 1 || found == layers.end()) {
        return false;
    }
    std::vector<SketchLayer> remaining =
        removedAt(layers, static_cast<int>(found - layers.begin()));
    // The first remaining layer takes the elements, whatever its visibility or lock.
    const QString fallbackId = remaining.front().id;
    const QString activeLayerId =
        m_document.activeLayerId == layerId ? fallbackId : m_document.activeLayerId;
    // Elements and layers change in one commit, so the committed document has no element left on
    // the deleted layer, and one undo brings back the layer with its elements.
    commit(m_document.copyWith({
               .lines = movedToLayer(m_document.lines, layerId, fallbackId),
               .textNotes = movedToLayer(m_document.textNotes, layerId, fallbackId),
               .markers = movedToLayer(m_document.markers, layerId, fallbackId),
               .areas = movedToLayer(m_document.areas, layerId, fallbackId),
               .layers = std::move(remaining),
               .activeLayerId = activeLayerId,
           }),
        QStringLiteral("Izbrisan sloj"));
    // Dropped whichever element was selected, since a moved one may now lie on a hidden or locked
    // layer.
    m_selection.reset();
    Q_EMIT changed();
    return true;
}

// Names are not tested here: an empty, over-long or taken name fails the document check of
// the commit ("A sketch layer is invalid.", "Duplicate sketch layer id or name.").
void ViewerEditController::updateLayer(const QString &layerId, const SketchLayerChanges &changes)
{
    std::vector<SketchLayer> layers = m_document.layers;
    const auto found = std::find_if(layers.begin(), layers.end(),
        [&](const SketchLayer &layer) { return layer.id == layerId; });
    if (found == layers.end()) {
        return;
    }
    // `changes` is const, so the name is trimmed in a copy. An unset name stays unset.
    SketchLayerChanges trimmedChanges = changes;
    if (trimmedChanges.name) {
        trimmedChanges.name = trimmedText(*trimmedChanges.name);
    }
    *found = found->copyWith(trimmedChanges);
    commit(m_document.copyWith({ .layers = std::move(layers) }), QStringLiteral("Urejen sloj"));
    // The edit may have hidden the layer of the selected element, so this has to follow the commit
    // that changes the visibility.
    clearSelectionUnlessVisible();
    Q_EMIT changed();
}

void ViewerEditController::setActiveLayer(const QString &layerId)
{
    // An unknown layer or the one already active adds no undo step. Visibility and lock are not
    // tested, so a hidden or locked layer can become active.
    if (!m_document.layerById(layerId) || m_document.activeLayerId == layerId) {
        return;
    }
    commit(m_document.copyWith({ .activeLayerId = layerId }),
        QStringLiteral("Spremenjen aktivni sloj"));
    Q_EMIT changed();
}

void ViewerEditController::setSelectedLayer(const QString &layerId)
{
    const SketchLayer *target = m_document.layerById(layerId);
    // The target must be visible and unlocked, and the element itself editable where it is now.
    // The null tests come first because the later ones dereference.
    if (!m_selection || !target || !target->isVisible || target->isLocked
        || !isEditable(*m_selection)) {
        return;
    }
    // Moving an element to the layer it is already on still commits.
    commit(
        withElementOnLayer(m_document, *m_selection, layerId), layerMoveLabel(m_selection->kind));
    // The selection is kept: the element was replaced at its own index, so the selection still
    // points to it.
    Q_EMIT changed();
}

// Layers missing from the map keep their visibility, and ids without a layer are ignored. With A
// visible and B hidden, {A: false, X: true} hides A, leaves B alone and returns true; {A: true}
// changes nothing and returns false.
bool ViewerEditController::restoreLayerVisibility(const QHash<QString, bool> &visibleById)
{
    std::vector<SketchLayer> layers = m_document.layers;
    bool changedAny = false;
    for (SketchLayer &layer : layers) {
        // An iterator tells a missing id from a stored false; value() would return false for both
        // and hide layers the map does not mention.
        const auto visible = visibleById.constFind(layer.id);
        if (visible != visibleById.constEnd() && *visible != layer.isVisible) {
            layer = layer.copyWith({ .isVisible = *visible });
            changedAny = true;
        }
    }
    if (!changedAny) {
        return false;
    }
    commit(m_document.copyWith({ .layers = std::move(layers) }),
        QStringLiteral("Obnovljena vidnost slojev"));
    clearSelectionUnlessVisible();
    Q_EMIT changed();
    return true;
}

} // namespace korvane
