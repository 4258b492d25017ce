/*
 * Paints the launch intro's decoration as a function of progress, so a frame needs no state from
 * the one before. setFrame stores the inputs and asks for a repaint; paintEvent and the static
 * paintFrame share paintFrameWith and differ only in how the corner garlands are put down. On
 * screen these come from pictures drawn in the background for one size and pixel ratio, with
 * direct painting until they are ready. Snow, garlands and lights share one fade strength, while
 * the sleigh follows its own span of progress.
 */
#include "seasonal/tarnel_christmas_launch_decoration.h"

#include "base/async.h"
#include "seasonal/launch_decoration_parts.h"
#include "seasonal/seasonal_paint.h"
#include "seasonal/winter_palette.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

// Smooth step from 0 at `a` to 1 at `b`, flat at both ends; `a` must be below `b`. With 0.16 and
// 0.34, progress 0.25 gives t = 0.5 and a result of 0.5.
double ease(double progress, double a, double b)
{
    const double t = std::clamp((progress - a) / (b - a), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// std::fmod keeps the sign of x, so a negative remainder is lifted by m: -3 over 10 gives 7. m
// must be positive.
double positiveModulo(double x, double m)
{
    const double r = std::fmod(x, m);
    return r < 0 ? r + m : r;
}

// Places each flake from its index and the progress alone, so the same inputs give the same
// picture. Without animation the progress counts as 0 and the flakes rest at their starting
// heights.
void paintSnow(QPainter &painter, QSizeF size, const QRectF &clear, double progress, bool animated,
    double strength)
{
    const double width = size.width();
    const double height = size.height();
    const int n = TarnelChristmasLaunchDecoration::flakeCount(width);
    const double p = animated ? progress : 0;
    for (int i = 0; i < n; ++i) {
        // Scatters the starting heights: flakes 0, 1 and 2 get 31/211, 104/211 and 177/211. As 211
        // is prime and there are at most 58 flakes, no two share a value.
        const double r = ((73 * i + 31) % 211) / 211.0;
        double x = 10 + (i + 0.5) / n * (width - 20);
        if (animated) {
            x += 14 * std::sin(3.2 * p + 2.1 * i);
        }
        const int k = i % 5;
        // Over a full run a flake falls 55 to 111 pixels, depending on k. The path is 20 longer
        // than the area and starts 10 above it, so the wrap from bottom to top happens out of
        // sight.
        const double y = positiveModulo(r * (height + 20) + (55 + 14 * k) * p, height + 20) - 10;
        // Largest distance beyond a side of the clear rectangle, negative inside it. Flakes inside
        // vanish, and one 9 pixels to the left is at half strength; full strength begins at 18.
        const double outside =
            std::max({ clear.left() - x, x - clear.right(), clear.top() - y, y - clear.bottom() });
        const double c = std::clamp(outside / 18, 0.0, 1.0);
        // Fades flakes over the last 12 pixels at the top and bottom, so none pops in or out at an
        // edge.
        const double f = std::clamp(std::min(y, height - y) / 12, 0.0, 1.0);
        const double a = c * strength * f;
        if (a <= 0) {
            continue;
        }
        const double s = 1.35 + 0.38 * k;
        if (k != 0) {
            fillDisc(painter, QPointF(x, y), s + 0.55, seasonalColor(winterSlate, 0.45 * a));
            fillDisc(
                painter, QPointF(x - 0.16, y - 0.2), s, seasonalColor(winterSnowWhite, 0.91 * a));
            continue;
        }
        // Every fifth flake (k = 0) is a six-armed crystal: three lines through its centre, 60
        // degrees apart, 0.866 being the cosine of 30 degrees.
        const double l = s + 2.1;
        const QColor crystal = seasonalColor(winterSlate, 0.64 * a);
        strokeLine(painter, QPointF(x, y - l), QPointF(x, y + l), crystal, 0.85);
        strokeLine(painter, QPointF(x - 0.866 * l, y - l / 2), QPointF(x + 0.866 * l, y + l / 2),
            crystal, 0.85);
        strokeLine(painter, QPointF(x - 0.866 * l, y + l / 2), QPointF(x + 0.866 * l, y - l / 2),
            crystal, 0.85);
    }
}

} // namespace

TarnelChristmasLaunchDecoration::TarnelChristmasLaunchDecoration(QWidget *parent)
    : QWidget(parent)
    , m_corners(std::make_unique<LaunchCornersPicture>())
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

double TarnelChristmasLaunchDecoration::strengthAt(double progress)
{
    // The rise and the fall are multiplied, which works as a plateau because the rise has reached
    // 1 before the fall starts: 0.5 at progress 0.25, 1 from 0.34 to 0.67, 0.5 again at 0.765.
    return ease(progress, 0.16, 0.34) * (1 - ease(progress, 0.67, 0.86));
}

int TarnelChristmasLaunchDecoration::flakeCount(double width)
{
    // One flake per 23 pixels of width: 1000 gives 43. The lower bound also keeps paintSnow from
    // dividing by zero.
    return std::clamp(int(std::round(width / 23)), 24, 58);
}

void TarnelChristmasLaunchDecoration::paintFrame(
    QPainter &painter, QSizeF size, double progress, const QRectF &lightsRect, bool animated)
{
    paintFrameWith(painter, size, progress, lightsRect, animated,
        [](QPainter &p, QSizeF area, double strength) {
            paintTarnelChristmasLaunchCorners(p, area, strength);
        });
}

void TarnelChristmasLaunchDecoration::paintFrameWith(QPainter &painter, QSizeF size,
    double progress, const QRectF &lightsRect, bool animated, const CornersPainter &corners)
{
    // Written as negated comparisons so that a NaN size is rejected too.
    if (!(size.width() > 0) || !(size.height() > 0) || !std::isfinite(progress)) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double e = strengthAt(progress);
    if (e > 0) {
        // The centre kept free of snow, capped in both directions: an area of 1000 by 800 leaves
        // 492 by 260 clear, starting at (254, 270).
        const QSizeF clearSize(
            std::min(0.78 * size.width(), 492.0), std::min(0.7 * size.height(), 260.0));
        const QRectF clear(QPointF((size.width() - clearSize.width()) / 2,
                               (size.height() - clearSize.height()) / 2),
            clearSize);
        paintSnow(painter, size, clear, progress, animated, e);
        corners(painter, size, e);
        if (lightsRect.left() < lightsRect.right() && lightsRect.top() < lightsRect.bottom()) {
            paintTarnelChristmasLaunchLights(painter, lightsRect, animated, progress, e);
        }
    }
    // Stands outside the strength test because the sleigh is still crossing after the fade has
    // ended at 0.86. Its own progress runs from 0 to 1 over this span, so 0.7725 is halfway.
    if (animated && progress > 0.55 && progress < 0.995) {
        paintTarnelChristmasLaunchSleigh(painter, size, (progress - 0.55) / 0.445);
    }
    painter.restore();
}

void TarnelChristmasLaunchDecoration::setFrame(
    qreal progress, const QRectF &lightsRect, bool animated)
{
    // Compared before the fields are overwritten; an unchanged frame costs no repaint.
    const bool same =
        progress == m_progress && lightsRect == m_lightsRect && animated == m_animated;
    m_progress = progress;
    m_lightsRect = lightsRect;
    m_animated = animated;
    if (!same) {
        update();
    }
}

bool TarnelChristmasLaunchDecoration::hasCornerPictures() const
{
    return m_corners->fits(size(), devicePixelRatioF());
}

void TarnelChristmasLaunchDecoration::prepareCorners()
{
    const QSizeF area = size();
    const qreal ratio = devicePixelRatioF();
    // paintEvent calls this for each frame painted without pictures, so the size and ratio last
    // asked for are remembered to keep one drawing from being started again and again.
    if (m_corners->fits(area, ratio) || (area == m_cornersAsked && ratio == m_cornersAskedRatio)) {
        return;
    }
    m_cornersAsked = area;
    m_cornersAskedRatio = ratio;
    // Drawn away from the UI thread: the garlands take tens of milliseconds to draw, and the
    // decoration is laid well before it first shows.
    const quint64 ticket = m_cornersTicket.next();
    // The job gets copies of the size and ratio and does not touch the widget. The ticket drops a
    // result that a later request has overtaken, for instance after a resize while drawing.
    deliverTo(this, runInBackground([area, ratio] { return LaunchCornersPicture(area, ratio); }),
        [this, ticket](LaunchCornersPicture pictures) {
            if (m_cornersTicket.isCurrent(ticket)) {
                *m_corners = std::move(pictures);
                update();
            }
        });
}

void TarnelChristmasLaunchDecoration::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    prepareCorners();
}

void TarnelChristmasLaunchDecoration::paintEvent(QPaintEvent *)
{
    if (!isShown()) {
        return;
    }
    QPainter painter(this);
    paintFrameWith(painter, size(), m_progress, m_lightsRect, m_animated,
        [this](QPainter &p, QSizeF area, double strength) {
            // Read at paint time, since the pixel ratio can change without a resize; the pictures
            // then no longer fit and new ones are requested below.
            const qreal ratio = devicePixelRatioF();
            if (m_corners->fits(area, ratio)) {
                m_corners->paint(p, area, strength, ratio);
                return;
            }
            // Until the pictures for this size are drawn, the garlands are painted in place:
            // the same picture.
            prepareCorners();
            paintTarnelChristmasLaunchCorners(p, area, strength);
        });
}

// Defined here because the header only forward-declares LaunchCornersPicture, and unique_ptr needs
// the complete type to delete it.
TarnelChristmasLaunchDecoration::~TarnelChristmasLaunchDecoration() = default;

} // namespace korvane
