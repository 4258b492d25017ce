#pragma once

#include "floorplans/viewer_floor_plan_context.h"
#include "floorplans/views/viewer_floor_plan_card_placement.h"
#include "floorplans/views/viewer_floor_plan_targets.h"

#include <QRegion>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace korvane {

class ViewerDropdownButtonFormField;
class ViewerFloorPlanIconButton;
class ViewerInteractiveFloorPlan;
class ViewerPopupMenuButton;

// What the floating floor-plan card shows and whom it tells.
struct ViewerFloorPlanOverlayInputs
{
    QList<ViewerFloorPlanContext> contexts; // in display order
    QString photoId;
    ViewerFloorPlanPreferences preferences;
    std::function<void(const ViewerFloorPlanPreferences &)> onPreferencesChanged;
    std::function<void(const ViewerFloorPlanContext &)> onOpen;
    std::optional<QString> selectedMeasurement; // the selected line's formatted value
    double topInset = 12;
    // The photo arrows shown over the capture view, which the docked card keeps clear of.
    std::optional<ViewerFloorPlanCardArrows> arrows;
    QHash<QString, QSet<QString>> measuredMarkerIdsByPlanId;
    QHash<QString, QHash<QString, QStringList>> photoCaptureIdsByPlanId;
    QHash<QString, QSet<QString>> visibleLayerIdsByCaptureId;
    std::function<void(const ViewerFloorPlanContext &, const ViewerFloorPlanTarget &)> onTargetTap;
    // Without it the card takes no drops.
    std::function<void(
        const ViewerCapture &, const ViewerFloorPlanContext &, const ViewerFloorPlanTarget &)>
        onDrop;
    std::function<bool(
        const ViewerCapture &, const ViewerFloorPlanContext &, const ViewerFloorPlanTarget &)>
        canDrop;
    // The capture a drag of the project tree names.
    std::function<std::optional<ViewerCapture>(const QString &captureId)> draggedCapture;
};

// The floating card over the capture view that shows the plans a photo lies on, docked in
// one corner: its header moves it to another corner, its inner corner resizes it, and it
// collapses to the header. Covers the capture view; only the card takes pointer input.
// Corner, size and collapsed state go to `onPreferencesChanged` once per completed change.
class ViewerFloorPlanOverlay : public QWidget
{
public:
    explicit ViewerFloorPlanOverlay(QWidget *parent = nullptr);
    ~ViewerFloorPlanOverlay() override;

    void setInputs(ViewerFloorPlanOverlayInputs inputs);
    // Told the region the card covers after every layout, for a holder that must leave the
    // rest of the view to the widgets below it, as this widget does with its own mask.
    void setCoveredRegionListener(std::function<void(const QRegion &)> listener);

    const ViewerFloorPlanPreferences &preferences() const { return m_preferences; }
    ViewerFloorPlanCardPlacement placement() const;
    // The context shown: the one chosen in the plan list, else the first.
    std::optional<ViewerFloorPlanContext> shownContext() const;
    QWidget *card() const;
    void choosePlan(const QString &planId);

    // The header's drag and the resize handle's drag, in view pixels.
    void moveHeaderBy(const QPointF &delta);
    void finishHeaderDrag();
    void cancelHeaderDrag();
    void resizeBy(const QPointF &delta);
    void finishResize();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class Card;
    class Header;
    class ResizeHandle;

    void rebuild();
    void relayout();
    void save(const ViewerFloorPlanPreferences &preferences);
    void updatePlanView(const ViewerFloorPlanContext &context);

    ViewerFloorPlanOverlayInputs m_inputs;
    ViewerFloorPlanPreferences m_preferences;
    std::optional<QString> m_chosenPlanId;
    QPointF m_dragOffset;
    std::function<void(const QRegion &)> m_coveredListener;

    Card *m_card = nullptr;
    Header *m_header = nullptr;
    QLabel *m_title = nullptr;
    ViewerFloorPlanIconButton *m_open = nullptr;
    ViewerPopupMenuButton *m_cornerMenu = nullptr;
    ViewerFloorPlanIconButton *m_collapse = nullptr;
    ViewerDropdownButtonFormField *m_selector = nullptr;
    ViewerInteractiveFloorPlan *m_plan = nullptr;
    QLabel *m_connection = nullptr;
    QLabel *m_measurement = nullptr;
    ResizeHandle *m_resize = nullptr;
};

} // namespace korvane
