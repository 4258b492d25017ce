#pragma once

#include "base/async.h"

#include <QRectF>
#include <QWidget>

#include <functional>
#include <memory>

namespace korvane {

class LaunchCornersPicture;

// Seasonal decoration over the launch intro: snow around a clear centre, a string of lights
// along `lightsRect` around the brand mark, fir garlands in the four corners and, with motion,
// a sleigh crossing near the end. Built from the intro's progress (0 to 1) and the animated
// flag; it shows nothing while the progress is at most 0.16 or not finite, nor from 0.86 on
// (0.995 when animated), and takes no pointer input, focus or accessibility.
class TarnelChristmasLaunchDecoration : public QWidget
{
public:
    static constexpr qreal firstShown = 0.16;
    static constexpr qreal hiddenFrom = 0.86;
    static constexpr qreal hiddenFromAnimated = 0.995;

    explicit TarnelChristmasLaunchDecoration(QWidget *parent = nullptr);
    ~TarnelChristmasLaunchDecoration() override;

    static bool isShownAt(qreal progress, bool animated);
    // The fade envelope: up from 16 % to 34 %, held, down from 67 % to 86 %.
    static double strengthAt(double progress);
    // Paints one frame over an area of `size`.
    static void paintFrame(
        QPainter &painter, QSizeF size, double progress, const QRectF &lightsRect, bool animated);
    // The number of flakes over an area `width` wide.
    static int flakeCount(double width);

    void setFrame(qreal progress, const QRectF &lightsRect, bool animated);
    qreal progress() const { return m_progress; }
    QRectF lightsRect() const { return m_lightsRect; }
    bool isAnimated() const { return m_animated; }
    bool isShown() const { return isShownAt(m_progress, m_animated); }
    // Whether the corner garlands' pictures for the current size and pixel ratio are drawn.
    bool hasCornerPictures() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    using CornersPainter = std::function<void(QPainter &, QSizeF, double)>;
    // paintFrame with the corner garlands painted by `corners`: on screen they are put down as
    // pictures kept from frame to frame.
    static void paintFrameWith(QPainter &painter, QSizeF size, double progress,
        const QRectF &lightsRect, bool animated, const CornersPainter &corners);

    // Draws the corner garlands' pictures for the current size in the background, unless they
    // are drawn or being drawn.
    void prepareCorners();

    std::unique_ptr<LaunchCornersPicture> m_corners;
    GenerationTicket m_cornersTicket;
    QSizeF m_cornersAsked;
    qreal m_cornersAskedRatio = 0;
    qreal m_progress = 0;
    QRectF m_lightsRect;
    bool m_animated = false;
};

} // namespace korvane
