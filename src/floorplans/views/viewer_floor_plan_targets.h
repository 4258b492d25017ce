#pragma once

#include "model/normalized_point.h"
#include "model/viewer_project_package.h"

#include <QHash>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvane {

// A marker of a floor plan that can be pointed at: a door, measure or stairs marker after the
// plan's own edits (`isDoor`), or a shown photo-link marker.
struct ViewerFloorPlanTarget
{
    QString id;
    NormalizedPoint position;
    QString label;
    bool isDoor = false;
    QStringList photoCaptureIds;
    // A photo may be attached here: every photo-link marker and every marker of the sibling
    // program's stored door plan; not markers that only the plan's own edits provide.
    bool acceptsPhotos = false;

    bool operator==(const ViewerFloorPlanTarget &) const = default;
};

// Where the destination picker sends a photo.
struct ViewerFloorPlanDestination
{
    ViewerCapture floorPlan;
    ViewerFloorPlanTarget target;

    bool operator==(const ViewerFloorPlanDestination &) const = default;
};

// The plan's targets: its projected doors in projection order, then its photo-link markers on
// shown layers of nonzero opacity in document order. With `photoCaptureIdsByMarkerId` given,
// each target's photos come from it; otherwise from the marker itself.
QList<ViewerFloorPlanTarget> viewerFloorPlanTargets(const KorvaneCapture &plan,
    const std::optional<QHash<QString, QStringList>> &photoCaptureIdsByMarkerId = std::nullopt,
    const std::optional<QSet<QString>> &visibleLayerIds = std::nullopt);

// Per marker of `plan`, the photos among `candidates` linked to it: the door markers' links,
// then for each photo-link marker its target and the photos whose recorded link names the plan
// and the marker. Lists in insertion order.
QHash<QString, QStringList> viewerFloorPlanPhotoCaptureIds(
    const QList<KorvaneCapture> &candidates, const KorvaneCapture &plan);

// The targets of one plan laid out for one view size: their bodies and door captions in plan
// view coordinates (before zoom and pan). Worked out once per plan and size, so hit tests on
// pointer moves lay nothing out.
class ViewerFloorPlanHitLayout
{
public:
    ViewerFloorPlanHitLayout() = default;
    ViewerFloorPlanHitLayout(
        const KorvaneCapture &plan, QList<ViewerFloorPlanTarget> targets, const QSizeF &viewSize);

    struct Placed
    {
        ViewerFloorPlanTarget target;
        QPointF center;
        QRectF body;
        std::optional<QRectF> caption;
    };

    const QList<Placed> &placed() const { return m_placed; }
    const QRectF &planRect() const { return m_planRect; }

    // The target at `viewPos`: in a caption before in a body before only in the body's area
    // grown to 44 screen pixels at `zoom`; then the nearest centre; then the smallest id.
    // Targets that take no photos are left out when `acceptingTargetsOnly`.
    std::optional<ViewerFloorPlanTarget> hitTest(
        const QPointF &viewPos, double zoom, bool acceptingTargetsOnly) const;

private:
    QRectF m_planRect;
    QList<Placed> m_placed;
};

} // namespace korvane
