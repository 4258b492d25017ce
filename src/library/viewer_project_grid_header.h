#pragma once

#include "shell/settings/viewer_settings_enums.h"

#include <QWidget>

#include <functional>

class QBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;

namespace korvane {

class ViewerPopupMenuButton;

// What the project grid's header shows and what its controls call.
struct ViewerProjectGridHeaderInputs
{
    QString title;
    ViewerFolderLayout folderLayout = ViewerFolderLayout::sections;
    ViewerCaptureSort captureSort = ViewerCaptureSort::nameAscending;
    bool busy = false;
    bool canEditFolders = false;
    bool canCreateFolder = false; // room for one more folder
    bool showDropRoot = false;
    bool selectionMode = false;
    bool canMoveToProject = false;
    bool selectionEmpty = true;
    std::function<void(ViewerFolderLayout)> onLayout;
    std::function<void(ViewerCaptureSort)> onSort;
    std::function<void()> onCreateFolder;
    std::function<void()> onSelectAll;
    std::function<void()> onMoveToProject;
    std::function<void()> onEndSelection;
    std::function<void(QPoint windowPos)> onProjectMenu;
};

// The header of the project grid: the grid icon and the title, then the controls (layouts,
// sort, "Nova mapa", the "Izven map" drop target, the selection buttons), in one line from
// 800 px of width (1050 px in selection mode), else below the title. A secondary click
// anywhere on it asks for the project menu.
class ViewerProjectGridHeader : public QWidget
{
public:
    static constexpr int kOneLineWidth = 800;
    static constexpr int kOneLineSelectionWidth = 1050;

    // `dropRoot` is the "Izven map" target the grid made; the header places it.
    explicit ViewerProjectGridHeader(QWidget *dropRoot, QWidget *parent = nullptr);

    void setInputs(ViewerProjectGridHeaderInputs inputs);
    bool isOneLine() const { return m_oneLine; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void arrange();
    QPushButton *layoutButton(ViewerFolderLayout layout, const QString &text, char16_t glyph);

    ViewerProjectGridHeaderInputs m_inputs;
    bool m_oneLine = true;
    QBoxLayout *m_lines = nullptr;
    QLabel *m_title = nullptr;
    QPushButton *m_sections = nullptr;
    QPushButton *m_cards = nullptr;
    ViewerPopupMenuButton *m_sort = nullptr;
    QLabel *m_sortLabel = nullptr;
    QPushButton *m_create = nullptr;
    QWidget *m_dropRoot = nullptr;
    QPushButton *m_selectAll = nullptr;
    QToolButton *m_move = nullptr;
    QToolButton *m_end = nullptr;
};

} // namespace korvane
