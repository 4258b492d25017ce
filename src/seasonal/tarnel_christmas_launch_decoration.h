#pragma once

#include <QRectF>
#include <QWidget>

namespace korvane {

// Seasonal ornaments over the launch intro. Built from the intro's progress (0 to 1), the
// rectangle around the intro's centre where the ornaments gather, and the animated flag. It
// shows nothing while the progress is at most 0.16 or not finite, nor from 0.86 on (0.995 when
// animated), and takes no pointer input.
class TarnelChristmasLaunchDecoration : public QWidget
{
public:
    static constexpr qreal firstShown = 0.16;
    static constexpr qreal hiddenFrom = 0.86;
    static constexpr qreal hiddenFromAnimated = 0.995;

    explicit TarnelChristmasLaunchDecoration(QWidget *parent = nullptr);

    static bool isShownAt(qreal progress, bool animated);

    void setFrame(qreal progress, const QRectF &ornamentRect, bool animated);
    qreal progress() const { return m_progress; }
    QRectF ornamentRect() const { return m_ornamentRect; }
    bool isAnimated() const { return m_animated; }
    bool isShown() const { return isShownAt(m_progress, m_animated); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_progress = 0;
    QRectF m_ornamentRect;
    bool m_animated = false;
};

} // namespace korvane
