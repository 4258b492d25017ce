#pragma once

#include "floorplans/views/viewer_floor_plan_marker_details.h"
#include "look/viewer_modal_dialog.h"

#include <QFuture>

namespace korvane {

// The read-only dialog of one door, measure or stairs marker: its details, the readings of
// its opening with the value that counts, and its linked photos. A tap on a photo, or on a
// reading whose line can be opened, closes it with that photo (and line).
class ViewerFloorPlanMarkerDialog : public ViewerModalDialog
{
public:
    static constexpr qreal kMaximumWidth = 620;

    ViewerFloorPlanMarkerDialog(const Json &markerJson, const ViewerTarnelDoor &door,
        const QList<ViewerCapture> &photos, QWidget *parent = nullptr);

    const std::optional<ViewerMarkerDialogResult> &result() const { return m_result; }
    void choose(const ViewerMarkerDialogResult &result);

private:
    std::optional<ViewerMarkerDialogResult> m_result;
};

// Shows the dialog over `parent`'s window; ends with the chosen photo, or nothing when closed.
QFuture<std::optional<ViewerMarkerDialogResult>> showViewerFloorPlanMarkerDialog(QWidget *parent,
    const Json &markerJson, const ViewerTarnelDoor &door, const QList<ViewerCapture> &photos);

} // namespace korvane
