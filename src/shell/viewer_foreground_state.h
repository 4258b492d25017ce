#pragma once

#include "shell/viewer_app_lifecycle.h"
#include "shell/viewer_view_id.h"

namespace korvane {

// Whether the app is in the foreground for a page: resumed and its own view focused. Both
// start true, so a page that has just started is in the foreground. The page feeds it the
// changes the app root hands on and re-times its refreshes when the answer changes.
class ViewerForegroundState
{
public:
    explicit ViewerForegroundState(ViewerViewId viewId = 0)
        : m_viewId(viewId)
    {
    }

    ViewerViewId viewId() const { return m_viewId; }
    void setViewId(ViewerViewId viewId) { m_viewId = viewId; }
    bool isAppResumed() const { return m_appResumed; }
    bool isWindowFocused() const { return m_windowFocused; }
    bool isForeground() const { return m_appResumed && m_windowFocused; }
    // After the page is torn down no change counts any more.
    void dispose() { m_disposed = true; }

    // Each gives true when the foreground state changed. A focus change of another view, or
    // any change after `dispose`, changes nothing.
    bool appLifecycleChanged(ViewerAppLifecycleState state);
    bool windowFocusChanged(ViewerViewId viewId, bool focused);

private:
    ViewerViewId m_viewId;
    bool m_appResumed = true;
    bool m_windowFocused = true;
    bool m_disposed = false;
};

} // namespace korvane
