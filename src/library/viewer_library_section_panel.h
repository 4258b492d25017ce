#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace korvane {

class ViewerTarnelPanel;

// A home section on the flat panel surface: its content is the header and, when expanded, the
// body. While the mouse is over it the panel takes a faint tint of the primary colour, faded
// in and out over 180 ms (at once under reduced motion); a tap that no inner control takes
// calls the tap callback (the section's toggle). Snow of the season may settle on it.
class ViewerLibrarySectionPanel : public QWidget
{
public:
    static constexpr int kTintMilliseconds = 180;
    static constexpr qreal kHoverTintOpacity = 0.07;

    ViewerLibrarySectionPanel(
        QWidget *content, std::function<void()> onTap, QWidget *parent = nullptr);

    bool isHovered() const { return m_hovered; }
    // The tint shown now (transparent when not hovered).
    QColor shownTint() const;

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setHovered(bool hovered);

    std::function<void()> m_onTap;
    QWidget *m_tintLayer = nullptr;
    QVariantAnimation *m_tint = nullptr;
    bool m_hovered = false;
    bool m_pressed = false;
};

} // namespace korvane
