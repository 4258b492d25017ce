#pragma once

#include <QPixmap>
#include <QWidget>

class QPainter;

namespace korvane {

// The app-wide backdrop behind every screen: in the light theme a warm horizontal gradient, a
// 32-pixel grid and two amber glows; in the dark theme a flat diagonal gradient. The outer
// widget ("viewer-tarnel-backdrop") paints the solid layer, its stack
// ("viewer-tarnel-warm-amber-backdrop") the rest and holds the child.
class ViewerTarnelBackdrop : public QWidget
{
public:
    static constexpr int gridSpacing = 32;
    static constexpr int strongLineEvery = 4;

    explicit ViewerTarnelBackdrop(QWidget *parent = nullptr);

    // The screen tree in front of the backdrop; the backdrop takes ownership.
    void setChild(QWidget *child);
    QWidget *child() const { return m_child; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_stack = nullptr;
    QWidget *m_child = nullptr;
};

// The grid of the light backdrop over an area of `size`.
void paintTarnelGrid(QPainter &painter, const QSizeF &size);
// A glow: a disc of `diameter` in `box` with a radial gradient from `opacity` at the centre
// through 0.22 of it halfway to transparent at the edge.
void paintTarnelGlow(QPainter &painter, const QRectF &box, const QColor &color, qreal opacity);

} // namespace korvane
