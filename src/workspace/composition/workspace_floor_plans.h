#pragma once

#include "canvas/prepared_photo_links.h"
#include "canvas/viewer_measurement_style.h"
#include "model/korvane_capture.h"
#include "model/normalized_point.h"
#include "model/viewer_project_package.h"
#include "shell/settings/viewer_floor_plan_preferences.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace korvane {

class FloorPlanOverlayLayer;

// A point of a floor plan where the shown capture is linked.
struct WorkspaceFloorPlanAnchor
{
    std::optional<QString> id; // the linking marker, or the recorded anchor
    QString label;
    NormalizedPoint position;

    bool operator==(const WorkspaceFloorPlanAnchor &) const = default;
};

// A floor plan the shown capture lies on: where, and the one line that says how.
struct WorkspaceFloorPlanContext
{
    KorvaneCapture floorPlan;
    QString sourcePath{}; // the plan's image file; the workspace fills it in
    QList<WorkspaceFloorPlanAnchor> anchors{};
    bool linksMeasurement = false;
    QString connectionLabel{};

    bool operator==(const WorkspaceFloorPlanContext &) const = default;
};

// A hit target of an interactive floor plan: a photo-link marker, or a door-plan entry of the
// sibling program (`door`). It accepts photos when it is a photo-link marker or an entry that
// the plan's own door plan lists.
struct WorkspaceFloorPlanTarget
{
    QString id;
    NormalizedPoint position;
    QString label;
    bool door = false;
    QStringList photoCaptureIds; // the linked photos
    bool acceptsPhotos = false;

    bool operator==(const WorkspaceFloorPlanTarget &) const = default;
};

// What the page hands the floating floor plan over the photo view.
struct WorkspaceFloorPlanOverlayInputs
{
    QList<WorkspaceFloorPlanContext> contexts;
    QString shownCaptureId;
    ViewerFloorPlanPreferences preferences;
    std::function<void(const ViewerFloorPlanPreferences &)> onPreferencesChanged;
    std::function<void(const WorkspaceFloorPlanContext &)> onOpenPlan;
    std::optional<QString> selectedMeasurementLabel;
    int topInset = 12;
    bool photoArrowsShown = false; // the previous and next arrows lie over the capture view
    QHash<QString, QSet<QString>> measuredAnchorsByPlan; // by floor-plan capture id
    QHash<QString, QHash<QString, QStringList>> photoIdsByPlan; // by floor-plan capture id
    QHash<QString, QSet<QString>> visibleLayerIds;
    std::function<void(const WorkspaceFloorPlanContext &, const WorkspaceFloorPlanTarget &)>
        onOpenTarget;
    // Absent while photos may not be reassigned.
    std::function<void(const KorvaneCapture &, const WorkspaceFloorPlanContext &,
        const WorkspaceFloorPlanTarget &)>
        onMovePhoto;
    std::function<bool(const KorvaneCapture &, const WorkspaceFloorPlanContext &,
        const WorkspaceFloorPlanTarget &)>
        acceptsPhoto;
    // The capture a drag from the project tree names, as the package holds it.
    std::function<std::optional<ViewerCapture>(const QString &captureId)> packageCapture;
};

// The floating floor plan, laid over the photo view and as large; the floor-plan code makes it.
class WorkspaceFloorPlanOverlay : public QWidget
{
public:
    using QWidget::QWidget;
    virtual void setInputs(WorkspaceFloorPlanOverlayInputs inputs) = 0;
};

// The floor-plan values the photo view draws for the shown capture: a plan's markers with the
// photos linked to each and its overlays (room badges, notes, markers with the measured ones
// checked). Empty for a photo.
struct WorkspaceCanvasMarkers
{
    QList<FloorPlanLinkMarker> markers;
    QHash<QString, QSet<QString>> anchorPhotoCaptureIds;
    std::shared_ptr<const FloorPlanOverlayLayer> overlays;
};

// What the photo area asks of the floor-plan code, which lives above the workspace. The
// default knows no floor plans: no contexts (so the photo view keeps its mini map), no markers,
// no overlay.
class WorkspaceFloorPlans
{
public:
    virtual ~WorkspaceFloorPlans();

    // The floor plans `capture` lies on, among the available captures, with the layers shown.
    virtual QList<WorkspaceFloorPlanContext> contexts(const KorvaneCapture &capture,
        const QList<KorvaneCapture> &available,
        const QHash<QString, QSet<QString>> &visibleLayerIds) const
    {
        Q_UNUSED(capture);
        Q_UNUSED(available);
        Q_UNUSED(visibleLayerIds);
        return {};
    }
    // Per marker or anchor of `floorPlan`, the available photos linked to it.
    virtual QHash<QString, QStringList> photoCaptureIds(
        const QList<KorvaneCapture> &available, const KorvaneCapture &floorPlan) const
    {
        Q_UNUSED(available);
        Q_UNUSED(floorPlan);
        return {};
    }
    virtual WorkspaceCanvasMarkers canvasMarkers(const KorvaneCapture &capture,
        const QList<KorvaneCapture> &available, const QSet<QString> &measuredAnchorIds) const
    {
        Q_UNUSED(capture);
        Q_UNUSED(available);
        Q_UNUSED(measuredAnchorIds);
        return {};
    }
    // The floating floor plan; none without one.
    virtual WorkspaceFloorPlanOverlay *makeOverlay(QWidget *parent) const
    {
        Q_UNUSED(parent);
        return nullptr;
    }
    // What the project tree's measurement badges and measured markers read of the plans:
    // empty functions, so no badges come from floor-plan markers.
    virtual FloorPlanMarkerLinks markerLinks() const { return {}; }
};

} // namespace korvane
