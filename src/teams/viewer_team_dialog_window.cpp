/*
 * Connects the team dialog to a viewer page, for the home screen, the workspace and pending
 * invitations. Two small adapters implement the interfaces of the home screen and the cloud
 * synchronisation and pass invitation calls to the page's TeamInvitationHandling, which holds the
 * notice and the handling flag. Ordinary requests go through showViewerTeamDialogOver, which may
 * first ask for an account management callback. Work continues in callbacks after dialogs close or
 * sign-ins happen, so the account and the service are checked again there before anything is
 * changed.
 */
#include "teams/viewer_team_dialog_window.h"

#include "base/when_finished.h"
#include "cloud/viewer_cloud_service.h"
#include "home/home_screen_seams.h"
#include "home/page_home.h"
#include "shell/page/korvane_viewer_page.h"
#include "sync/cloud_sync_parts.h"
#include "teams/viewer_team_dialog.h"
#include "teams/viewer_team_dialog_view.h"
#include "teams/viewer_team_service.h"
#include "workspace/korvane_workspace_controller.h"

#include <QPointer>
#include <QTimer>

namespace korvane {

namespace {

// Gives null when there is no cloud, when it is disposed, or when its gateway is not a
// ViewerTeamService, so callers need one null test for all three.
ViewerTeamService *teamServiceOf(ViewerCloudService *cloud)
{
    if (!cloud || cloud->isDisposed()) {
        return nullptr;
    }
    return qobject_cast<ViewerTeamService *>(cloud->teamGateway());
}

// Picks from the projects the home page already holds and requests nothing. Without a home page
// the list is empty, and the dialog still opens.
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

// The page's pending team invitation of an app link, as the cloud synchronisation opens it and
// the home screen shows it: it is opened in the team dialog for the signed-in account, after a
// sign-in (or a change of account) when needed, and stays pending until it is accepted. One per
// page, its child.
class TeamInvitationHandling : public QObject
{
public:
    static TeamInvitationHandling &of(KorvaneViewerPage &page, const ViewerTeamDialogWiring &wiring)
    {
        if (auto *found =
                page.findChild<TeamInvitationHandling *>(QString(), Qt::FindDirectChildrenOnly)) {
            return *found;
        }
        return *new TeamInvitationHandling(page, wiring);
    }

    void open(bool changeAccount)
    {
        const std::optional<QString> pending = m_page.pendingInvitationId();
        // A request made while another is being handled is dropped, not queued.
        if (!pending || m_handling) {
            return;
        }
        // Each way out below must pass through finish(), for openDialog once the dialog has
        // closed. A path without it would leave the flag set, and later calls to open() would do
        // nothing.
        m_handling = true;
        m_notice.reset();
        ViewerCloudService *cloud = m_wiring.cloud.service();
        if (!cloud || cloud->isDisposed()) {
            finish(QStringLiteral("Prijava v Korvane Cloud trenutno ni na voljo. Povabilo lahko "
                                  "odpreš znova pozneje."));
            return;
        }
        // A wanted change of account goes this way even when someone is signed in. finish()
        // releases the flag at once, because the open(false) that follows the sign-in would
        // otherwise be turned away.
        if (changeAccount || !cloud->account()) {
            awaitSignIn(*cloud);
            finish(std::nullopt);
            return;
        }
        ViewerTeamService *service = teamServiceOf(cloud);
        const std::optional<QString> accountId =
            service ? service->currentAccountId() : std::nullopt;
        // With a service but no account, or with a team dialog already on the page, the attempt
        // ends without a notice; only a missing service is reported. The invitation stays pending
        // in each case.
        if (!accountId || m_page.findChild<ViewerTeamDialogView *>()) {
            finish(service ? std::nullopt
                           : std::optional(QStringLiteral(
                               "Povabila trenutno ni mogoče preveriti. Poskusi znova.")));
            return;
        }
        openDialog(*service, *accountId, *pending);
    }

    const std::optional<QString> &notice() const { return m_notice; }
    bool isHandling() const { return m_handling; }
    void dismissNotice() { m_notice.reset(); }

private:
    TeamInvitationHandling(KorvaneViewerPage &page, ViewerTeamDialogWiring wiring)
        : QObject(&page)
        , m_page(page)
        , m_wiring(std::move(wiring))
    {
    }

