/*
 * Stands behind the page's cloud hooks and passes each call to the controller or part that does
 * the work. The constructor builds the shared library and account state first, then the refresh
 * controller, then the account controller that uses it. A change of the library state rebuilds the
 * open tabs while the page is active. useViewerCloudSync only stores a factory; the object is made
 * when that factory is called with a page.
 */
#include "sync/page/page_cloud_sync.h"

#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_services.h"
#include "shell/tabs/page_open_tabs.h"
#include "sync/cloud_account_state.h"
#include "sync/cloud_library_state.h"
#include "sync/cloud_sync_service.h"
#include "sync/page/cloud_account_controller.h"
#include "sync/page/cloud_refresh_controller.h"
#include "sync/page/page_sibling_launches.h"

namespace korvane {

PageCloudSync::PageCloudSync(KorvaneViewerPage &page, std::unique_ptr<CloudSyncService> service,
    std::shared_ptr<RealtimeTimers> timers, CloudSyncParts parts)
    : m_page(page)
    , m_service(std::move(service))
    , m_parts(std::move(parts))
    , m_library(std::make_unique<CloudLibraryState>(page.liveness().tickets().cloudRefresh))
    , m_account(std::make_unique<CloudAccountState>(page.liveness().tickets().account))
{
    // Must come before the controllers are made, since they are handed these parts, and before the
    // forwarding methods below, which call the parts directly.
    m_parts.fillEmpty();
    m_refresh = std::make_unique<CloudRefreshController>(page, m_service.get(), *m_library, m_parts,
        timers ? std::move(timers) : qtRealtimeTimers());
    // Needs the refresh controller, so it is made after it. Members are destroyed in reverse order
    // of declaration, so this controller goes first, then the refresh controller, and only then
    // the state and service they were given.
    m_accounts =
        std::make_unique<CloudAccountController>(page, *m_account, *m_library, *m_refresh, m_parts);
    // Whatever shows the library (the tree's commands, the grids, the home screen) is built
    // afresh from it.
    connect(m_library.get(), &CloudLibraryState::changed, this, [this] {
        if (m_page.liveness().isActive()) {
            m_page.openTabs().rebuild();
        }
    });
}

// Defined here because the unique_ptr members need the complete types, which the header only
// declares.
PageCloudSync::~PageCloudSync() = default;

PageCloudSync *PageCloudSync::of(KorvaneViewerPage &page)
{
    // A pointer cast gives null when the page's hooks are of another class, so callers have to
    // test the result.
    return dynamic_cast<PageCloudSync *>(&page.cloudSync());
}

void PageCloudSync::handleSiblingLaunch(const WindowsTarnelBridgeLaunch &launch)
{
    // With other sibling hooks on the page the launch is dropped without a message.
    if (PageSiblingLaunches *launches = PageSiblingLaunches::of(m_page)) {
        launches->handleLaunch(launch);
    }
}

void PageCloudSync::updateInstallationReporting()
{
    m_refresh->updateInstallationReporting();
}

void PageCloudSync::handleCloudAccountChanged(const std::optional<ViewerCloudAccount> &account)
{
    m_accounts->handleCloudAccountChanged(account);
}

void PageCloudSync::handleCloudSignIn()
{
    m_accounts->handleCloudSignIn();
}

void PageCloudSync::bindCloudChanges()
{
    m_refresh->bindCloudChanges();
}

void PageCloudSync::startCloudRefreshTimer()
{
    m_refresh->startCloudRefreshTimer();
}

void PageCloudSync::refreshCloudProjects(bool background)
{
    m_refresh->refreshCloudProjects(background);
}

void PageCloudSync::openPendingTeamInvitation()
{
    m_parts.invitations->openPending(false);
}

void PageCloudSync::refreshTeamProjects()
{
    m_parts.teams->refreshTeamProjects(false);
}

void PageCloudSync::foregroundChanged(bool foreground)
{
    m_refresh->foregroundChanged(foreground);
}

void PageCloudSync::scheduleAutomaticCloudPublish()
{
    m_parts.drafts->scheduleAutomaticCloudPublish();
}

void PageCloudSync::cancelPublishTimers()
{
    m_parts.drafts->cancelPublishTimers();
}

void PageCloudSync::cancelPublishTimer(const PageTab &tab)
{
    m_parts.drafts->cancelPublishTimer(tab);
}

void PageCloudSync::publishEditedPackageToCloud()
{
    m_parts.drafts->publishEditedPackageToCloud();
}

QFuture<void> PageCloudSync::refreshOpenCloudHead(const ViewerCloudProject &project)
{
    const std::optional<ViewerCloudAccount> &account = m_page.account();
    // Signed out, there is no account to pass on, so the caller gets a future that has already
    // finished.
    return account ? m_parts.headRefresh->refreshOpenCloudHead(project, *account)
                   : QtFuture::makeReadyFuture();
}

QFuture<void> PageCloudSync::refreshLinkedStructure(bool allowBusy)
{
    return m_parts.linkedStructure->refreshLinkedStructure(allowBusy);
}

QFuture<void> PageCloudSync::restoreSessionDraft(std::shared_ptr<PageTab> tab)
{
    return m_parts.drafts->restoreSessionDraft(std::move(tab));
}

QFuture<void> PageCloudSync::openSharedProject(const ViewerTeamSharedProject &project)
{
    return m_parts.teams->openSharedProject(project);
}

quint64 PageCloudSync::teamAccessGeneration() const
{
    return m_parts.teams->teamAccessGeneration();
}

int PageCloudSync::sharedProjectNews() const
{
    return m_parts.teams ? m_parts.teams->sharedProjectNews() : 0;
}

bool PageCloudSync::persistSessionDraft(PageTab &tab)
{
    return m_parts.drafts->persistSessionDraft(tab);
}

std::optional<ViewerDraftScope> PageCloudSync::draftScope(const PageTab &tab) const
{
    return m_parts.drafts->draftScope(tab);
}

bool PageCloudSync::isSharedCaptureVisible(const ViewerCapture &capture) const
{
    return m_parts.teams->isSharedCaptureVisible(capture);
}

bool PageCloudSync::isPublishingLinkedStructure() const
{
    return m_parts.linkedStructure->isPublishing();
}

quint64 PageCloudSync::syncGeneration() const
{
    // Read from the account state this object owns, not from a part, so it does not depend on
    // which parts were supplied.
    return m_account->syncGeneration();
}

void PageCloudSync::clearCloudInbox()
{
    m_parts.inbox->clearCloudInbox();
}

void PageCloudSync::cancelTimersAndSubscriptions()
{
    // The refresh cycle is stopped before the drafts and teams parts. The drafts part gets
    // cancelTimers here, a different call from the cancelPublishTimers used for publishing alone,
    // and the teams part is disposed, not just paused.
    m_refresh->cancelTimersAndSubscriptions();
    m_parts.drafts->cancelTimers();
    m_parts.teams->dispose();
}

void useViewerCloudSync(
    PageServices &services, ViewerCloudServiceHandle cloud, ViewerCloudSyncOptions options)
{
    // The factory owns its copies of the handle and options, so it can run after this call has
    // returned. Each page gets its own parts object, while a timers object given in the options is
    // shared by all pages made from it.
    services.cloudSync = [cloud, options = std::move(options)](
                             KorvaneViewerPage &page) -> std::unique_ptr<PageCloudSyncHooks> {
        CloudSyncParts parts;
        // Calling an empty std::function would throw, hence the test; parts left unset here are
        // filled by the constructor.
        if (options.parts) {
            options.parts(parts, page);
        }
        // A service factory in the options takes the place of the cloud handle, which is then not
        // used for the service.
        std::unique_ptr<CloudSyncService> service =
            options.service ? options.service(page) : viewerCloudSyncServiceOf(cloud);
        return std::make_unique<PageCloudSync>(
            page, std::move(service), options.timers, std::move(parts));
    };
}

} // namespace korvane
