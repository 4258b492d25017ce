#pragma once

#include "model/measurement_document.h"

#include <QColor>
#include <QPoint>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

namespace korvane {

class ViewerLayerSwatch;

// The layer colour a swatch shows: the layer's colour with its opacity as alpha; the review
// layer always in its fixed indigo.
QColor viewerLayerSwatchColor(const SketchLayer &layer);
// Lines, areas, text notes and markers of the document on the layer.
int viewerLayerElementCount(const MeasurementDocument &document, const QString &layerId);

struct ViewerLayerRailInputs
{
    MeasurementDocument document;
    QSet<QString> visibleLayerIds;
    std::optional<QString> isolatedLayerId;
    bool canEdit = false;
    bool reviewOpen = false;
    std::function<void()> onShowPhotoInfo;
    std::function<void(const QString &layerId, bool visible)> onSetLayerVisible;
    std::function<void(const QString &layerId)> onToggleLayerIsolation;
    std::function<void(const SketchLayer &)> onEditLayer;
    std::function<void(const SketchLayer &, QPoint globalPosition)> onLayerMenu;
    std::function<void()> onShowAllLayers;
    std::function<void()> onRestoreLayerVisibility;
    std::function<void()> onAddLayer;
    std::function<void()> onHideSelectedLines;
    std::function<void()> onShowAllLines;
    std::function<void()> onShowMeasurementDetails;
    std::function<void()> onToggleReview;
};

// One entry of the rail's "Prikaz slojev" menu: disabled when its action is absent.
struct ViewerLayerDisplayEntry
{
    QString key;
    QString text;
    char16_t icon;
    std::function<void()> action;
};
QList<ViewerLayerDisplayEntry> viewerLayerDisplayEntries(const ViewerLayerRailInputs &inputs);

// The narrow bar at the right of the workspace: the photo information, review and layer
// display buttons, adding a layer, the selected measurement's details, and one swatch per
// layer of the shown document. Keeps no state: the page builds it anew and every action
// calls back into the page.
class ViewerLayerRail : public QWidget
{
    Q_OBJECT

public:
    explicit ViewerLayerRail(ViewerLayerRailInputs inputs, QWidget *parent = nullptr);
    QList<ViewerLayerSwatch *> swatches() const { return m_swatches; }
    // Opens the layer display menu as its button does.
    void openDisplayMenu();

private:
    ViewerLayerRailInputs m_inputs;
    QWidget *m_menuButton = nullptr;
    QList<ViewerLayerSwatch *> m_swatches;
};

} // namespace korvane
