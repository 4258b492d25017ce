/*
 * Changes which layers and lines of the selected capture are shown, mostly in per-capture sets of
 * ids kept in the page's view state. An operation first looks up the shown capture and stops
 * without one, then alters the sets, trims the selection where something was hidden, and ends in a
 * status text and a rebuild. Isolation keeps two entries per capture, the solo layer and the set
 * shown before it, which are written and dropped together. Showing or hiding a layer while editing
 * is allowed takes another path, through the edit controller.
 */
#include "workspace/editor/layer_view_operations.h"

#include "editing/edit_controller.h"
#include "shell/page/page_status.h"
#include "shell/page/page_view_state.h"
#include "workspace/capture_selection_controller.h"
#include "workspace/workspace_page.h"

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

QSet<QString> layerIdsOf(const MeasurementDocument &document, bool visibleOnly)
{
    QSet<QString> ids;
    for (const SketchLayer &layer : document.layers) {
        if (!visibleOnly || layer.isVisible) {
            ids.insert(layer.id);
        }
    }
    return ids;
}

} // namespace

int hiddenLineCountForLayer(const PageViewState &view, const MeasurementDocument &document,
    const QString &captureId, const QString &layerId)
{
    // value() gives an empty set for a capture without an entry and, unlike operator[], adds none.
    // Ids in the set that match no line of the document are not counted.
    const QSet<QString> hidden = view.hiddenLineIds.value(captureId);
    int count = 0;
    for (const MeasurementLine &line : document.lines) {
        if (line.layerId == layerId && hidden.contains(line.id)) {
            ++count;
        }
    }
    return count;
}

LayerViewOperations::LayerViewOperations(WorkspacePage &page, CaptureSelectionController &selection)
    : m_page(page)
    , m_selection(selection)
{
}

bool LayerViewOperations::layerEditGate()
{
    return m_page.view().editMode && m_selection.canEdit() && !m_page.status().isBusy();
}

// Points into the page's selected capture, so the result must not be kept once the selection may
// change. It is non-null exactly when shownCaptureId() has a value, which lets callers that
// checked the id dereference it.
const MeasurementDocument *LayerViewOperations::storedDocument() const
{
    const auto &capture = m_page.view().selectedCapture;
    return capture ? &capture->capture.document : nullptr;
}

// Returns a copy, so later edits do not alter what the caller holds.
std::optional<MeasurementDocument> LayerViewOperations::shownDocument()
{
    if (ViewerEditController *editor = m_selection.activeEditor()) {
        return editor->document();
    }
    if (const MeasurementDocument *stored = storedDocument()) {
        return *stored;
    }
    return std::nullopt;
}

std::optional<QString> LayerViewOperations::shownCaptureId() const
{
    const auto &capture = m_page.view().selectedCapture;
    if (!capture) {
        return std::nullopt;
    }
    return capture->capture.id;
}

// Call this last: the rebuild should find the view state and the status text already in place.
void LayerViewOperations::announce(const QString &text)
{
    m_page.status().setStatus(text, false);
    m_page.rebuild();
}

void LayerViewOperations::discardLayerIsolation(const QString &captureId)
{
    PageViewState &view = m_page.view();
    view.isolationVisibleLayerIds.remove(captureId);
    view.isolationLayerIds.remove(captureId);
}

void LayerViewOperations::clearSelectionOutside(const QSet<QString> &shownLayerIds)
{
    PageViewState &view = m_page.view();
    const MeasurementDocument *stored = storedDocument();
    QSet<int> kept;
    for (const int index : std::as_const(view.selectedLineIndexes)) {
        // The sign is tested before the cast, since -1 would become a huge unsigned value.
        if (stored && index >= 0 && std::size_t(index) < stored->lines.size()
            && shownLayerIds.contains(stored->lines[std::size_t(index)].layerId)) {
            kept.insert(index);
        }
    }
    view.selectedLineIndexes = kept;
    // A selected element of another kind is cleared too, even if its layer is still shown.
    const bool keepSelection = view.selection && view.selection->kind == SketchElementKind::line
        && kept.contains(view.selection->index);
    if (!keepSelection) {
        view.selection.reset();
    }
}

void LayerViewOperations::setLayerVisible(const QString &layerId, bool shown)
{
    const std::optional<QString> captureId = shownCaptureId();
    if (!captureId) {
        return;
    }
    ViewerEditController *editor = m_selection.activeEditor();
    if (layerEditGate() && editor) {
        // The view follows the document through the edit controller's listener.
        editor->updateLayer(layerId, { .isVisible = shown, .isLocked = false });
        // A layer just shown also becomes the one being edited; hiding leaves the active layer
        // alone.
        if (shown) {
            editor->setActiveLayer(layerId);
        }
        return;
    }
    // Choosing layers by hand ends the isolation, so its saved view cannot later overwrite this
    // choice.
    PageViewState &view = m_page.view();
    discardLayerIsolation(*captureId);
    // operator[] creates an empty set for a capture without one. The reference stays valid through
    // clearSelectionOutside(), which does not change this hash.
    QSet<QString> &shownIds = view.visibleLayerIds[*captureId];
    if (shown) {
        shownIds.insert(layerId);
    } else {
        shownIds.remove(layerId);
    }
    clearSelectionOutside(shownIds);
    announce(u"Prikaz slojev je posodobljen."_s);
}

