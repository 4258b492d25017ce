#pragma once

#include "shell/page/korvane_project_tree_controller.h"
#include "shell/tree/project_tree_inputs.h"
#include "shell/tree/project_tree_order.h"

#include <QHash>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <memory>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace korvane {

class ProjectTreeCaptureTile;
class ProjectTreeFloorSwitcher;
class ProjectTreeSection;

// The open project as a tree at the left of the capture view: a compact toolbar, the floor
// switcher, the root's contents, the folders with their spaces and capture tiles, and the
// archive section. It holds only view state (the floor shown, open sections, hover, the folder
// a dragged capture is over) and hands every choice and command to the page through the
// callbacks of its inputs. Capture tiles live as long as their capture: new inputs that change
// only selection, hover or highlights update them in place.
class KorvaneProjectTree : public QWidget, public ProjectTreeReveal
{
    Q_OBJECT

public:
    explicit KorvaneProjectTree(KorvaneProjectTreeInputs inputs, QWidget *parent = nullptr);
    ~KorvaneProjectTree() override;

    void setInputs(KorvaneProjectTreeInputs inputs);
    const KorvaneProjectTreeInputs &inputs() const { return m_inputs; }

    QFuture<void> revealCapture(const QString &captureId) override;
    // The target of a photo dropped at `windowPos`, in the window's logical pixels.
    std::optional<KorvaneProjectPhotoDropTarget> photoDropTargetAt(
        const QPointF &windowPos) const override;
    // The visible part of a capture's thumbnail in window coordinates.
    std::optional<QRectF> captureThumbnailBounds(const QString &captureId) const override;

    const ProjectTreeFloorFilter &floorFilter() const { return m_filter; }
    std::optional<QString> hoveredCaptureId() const { return m_hoveredCaptureId; }
    std::optional<QString> dragOverFolderId() const { return m_dragOverFolderId; }
    int buildCount() const { return m_buildCount; }
    ProjectTreeCaptureTile *tileFor(const QString &captureId) const;
    ProjectTreeSection *sectionFor(const QString &nodeId) const;
    QScrollArea *scrollArea() const { return m_scroll; }
    // Opens or closes a section as the user does.
    void setSectionOpen(const QString &nodeId, bool open);

    // Chooses a floor as its button does ("__unassigned__" for captures without a floor).
    void selectFloor(const QString &floorId);
    // Opens the first visible floor plan.
    void openFloorPlan();
    void setCaptureHover(
        const std::optional<ViewerCapture> &capture, const std::optional<QPointF> &windowPos);

private:
    struct Build;

    void attachController(KorvaneProjectTreeController *controller);
    void syncFloorWithSelectedCapture();
    void rebuild();
    void refreshStates();
    bool structureEquals(const KorvaneProjectTreeInputs &other) const;

    QWidget *buildToolbar(Build &build);
    QWidget *buildProjectTile(const KorvaneFolder *root);
    QWidget *buildFolderTile(Build &build, const KorvaneFolder &folder, int depth);
    QWidget *buildSpaceTile(Build &build, const KorvaneSpace &space);
    QWidget *buildPromotedRootSpace(Build &build, const KorvaneSpace &space);
    QWidget *buildArchiveTile(Build &build);
    ProjectTreeSection *makeSection(const QString &nodeId, QWidget *title, int indent);
    QWidget *wrapSpaceDropArea(const KorvaneSpace &space, QWidget *content);
    QWidget *selectableSpaceTitle(const KorvaneSpace &space, QWidget *title);
    void addCaptureTiles(
        Build &build, QVBoxLayout *column, const QList<ViewerCapture> &captures, bool archived);
    ProjectTreeCaptureTile *captureTile(Build &build, const ViewerCapture &capture, bool archived);
    QSet<QString> measuredAnchorIds(Build &build, const ViewerCapture &plan) const;
    void setFolderDropActions(ProjectTreeSection &section, const KorvaneFolder &folder);
    bool acceptsCaptureInto(const QString &captureId, const QString &folderId) const;
    void setDragOverFolder(const std::optional<QString> &folderId);
    void dropCaptureInto(const QString &captureId, const QString &folderId);

    void showCaptureMenu(const ViewerCapture &capture, bool archived, QPointF windowPos);
    void showFolderMenu(const KorvaneFolder &folder, QPointF windowPos, bool fromProjectTile);
    void showCaptureInformation(const ViewerCapture &capture, bool archived);
    std::optional<QRectF> globalBounds(const QWidget *widget) const;
    std::optional<QRectF> folderDropBounds(const QWidget *titleRow) const;

    KorvaneProjectTreeInputs m_inputs;
    std::unique_ptr<ProjectTreeOrder> m_order;
    ProjectTreeFloorFilter m_filter;
    std::optional<QString> m_hoveredCaptureId;
    std::optional<QString> m_dragOverFolderId;
    int m_generation = 0;
    int m_buildCount = 0;
    QHash<QString, bool> m_openSections; // the expansion state of each node id
    QHash<QString, QPointer<ProjectTreeSection>> m_sections;
    QHash<QString, QPointer<ProjectTreeCaptureTile>> m_tiles;
    QHash<QString, QPointer<QWidget>> m_spaceAreas; // space id -> drop area
    QHash<QString, QPointer<QWidget>> m_promotedTitles; // space id -> folder title row
    QHash<QString, QPointer<QWidget>> m_spaceTitles; // space id -> clickable title
    QHash<QString, QPointer<QWidget>> m_folderSections; // folder id -> section
    QPointer<QWidget> m_projectTile;
    QPointer<QWidget> m_toolbar;
    QPointer<QWidget> m_content;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_layout = nullptr;
    KorvaneProjectTreeController *m_controller = nullptr;
};

} // namespace korvane
