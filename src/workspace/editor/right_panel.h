#pragma once

#include "model/measurement_document.h"

#include <QPoint>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

namespace korvane {

// What the layer rail beside the photo gets from the page: the document shown, the view's
// shown layers and solo layer, whether layers may be edited, and the page operations behind
// its controls. Optional actions are empty while they are not offered.
struct LayerRailInputs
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
    std::function<void()> onAddLayer; // edit mode with edit rights
    std::function<void()> onHideSelectedLines; // while lines are selected
    std::function<void()> onShowAllLines; // while the capture has hidden lines
    std::function<void()> onShowMeasurementDetails; // while a measurement is selected
    std::function<void()> onToggleReview; // while a package is open
};

// The right panel: the layer rail and, beside it while editing (or reviewing), the 272 px
// side panel on a base plate. While the page is busy the side panel ignores pointer input
// and takes no keyboard focus.
class RightPanel : public QWidget
{
public:
    static constexpr int kSidePanelWidth = 272;

    RightPanel(QWidget *rail, QWidget *sidePanel, bool busy, QWidget *parent = nullptr);

    QWidget *sidePanel() const { return m_sidePanel; }

private:
    QWidget *m_sidePanel = nullptr;
};

} // namespace korvane
