#pragma once

#include "base/guarded_call.h"

#include <utility>

class QWidget;

namespace korvane {

struct CanvasViewGeometry;
struct KorvaneViewerCanvasInputs;

// What the photo view offers its tools: its inputs, its geometry and the widget itself.
class CanvasToolHost
{
public:
    virtual const KorvaneViewerCanvasInputs &inputs() const = 0;
    virtual const CanvasViewGeometry &view() const = 0;
    // The view's widget: for mapping to the screen, menus, timers and animations.
    virtual QWidget &widget() = 0;
    // A tool's state changed what the view draws or its cursor.
    virtual void toolChanged() = 0;
    // Whether a pointer is down on the view.
    virtual bool isPointerPressed() const = 0;
    // No review mode is pending and the pan tool is in use: the drag pans the view, and photo
    // links answer the pointer.
    virtual bool isViewIdle() const = 0;
    // Where a failure caught in a tool's own slot or timer goes.
    virtual FailureReporter errorReporter() = 0;

protected:
    ~CanvasToolHost() = default;
};

// Calls one of the workspace's callbacks when it is given. A callback may hand the view new
// inputs, which replaces the stored function while it runs, so it is copied first.
template <typename Function, typename... Args>
void invokeCallback(const Function &callback, Args &&...args)
{
    if (callback) {
        const Function copy = callback;
        copy(std::forward<Args>(args)...);
    }
}

} // namespace korvane
