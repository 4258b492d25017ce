#pragma once

#include "model/measurement_document.h"

#include <QColor>
#include <QPoint>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

namespace korvane {

class PlainLayerSwatch;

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
    QList<PlainLayerSwatch *> swatches() const { return m_swatches; }
    // Opens the layer display menu as its button does.
    void openDisplayMenu();

private:
    ViewerLayerRailInputs m_inputs;
    QWidget *m_menuButton = nullptr;
    QList<PlainLayerSwatch *> m_swatches;
};

// One layer on the rail: its colour dot with the element count, the layer name as tooltip.
// A click shows or hides the layer, a double click edits it (while editing), a right click
// opens its menu; Enter or Space toggle it from the keyboard.
class PlainLayerSwatch : public QWidget
{
    Q_OBJECT

public:
    struct Actions
    {
        std::function<void()> toggleVisibility;
        std::function<void()> toggleIsolation;
        std::function<void(QPoint globalPosition)> options;
        std::function<void()> edit; // none unless the photo is being edited
    };
    PlainLayerSwatch(const SketchLayer &layer, QColor color, int elementCount, bool visible,
        bool isolated, Actions actions, QWidget *parent = nullptr);
    int elementCount() const { return m_count; }
    QColor color() const { return m_color; }
    bool isLayerVisible() const { return m_visible; }
    bool isIsolated() const { return m_isolated; }
    const Actions &actions() const { return m_actions; }
    QSize sizeHint() const override { return { 44, 44 }; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QColor m_color;
    int m_count;
    bool m_visible;
    bool m_isolated;
    Actions m_actions;
};

} // namespace korvane
