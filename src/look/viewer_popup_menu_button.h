#pragma once

#include "look/viewer_downward_menu.h"

#include <QWidget>

#include <functional>

namespace korvane {

// A button that opens a downward menu of entries it builds each time. Without a trigger
// widget it is an icon button (the more-vert glyph unless another icon is given); with one it
// wraps it in an ink well of radius 12. Enter, Space, Arrow down and Alt+Arrow down open it
// like a click; the choice arrives through `selected`.
class ViewerPopupMenuButton : public QWidget
{
    Q_OBJECT

public:
    using ItemBuilder = std::function<QList<ViewerMenuEntry>()>;

    explicit ViewerPopupMenuButton(ItemBuilder itemBuilder, QWidget *parent = nullptr);

    void setItemBuilder(ItemBuilder builder) { m_itemBuilder = std::move(builder); }
    void setInitialValue(const QVariant &value) { m_initialValue = value; }
    QVariant initialValue() const { return m_initialValue; }
    // Tooltip of the trigger and accessibility label of the menu.
    void setMenuTooltip(const QString &tooltip);
    void setIcon(char16_t glyph);
    // A trigger widget shown inside the ink well; the button takes ownership.
    void setTrigger(QWidget *trigger);
    void setMenuEnabled(bool enabled);
    bool isMenuEnabled() const { return m_enabled; }
    void setConstraints(const DownwardMenuWidthLimits &constraints) { m_constraints = constraints; }

    bool isMenuOpen() const { return m_open; }
    ViewerDownwardMenu *openMenu() const { return m_menu; }
    // Opens the menu (nothing while it is open or the button is disabled).
    void showMenu();

    QSize sizeHint() const override;

Q_SIGNALS:
    void selected(const QVariant &value);
    void menuOpenChanged(bool open);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Subclasses that draw their own trigger paint it here.
    virtual void paintTrigger(QPainter &painter);

private:
    void openBelowTrigger(const QList<ViewerMenuEntry> &entries);
    void setOpen(bool open);

    ItemBuilder m_itemBuilder;
    QVariant m_initialValue;
    QString m_tooltip;
    char16_t m_icon;
    QWidget *m_trigger = nullptr;
    bool m_enabled = true;
    bool m_open = false;
    bool m_hovered = false;
    DownwardMenuWidthLimits m_constraints;
    QPointer<ViewerDownwardMenu> m_menu;
};

} // namespace korvane
