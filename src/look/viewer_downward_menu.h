#pragma once

#include "look/downward_menu_placement.h"

#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace korvane {

// One menu entry: a value, an enabled flag, a height and its content (text with an optional
// leading icon and, for the dropdown's chosen item, a trailing check mark).
struct ViewerMenuEntry
{
    QVariant value;
    QString text;
    bool enabled = true;
    qreal height = 48;
    std::optional<char16_t> icon{};
    bool checked = false;
};

struct ViewerDownwardMenuOptions
{
    // Anchor in the coordinates of the context's window; when absent, `position` (distances
    // from the window's four edges) gives it. Context menus pass the pointer as a zero rect.
    std::optional<QRectF> anchorRect;
    std::optional<QMarginsF> position;
    DownwardMenuWidthLimits constraints;
    QVariant initialValue; // invalid: none
    // Gets the focus back after the menu; by default the widget focused when it was asked for.
    std::optional<QPointer<QWidget>> returnFocus;
    QString semanticLabel = QStringLiteral("Meni");
    // Screen paddings and an on-screen keyboard's inset (none on a desktop).
    QMarginsF screenPadding;
    qreal bottomViewInset = 0;
};

// The chosen value, or none when the menu was closed without a choice.
using ViewerMenuResult = std::function<void(std::optional<QVariant>)>;

class ViewerDownwardMenu;

// Opens a menu below its anchor and reports the choice after its closing animation, once the
// focus is back. An empty list shows nothing and reports none at once (returning null).
ViewerDownwardMenu *showViewerDownwardMenu(QWidget *context, QList<ViewerMenuEntry> entries,
    ViewerDownwardMenuOptions options, ViewerMenuResult onResult);

// The menu card: a top-level popup with its own focus among the enabled entries, keyboard
// handling (arrows with wrap-around, Home, End, Tab in a loop, Escape, Enter and Space) and a
// staggered entrance that is instant under reduced motion.
class ViewerDownwardMenu : public QWidget
{
public:
    static constexpr int shadowMargin = 14;
    static constexpr qreal verticalPadding = 6;
    static constexpr qreal entryPadding = 12;

    ViewerDownwardMenu(QWidget *context, QList<ViewerMenuEntry> entries,
        ViewerDownwardMenuOptions options, ViewerMenuResult onResult);
    ~ViewerDownwardMenu() override;

    // The card's rectangle in the context window's coordinates.
    QRectF cardRect() const { return m_card; }
    const QRectF &anchor() const { return m_anchor; }
    int focusedIndex() const { return m_focused; }
    bool reducedMotion() const { return m_reduceMotion; }
    bool isAnimating() const;
    const QList<ViewerMenuEntry> &entries() const { return m_entries; }

    void open();
    // Closes with `value` (none for a dismissal); the result follows the closing animation.
    void finish(std::optional<QVariant> value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QList<int> focusableIndexes() const;
    void focusEntry(int index);
    void moveFocus(int step);
    int entryAt(const QPointF &localPos) const;
    QRectF entryRect(int index) const; // in card coordinates, before scrolling
    qreal contentHeight() const;
    qreal naturalWidth() const;
    void deliver();

    QPointer<QWidget> m_context;
    QList<ViewerMenuEntry> m_entries;
    ViewerDownwardMenuOptions m_options;
    ViewerMenuResult m_onResult;
    QPointer<QWidget> m_returnFocus;
    QRectF m_anchor;
    QRectF m_card;
    qreal m_scroll = 0;
    int m_focused = -1;
    int m_hovered = -1;
    bool m_reduceMotion = false;
    bool m_closing = false;
    bool m_delivered = false;
    // A press reached the menu: only the release of such a press chooses or dismisses, not the
    // release of the right button that opened a context menu.
    bool m_pressed = false;
    std::optional<QVariant> m_result;
    qreal m_progress = 1;
    QVariantAnimation *m_animation = nullptr;
};

} // namespace korvane
