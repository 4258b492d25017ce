#include "seasonal/tarnel_christmas_launch_decoration.h"

#include <cmath>

namespace korvane {

TarnelChristmasLaunchDecoration::TarnelChristmasLaunchDecoration(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("tarnel-christmas-launch-decoration"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

bool TarnelChristmasLaunchDecoration::isShownAt(qreal progress, bool animated)
{
    if (!std::isfinite(progress) || progress <= firstShown) {
        return false;
    }
    return progress < (animated ? hiddenFromAnimated : hiddenFrom);
}

void TarnelChristmasLaunchDecoration::setFrame(
    qreal progress, const QRectF &ornamentRect, bool animated)
{
    m_progress = progress;
    m_ornamentRect = ornamentRect;
    m_animated = animated;
    update();
}

void TarnelChristmasLaunchDecoration::paintEvent(QPaintEvent *)
{
    if (!isShown()) {
        return;
    }
    // The ornaments themselves are drawn by the seasonal decorations; until then the window
    // shows nothing of its own.
}

} // namespace korvane
