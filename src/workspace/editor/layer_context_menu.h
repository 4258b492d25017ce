#pragma once

#include "model/measurement_document.h"

#include <QList>
#include <QPoint>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace korvane {

// The entries of a layer's context menu, in this order.
enum class LayerContextAction { edit, showHiddenLines };

struct LayerContextEntry
{
    LayerContextAction action = LayerContextAction::edit;
    QString text;
    bool enabled = true;
    QString key; // empty for none
    char16_t glyph = 0;

    bool operator==(const LayerContextEntry &) const = default;
};

// "Uredi sloj" while the layer may be edited, and "Pokaži skrite črte" with the count of the
// layer's hidden lines (disabled at 0).
QList<LayerContextEntry> layerContextEntries(
    const SketchLayer &layer, int hiddenLineCount, bool canEditLayers);

// Opens the menu at a global position over `context`; `onChosen` gets the chosen action, and
// nothing happens when the menu is dismissed.
void showLayerContextMenu(QWidget *context, const QPoint &globalPosition,
    const QList<LayerContextEntry> &entries, std::function<void(LayerContextAction)> onChosen);

} // namespace korvane
