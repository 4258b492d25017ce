#pragma once

#include "shell/viewer_app_lifecycle.h"
#include "shell/viewer_view_id.h"

namespace korvane {

// What a page implements to follow the app's lifecycle and its window's focus; the app root
// hands it every change. Focus changes arrive for every view, each with its id: the page
// counts only its own (see ViewerForegroundState).
class ViewerLifecycleObserver
{
public:
    virtual ~ViewerLifecycleObserver() = default;

    virtual void appLifecycleChanged(ViewerAppLifecycleState state) = 0;
    virtual void windowFocusChanged(ViewerViewId viewId, bool focused) = 0;
};

} // namespace korvane
