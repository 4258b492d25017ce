/*
 * Folds lifecycle and focus changes into one foreground answer and reports only a flip of it.
 */
#include "shell/viewer_foreground_state.h"

namespace korvane {

bool ViewerForegroundState::appLifecycleChanged(ViewerAppLifecycleState state)
{
    if (m_disposed) {
        return false;
    }
    const bool wasForeground = isForeground();
    m_appResumed = state == ViewerAppLifecycleState::resumed;
    return isForeground() != wasForeground;
}

bool ViewerForegroundState::windowFocusChanged(ViewerViewId viewId, bool focused)
{
    if (m_disposed || viewId != m_viewId) {
        return false;
    }
    const bool wasForeground = isForeground();
    m_windowFocused = focused;
    // Losing focus while the app is inactive gives false: the answer was already false before.
    return isForeground() != wasForeground;
}

} // namespace korvane
