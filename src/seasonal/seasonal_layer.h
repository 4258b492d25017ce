#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

namespace korvane {

class SeasonalUnderlay;

// One painted layer of a decoration: takes no pointer input or focus, draws with the
// function it is given in its own coordinates.
//
// Layers lie over the page, so the page's own repaints below them repaint them too. A layer
// whose look has not changed since it was last painted puts down a picture of itself, drawn
// once, instead of drawing again: its owner tells it of every change with `lookChanged`, and
// while it changes on every frame it draws directly.
class SeasonalLayer : public QWidget
{
public:
    using Paint = std::function<void(QPainter &painter, QSizeF size)>;

    SeasonalLayer(const QString &key, Paint paint, QWidget *parent);

    // What the paint function draws changed: repaints `area` (the whole layer when empty).
    void lookChanged(const QRect &area = {});
    // What it draws changed, and the window shows it already (composed over `underlay`): the
    // next paint draws again instead of putting down the picture of the old look.
    void lookShown();
    // Keeps what lies below the layer in `underlay` whenever Qt paints it (the lowest layer of
    // those composed over it).
    void keepUnderlayIn(SeasonalUnderlay *underlay) { m_underlay = underlay; }
    // Where the paint function may draw, in the layer's coordinates: the whole layer unless
    // told. Frames composed below the layer leave what it draws alone only outside it.
    void setDrawnArea(const QRect &area) { m_drawnArea = area; }
    QRect drawnArea() const { return m_drawnArea.isNull() ? rect() : m_drawnArea & rect(); }
    // Whether the last paint put down the kept picture (for tests).
    bool paintedFromPicture() const { return m_paintedFromPicture; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const QImage &picture();

    Paint m_paint;
    SeasonalUnderlay *m_underlay = nullptr;
    QRect m_drawnArea;
    QImage m_picture;
    bool m_changed = true; // since the last paint
    bool m_paintedFromPicture = false;
};

} // namespace korvane
