#pragma once

#include "look/viewer_tarnel_surface.h"

#include <QColor>
#include <QString>

#include <functional>

class QPainter;

namespace korvane {

// Draws a top-bar icon centred in `box`. `color` is the button's icon colour for its state; an
// icon with a colour of its own may ignore it. Badges are drawn by the icon too.
using ViewerTopbarIcon = std::function<void(QPainter &, const QRectF &box, const QColor &color)>;

// A Material Icons glyph at the top bar's icon size.
ViewerTopbarIcon materialTopbarIcon(char16_t glyph);

// What the page gives a top-bar button on every rebuild. No `onPressed` means disabled.
struct ViewerTopbarActionButtonConfig
{
    QString surfaceKey;
    QString buttonKey;
    QString tooltip; // also the accessible name
    std::function<void()> onPressed;
    ViewerTopbarIcon icon;
    bool selected = false; // the active edit mode, the open-file button
};

// The square icon button of the page's top bar: a 48 by 48 surface that gives all the feedback
// (raised, inset while selected or pressed, deeper when hovered or focused) around a flat
// button that takes the pointer and the keyboard. While disabled it shows no hover, focus or
// press, whatever happened before. It is the surface itself, so that the surface's shadows
// reach into the top bar around it.
class ViewerTopbarActionButton : public ViewerTarnelSurface
{
public:
    static constexpr int side = 48;
    static constexpr qreal radius = 18;
    static constexpr qreal iconSize = 20;
    static constexpr qreal disabledIconAlpha = 0.42;

    explicit ViewerTopbarActionButton(QWidget *parent = nullptr);
    explicit ViewerTopbarActionButton(
        ViewerTopbarActionButtonConfig config, QWidget *parent = nullptr);

    void setConfig(ViewerTopbarActionButtonConfig config);
    const ViewerTopbarActionButtonConfig &config() const { return m_config; }

    bool isActionEnabled() const { return bool(m_config.onPressed); }
    // The feedback flags as drawn: all false while disabled.
    bool isHovered() const { return isActionEnabled() && m_hovered; }
    bool isFocused() const { return isActionEnabled() && m_focused; }
    bool isPressed() const { return isActionEnabled() && m_pressed; }
    QColor iconColor() const;

    const ViewerTarnelSurface *surface() const { return this; }
    QWidget *button() const;

    QSize sizeHint() const override { return { side, side }; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class InnerButton;

    void setHovered(bool hovered);
    void setFocused(bool focused);
    void setPressed(bool pressed);
    void refresh();

    ViewerTopbarActionButtonConfig m_config;
    bool m_hovered = false;
    bool m_focused = false;
    bool m_pressed = false;
    InnerButton *m_button = nullptr;
};

} // namespace korvane
