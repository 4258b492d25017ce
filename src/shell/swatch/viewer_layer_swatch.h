#pragma once

#include <QColor>
#include <QPoint>
#include <QWidget>

#include <functional>

class QTimer;
class QVariantAnimation;

namespace korvane {

// What a layer swatch shows and reports; replaced on every rebuild of the layer rail.
struct ViewerLayerSwatchConfig
{
    QString layerId;
    QString name;
    QColor color; // the layer's colour at its opacity
    int elementCount = 0; // lines, areas, text notes and markers on the layer
    bool isolated = false; // the layer shown alone
    bool visible = false;
    std::function<void()> onToggle; // show or hide the layer
    std::function<void()> onDoubleTap; // isolate, or end the isolation
    std::function<void()> onEditLayer; // empty without edit rights
    std::function<void(QPoint globalPosition)> onMenu;
};

// The swatch's look for its state: emphasised while visible or isolated, grown while
// emphasised, hovered or showing its keyboard focus, never grown under reduced motion.
struct ViewerLayerSwatchLook
{
    bool emphasized = false;
    qreal scale = 1.0;

    bool operator==(const ViewerLayerSwatchLook &) const = default;
};

ViewerLayerSwatchLook viewerLayerSwatchLook(
    bool visible, bool isolated, bool hovered, bool focusHighlight, bool reduceMotion);
// Four lines: name and element count, then what a click, a double click and a right click do.
QString viewerLayerSwatchTooltip(
    const QString &name, int elementCount, bool visible, bool isolated);

// One layer in the layer rail: a 26 px rounded square of the layer's colour in a 36 px hit
// area. It only reports gestures: a click takes the focus and toggles, a double click
// isolates, a right click asks for the menu at the pointer, a long press edits (with edit
// rights); Enter or Space toggle without moving the focus, Shift+F10 or the menu key edit.
// A click waits out the double-click interval, so a double click never toggles as well.
class ViewerLayerSwatch : public QWidget
{
public:
    static constexpr int kHitSize = 36;
    static constexpr int kSquareSize = 26;
    static constexpr int kAnimationMilliseconds = 160;
    static constexpr int kLongPressMilliseconds = 500;

    explicit ViewerLayerSwatch(ViewerLayerSwatchConfig config, QWidget *parent = nullptr);

    const ViewerLayerSwatchConfig &config() const { return m_config; }
    ViewerLayerSwatchLook look() const;
    qreal shownScale() const { return m_scale; }
    bool isHovered() const { return m_hovered; }
    bool showsFocusHighlight() const { return m_focusHighlight; }
    // A click waiting to tell itself from a double click.
    bool hasPendingClick() const;
    // Runs a waiting click now (the double-click interval ran out).
    void firePendingClick();
    // A held press reached the long-press time.
    void fireLongPress();

    QSize sizeHint() const override { return { kHitSize, kHitSize }; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void refreshLook();
    void openMenuIntent();

    ViewerLayerSwatchConfig m_config;
    bool m_hovered = false;
    bool m_focusHighlight = false;
    bool m_longPressed = false;
    bool m_doubleClicked = false;
    QPoint m_pressPosition;
    qreal m_scale = 1.0;
    QTimer *m_clickTimer = nullptr;
    QTimer *m_longPressTimer = nullptr;
    QVariantAnimation *m_animation = nullptr;
};

} // namespace korvane
