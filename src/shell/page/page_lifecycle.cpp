/*
 * Passes app and focus changes on to the foreground state only while observing; the starting state
 * goes in unconditionally.
 */
#include "shell/page/page_lifecycle.h"

namespace korvane {

void PageLifecycle::start(std::optional<ViewerAppLifecycleState> appState)
{
    m_foreground.appLifecycleChanged(appState.value_or(ViewerAppLifecycleState::resumed));
}

void PageLifecycle::stopObserving()
{
    m_observing = false;
    m_foreground.dispose();
}

bool PageLifecycle::appLifecycleChanged(ViewerAppLifecycleState state)
{
    // While not observing, && stops before the call, so the change is not recorded and a later
    // startObserving() does not replay it.
    return m_observing && m_foreground.appLifecycleChanged(state);
}

bool PageLifecycle::windowFocusChanged(ViewerViewId viewId, bool focused)
{
    return m_observing && m_foreground.windowFocusChanged(viewId, focused);
}

void PageLifecycle::setSurroundings(ViewerViewId viewId, TarnelIconCatalogController *iconCatalog)
{
    m_foreground.setViewId(viewId);
    m_iconCatalog = iconCatalog;
}

} // namespace korvane
