#pragma once

#include "canvas/viewer_measurement_style.h"
#include "model/viewer_project_package.h"
#include "shell/page/korvane_project_tree_controller.h"
#include "shell/settings/viewer_settings_enums.h"

#include <QPointF>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace korvane {

// Everything the page hands the project tree on each rebuild. A callback left empty is a
// command the page does not offer now; its control is left out.
struct KorvaneProjectTreeInputs
{
    ViewerProjectPackage package; // archived folders and their spaces already removed
    std::optional<QString> selectedCaptureId;
    std::optional<QString> selectedSpaceId;
    std::optional<QString> linkedCaptureId; // target of the photo link under the pointer
    std::optional<QString> cloudProjectId;
    QSet<QString> archivedCaptureIds;
    KorvaneProjectTreeController *controller = nullptr;
    bool canEditStructure = false;
    bool canDropPhotos = false;
    bool canManageFloorLevels = false;
    bool canReassignPhoto = false;
    std::optional<KorvaneProjectPhotoDropTarget> photoDropTarget;
    ViewerCaptureSort captureSort = ViewerCaptureSort::packageOrder;
    bool compact = false;
    // What the floor-plan code knows: the links behind the measurement badges, and the markers
    // of a floor plan after its own edits, from which the tree finds the measured measure
    // markers among the captures that are not archived. Empty: no badges from floor-plan
    // markers, no measured markers.
    FloorPlanMarkerLinks markerLinks;
    // Overrides that rule for the measured markers of a floor plan when given.
    std::function<QSet<QString>(const ViewerCapture &floorPlan)> measuredAnchorIdsOf;

    std::function<void(const ViewerCapture &)> onCaptureSelected;
    std::function<void(const KorvaneSpace &)> onSpaceSelected;
    std::function<void(const std::optional<ViewerCapture> &, const std::optional<QPointF> &)>
        onCaptureHover;
    std::function<void(const ViewerCapture &)> onSaveCloudPhotoLocally;
    std::function<void(const ViewerCapture &)> onArchiveCapture;
    std::function<void(const ViewerCapture &)> onRestoreCapture;
    std::function<void()> onImportFloorPlan;
    std::function<void()> onManageFloorLevels;
    std::function<void(const std::optional<QString> &parentFolderId)> onCreateFolder;
    std::function<void(const KorvaneFolder &)> onRenameFolder;
    std::function<void(const KorvaneFolder &)> onDeleteFolder;
    std::function<void(const KorvaneFolder &)> onArchiveFolder;
    std::function<void(const KorvaneFolder &, const QString &format)> onExportFolder;
    std::function<void(const ViewerCapture &, const QString &folderId)> onMoveCaptureToFolder;
    std::function<void(const ViewerCapture &)> onCaptureDragStarted;
    std::function<void()> onCaptureDragEnded;
    std::function<void(const ViewerCapture &)> onMoveToMeasurement;
};

} // namespace korvane