    void openDialog(ViewerTeamService &service, const QString &accountId, const QString &id)
    {
        // The flag is shared because the dialog's callback and the closing handler both need it
        // after this function has returned. The callback merely records the wish; the sign-in
        // starts after the dialog has closed.
        auto changeWanted = std::make_shared<bool>(false);
        ViewerTeamDialog dialog;
        dialog.service = &service;
        dialog.accountId = accountId;
        dialog.cloudProjects = ownProjects(m_page, accountId);
        dialog.initialInvitationId = id;
        dialog.onChangeAccount = [changeWanted] { *changeWanted = true; };
        dialog.fileDialog = m_page.fileDialog();
        // The service can be destroyed while the dialog is open; the pointer then turns null and
        // the handler below notices.
        const QPointer<ViewerTeamService> guard(&service);
        whenFinished(this, showViewerTeamDialog(&m_page, std::move(dialog)),
            [this, guard, accountId, id, changeWanted](QFuture<bool> closed) {
                // A future can finish without a result, and result() must not be called then, so
                // the count is tested first. No result counts as not accepted.
                const bool accepted = closed.resultCount() > 0 && closed.result();
                if (*changeWanted) {
                    // The cloud service is fetched afresh, since the one that opened the dialog
                    // may be gone by now.
                    if (ViewerCloudService *cloud = m_wiring.cloud.service()) {
                        awaitSignIn(*cloud);
                    }
                } else if (accepted && guard && guard->currentAccountId() == accountId
                    && m_page.pendingInvitationId() == id) {
                    m_page.clearPendingInvitation();
                    m_page.cloudSync().refreshTeamProjects();
                }
                finish(std::nullopt);
            });
    }

    // The cloud dialog asks for a sign-in; once someone signs in while the invitation is still
    // pending, it opens for that account.
    void awaitSignIn(ViewerCloudService &cloud)
    {
        // An earlier wait is dropped first; with two connections left, a single sign-in would
        // trigger two attempts to open.
        disconnect(m_signIn);
        m_signIn = connect(&cloud, &ViewerCloudGateway::signInChanged, this,
            [this](const std::optional<ViewerCloudAccount> &account) {
                // A change to no account leaves the connection in place, so the wait goes on until
                // someone signs in.
                if (account) {
                    disconnect(m_signIn);
                    // The zero timer lets the signal's other receivers run before the dialog
                    // opens. The argument is false because true would ask for yet another sign-in
                    // instead of opening the invitation.
                    QTimer::singleShot(0, this, [this] { open(false); });
                }
            });
        // The connection is made before the cloud dialog is shown, so a sign-in made there is not
        // missed. If the workspace offers no such dialog, the wait stays active for a sign-in made
        // elsewhere.
        if (auto *workspace = dynamic_cast<KorvaneWorkspaceController *>(&m_page.workspace())) {
            if (const auto &show = workspace->seams().showCloudProjects) {
                show(m_page);
            }
        }
    }

    void finish(std::optional<QString> notice)
    {
        // Passing no notice also clears an older one, so the notice describes the latest attempt
        // only.
        m_notice = std::move(notice);
        m_handling = false;
    }

    // A plain reference is enough here, as the page is this object's parent and deletes it.
    KorvaneViewerPage &m_page;
    ViewerTeamDialogWiring m_wiring;
    std::optional<QString> m_notice;
    bool m_handling = false;
    QMetaObject::Connection m_signIn;
};

class WindowTeamInvitations : public CloudTeamInvitations
{
public:
    WindowTeamInvitations(KorvaneViewerPage &page, ViewerTeamDialogWiring wiring)
        : m_page(&page)
        , m_wiring(std::move(wiring))
    {
    }

    void openPending(bool changeAccount) override
    {
        if (m_page) {
            TeamInvitationHandling::of(*m_page, m_wiring).open(changeAccount);
        }
    }

