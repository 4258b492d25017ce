#pragma once

#include "library/viewer_grid_folder_index.h"
#include "library/viewer_grid_pointer_gesture.h"
#include "library/viewer_photo_selection.h"
#include "look/viewer_tarnel_surface.h"

class QCheckBox;
class QLabel;

namespace korvane {

class TarnelIcon;
class ViewerGridElementHost;
class ViewerPopupMenuButton;

// What a folder row or card shows besides its folder.
struct ViewerGridFolderState
{
    bool selectionMode = false;
    ViewerGroupValue groupValue = ViewerGroupValue::none;
    bool checkEnabled = true;
    bool enabled = true; // false while the grid is busy
    bool expanded = false; // rows only
    bool dragging = false; // shown faded while it is dragged

    bool operator==(const ViewerGridFolderState &) const = default;
};

// A folder of the project grid, as a row of the sections layout (inset, one line: group check
// box, icon, name, count, menu button, expand chevron) or as a card of the cards layout
// (raised, icon and check box and menu button on top, name and counts at the bottom). It
// reports clicks, Enter, Space, the secondary click and drags to the grid.
class ViewerGridFolderElement : public ViewerTarnelSurface
{
public:
    enum class Kind { row, card };

    ViewerGridFolderElement(ViewerGridElementHost *host, Kind kind, const ViewerGridFolder &node,
        const QStringList &namePath, QWidget *parent = nullptr);

    const QString &folderId() const { return m_id; }
    Kind kind() const { return m_kind; }
    void setState(const ViewerGridFolderState &state);
    const ViewerGridFolderState &state() const { return m_state; }
    QCheckBox *checkBox() const { return m_check; }
    ViewerPopupMenuButton *menuButton() const { return m_menu; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QWidget *buildRow(const ViewerGridFolder &node);
    QWidget *buildCard(const ViewerGridFolder &node);
    QWidget *roomIcon(const ViewerGridFolder &node, qreal size) const;
    void makeControls();

    ViewerGridElementHost *m_host;
    Kind m_kind;
    QString m_id;
    ViewerGridFolderState m_state;
    ViewerGridPointerGesture m_gesture;
    QCheckBox *m_check = nullptr;
    ViewerPopupMenuButton *m_menu = nullptr;
    QLabel *m_chevron = nullptr;
};

} // namespace korvane
