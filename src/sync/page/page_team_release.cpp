/*
 * Disposes the shared project held in a tab's view, if there is one; the factory needs nothing
 * from the page.
 */
#include "sync/page/page_team_release.h"

#include "shell/page/page_tab.h"
#include "teams/viewer_team_opened_project.h"

namespace korvane {

void PageTeamRelease::releaseSharedProject(PageTab &tab)
{
    if (tab.view.sharedProject) {
        tab.view.sharedProject->dispose();
    }
}

std::unique_ptr<PageTeamHooks> PageTeamRelease::make(KorvaneViewerPage &)
{
    return std::make_unique<PageTeamRelease>();
}

} // namespace korvane