    bool isHandling() const override
    {
        return m_page && TeamInvitationHandling::of(*m_page, m_wiring).isHandling();
    }

private:
    // The adapter is handed out as a shared pointer and may outlive the page. Once the page is
    // gone, opening does nothing and isHandling() gives false.
    QPointer<KorvaneViewerPage> m_page;
    ViewerTeamDialogWiring m_wiring;
};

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
        // A service alone is not enough: without a signed-in account the answer is false, matching
        // showViewerTeamDialogOver, which opens nothing then.
        return service && service->currentAccountId().has_value();
    }

    void showTeams(const std::optional<ViewerCloudProject> &project) override
    {
        if (m_page) {
            showViewerTeamDialogOver(*m_page, m_wiring, project);
        }
    }

    std::optional<QString> invitationNotice() const override
    {
        return m_page ? TeamInvitationHandling::of(*m_page, m_wiring).notice() : std::nullopt;
    }
    bool isHandlingInvitation() const override
    {
        return m_page && TeamInvitationHandling::of(*m_page, m_wiring).isHandling();
    }
    void openPendingInvitationWithOtherAccount() override
    {
        if (m_page) {
            // Passing true forces the sign-in route although an account is already signed in.
            TeamInvitationHandling::of(*m_page, m_wiring).open(true);
        }
    }
    void invitationDismissed() override
    {
        if (m_page) {
            // Only the notice goes away here; the pending invitation itself is not touched.
            TeamInvitationHandling::of(*m_page, m_wiring).dismissNotice();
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
        // The owner is taken from the latest backup's user id, and the last field stays empty.
        dialog.focusProject = ViewerTeamProjectRef{ project->latestBackup.userId,
            project->projectId, project->projectName, std::nullopt };
    }
    dialog.fileDialog = page.fileDialog();
    // Without a callback the dialog keeps its own default for onManageAccount.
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
    // The account id is remembered here so that the callback below can tell whether someone else
    // has signed in meanwhile.
    ViewerTeamService *service = teamServiceOf(wiring.cloud.service());
    const std::optional<QString> accountId = service ? service->currentAccountId() : std::nullopt;
    // A missing account, a dialog already on the page and one about to open all end the request
    // silently.
    if (!accountId || page.findChild<ViewerTeamDialogView *>()
        || page.property(kOpening).toBool()) {
        return;
    }
    if (!wiring.manageAccount) {
        openTeamDialog(page, *service, *accountId, project, std::nullopt);
        return;
    }
    // Set before asking, because the answer may come later and the dialog cannot yet be found on
    // the page during that time.
    page.setProperty(kOpening, true);
    const QPointer<ViewerTeamService> guard(service);
    whenFinished(&page, wiring.manageAccount(page),
        [&page, guard, accountId, project](QFuture<std::optional<ViewerTeamManageAccount>> asked) {
            // Cleared before the early return below; left set, it would block later requests on
            // this page.
            page.setProperty(kOpening, false);
            // Signing out counts as a change too, as an empty id differs from the remembered one.
            if (!guard || guard->currentAccountId() != accountId) {
                return;
            }
            std::optional<ViewerTeamManageAccount> manage;
            // An answer without a result does not stop the dialog; it just opens without the
            // account management callback.
            if (asked.resultCount() > 0) {
                manage = asked.result();
            }
            openTeamDialog(page, *guard, *accountId, project, std::move(manage));
        });
}

void useViewerTeamDialog(KorvaneWorkspaceSeams &seams, ViewerTeamDialogWiring wiring)
{
    // The closure owns the wiring, so the seam does not depend on the caller's copy.
    seams.showTeams = [wiring = std::move(wiring)](KorvaneViewerPage &page,
                          const std::optional<ViewerCloudProject> &project) {
        showViewerTeamDialogOver(page, wiring, project);
    };
}

std::shared_ptr<CloudTeamInvitations> viewerTeamInvitations(
    KorvaneViewerPage &page, ViewerTeamDialogWiring wiring)
{
    // The adapter keeps its own wiring and a guarded page pointer, so the caller may hold it for
    // as long as it likes.
    return std::make_shared<WindowTeamInvitations>(page, std::move(wiring));
}

std::shared_ptr<HomeTeams> viewerHomeTeams(KorvaneViewerPage &page, ViewerTeamDialogWiring wiring)
{
    return std::make_shared<WindowHomeTeams>(page, std::move(wiring));
}

} // namespace korvane
