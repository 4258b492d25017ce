/*
 * Hooks the page's home library into the workspace seams. `useViewerHomeScreen` installs an
 * unbound sections object, and the layout step it adds later binds that object to the page and
 * supplies the home part. Until that step runs, a changed sort is dropped.
 */
#include "home/viewer_home_screen.h"

#include "home/home_screen_part.h"
#include "home/home_sections_controller.h"
#include "home/page_home.h"
#include "workspace/korvane_workspace_controller.h"

namespace korvane {

QString PageHomeSections::unorganizedSort() const
{
    if (PageHome *home = m_page ? PageHome::of(*m_page) : nullptr) {
        return home->sections().unorganizedSort();
    }
    return WorkspaceHomeSections::unorganizedSort();
}

void PageHomeSections::changeUnorganizedSort(
    const QString &sort, const std::optional<QString> &accountId)
{
    if (PageHome *home = m_page ? PageHome::of(*m_page) : nullptr) {
        home->sections().changeUnorganizedSort(sort, accountId);
    }
}

void useViewerHomeScreen(KorvaneWorkspaceSeams &seams)
{
    auto sections = std::make_unique<PageHomeSections>();
    // Taken before the move below empties `sections`, because the layout step needs the object
    // later.
    PageHomeSections *bound = sections.get(); // the workspace owns it for the page's life
    seams.homeSections = std::move(sections);
    seams.layoutParts = [previous = std::move(seams.layoutParts), bound](
                            WorkspaceLayoutParts &parts, KorvaneViewerPage &page,
                            KorvaneWorkspaceController &workspace) {
        // The step set earlier runs first, so the home part assigned below replaces one it may
        // have set.
        if (previous) {
            previous(parts, page, workspace);
        }
        bound->bind(page);
        parts.home = [&page](WorkspaceLayoutActions &actions) -> std::unique_ptr<WorkspacePart> {
            if (PageHome *home = PageHome::of(page)) {
                return std::make_unique<HomeScreenPart>(*home, actions);
            }
            return makeHomeStandIn(actions);
        };
    };
}

} // namespace korvane
