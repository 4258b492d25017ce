/*
 * Builds and refreshes the home screen's panel of projects shared through teams. Each update
 * collects the current state from the page's team controller and home screen into one inputs
 * value, with callbacks for the user's actions, and hands it to the panel. The callbacks hold a
 * guarded pointer to the page and mostly look up its parts when they run, so a closed page makes
 * them do nothing. The panel is created once and reused while it exists; update must run again for
 * it to show changed state.
 */
#include "teams/window/viewer_shared_projects_window.h"

#include "home/home_sections_controller.h"
#include "home/page_home.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_liveness.h"
#include "sync/page/page_cloud_sync.h"
#include "sync/page/team_projects_controller.h"
#include "teams/screens/viewer_shared_projects_panel.h"

#include <QScrollArea>
#include <QScrollBar>

namespace korvane {

namespace {

// Null when the page has no cloud sync, or when its teams part is missing or of another type;
// callers must check.
TeamProjectsController *teamsOf(KorvaneViewerPage &page)
{
    PageCloudSync *sync = PageCloudSync::of(page);
    return sync ? dynamic_cast<TeamProjectsController *>(sync->parts().teams.get()) : nullptr;
}

// Scrolls the home screen so that `panel`'s top shows; nothing outside a scroll area.
void bringIntoView(QWidget *panel)
{
    // Climbs from the nearest parent, so with nested scroll areas the innermost one scrolls. A
    // null panel ends the loop at once.
    for (QWidget *up = panel ? panel->parentWidget() : nullptr; up; up = up->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(up); area && area->widget()) {
            const int top = panel->mapTo(area->widget(), QPoint(0, 0)).y();
            QScrollBar *bar = area->verticalScrollBar();
            // A panel near the end cannot reach the top edge: with a bar range of 0 to 700, a top
            // of 900 scrolls to 700.
            bar->setValue(std::clamp(top, bar->minimum(), bar->maximum()));
            return;
        }
    }
}

// Without a focused team every project is kept; the order stays that of `projects` either way.
QList<ViewerTeamSharedProject> shownProjects(
    const QList<ViewerTeamSharedProject> &projects, const std::optional<QString> &focusedTeamId)
{
    QList<ViewerTeamSharedProject> shown;
    for (const ViewerTeamSharedProject &project : projects) {
        if (!focusedTeamId || project.teamId == *focusedTeamId) {
            shown.append(project);
        }
    }
    return shown;
}

} // namespace

PageSharedProjectsPanel::PageSharedProjectsPanel(std::function<void()> showTeams)
    : m_showTeams(std::move(showTeams))
{
}

PageSharedProjectsPanel::~PageSharedProjectsPanel() = default;

QWidget *PageSharedProjectsPanel::update(KorvaneViewerPage &page, bool hasTeamService)
{
    TeamProjectsController *teams = teamsOf(page);
    PageHome *home = PageHome::of(page);
    // Leaves an existing panel as it was; before the first successful update the result is null.
    if (!teams || !home) {
        return m_panel.data();
    }
    // m_panel does not own the panel: it is created without a parent and becomes null if the
    // widget is destroyed elsewhere, in which case the next update makes a new one.
    if (!m_panel) {
        m_panel = new ViewerSharedProjectsPanel;
    }
    // The return below also protects the later read of page.account()->id, which needs a signed-in
    // account.
    const bool shown = hasTeamService && page.account().has_value();
    if (!shown) {
        m_panel->hide();
        return m_panel.data();
    }
    // Showing a widget that has no parent would open it as a window of its own.
    if (m_panel->parentWidget()) {
        m_panel->show(); // a new panel shows once the home screen takes it
    }
    const QPointer<KorvaneViewerPage> guard(&page);
    const TeamProjectsFields &fields = teams->fields();
    const ViewerHomeSectionPreferences &preferences = home->sections().preferences();
    ViewerSharedProjectsPanelInputs inputs;
    inputs.overview = fields.overview;
    inputs.projects = fields.sharedProjects;
    inputs.loading = fields.loading;
    inputs.error = fields.errorText;
    inputs.openingKey = fields.openingIdentity;
    inputs.onManage = m_showTeams;
    inputs.onRefresh = [guard] {
        if (guard) {
            guard->cloudSync().refreshTeamProjects();
        }
    };
    // Without a downloader onOpen stays unset and the preview gateway is null, while the list
    // itself is still filled.
    TeamProjectSources *downloads = teams->teamDownloader();
    if (downloads) {
        inputs.onOpen = [guard](const ViewerTeamSharedProject &project) {
            if (guard) {
                guard->cloudSync().openSharedProject(project);
            }
        };
    }
    inputs.notifications = fields.notifications;
    inputs.onMarkRead = [guard] {
        // Looked up again at the click, so the projects acknowledged are those in the list then,
        // not those of this update. With a team focused, only that team's projects are marked
        // read.
        TeamProjectsController *controller = guard ? teamsOf(*guard) : nullptr;
        PageHome *pageHome = guard ? PageHome::of(*guard) : nullptr;
        if (controller && pageHome) {
            controller->acknowledgeTeamProjects(
                shownProjects(controller->fields().sharedProjects, pageHome->focusedTeamId()));
        }
    };
    inputs.focusedTeamId = home->focusedTeamId();
    const QPointer<ViewerSharedProjectsPanel> panel = m_panel;
    // The filter is cleared first and the scroll waits until after the frame, so the panel's
    // position is measured then. The panel is captured as a guarded pointer because it may be gone
    // by that time.
    inputs.onShowAll = [guard, panel] {
        if (PageHome *pageHome = guard ? PageHome::of(*guard) : nullptr) {
            pageHome->setFocusedTeamId(std::nullopt);
            guard->liveness().afterFrame([panel] { bringIntoView(panel); });
        }
    };
    inputs.expanded = preferences.teams;
    // Captures the state shown by this update and asks for its opposite: an expanded section sends
    // false. A fresh update must follow before the next toggle can reverse it.
    inputs.onToggleExpanded = [guard, expanded = preferences.teams] {
        if (PageHome *pageHome = guard ? PageHome::of(*guard) : nullptr) {
            pageHome->sections().setHomeSectionExpanded(ViewerHomeSection::teams, !expanded);
        }
    };
    inputs.previewGateway = downloads ? downloads->previewGateway() : nullptr;
    inputs.accountId = page.account()->id;
    inputs.sort = preferences.teamsSort;
    inputs.onSortChanged = [guard](ViewerProjectSort sort) {
        if (PageHome *pageHome = guard ? PageHome::of(*guard) : nullptr) {
            pageHome->sections().setHomeProjectSort(ViewerHomeSection::teams, sort);
        }
    };
    m_panel->setInputs(std::move(inputs));
    return m_panel.data();
}

} // namespace korvane