// Isolates the layer, moves the isolation to it, or ends it when it is already the solo layer.
// Starting from {a, b}, isolating a shows {a}, then b shows {b}, and toggling b again brings back
// {a, b}.
void LayerViewOperations::toggleLayerIsolation(const QString &layerId)
{
    const std::optional<QString> captureId = shownCaptureId();
    if (!captureId) {
        return;
    }
    PageViewState &view = m_page.view();
    const MeasurementDocument &stored = *storedDocument();
    // value() yields a default string for a missing capture, so contains() is needed to tell that
    // apart from a real match.
    if (view.isolationLayerIds.value(*captureId) == layerId
        && view.isolationLayerIds.contains(*captureId)) {
        const auto saved = view.isolationVisibleLayerIds.constFind(*captureId);
        // Must come before the isolation is discarded, which removes the saved set that `saved`
        // points to. If no set was saved, the layers marked visible in the stored document are
        // shown.
        view.visibleLayerIds.insert(*captureId,
            saved != view.isolationVisibleLayerIds.cend() ? *saved : layerIdsOf(stored, true));
        discardLayerIsolation(*captureId);
        announce(u"Prejšnji prikaz slojev je obnovljen."_s);
        return;
    }
    // The view before the first isolation stays saved while the solo layer changes.
    if (!view.isolationVisibleLayerIds.contains(*captureId)) {
        view.isolationVisibleLayerIds.insert(*captureId, view.visibleLayerIds.value(*captureId));
    }
    const QSet<QString> alone{ layerId };
    view.visibleLayerIds.insert(*captureId, alone);
    view.isolationLayerIds.insert(*captureId, layerId);
    clearSelectionOutside(alone);
    const SketchLayer *layer = stored.layerById(layerId);
    announce(u"Prikazan je samo sloj "_s + (layer ? layer->name : layerId) + u"."_s);
}

// Isolation is dropped as well, or a later toggle would still treat a layer as solo. The selection
// needs no trimming because no layer is hidden here.
void LayerViewOperations::showAllLayers()
{
    const std::optional<QString> captureId = shownCaptureId();
    if (!captureId) {
        return;
    }
    discardLayerIsolation(*captureId);
    m_page.view().visibleLayerIds.insert(*captureId, layerIdsOf(*storedDocument(), false));
    announce(u"Vsi sloji so prikazani."_s);
}

void LayerViewOperations::restoreLayerVisibility()
{
    const std::optional<QString> captureId = shownCaptureId();
    if (!captureId) {
        return;
    }
    // A copy rather than a reference, because the editor call below can change the page's view
    // through its listener and the stored visibility is still needed afterwards.
    const MeasurementDocument stored = *storedDocument();
    QHash<QString, bool> visibleById;
    for (const SketchLayer &layer : stored.layers) {
        visibleById.insert(layer.id, layer.isVisible);
    }
    // The editor is updated only when editing is allowed; the view below is reset in either case,
    // including its hidden lines.
    if (ViewerEditController *editor = m_selection.activeEditor(); editor && layerEditGate()) {
        editor->restoreLayerVisibility(visibleById);
    }
    PageViewState &view = m_page.view();
    discardLayerIsolation(*captureId);
    const QSet<QString> shown = layerIdsOf(stored, true);
    view.visibleLayerIds.insert(*captureId, shown);
    view.hiddenLineIds.remove(*captureId);
    clearSelectionOutside(shown);
    announce(u"Izvorni prikaz slojev je obnovljen."_s);
}

// Turns the selected indexes into line ids, so the lines stay hidden even if their positions in
// the document shift.
void LayerViewOperations::hideSelectedLines()
{
    const std::optional<QString> captureId = shownCaptureId();
    PageViewState &view = m_page.view();
    if (!captureId || view.selectedLineIndexes.isEmpty()) {
        return;
    }
    // Has a value here, because a shown capture always supplies at least its stored document.
    const std::optional<MeasurementDocument> document = shownDocument();
    QSet<QString> &hidden = view.hiddenLineIds[*captureId];
    for (const int index : std::as_const(view.selectedLineIndexes)) {
        if (index >= 0 && std::size_t(index) < document->lines.size()) {
            hidden.insert(document->lines[std::size_t(index)].id);
        }
    }
    // The operator[] above adds an entry even when no index was in range. `hidden` must not be
    // used after the removal.
    if (hidden.isEmpty()) {
        view.hiddenLineIds.remove(*captureId); // an empty set is never kept
    }
    // Taken before the selection is cleared, which would make it 0.
    const qsizetype count = view.selectedLineIndexes.size();
    view.selectedLineIndexes.clear();
    view.selection.reset();
    announce(u"Število skritih črt v tem pogledu: "_s + QString::number(count) + u"."_s);
}

void LayerViewOperations::showAllLines()
{
    const std::optional<QString> captureId = shownCaptureId();
    if (!captureId) {
        return;
    }
    m_page.view().hiddenLineIds.remove(*captureId);
    announce(u"Vse črte so prikazane."_s);
}

void LayerViewOperations::showHiddenLinesForLayer(const QString &layerId)
{
    const std::optional<QString> captureId = shownCaptureId();
    if (!captureId) {
        return;
    }
    PageViewState &view = m_page.view();
    const std::optional<MeasurementDocument> document = shownDocument();
    // find() adds no entry when nothing is hidden. Ids of lines on other layers stay in the set,
    // so those lines remain hidden.
    if (auto hidden = view.hiddenLineIds.find(*captureId); hidden != view.hiddenLineIds.end()) {
        for (const MeasurementLine &line : document->lines) {
            if (line.layerId == layerId) {
                hidden->remove(line.id);
            }
        }
        if (hidden->isEmpty()) {
            // Keeps the rule that an empty set is not stored; the iterator is invalid from here
            // on.
            view.hiddenLineIds.erase(hidden);
        }
    }
    announce(u"Skrite črte izbranega sloja so znova prikazane."_s);
}

} // namespace korvane
