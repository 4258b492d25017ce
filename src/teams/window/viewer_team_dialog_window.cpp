/*
 * Ties a page to its teams dialog, its invitations and its home screen's teams. The program's
 * teams seam and the home screen both look up the page's CloudTeamInvitations through its cloud
 * sync and hand the request on. The controller built here works on the page through
 * WindowTeamInvitationPage, which reads the page's state and opens the dialogs. Both adapters hold
 * the page weakly and ask the cloud handle for its service again at each use, so a closed page or
 * a disposed service yields an empty answer or a finished future instead of a dangling call.
 */
#include "teams/window/viewer_team_dialog_window.h"

#include "base/when_finished.h"
#include "cloud/viewer_cloud_service.h"
#include "home/home_screen_seams.h"
#include "home/home_sections_controller.h"
#include "home/page_home.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_status.h"
#include "shell/tabs/page_open_tabs.h"
#include "sync/page/cloud_sync_parts.h"
#include "sync/page/page_cloud_sync.h"
#include "sync/page/page_sibling_launches.h"
#include "sync/page/sibling_launch_controller.h"
#include "sync/page/team_invitation_controller.h"
#include "sync/page/team_invitation_page.h"
#include "sync/page/team_projects_controller.h"
#include "teams/screens/viewer_quick_project_share.h"
#include "teams/screens/viewer_team_dialog.h"
#include "teams/screens/viewer_team_dialog_view.h"
#include "teams/viewer_team_service.h"
#include "teams/window/viewer_shared_projects_window.h"
#include "workspace/korvane_workspace_controller.h"

#include <QApplication>
#include <QPointer>
#include <QPromise>

namespace korvane {

namespace {

// The one place that decides whether a team service can be used: no cloud service, a disposed one,
// or a gateway of another type all give null. The pointer is borrowed, so callers ask again for
// each operation instead of keeping it.
ViewerTeamService *teamServiceOf(ViewerCloudService *cloud)
{
    if (!cloud || cloud->isDisposed()) {
        return nullptr;
    }
    // qobject_cast also takes a null gateway and gives null for it.
    return qobject_cast<ViewerTeamService *>(cloud->teamGateway());
}

// Keeps those projects of the home's cloud library whose latest backup belongs to `accountId`, in
// the library's order. A page without a home gives an empty list, and the dialog then opens with
// no cloud projects.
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

// Null while the page has no cloud sync or its invitations part is not set, so callers test it
// each time. The raw pointer does not keep the part alive.
CloudTeamInvitations *invitationsOf(KorvaneViewerPage &page)
{
    PageCloudSync *sync = PageCloudSync::of(page);
    return sync ? sync->parts().invitations.get() : nullptr;
}

// Copies everything the dialog needs out of the request, the page and the service, then shows it
// over the page. The service is passed by address, so it has to be alive when this is called.
// Without `manageAccount` the dialog's onManageAccount is left unset.
QFuture<bool> showTeamDialogFor(KorvaneViewerPage &page, ViewerTeamService &service,
    const TeamDialogRequest &request, std::optional<ViewerTeamManageAccount> manageAccount)
{
    ViewerTeamDialog dialog;
    dialog.service = &service;
    dialog.accountId = request.accountId;
    dialog.cloudProjects = ownProjects(page, request.accountId);
    if (request.focusProject) {
        const ViewerCloudProject &project = *request.focusProject;
        // The owner is taken from the project's latest backup, the same field by which
        // ownProjects() filters.
        dialog.focusProject = ViewerTeamProjectRef{ project.latestBackup.userId, project.projectId,
            project.projectName, std::nullopt };
    }
    dialog.initialInvitationId = request.invitationId;
    dialog.onChangeAccount = request.onChangeAccount;
    dialog.onOpenProjects = request.onAccepted;
    dialog.fileDialog = page.fileDialog();
    dialog.quickShare = viewerQuickProjectShares();
    if (manageAccount) {
        dialog.onManageAccount = std::move(*manageAccount);
    }
    return showViewerTeamDialog(&page, std::move(dialog));
}

// Invitations and the teams dialog on the program's page: its liveness, status, tabs and
// cloud synchronisation, the cloud dialog and the team dialog of the wiring.
class WindowTeamInvitationPage : public TeamInvitationPage
{
public:
    // The page is kept as a QPointer, which turns null when the page is destroyed; that is why the
    // methods below test it before use.
    WindowTeamInvitationPage(KorvaneViewerPage &page, ViewerTeamDialogWiring wiring)
        : m_page(&page)
        , m_wiring(std::move(wiring))
    {
    }

