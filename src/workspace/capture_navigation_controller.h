#pragma once

#include "canvas/sketch_selection.h"
#include "canvas/viewer_canvas.h"
#include "model/normalized_point.h"
#include "model/viewer_project_package.h"
#include "shell/page/page_view_state.h"
#include "shell/settings/viewer_settings.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QSet>

#include <optional>

namespace korvane {

class CaptureSelectionController;
class KorvaneProjectTreeController;
class WorkspaceArchiveProjection;
class WorkspaceHomeSections;
class WorkspaceMeasuredAnchors;
class WorkspacePage;
struct WorkspaceState;

// Every request that leads to a capture or away from it: the arrows' order, picks in the
// project tree, spaces and the project overview, the project and unorganized grids, photo
// links with their back stack, the hover states, and the small preferences the workspace
// changes itself. Each ends in the capture selection. UI thread; owned by the workspace
// controller.
class CaptureNavigationController : public QObject
{
public:
    CaptureNavigationController(WorkspacePage &page, WorkspaceState &state,
        CaptureSelectionController &selection, KorvaneProjectTreeController &tree,
        WorkspaceArchiveProjection &archive, WorkspaceHomeSections &homeSections,
        WorkspaceMeasuredAnchors &anchors, QObject *parent = nullptr);

    // The captures the arrows step through: floor plans, then the project root's captures,
    // then the capture sort.
    QList<ViewerCapture> photoNavigationCaptures();

    QFuture<void> selectCaptureFromTree(const ViewerCapture &capture);
    QFuture<void> selectSpaceFromTree(const KorvaneSpace &space);
    void selectProjectOverview();

    void showProjectGrid(bool allowBusy = false, bool clearSelection = false);
    void showUnorganizedGrid();
    QFuture<void> toggleProjectGrid();
    QFuture<void> openGridCapture(const ViewerCapture &capture);
    bool showingProjectGrid() const;
    bool isUnorganizedPackage() const;

    QFuture<void> openPhotoLink(const QString &targetCaptureId);
    QFuture<void> navigateToPreviousCapture();
    void focusAnnotation(const SketchSelection &selection, const NormalizedPoint &point);

    void handleRailHover(
        const std::optional<ViewerCapture> &capture, const std::optional<QPointF> &position);
    void handlePhotoLinkHover(const std::optional<PhotoLinkHoverData> &data);
    std::optional<PhotoLinkHoverData> activePhotoLinkHover() const;

    void setCaptureSort(ViewerCaptureSort sort);
    // The sort of the unorganized grid, by its stored name.
    void setUnorganizedSort(const QString &sort);
    QFuture<void> saveFloorPlanPreferences(const ViewerFloorPlanPreferences &preferences);

    QList<KorvaneCapture> availableTarnelMarkerCaptures();
    QSet<QString> measuredTarnelAnchorsFor(const KorvaneCapture &capture);

private:
    bool isBusyWithoutGridOperation() const;
    bool isArchived(const ViewerCapture &capture) const;
    // After the next frame, reveals the capture shown from the grid in the tree, unless
    // something else was selected or shown meanwhile.
    void revealPhotoAfterGrid(const PagePackage &package, const QString &captureId);
    void revealHoveredPhoto(const QString &captureId);
    void clearShownCapture();

    WorkspacePage &m_page;
    WorkspaceState &m_state;
    CaptureSelectionController &m_selection;
    KorvaneProjectTreeController &m_tree;
    WorkspaceArchiveProjection &m_archive;
    WorkspaceHomeSections &m_homeSections;
    WorkspaceMeasuredAnchors &m_anchors;
};

} // namespace korvane
