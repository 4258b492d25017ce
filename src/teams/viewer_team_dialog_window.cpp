#include "teams/viewer_team_dialog_window.h"

#include "base/when_finished.h"
#include "cloud/viewer_cloud_service.h"
#include "home/home_screen_seams.h"
#include "home/page_home.h"
#include "shell/page/korvane_viewer_page.h"
#include "teams/viewer_team_dialog.h"
#include "teams/viewer_team_dialog_view.h"
#include "teams/viewer_team_service.h"
#include "workspace/korvane_workspace_controller.h"

#include <QPointer>

namespace korvane {

namespace {

ViewerTeamService *teamServiceOf(ViewerCloudService *cloud)
{
    if (!cloud || cloud->isDisposed()) {
        return nullptr;
    }
    return qobject_cast<ViewerTeamService *>(cloud->teamGateway());
}

QList<ViewerCloudProject> ownProjects(KorvaneViewerPage &page, const QString &accountId)
{
    QList<ViewerCloudProject> own;
    if (PageHome *home = PageHome::of(page)) {
        for (const ViewerCloudProject &project : home->cloudLibrary().projects) {
            if (project.latestBackup.userId == accountId) {
                own.append(project);
            }
        }
    }
    return own;
}

class WindowHomeTeams : public HomeTeams
{
public:
    WindowHomeTeams(KorvaneViewerPage &page, ViewerTeamDialogWiring wiring)
        : m_page(&page)
        , m_wiring(std::move(wiring))
    {
    }

    bool hasTeamService() const override
    {
        ViewerTeamService *service = teamServiceOf(m_wiring.cloud.service());
        return service && service->currentAccountId().has_value();
    }

    void showTeams(const std::optional<ViewerCloudProject> &project) override
    {
        if (m_page) {
            showViewerTeamDialogOver(*m_page, m_wiring, project);
        }
    }

private:
    QPointer<KorvaneViewerPage> m_page;
    ViewerTeamDialogWiring m_wiring;
};

} // namespace

namespace {

// Set on the page from the request to open a team dialog until it is shown, so that a second
// request meanwhile opens nothing.
const char *const kOpening = "korvaneTeamDialogOpening";

void openTeamDialog(KorvaneViewerPage &page, ViewerTeamService &service, const QString &accountId,
    const std::optional<ViewerCloudProject> &project,
    std::optional<ViewerTeamManageAccount> manageAccount)
{
    ViewerTeamDialog dialog;
    dialog.service = &service;
    dialog.accountId = accountId;
    dialog.cloudProjects = ownProjects(page, accountId);
    if (project) {
        dialog.focusProject = ViewerTeamProjectRef{ project->latestBackup.userId,
            project->projectId, project->projectName, std::nullopt };
    }
    dialog.fileDialog = page.fileDialog();
    if (manageAccount) {
        dialog.onManageAccount = std::move(*manageAccount);
    }
    const QPointer<KorvaneViewerPage> guard(&page);
    whenFinished(&page, showViewerTeamDialog(&page, std::move(dialog)),
        [guard, service = QPointer<ViewerTeamService>(&service), accountId](QFuture<bool>) {
            // Whatever changed (a team joined, access granted), the page lists the team
            // projects again while the same account is signed in.
            if (guard && service && service->currentAccountId() == accountId) {
                guard->cloudSync().refreshTeamProjects();
            }
        });
}

} // namespace

void showViewerTeamDialogOver(KorvaneViewerPage &page, const ViewerTeamDialogWiring &wiring,
    const std::optional<ViewerCloudProject> &project)
{
    ViewerTeamService *service = teamServiceOf(wiring.cloud.service());
    const std::optional<QString> accountId = service ? service->currentAccountId() : std::nullopt;
    if (!accountId || page.findChild<ViewerTeamDialogView *>() || page.property(kOpening).toBool()) {
        return;
    }
    if (!wiring.manageAccount) {
        openTeamDialog(page, *service, *accountId, project, std::nullopt);
        return;
    }
    page.setProperty(kOpening, true);
    const QPointer<ViewerTeamService> guard(service);
    whenFinished(&page, wiring.manageAccount(page),
        [&page, guard, accountId, project](QFuture<std::optional<ViewerTeamManageAccount>> asked) {
            page.setProperty(kOpening, false);
            if (!guard || guard->currentAccountId() != accountId) {
                return;
            }
            std::optional<ViewerTeamManageAccount> manage;
            if (asked.resultCount() > 0) {
                manage = asked.result();
            }
            openTeamDialog(page, *guard, *accountId, project, std::move(manage));
        });
}

void useViewerTeamDialog(KorvaneWorkspaceSeams &seams, ViewerTeamDialogWiring wiring)
{
    seams.showTeams = [wiring = std::move(wiring)](KorvaneViewerPage &page,
                          const std::optional<ViewerCloudProject> &project) {
        showViewerTeamDialogOver(page, wiring, project);
    };
}

std::shared_ptr<HomeTeams> viewerHomeTeams(KorvaneViewerPage &page, ViewerTeamDialogWiring wiring)
{
    return std::make_shared<WindowHomeTeams>(page, std::move(wiring));
}

} // namespace korvane
