/*
 * Builds the list of entries for a layer's context menu and shows such a list as a popup, carrying
 * the chosen action through the menu as an integer and back to the caller's callback.
 */
#include "workspace/editor/layer_context_menu.h"

#include "look/viewer_downward_menu.h"
#include "workspace/editor/editor_glyphs.h"

#include <QWidget>

namespace korvane {

using namespace Qt::StringLiterals;

QList<LayerContextEntry> layerContextEntries(
    const SketchLayer &layer, int hiddenLineCount, bool canEditLayers)
{
    QList<LayerContextEntry> entries;
    if (canEditLayers) {
        entries.append(
            { LayerContextAction::edit, u"Uredi sloj"_s, true, QString(), editorGlyphs::edit });
    }
    // With 3 hidden lines the text ends in "(3)" and the entry is enabled; at 0 the number is left
    // out. The key carries the layer's id, so it differs between layers.
    entries.append({ LayerContextAction::showHiddenLines,
        hiddenLineCount == 0
            ? u"Pokaži skrite črte"_s
            : u"Pokaži skrite črte ("_s + QString::number(hiddenLineCount) + u")"_s,
        hiddenLineCount > 0, u"show-hidden-lines-"_s + layer.id, editorGlyphs::visibility });
    return entries;
}

void showLayerContextMenu(QWidget *context, const QPoint &globalPosition,
    const QList<LayerContextEntry> &entries, std::function<void(LayerContextAction)> onChosen)
{
    QList<ViewerMenuEntry> menu;
    for (const LayerContextEntry &entry : entries) {
        ViewerMenuEntry item;
        item.value = int(entry.action);
        item.text = entry.text;
        item.enabled = entry.enabled;
        item.icon = entry.glyph;
        menu.append(item);
    }
    ViewerDownwardMenuOptions options;
    // The anchor is an empty rectangle in the top-level window's coordinates, not in those of
    // `context`.
    const QPoint local = context->window()->mapFromGlobal(globalPosition);
    options.anchorRect = QRectF(local, QSizeF(0, 0));
    showViewerDownwardMenu(context, menu, options, [onChosen](std::optional<QVariant> chosen) {
        // A dismissed menu gives no value, and calling an empty std::function would throw, so both
        // are checked.
        if (chosen && onChosen) {
            onChosen(LayerContextAction(chosen->toInt()));
        }
    });
}

} // namespace korvane
