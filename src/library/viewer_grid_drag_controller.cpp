/*
 * Tracks one drag at a time from begin to release or stop. While it runs, an application-wide
 * event filter turns mouse moves into move, a left release into release and Escape into stop. move
 * places the picture, switches the current target and sets the scroll step; the timer's tick
 * scrolls by that step and reports the time to the target, so both go on while the pointer rests.
 * Target, picture and scroll area are held by QPointer and become null if deleted during a drag.
 */
#include "library/viewer_grid_drag_controller.h"

#include "library/viewer_folder_contents_drop_target.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace korvane {

namespace {

constexpr qreal kEdgeBand = 64; // pixels from an edge where auto-scroll starts
constexpr qreal kMaximumStep = 18; // pixels per tick at the very edge

} // namespace

ViewerGridClock viewerGridSystemClock()
{
    return [] {
        static QElapsedTimer clock = [] {
            QElapsedTimer started;
            started.start();
            return started;
        }();
        return clock.elapsed();
    };
}

// Grows linearly from the inner edge of a band to the border: at y = 16 it is -18 * 48 / 64 =
// -13.5, and at 568 in a body of 600 it is 18 * 32 / 64 = 9. The clamp holds it at 18 beyond the
// border.
qreal viewerGridAutoScrollStep(qreal y, qreal height)
{
    if (y < kEdgeBand) {
        return -kMaximumStep * std::clamp((kEdgeBand - y) / kEdgeBand, 0.0, 1.0);
    }
    if (y > height - kEdgeBand) {
        return kMaximumStep * std::clamp((y - (height - kEdgeBand)) / kEdgeBand, 0.0, 1.0);
    }
    return 0;
}

ViewerGridDragController::ViewerGridDragController(
    QWidget *host, ViewerGridClock clock, QObject *parent)
    : QObject(parent)
    , m_host(host)
    , m_clock(clock ? std::move(clock) : viewerGridSystemClock())
{
}

ViewerGridDragController::~ViewerGridDragController()
{
    if (m_active) {
        qApp->removeEventFilter(this);
    }
    // The picture is a child of the host, not of the controller, so it is deleted here; the
    // pointer is null if the host went first.
    delete m_picture;
}

bool ViewerGridDragController::isTimerRunning() const
{
    return m_timer && m_timer->isActive();
}

void ViewerGridDragController::begin(
    ViewerGridDragData data, QWidget *picture, QPoint hotspot, QPoint globalPos)
{
    // Ends a drag still running, with its onEnded call, before the new data is stored.
    stop();
    m_data = std::move(data);
    m_active = true;
    m_hotspot = hotspot;
    m_picture = picture;
    if (picture) {
        picture->setParent(m_host);
        // childAt passes over widgets with this attribute, so the picture does not hide the
        // targets beneath it.
        picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        picture->show();
        picture->raise();
    }
    qApp->installEventFilter(this);
    move(globalPos);
}

void ViewerGridDragController::move(QPoint globalPos)
{
    if (!m_active) {
        return;
    }
    if (m_picture) {
        m_picture->move(m_host->mapFromGlobal(globalPos) - m_hotspot);
        m_picture->raise();
    }
    setTarget(targetAt(globalPos));
    updateAutoScroll(globalPos);
}

void ViewerGridDragController::release(QPoint globalPos)
{
    if (!m_active) {
        return;
    }
    setTarget(targetAt(globalPos));
    // stop clears the target and the data, so both are kept here. With m_target set to null first,
    // stop sends no dragLeave to a target about to get the drop. The drop comes last, when the
    // drag is over, and the QPointer covers a target deleted by the onEnded callback.
    QPointer<ViewerFolderContentsDropTarget> target = m_target;
    const ViewerGridDragData data = m_data;
    m_target = nullptr;
    stop();
    if (target) {
        target->drop(data);
    }
}

void ViewerGridDragController::stop()
{
    const bool wasActive = m_active;
    if (m_timer) {
        m_timer->stop();
    }
    m_step = 0;
    setTarget(nullptr);
    if (m_active) {
        qApp->removeEventFilter(this);
    }
    m_active = false;
    m_data = std::monostate{};
    delete m_picture;
    // Called last, so the callback sees an idle controller; a stop without a drag does not call
    // it.
    if (wasActive && m_onEnded) {
        m_onEnded();
    }
}

void ViewerGridDragController::tick()
{
    if (!m_active) {
        return;
    }
    if (m_target) {
        m_target->hoverTick(m_clock());
    }
    if (!m_scroll || m_step == 0 || !m_host->isVisible()) {
        return;
    }
    QScrollBar *bar = m_scroll->verticalScrollBar();
    // The bar holds whole pixels, so m_offset keeps the fraction: a step of 0.28 from 100 gives
    // 100.28 and then 100.56, and the bar moves to 101 on the second tick.
    if (qRound(m_offset) != bar->value()) {
        m_offset = bar->value(); // someone else scrolled
    }
    m_offset = std::clamp(m_offset + m_step, qreal(bar->minimum()), qreal(bar->maximum()));
    bar->setValue(qRound(m_offset));
}

ViewerFolderContentsDropTarget *ViewerGridDragController::targetAt(QPoint globalPos) const
{
    QWidget *window = m_host->window();
    QWidget *under = window->childAt(window->mapFromGlobal(globalPos));
    for (QWidget *at = under; at; at = at->parentWidget()) {
        if (auto *target = dynamic_cast<ViewerFolderContentsDropTarget *>(at)) {
            if (target->isVisible() && target->accepts(m_data)) {
                return target; // the innermost that accepts; those further out are not asked
            }
        }
        if (at == m_host) {
            break;
        }
    }
    return nullptr;
}

void ViewerGridDragController::setTarget(ViewerFolderContentsDropTarget *target)
{
    // Moves within one target end here, so dragEnter comes once per entry.
    if (target == m_target) {
        return;
    }
    if (m_target) {
        m_target->dragLeave();
    }
    m_target = target;
    if (m_target) {
        m_target->dragEnter(m_clock());
    }
}

void ViewerGridDragController::updateAutoScroll(QPoint globalPos)
{
    if (!m_scroll || !m_scroll->isVisible()) {
        return;
    }
    QWidget *body = m_scroll->viewport();
    const qreal y = body->mapFromGlobal(globalPos).y();
    m_step = viewerGridAutoScrollStep(y, body->height());
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setInterval(kTickMilliseconds);
        connect(m_timer, &QTimer::timeout, this, [this] { tick(); });
    }
    // The timer keeps running at step 0, because it also feeds hoverTick.
    if (!m_timer->isActive()) {
        m_offset = m_scroll->verticalScrollBar()->value();
        m_timer->start();
    }
}

bool ViewerGridDragController::eventFilter(QObject *watched, QEvent *event)
{
    // Qt passes mouse and key input to the window object before the widget; acting on widgets
    // alone keeps an event from being handled twice.
    if (!m_active || !watched->isWidgetType()) {
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseMove:
        move(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
        return true;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            release(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
            return true;
        }
        return false;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            stop();
            return true;
        }
        return false;
    default:
        return false;
    }
}

} // namespace korvane
