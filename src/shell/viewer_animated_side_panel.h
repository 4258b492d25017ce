#pragma once

#include <QPointer>
#include <QWidget>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace korvane {

// A narrow rail that is always shown, with a wider panel that slides in beside it while the
// owner gives one and slides out when the owner gives none. Opening takes 330 ms and closing
// 230 ms on an ease-out curve; with animations left out by the platform both are instant. A
// closing panel keeps its last content while it slides out and fades, takes no pointer or
// keyboard focus meanwhile, and is dropped once closed. Panels and the rail become children of
// the side panel; a dropped panel is hidden, not deleted, so that its owner may give it again.
class ViewerAnimatedSidePanel : public QWidget
{
public:
    static constexpr int openMilliseconds = 330;
    static constexpr int closeMilliseconds = 230;
    static constexpr int panelGap = 10;
    static constexpr qreal defaultPanelWidth = 272;

    explicit ViewerAnimatedSidePanel(QWidget *parent = nullptr);

    void setRail(QWidget *rail);
    QWidget *rail() const { return m_rail; }
    // The sliding panel; none closes it.
    void setPanel(QWidget *panel);
    QWidget *panel() const { return m_panel; }
    void setPanelWidth(qreal width);
    qreal panelWidth() const { return m_panelWidth; }

    // The panel being drawn: the given one, or while closing the last one given.
    QWidget *shownPanel() const { return m_shownPanel; }
    // How far the panel is shown, 0 to 1, after the curve.
    qreal shownAmount() const;
    // The area beside the rail that holds the shown panel.
    QWidget *panelArea() const { return m_area; }
    // The panel's opacity now: 1 at rest, the shown amount while it slides.
    qreal panelOpacity() const;
    bool isMoving() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void runMotion();
    void motionChanged();
    void placeChildren();
    int railWidth() const;
    bool animationsLeftOut() const;

    QPointer<QWidget> m_rail;
    QPointer<QWidget> m_panel;
    QPointer<QWidget> m_shownPanel;
    qreal m_panelWidth = defaultPanelWidth;
    QWidget *m_area = nullptr;
    QWidget *m_holder = nullptr;
    QGraphicsOpacityEffect *m_fade = nullptr; // only while the panel moves
    QVariantAnimation *m_motion = nullptr; // created when first needed
    qreal m_value = 0;
};

} // namespace korvane
