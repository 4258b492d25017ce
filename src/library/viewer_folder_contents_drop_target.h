#pragma once

#include "library/viewer_grid_drop_rules.h"

#include <QWidget>

#include <functional>

namespace korvane {

// A place inside the project grid where dragged photos or folders may land: it wraps its child,
// asks `canAccept` when a drag comes over it, shows a primary border and fill while an accepted
// drag is over it and, when `onHoverComplete` is given, a progress line that fills in 650 ms of
// hovering and then calls it once. A drop asks `canAccept` again before `onAccept`, so inputs
// that changed during the drag decide. The grid's drag controller drives it with its clock.
class ViewerFolderContentsDropTarget : public QWidget
{
public:
    static constexpr qint64 kHoverMilliseconds = 650;

    struct Options
    {
        std::function<bool(const ViewerGridDragData &)> canAccept;
        std::function<void(const ViewerGridDragData &)> onAccept;
        std::function<void()> onHoverComplete{}; // optional
    };

    ViewerFolderContentsDropTarget(Options options, QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    bool accepts(const ViewerGridDragData &data) const;
    bool isHighlighted() const { return m_highlighted; }
    qreal hoverProgress() const { return m_progress; }

    // Called by the drag controller, with its clock's time in milliseconds.
    void dragEnter(qint64 nowMs);
    void dragLeave();
    void hoverTick(qint64 nowMs);
    void drop(const ViewerGridDragData &data);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Options m_options;
    QWidget *m_child;
    bool m_highlighted = false;
    bool m_completed = false;
    qint64 m_hoverStart = 0;
    qreal m_progress = 0;
};

} // namespace korvane
