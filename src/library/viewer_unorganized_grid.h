#pragma once

#include "library/name_order/viewer_project_sort.h"
#include "library/viewer_unorganized_selection.h"
#include "look/viewer_downward_menu.h"
#include "model/viewer_project_package.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace korvane {

class ViewerPopupMenuButton;
class ViewerUnorganizedTile;

using ViewerPhotoIds = QStringList;

// What the caller gives the grid on each build.
struct ViewerUnorganizedGridInputs
{
    QList<ViewerCapture> photos;
    bool busy = false; // every control disabled, clicks do nothing
    bool canMove = false;
    std::function<void(const ViewerCapture &)> onOpen;
    std::function<void(const ViewerPhotoIds &)> onMove; // the caller asks where
    ViewerProjectSort sort = ViewerProjectSort::newestFirst;
    std::function<void(ViewerProjectSort)> onSortChanged;
    std::function<void()> onRecheckMove; // given: the unconfirmed move's notice shows
    std::function<void(const ViewerPhotoIds &, const QString &format)> onExport;
    std::function<void(const ViewerPhotoIds &)> onArchive;
    std::function<void(const ViewerPhotoIds &)> onDelete;
    std::function<std::optional<QString>(const ViewerCapture &)> keyOf;
    QString title; // "Neurejeno" or "Arhiv"
};

// A flat set of photos as a grid of tiles: the cloud inbox "Neurejeno" or an archive. The user
// sorts them, opens one, marks several (the check boxes, Ctrl and Shift clicks, "Izberi vse")
// and moves, exports, archives or deletes the marked ones, as far as the caller allows. The
// grid keeps its own marks; everything it does to photos goes through the callbacks, with
// photo identities (the key function's text, else the capture id). A menu choice that comes
// back after the grid went or turned busy is dropped.
class ViewerUnorganizedGrid : public QWidget
{
public:
    static constexpr int kWideWidth = 700;
    static constexpr int kMaximumTileWidth = 280;
    static constexpr qreal kTileAspect = 1.18;

    explicit ViewerUnorganizedGrid(ViewerUnorganizedGridInputs inputs, QWidget *parent = nullptr);
    ~ViewerUnorganizedGrid() override;

    void setInputs(ViewerUnorganizedGridInputs inputs);
    const ViewerUnorganizedGridInputs &inputs() const { return m_inputs; }

    QString identityOf(const ViewerCapture &photo) const;
    const QList<ViewerCapture> &displayedPhotos() const { return m_displayed; }
    const ViewerUnorganizedSelection &selection() const { return m_selection; }
    bool isSelectionPossible() const;
    QString titleText() const;
    bool isWide() const { return m_wide; }

    // A click on a tile with the modifiers held; what a mouse click or Enter does.
    void clickTile(const QString &id, Qt::KeyboardModifiers modifiers);
    // A tile's check box was changed.
    void toggleTileCheck(const QString &id);
    // The photo menu of a tile at a point in this widget (a secondary click).
    void openPhotoMenu(const QString &id, const QPoint &at);
    ViewerDownwardMenu *openMenu() const { return m_menu; }
    // The menu's entries for a photo, as they would open now.
    QList<QString> photoMenuValues(const QString &id) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildScreen();
    void recompute();
    void rebuildTiles();
    void refresh();
    void arrange(bool wide);
    void choosePhotoMenu(const QString &id, const QPoint &at, const QString &value);
    bool isActionable(const QString &id) const;
    ViewerPhotoIds selectedInDisplayOrder() const;

    ViewerUnorganizedGridInputs m_inputs;
    QList<ViewerCapture> m_displayed;
    QHash<QString, ViewerCapture> m_byId;
    ViewerUnorganizedSelection m_selection;
    bool m_wide = true;

    QLabel *m_title = nullptr;
    ViewerPopupMenuButton *m_sort = nullptr;
    QToolButton *m_endMarking = nullptr;
    QPushButton *m_selectAll = nullptr;
    QPushButton *m_move = nullptr;
    QWidget *m_actions = nullptr;
    QBoxLayout *m_headerLayout = nullptr;
    QWidget *m_notice = nullptr;
    QBoxLayout *m_noticeLayout = nullptr;
    QPushButton *m_recheck = nullptr;
    QLabel *m_empty = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_tileHost = nullptr;
    QList<ViewerUnorganizedTile *> m_tiles;
    QPointer<ViewerDownwardMenu> m_menu;
};

} // namespace korvane
