/*
 * Wraps a child widget and paints drag feedback around it, driven by calls from outside rather
 * than by Qt's own drag events. An entry starts the highlight and the hover clock, ticks advance
 * the progress line, and a leave or drop clears both. Entering does not check acceptance itself,
 * so the caller has to ask `accepts` first.
 */
#include "library/viewer_folder_contents_drop_target.h"

#include "base/guarded_call.h"
#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace korvane {

namespace {

constexpr int kFramePadding = 3; // room for the border around the child
constexpr qreal kBorderRadius = 16;
constexpr qreal kFillRadius = 14;
constexpr qreal kProgressInset = 14;

} // namespace

ViewerFolderContentsDropTarget::ViewerFolderContentsDropTarget(
    Options options, QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_child(child)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kFramePadding, kFramePadding, kFramePadding, kFramePadding);
    layout->addWidget(child);
}

bool ViewerFolderContentsDropTarget::accepts(const ViewerGridDragData &data) const
{
    return m_options.canAccept && m_options.canAccept(data);
}

void ViewerFolderContentsDropTarget::dragEnter(qint64 nowMs)
{
    m_highlighted = true;
    // Only a new entry rearms the hover callback; further ticks within the same hover do not
    // repeat it.
    m_completed = false;
    m_hoverStart = nowMs;
    m_progress = 0;
    update();
}

void ViewerFolderContentsDropTarget::dragLeave()
{
    m_highlighted = false;
    m_progress = 0;
    update();
}

void ViewerFolderContentsDropTarget::hoverTick(qint64 nowMs)
{
    if (!m_highlighted || !m_options.onHoverComplete || m_completed) {
        return;
    }
    // With 650 ms to fill, a tick 325 ms after entry gives 0.5; the clamp holds late ticks at 1.
    m_progress = std::clamp(qreal(nowMs - m_hoverStart) / kHoverMilliseconds, 0.0, 1.0);
    update();
    if (m_progress >= 1 && isVisible()) {
        // Marked before the call, so a tick arriving while the callback runs cannot start it
        // twice. The local copy below keeps the function alive even if the callback destroys this
        // widget.
        m_completed = true;
        const auto onHoverComplete = m_options.onHoverComplete;
        guardedCall(logFailure, onHoverComplete);
    }
}

void ViewerFolderContentsDropTarget::drop(const ViewerGridDragData &data)
{
    // The highlight is cleared before `onAccept` runs, since the callback may rebuild the grid
    // around this widget; no member is touched after it.
    m_highlighted = false;
    m_progress = 0;
    update();
    if (accepts(data) && m_options.onAccept) {
        const auto onAccept = m_options.onAccept;
        guardedCall(logFailure, [&] { onAccept(data); });
    }
}

void ViewerFolderContentsDropTarget::paintEvent(QPaintEvent *)
{
    if (!m_highlighted) {
        return;
    }
    const QColor primary = themeOf(this).colorScheme.primary;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Insetting by 1 keeps the 2-pixel border, which is centred on its path, inside the widget.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor glow = primary;
    glow.setAlphaF(0.18);
    painter.setPen(QPen(glow, 4));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(-0.5, -0.5, 0.5, 0.5), kBorderRadius, kBorderRadius);
    QColor fill = primary;
    fill.setAlphaF(0.10);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box.adjusted(2, 2, -2, -2), kFillRadius, kFillRadius);
    painter.setPen(QPen(primary, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box, kBorderRadius, kBorderRadius);
    if (m_options.onHoverComplete) {
        const qreal full = box.width() - 2 * kProgressInset;
        painter.setPen(Qt::NoPen);
        painter.setBrush(primary);
        painter.drawRect(
            QRectF(box.left() + kProgressInset, box.bottom() - 3, full * m_progress, 2));
    }
}

} // namespace korvane
