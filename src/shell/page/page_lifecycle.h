#pragma once

#include "shell/viewer_app_lifecycle.h"
#include "shell/viewer_foreground_state.h"
#include "shell/viewer_view_id.h"

#include <optional>

namespace korvane {

class TarnelIconCatalogController;

// Where the page stands in the app's life: resumed, its view focused, and so in the
// foreground; the view that shows it; the icon catalog of its surroundings; and whether it
// was started for a background sibling request. The page takes lifecycle and focus changes
// only between the start and the teardown (`isObserving`).
class PageLifecycle
{
public:
    // The start: resumed when the app's state is not known yet or is resumed.
    void start(std::optional<ViewerAppLifecycleState> appState);

    bool isObserving() const { return m_observing; }
    void startObserving() { m_observing = true; }
    void stopObserving();

    bool isAppResumed() const { return m_foreground.isAppResumed(); }
    bool isWindowFocused() const { return m_foreground.isWindowFocused(); }
    // Resumed and focused: what the cloud refresh, installation reporting and review polling
    // follow.
    bool isForeground() const { return m_foreground.isForeground(); }

    // Each gives true when the foreground changed; nothing counts unless observing, and a
    // focus change of another view never does.
    bool appLifecycleChanged(ViewerAppLifecycleState state);
    bool windowFocusChanged(ViewerViewId viewId, bool focused);

    // Taken whenever the page's surroundings change; 0 and none when there are none.
    ViewerViewId viewId() const { return m_foreground.viewId(); }
    TarnelIconCatalogController *iconCatalog() const { return m_iconCatalog; }
    void setSurroundings(ViewerViewId viewId, TarnelIconCatalogController *iconCatalog);
    void forgetIconCatalog() { m_iconCatalog = nullptr; }

    // Started for a background sibling request; cleared when an interactive request arrives.
    bool isBackgroundLaunch() const { return m_backgroundLaunch; }
    void setBackgroundLaunch(bool background) { m_backgroundLaunch = background; }

private:
    ViewerForegroundState m_foreground;
    TarnelIconCatalogController *m_iconCatalog = nullptr;
    bool m_observing = false;
    bool m_backgroundLaunch = false;
};

} // namespace korvane
