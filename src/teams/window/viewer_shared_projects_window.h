#pragma once

#include <QPointer>

#include <functional>

class QWidget;

namespace korvane {

class KorvaneViewerPage;
class ViewerSharedProjectsPanel;

// The home screen's panel of shared projects on the program's page: one panel per page, fed on
// every build of the home screen from the page's team projects (overview, shared projects,
// loading, failure, the project opening, the news marks and their pictures' loader), the home
// library's section state (open, order, focused team) and the page's actions. Hidden while no
// team service serves a signed-in account.
class PageSharedProjectsPanel
{
public:
    // `showTeams` opens the team dialog.
    explicit PageSharedProjectsPanel(std::function<void()> showTeams);
    ~PageSharedProjectsPanel();

    // The panel brought up to date for `page`; none while the page has no team projects.
    QWidget *update(KorvaneViewerPage &page, bool hasTeamService);

private:
    std::function<void()> m_showTeams;
    QPointer<ViewerSharedProjectsPanel> m_panel;
};

} // namespace korvane
