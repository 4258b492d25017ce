/*
 * Draws an on/off switch and turns a click into a request. A click reaches nextCheckState(), which
 * emits flipRequested() with the opposite state and changes nothing itself. The painting reads
 * isChecked(), so the thumb moves only after the owner calls setChecked().
 */
#include "review/screens/viewer_notification_switch.h"

#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"

#include <QPainter>

namespace korvane {

namespace {

constexpr int kTrackWidth = 52;
constexpr int kTrackHeight = 32;

} // namespace

ViewerNotificationSwitch::ViewerNotificationSwitch(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

QSize ViewerNotificationSwitch::sizeHint() const
{
    // Two units of room on each side of the track, 56 by 36 in all, hold the focus ring: its path
    // runs 1 outside the track and its pen is 2 wide.
    return QSize(kTrackWidth + 4, kTrackHeight + 4);
}

void ViewerNotificationSwitch::nextCheckState()
{
    Q_EMIT flipRequested(!isChecked()); // the state itself changes only when confirmed
}

void ViewerNotificationSwitch::paintEvent(QPaintEvent *)
{
    const ColorScheme &scheme = themeOf(this).colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(
        (width() - kTrackWidth) / 2.0, (height() - kTrackHeight) / 2.0, kTrackWidth, kTrackHeight);
    const bool on = isChecked();
    QColor trackColor = on ? scheme.primary : scheme.surfaceContainerHighest;
    QColor border = on ? scheme.primary : scheme.outline;
    QColor thumb = on ? scheme.onPrimary : scheme.outline;
    if (!isEnabled()) {
        trackColor.setAlphaF(on ? 0.12 : 0.12);
        border.setAlphaF(0.12);
        thumb = scheme.onSurface;
        thumb.setAlphaF(on ? 0.38 : 0.38);
    }
    painter.setPen(QPen(border, 2));
    painter.setBrush(trackColor);
    // The pen straddles its path, so the inset of 1 keeps the border of width 2 inside the track.
    painter.drawRoundedRect(track.adjusted(1, 1, -1, -1), kTrackHeight / 2.0, kTrackHeight / 2.0);
    const qreal diameter = on ? 24 : 16;
    // Sixteen is half the track height, which centres the thumb in the track's round end.
    const qreal centreX = on ? track.right() - 16 : track.left() + 16;
    painter.setPen(Qt::NoPen);
    painter.setBrush(thumb);
    painter.drawEllipse(QPointF(centreX, track.center().y()), diameter / 2, diameter / 2);
    if (hasFocus()) {
        painter.setPen(QPen(scheme.primary, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(
            track.adjusted(-1, -1, 1, 1), kTrackHeight / 2.0 + 2, kTrackHeight / 2.0 + 2);
    }
}

} // namespace korvane