    // A page can still exist while its liveness is no longer active, so both are asked.
    bool isMounted() const override { return m_page && m_page->liveness().isActive(); }
    bool isBusy() const override { return m_page && m_page->status().isBusy(); }
    bool isCloudDialogOpen() const override
    {
        // An empty callback means the wiring has no cloud dialog. It is tested first because
        // calling an empty std::function throws.
        return m_page && m_wiring.isCloudDialogOpen && m_wiring.isCloudDialogOpen(*m_page);
    }
    bool isSiblingLaunchPending() const override
    {
        // The launches part and its controller may each be absent; either case counts as nothing
        // pending.
        PageSiblingLaunches *launches = m_page ? PageSiblingLaunches::of(*m_page) : nullptr;
        return launches && launches->controller() && launches->controller()->pendingLaunches() > 0;
    }
    // activeModalWidget() covers the whole application, so a modal dialog over another window also
    // makes this false.
    bool isTopmost() const override { return m_page && !QApplication::activeModalWidget(); }

    std::optional<QString> pendingInvitationId() const override
    {
        return m_page ? m_page->pendingInvitationId() : std::nullopt;
    }
    void clearPendingInvitation() override
    {
        if (m_page) {
            m_page->clearPendingInvitation();
        }
    }
    void showHome() override
    {
        if (m_page) {
            m_page->tabs().setShowingHome(true);
        }
    }
    void updateScreen() override
    {
        // A page that is no longer active is not rebuilt, so a late answer cannot bring back its
        // tabs.
        if (m_page && m_page->liveness().isActive()) {
            m_page->openTabs().rebuild();
        }
    }

    bool hasCloudService() const override
    {
        ViewerCloudService *cloud = m_wiring.cloud.service();
        return cloud && !cloud->isDisposed();
    }
    std::optional<QString> signedInAccountId() const override
    {
        // Reads the account of the page, whereas teamServiceAccountId() reads that of the team
        // service; the two are separate sources.
        if (!m_page || !m_page->account()) {
            return std::nullopt;
        }
        return m_page->account()->id;
    }
    quint64 accountTicket() const override
    {
        // The sync's generation number serves as the ticket, and 0 stands in once the page is
        // gone.
        return m_page ? m_page->cloudSync().syncGeneration() : 0;
    }
    QFuture<void> showCloudProjects(bool resumeInvitation) override
    {
        // With no page or no cloud dialog the future is already finished, so a caller waiting for
        // the dialog to close goes straight on.
        if (!m_page || !m_wiring.showCloudProjects) {
            return QtFuture::makeReadyFuture();
        }
        return m_wiring.showCloudProjects(*m_page, resumeInvitation);
    }

