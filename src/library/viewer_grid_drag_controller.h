#pragma once

#include "library/viewer_folder_contents_drop_target.h"
#include "library/viewer_grid_drop_rules.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QScrollArea>

#include <functional>

class QTimer;

namespace korvane {

// Milliseconds of a monotonic clock; tests give a fake one.
using ViewerGridClock = std::function<qint64()>;
ViewerGridClock viewerGridSystemClock();

// The auto-scroll step in pixels per tick for a pointer `y` pixels below the top of a body
// `height` pixels high: up to 18 px within 64 px of either edge, else 0.
qreal viewerGridAutoScrollStep(qreal y, qreal height);

// Runs the drags inside the project grid with the mouse, not the platform's drag loop (which
// cannot be driven offscreen): a source begins a drag with its data and picture; from then on
// the controller watches every mouse move and release of the application, moves the picture,
// finds the innermost drop target under the pointer that accepts the data, and scrolls the
// body near its edges on a 20 ms timer. A release drops on that target; Escape cancels.
class ViewerGridDragController : public QObject
{
public:
    static constexpr int kTickMilliseconds = 20;

    ViewerGridDragController(QWidget *host, ViewerGridClock clock, QObject *parent = nullptr);
    ~ViewerGridDragController() override;

    // The body that auto-scroll moves.
    void setScrollArea(QScrollArea *scroll) { m_scroll = scroll; }
    // Called once a drag has ended, dropped or not.
    void setOnEnded(std::function<void()> onEnded) { m_onEnded = std::move(onEnded); }

    // Starts a drag; `picture` (owned from now on, shown over the host) keeps `hotspot` under
    // the pointer.
    void begin(ViewerGridDragData data, QWidget *picture, QPoint hotspot, QPoint globalPos);
    void move(QPoint globalPos);
    void release(QPoint globalPos);
    // Ends without a drop.
    void stop();
    // One tick of the timer: auto-scroll and the hover progress of the target under the drag.
    void tick();

    bool isActive() const { return m_active; }
    const ViewerGridDragData &data() const { return m_data; }
    qreal step() const { return m_step; }
    bool isTimerRunning() const;
    ViewerFolderContentsDropTarget *target() const { return m_target; }
    QWidget *picture() const { return m_picture; }
    qreal scrollOffset() const { return m_offset; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ViewerFolderContentsDropTarget *targetAt(QPoint globalPos) const;
    void updateAutoScroll(QPoint globalPos);
    void setTarget(ViewerFolderContentsDropTarget *target);

    QWidget *m_host;
    ViewerGridClock m_clock;
    QPointer<QScrollArea> m_scroll;
    std::function<void()> m_onEnded;
    ViewerGridDragData m_data;
    QPointer<QWidget> m_picture;
    QPoint m_hotspot;
    QPointer<ViewerFolderContentsDropTarget> m_target;
    QTimer *m_timer = nullptr;
    bool m_active = false;
    qreal m_step = 0;
    qreal m_offset = 0;
};

} // namespace korvane
