#pragma once

#include "look/tarnel_decoration.h"

#include <QMargins>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace korvane {

class TarnelEdgeOverlay;
class TarnelShadowCaster;

// The one surface every screen is built from: a rounded box on the backdrop, raised, inset,
// relief or a flat base plate. Its shadows reach beyond its own rectangle (drawn by a widget
// stacked under it, see markTarnelShadowHost); inset and relief surfaces carry an inner edge in
// front of their content. Every change of the look animates over 140 ms, instantly under reduced
// motion. The dark variant is flat.
class ViewerTarnelSurface : public QWidget
{
public:
    static constexpr int transitionMilliseconds = 140;

    explicit ViewerTarnelSurface(QWidget *parent = nullptr);
    ~ViewerTarnelSurface() override;

    // The content, laid out inside `padding`; the surface takes ownership.
    void setChild(QWidget *child);
    QWidget *child() const { return m_child; }
    void setPadding(const QMargins &padding);

    const TarnelSurfaceLook &look() const { return m_look; }
    void setLook(const TarnelSurfaceLook &look);
    void setElevation(ViewerTarnelElevation elevation);
    void setRadius(qreal radius);
    void setHighlighted(bool highlighted);
    void setSelected(bool selected);
    void setEmphasized(bool emphasized);
    void setFillOpacity(std::optional<qreal> opacity);
    void setDepth(qreal depth);

    // The decoration for the current look and theme, and the one shown at this moment.
    TarnelDecoration targetDecoration() const;
    const TarnelDecoration &shownDecoration() const { return m_shown; }
    // The look shown is the target one: no change of look is under way.
    bool isSettled() const;

    void setVisible(bool visible) override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void updateEdgeOverlay();
    void followWithShadow();
    const QPixmap &cachedBox();

    TarnelSurfaceLook m_look;
    TarnelDecoration m_from;
    TarnelDecoration m_shown;
    TarnelDecoration m_target;
    QWidget *m_child = nullptr;
    TarnelEdgeOverlay *m_edge = nullptr;
    QPointer<TarnelShadowCaster> m_shadow; // a sibling under the surface; none without a parent
    QVariantAnimation *m_transition = nullptr;
    QPixmap m_box; // the settled box's picture, shared with equal surfaces
    QSize m_boxSize;
    qreal m_boxRatio = 0;
    TarnelDecoration m_boxDecoration;
};

// A flat base plate with radius 20 and no flags.
class ViewerTarnelPanel : public ViewerTarnelSurface
{
public:
    explicit ViewerTarnelPanel(QWidget *parent = nullptr);
};

// Makes `host` hold the shadows of the surfaces inside it, under its child that holds each
// surface, so that containers between them do not cut the shadows off at their edges. The
// containers must not paint a background of their own.
void markTarnelShadowHost(QWidget *host);

// Paints a decoration's fill and border (not its shadows) into `box`.
void paintTarnelBox(QPainter &painter, const QRectF &box, const TarnelDecoration &decoration);

} // namespace korvane