    // True as soon as a usable team service exists, even with no account signed in.
    // WindowHomeTeams::hasTeamService() asks for the account as well.
    bool hasTeamService() const override { return teamServiceOf(m_wiring.cloud.service()); }
    std::optional<QString> teamServiceAccountId() const override
    {
        ViewerTeamService *service = teamServiceOf(m_wiring.cloud.service());
        return service ? service->currentAccountId() : std::nullopt;
    }
    // Opens the dialog at once, or first asks the wiring for the account management and opens it
    // when the answer arrives. The future gives the dialog's result, and false when the dialog
    // could not be shown.
    QFuture<bool> showTeamDialog(const TeamDialogRequest &request) override
    {
        ViewerTeamService *service = teamServiceOf(m_wiring.cloud.service());
        if (!m_page || !service) {
            return QtFuture::makeReadyFuture(false);
        }
        // A request that carries an invitation skips the question about account management, as
        // does a wiring without that callback.
        if (!m_wiring.manageAccount || request.invitationId) {
            return showTeamDialogFor(*m_page, *service, request, std::nullopt);
        }
        // A system administrator's dialog also manages members' accounts.
        auto promise = std::make_shared<QPromise<bool>>();
        // A QPromise cannot be copied, so it is shared: the outer callback holds it until the
        // answer arrives and the inner one until the dialog closes. start() comes before any
        // result is added.
        promise->start();
        // The answer may come much later, so the callback must not rely on the service and page
        // found now. It holds weak pointers and tests them when it runs.
        const QPointer<ViewerTeamService> guard(service);
        const QPointer<KorvaneViewerPage> page = m_page;
        whenFinished(m_page.data(), m_wiring.manageAccount(*m_page),
            [page, guard, request, promise](QFuture<std::optional<ViewerTeamManageAccount>> asked) {
                // The account is compared again because it may have changed during the wait. If
                // the request was made for account A and B is signed in by now, the dialog stays
                // closed and the caller gets false.
                if (!page || !guard || guard->currentAccountId() != request.accountId) {
                    promise->addResult(false);
                    promise->finish();
                    return;
                }
                std::optional<ViewerTeamManageAccount> manage;
                // A cancelled or failed question has no result, and calling result() on a failed
                // future would rethrow its exception. The dialog then opens without account
                // management.
                if (asked.resultCount() > 0) {
                    manage = asked.result();
                }
                // Both pointers were tested just above on this same call, so they can be
                // dereferenced here.
                whenFinished(page.data(), showTeamDialogFor(*page, *guard, request, manage),
                    [promise](QFuture<bool> closed) {
                        // The count is tested first for the same reason as above: a dialog future
                        // that ended without a result reads as false.
                        promise->addResult(closed.resultCount() > 0 && closed.result());
                        promise->finish();
                    });
            });
        return promise->future();
    }

    bool isTeamRefreshRunning() const override
    {
        TeamProjectsController *teams = teamsOf();
        return teams && teams->fields().running;
    }
    // None means the page has no TeamProjectsController to wait for, which differs from a future
    // that has already finished.
    std::optional<QFuture<void>> teamRefreshCompletion() const override
    {
        TeamProjectsController *teams = teamsOf();
        if (!teams) {
            return std::nullopt;
        }
        return teams->refreshCompletion();
    }
    QFuture<void> refreshTeamProjects(bool background) override
    {
        PageCloudSync *sync = m_page ? PageCloudSync::of(*m_page) : nullptr;
        // Goes through the part's own interface and so needs no cast, unlike the methods that read
        // the controller's fields.
        return sync ? sync->parts().teams->refreshTeamProjects(background)
                    : QtFuture::makeReadyFuture();
    }
    std::optional<ViewerTeamSharedProject> sharedProject(
        const QString &teamId, const QString &projectId) const override
    {
        // Searches the list of the last refresh. Both ids have to match, since the project id
        // alone would not tell one team's share from another's. The match is returned as a copy,
        // which stays valid when the list is replaced.
        if (TeamProjectsController *teams = teamsOf()) {
            for (const ViewerTeamSharedProject &shared : teams->fields().sharedProjects) {
                if (shared.teamId == teamId && shared.project.projectId == projectId) {
                    return shared;
                }
            }
        }
        return std::nullopt;
    }
    bool hasTeamError() const override
    {
        TeamProjectsController *teams = teamsOf();
        return teams && teams->fields().errorText.has_value();
    }
    QFuture<void> openSharedProject(const ViewerTeamSharedProject &project) override
    {
        return m_page ? m_page->cloudSync().openSharedProject(project)
                      : QtFuture::makeReadyFuture();
    }
    // The home screen's section of shared projects, open and focused on the team.
    void showSharedProjects(const QString &teamId) override
    {
        // The section is opened and the team focused before the home screen is shown and rebuilt,
        // so that the rebuild already finds both. A page without a home skips this step but is
        // still switched and rebuilt.
        if (PageHome *home = m_page ? PageHome::of(*m_page) : nullptr) {
            home->sections().setHomeSectionExpanded(ViewerHomeSection::teams, true);
            home->setFocusedTeamId(teamId);
        }
        showHome();
        updateScreen();
    }

private:
    // The running flag, the shared projects and the error text are fields of the concrete
    // controller, hence the dynamic_cast. A part of another type gives null, which callers treat
    // like a page without cloud sync.
    TeamProjectsController *teamsOf() const
    {
        PageCloudSync *sync = m_page ? PageCloudSync::of(*m_page) : nullptr;
        return sync ? dynamic_cast<TeamProjectsController *>(sync->parts().teams.get()) : nullptr;
    }

