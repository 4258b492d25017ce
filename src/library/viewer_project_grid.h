#pragma once

#include "library/viewer_grid_drag_controller.h"
#include "library/viewer_grid_element_host.h"
#include "library/viewer_grid_folder_index.h"
#include "library/viewer_photo_selection.h"
#include "library/viewer_project_grid_inputs.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

class QLabel;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace korvane {

class ViewerDownwardMenu;
class ViewerFolderContentsDropTarget;
class ViewerGridCaptureFlow;
class ViewerGridFolderElement;
class ViewerProjectGridHeader;

// The overview of one open project in the centre of the workspace: every photo and floor plan
// of the package arranged by its folders, the top-level folders grouped under the floor
// levels, as an expandable list (sections) or as cards opened one folder at a time. The grid
// keeps only view state (expanded folders, the open card folder, the selection, the drag);
// every change to the project goes to the owner through the callbacks of its inputs. While
// the owner is busy the grid ignores input; a menu choice or a drop that comes back after the
// package scope changed or the grid went is dropped.
class ViewerProjectGrid : public QWidget, private ViewerGridElementHost
{
public:
    static constexpr int kCacheExtent = 240; // pixels of tiles kept beyond the visible body
    static constexpr int kTransientMilliseconds = 4000;

    explicit ViewerProjectGrid(
        ViewerProjectGridInputs inputs, QWidget *parent = nullptr, ViewerGridClock clock = {});
    ~ViewerProjectGrid() override;

    void setInputs(ViewerProjectGridInputs inputs);
    const ViewerProjectGridInputs &inputs() const { return m_inputs; }

    const QString &scope() const { return m_scope; }
    const ViewerGridFolderIndex &index() const { return m_index; }
    const ViewerPhotoSelection &selection() const { return m_selection; }
    const QSet<QString> &expandedFolderIds() const { return m_expanded; }
    const std::optional<QString> &openFolderId() const { return m_openFolderId; }
    // The open card folder's node: none at the top level or when the folder is gone.
    const ViewerGridFolder *cardFolder() const;
    ViewerCaptureIdSet visibleIds() const;
    QString titleText() const;
    ViewerGridDragController &drag() { return *m_drag; }
    const QSet<QString> &draggingCaptureIds() const { return m_draggingCaptureIds; }
    const std::optional<QString> &draggingFolderId() const { return m_draggingFolderId; }
    ViewerProjectGridHeader *header() const { return m_header; }
    QScrollArea *body() const { return m_scroll; }
    ViewerDownwardMenu *openMenu() const { return m_menu; }
    QString transientMessage() const;
    // Every capture tile that exists now.
    int tileCount() const;

    // The rules as the grid applies them now.
    bool canDropContents(
        const ViewerGridDragData &data, const std::optional<QString> &destination) const;
    bool canDragFolder(const KorvaneFolder &folder) const;
    // Drops `data` on a raw destination (a folder id, the project root or none).
    void dropContents(const ViewerGridDragData &data, const std::optional<QString> &rawDestination);

    // Gestures, as the elements report them (public for keyboard and tests).
    void select(const QString &captureId, Qt::KeyboardModifiers modifiers);
    void openFloorPlan(const KorvaneFloorLevel &level);
    void folderAction(
        const KorvaneFolder &folder, const QString &value, std::optional<QPoint> windowPos);
    void openProjectMenu(QPoint windowPos);
    void exportChoice(const ViewerCaptureIdSet &ids, QPoint windowPos);
    // Makes and drops tiles for the body's visible part.
    void syncTiles();

    // ViewerGridElementHost
    void activateCapture(const QString &id, Qt::KeyboardModifiers modifiers) override;
    void toggleCaptureCheck(const QString &id) override;
    void openPhotoMenu(const QString &id, QPoint windowPos) override;
    void beginPhotoDrag(const QString &id, QPoint hotspot, QPoint globalPos) override;
    void activateFolder(const QString &id) override;
    void toggleFolderGroup(const QString &id) override;
    void openFolderMenu(const QString &id, QPoint windowPos) override;
    void beginFolderDrag(const QString &id, QPoint globalPos) override;
    QList<ViewerMenuEntry> folderMenuEntries(const QString &id) const override;
    void chooseFolderMenuButton(const QString &id, const QString &value, bool fromCard) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildScreen();
    void placeTransient();
    void reindex();
    void rebuildBody();
    void refreshStates();
    void stopDrag();
    void endSelection();
    ViewerGridDropContext dropContext() const;
    const KorvaneFolder *packageFolder(const QString &id) const;
    QPoint folderMenuPoint(const QString &folderId) const;
    bool stillCurrent(const QString &scope) const;
    void showMenu(QList<ViewerMenuEntry> entries, QPoint windowPos,
        std::function<void(const QString &value)> onChoice);
    void choosePhotoMenu(const QString &id, const QString &value, QPoint windowPos);

    // Body sections.
    void addFloorSections(QVBoxLayout *column, const QList<ViewerGridFolder> &folders, bool cards);
    void addFolderRow(
        QVBoxLayout *column, const ViewerGridFolder &node, int depth, QStringList path);
    void addFolderCards(QVBoxLayout *column, const QList<ViewerGridFolder> &folders);
    void addCaptureGrid(QVBoxLayout *column, const QList<ViewerCapture> &captures, int depth);
    void addParentRow(QVBoxLayout *column, const ViewerGridFolder &folder);
    QWidget *folderElement(const ViewerGridFolder &node, bool card, const QStringList &path);

    ViewerProjectGridInputs m_inputs;
    QString m_scope;
    QString m_shownScope; // the scope the body was last built for
    ViewerGridFolderIndex m_index;
    QSet<QString> m_expanded;
    ViewerPhotoSelection m_selection;
    std::optional<QString> m_openFolderId;
    QSet<QString> m_draggingCaptureIds;
    QString m_dragSourceId;
    std::optional<QString> m_draggingFolderId;
    ViewerGridDragController *m_drag = nullptr;

    ViewerProjectGridHeader *m_header = nullptr;
    ViewerFolderContentsDropTarget *m_dropRoot = nullptr;
    ViewerFolderContentsDropTarget *m_bodyTarget = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_sections = nullptr;
    QLabel *m_empty = nullptr;
    QLabel *m_transient = nullptr;
    QTimer *m_transientTimer = nullptr;
    QList<QPointer<ViewerGridCaptureFlow>> m_flows;
    QHash<QString, QPointer<ViewerGridFolderElement>> m_folderElements;
    QPointer<ViewerDownwardMenu> m_menu;
};

} // namespace korvane