    QPointer<KorvaneViewerPage> m_page;
    ViewerTeamDialogWiring m_wiring;
};

// The home screen's side of the same invitations part: each action is handed to the page's
// CloudTeamInvitations and does nothing while there is none. It also owns the shared projects
// panel.
class WindowHomeTeams : public HomeTeams
{
public:
    WindowHomeTeams(KorvaneViewerPage &page, ViewerTeamDialogWiring wiring)
        : m_page(&page)
        , m_wiring(std::move(wiring))
        , m_sharedProjects([this] { showTeams(std::nullopt); })
    {
    }

    bool hasTeamService() const override
    {
        ViewerTeamService *service = teamServiceOf(m_wiring.cloud.service());
        // A service with no signed-in account counts as none here, which is also what the shared
        // projects panel is told.
        return service && service->currentAccountId().has_value();
    }

    void showTeams(const std::optional<ViewerCloudProject> &project) override
    {
        if (CloudTeamInvitations *invitations = m_page ? invitationsOf(*m_page) : nullptr) {
            invitations->showTeams(project);
        }
    }

    std::optional<QString> invitationNotice() const override
    {
        CloudTeamInvitations *invitations = m_page ? invitationsOf(*m_page) : nullptr;
        // None both when there is no invitations part and when that part has no message.
        return invitations ? invitations->message() : std::nullopt;
    }
    bool isHandlingInvitation() const override
    {
        CloudTeamInvitations *invitations = m_page ? invitationsOf(*m_page) : nullptr;
        return invitations && invitations->isHandling();
    }
    void openPendingInvitationWithOtherAccount() override
    {
        if (CloudTeamInvitations *invitations = m_page ? invitationsOf(*m_page) : nullptr) {
            invitations->openPending(true);
        }
    }
    void invitationDismissed() override
    {
        if (CloudTeamInvitations *invitations = m_page ? invitationsOf(*m_page) : nullptr) {
            invitations->dismissMessage();
        }
    }
    QWidget *sharedProjectsPanel() override
    {
        // The panel is brought up to date on each call, with the state of the team service read at
        // that moment.
        return m_page ? m_sharedProjects.update(*m_page, hasTeamService()) : nullptr;
    }

private:
    QPointer<KorvaneViewerPage> m_page;
    ViewerTeamDialogWiring m_wiring;
    // Declared last and so destroyed first, before the page pointer that its callback reaches
    // through `this`.
    PageSharedProjectsPanel m_sharedProjects;
};

} // namespace

void useViewerTeamDialog(KorvaneWorkspaceSeams &seams, ViewerTeamDialogWiring wiring)
{
    Q_UNUSED(wiring);
    // The callback captures nothing and finds the invitations from the page it is given, so one
    // seam serves every page. A page without an invitations part ignores the request.
    seams.showTeams = [](KorvaneViewerPage &page,
                          const std::optional<ViewerCloudProject> &project) {
        if (CloudTeamInvitations *invitations = invitationsOf(page)) {
            invitations->showTeams(project);
        }
    };
}

// The controller owns its page adapter, and the adapter owns the wiring. Neither owns the page.
std::shared_ptr<CloudTeamInvitations> viewerTeamInvitations(
    KorvaneViewerPage &page, ViewerTeamDialogWiring wiring)
{
    return std::make_shared<TeamInvitationController>(
        std::make_unique<WindowTeamInvitationPage>(page, std::move(wiring)));
}

std::shared_ptr<HomeTeams> viewerHomeTeams(KorvaneViewerPage &page, ViewerTeamDialogWiring wiring)
{
    return std::make_shared<WindowHomeTeams>(page, std::move(wiring));
}

} // namespace korvane
